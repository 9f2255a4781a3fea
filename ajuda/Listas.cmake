# The help book's two lists, topicos.txt (page|title) and indice.txt
# (keyword|page#anchor), read alike by the build (LivroAjuda.cmake) and by
# the book's tests (tests/help/VerificaLivro.cmake). Blank lines and lines
# that start with # are left out.
#
# The lists carry HTML entities, whose ';' CMake would take for a list
# separator: the texts go through a stand-in for it, ${semi}.
set(semi "@PV@")

function(le_linhas arquivo saida)
  file(READ "${arquivo}" texto)
  string(REPLACE ";" "${semi}" texto "${texto}")
  string(REPLACE "\r" "" texto "${texto}")
  string(REPLACE "\n" ";" linhas "${texto}")
  set(r "")
  foreach(l IN LISTS linhas)
    if(l STREQUAL "" OR l MATCHES "^#")
      continue()
    endif()
    list(APPEND r "${l}")
  endforeach()
  set(${saida} "${r}" PARENT_SCOPE)
endfunction()

# The two sides of a line, before and after its '|'.
function(divide_linha linha antes depois)
  string(FIND "${linha}" "|" bar)
  string(SUBSTRING "${linha}" 0 ${bar} a)
  math(EXPR d "${bar} + 1")
  string(SUBSTRING "${linha}" ${d} -1 b)
  set(${antes} "${a}" PARENT_SCOPE)
  set(${depois} "${b}" PARENT_SCOPE)
endfunction()
