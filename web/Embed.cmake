# Writes a C++ source that holds a file's bytes, so the program serves its
# stylesheet, script and API description from itself, with no folder of its
# own to find at run time.
#
#   cmake -DIN=<file> -DNAME=<function> -DOUT=<file.cpp> -P Embed.cmake
#
# The file becomes `std::string_view ledra::web::assets::<NAME>()`.
cmake_minimum_required(VERSION 3.22)

file(READ "${IN}" hex HEX)
string(LENGTH "${hex}" n)
math(EXPR bytes "${n} / 2")
# Lines of 32 bytes, each byte a \xNN escape: no character of the file is
# ever read as C++.
set(linhas "")
set(i 0)
while(i LESS n)
  string(SUBSTRING "${hex}" ${i} 64 parte)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" parte "${parte}")
  string(APPEND linhas "\n    \"${parte}\"")
  math(EXPR i "${i} + 64")
endwhile()
if(linhas STREQUAL "")
  set(linhas " \"\"")
endif()
get_filename_component(origem "${IN}" NAME)
file(WRITE "${OUT}.tmp" "// Made by web/Embed.cmake from web/assets/${origem}: edit that file.
#include \"web/Assets.h\"

namespace ledra::web::assets {

std::string_view ${NAME}() {
    static constexpr char bytes[] =${linhas};
    return {bytes, ${bytes}};
}

} // namespace ledra::web::assets
")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
