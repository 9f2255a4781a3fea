#pragma once
// The HTTP API's description, OpenAPI 3.0, as served at /api/v1/openapi.json
// and shown in the help book.
#include <string>

namespace ledra::web {

std::string openApiJson();

} // namespace ledra::web
