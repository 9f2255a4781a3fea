/*
 * Compares file identities; without the first check, two unreachable paths would count as equal.
 */
#include "platform/FileIdentity.h"

namespace ledra::platform {

bool sameFile(const std::string& aUtf8, const std::string& bUtf8) {
    const auto a = fileIdentity(aUtf8);
    return a && a == fileIdentity(bUtf8);
}

} // namespace ledra::platform
