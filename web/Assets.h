#pragma once
// The files of web/assets, held by the program itself (made at build time
// by web/Embed.cmake).
#include <string_view>

namespace ledra::web::assets {

std::string_view stylesheet();  // estilo.css
std::string_view script();      // pagina.js
std::string_view openApi();     // openapi.json

} // namespace ledra::web::assets
