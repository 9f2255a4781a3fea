/*
 * Keeps the QVD_VERSION macro behind a function, so callers including the header never need it
 * defined.
 */
#include "base/Version.h"

namespace ledra {

const char* programVersion() { return QVD_VERSION; }

} // namespace ledra
