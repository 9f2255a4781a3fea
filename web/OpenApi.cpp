/*
 * Copies the embedded openapi.json into a string the caller owns.
 */
#include "web/OpenApi.h"

#include "web/Assets.h"

namespace ledra::web {

std::string openApiJson() { return std::string(assets::openApi()); }

} // namespace ledra::web
