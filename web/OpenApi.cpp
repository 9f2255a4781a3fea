#include "web/OpenApi.h"

namespace ledra::web {

std::string openApiJson() { return "{\"openapi\": \"3.0.3\"}\n"; }

} // namespace ledra::web
