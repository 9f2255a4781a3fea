# Builds the help book from its sources in this folder: the pages of
# paginas/ wrapped with their title and the table of contents, as plain HTML
# in BIN/ajuda/, and the same pages compiled by Free Pascal's chmcmd into
# BIN/QVDLedra.chm with a table of contents, an index and a default page.
#
#   cmake -DSRC=<this folder> -DBIN=<bin folder> -DWORK=<scratch folder>
#         [-DCHMCMD=<chmcmd>] [-DOPENAPI=<the API's description>] -P LivroAjuda.cmake
#
# A page's @OPENAPI@ is the service's API description (web/assets/openapi.json,
# the very file the service serves), escaped for HTML.
cmake_minimum_required(VERSION 3.22)

include("${CMAKE_CURRENT_LIST_DIR}/Listas.cmake")

function(restaura texto saida)
  string(REPLACE "${semi}" ";" t "${texto}")
  set(${saida} "${t}" PARENT_SCOPE)
endfunction()

le_linhas("${SRC}/topicos.txt" topicos)
le_linhas("${SRC}/indice.txt" indice)

set(arquivos "")
set(titulos "")
foreach(t IN LISTS topicos)
  divide_linha("${t}" arq tit)
  list(APPEND arquivos "${arq}")
  list(APPEND titulos "${tit}")
endforeach()
list(LENGTH arquivos n)
math(EXPR ultimo "${n} - 1")

# The table of contents, as the HTML pages show it and as the compiled
# book's contents file holds it.
set(sumario "<ul>\n")
set(hhc "<!DOCTYPE HTML PUBLIC \"-//IETF//DTD HTML//EN\">\n<HTML>\n<HEAD></HEAD>\n<BODY>\n<OBJECT type=\"text/site properties\">\n<param name=\"Window Styles\" value=\"0x800025\">\n</OBJECT>\n<UL>\n")
foreach(i RANGE ${ultimo})
  list(GET arquivos ${i} arq)
  list(GET titulos ${i} tit)
  string(APPEND sumario "<li><a href=\"${arq}\">${tit}</a></li>\n")
  string(APPEND hhc "<LI><OBJECT type=\"text/sitemap\">\n<param name=\"Name\" value=\"${tit}\">\n<param name=\"Local\" value=\"${arq}\">\n</OBJECT>\n")
endforeach()
string(APPEND sumario "</ul>\n")
string(APPEND hhc "</UL>\n</BODY>\n</HTML>\n")

# The index, sorted by its keywords read without their accents.
set(chaves "")
foreach(e IN LISTS indice)
  divide_linha("${e}" palavra alvo)
  string(REGEX REPLACE "&([A-Za-z])[a-z]+${semi}" "\\1" ordem "${palavra}")
  list(APPEND chaves "${ordem}|${palavra}|${alvo}")
endforeach()
list(SORT chaves CASE INSENSITIVE)
set(remissivo "<h1>&Iacute;ndice remissivo</h1>\n<ul>\n")
set(hhk "<!DOCTYPE HTML PUBLIC \"-//IETF//DTD HTML//EN\">\n<HTML>\n<HEAD></HEAD>\n<BODY>\n<UL>\n")
foreach(c IN LISTS chaves)
  string(REPLACE "|" ";" partes "${c}")
  list(GET partes 1 palavra)
  list(GET partes 2 alvo)
  string(APPEND remissivo "<li><a href=\"${alvo}\">${palavra}</a></li>\n")
  string(APPEND hhk "<LI><OBJECT type=\"text/sitemap\">\n<param name=\"Name\" value=\"${palavra}\">\n<param name=\"Local\" value=\"${alvo}\">\n</OBJECT>\n")
endforeach()
string(APPEND remissivo "</ul>\n")
string(APPEND hhk "</UL>\n</BODY>\n</HTML>\n")

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}" "${BIN}/ajuda")
restaura("${sumario}" sumario)

foreach(i RANGE ${ultimo})
  list(GET arquivos ${i} arq)
  list(GET titulos ${i} tit)
  restaura("${tit}" tit)
  if(arq STREQUAL "indice-remissivo.html")
    restaura("${remissivo}" corpo)
  else()
    file(READ "${SRC}/paginas/${arq}" corpo)
  endif()
  string(FIND "${corpo}" "@OPENAPI@" marca)
  if(marca GREATER -1)
    if(NOT OPENAPI)
      message(FATAL_ERROR "${arq} shows the API's description: give -DOPENAPI=<openapi.json>")
    endif()
    file(READ "${OPENAPI}" descricao)
    string(REPLACE "&" "&amp;" descricao "${descricao}")
    string(REPLACE "<" "&lt;" descricao "${descricao}")
    string(REPLACE ">" "&gt;" descricao "${descricao}")
    string(REGEX REPLACE "\n$" "" descricao "${descricao}")
    string(REPLACE "@OPENAPI@" "${descricao}" corpo "${corpo}")
  endif()
  if(arq STREQUAL "index.html")
    string(APPEND corpo "${sumario}")
  endif()
  set(rodape "")
  if(i GREATER 0)
    math(EXPR a "${i} - 1")
    list(GET arquivos ${a} anterior)
    string(APPEND rodape "<a href=\"${anterior}\">&larr; Anterior</a> &nbsp; ")
  endif()
  string(APPEND rodape "<a href=\"index.html\">Conte&uacute;do</a> &nbsp; <a href=\"indice-remissivo.html\">&Iacute;ndice</a>")
  if(i LESS ultimo)
    math(EXPR p "${i} + 1")
    list(GET arquivos ${p} proximo)
    string(APPEND rodape " &nbsp; <a href=\"${proximo}\">Pr&oacute;xima &rarr;</a>")
  endif()
  set(pagina "<!DOCTYPE html>\n<html lang=\"pt-BR\">\n<head>\n<meta charset=\"utf-8\">\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\n<title>${tit} - Ledra QVD</title>\n<link rel=\"stylesheet\" href=\"estilo.css\">\n</head>\n<body>\n<nav>\n<p><b><a href=\"index.html\">Ledra QVD: ajuda</a></b></p>\n${sumario}</nav>\n<main>\n${corpo}</main>\n<footer>${rodape}</footer>\n</body>\n</html>\n")
  file(WRITE "${BIN}/ajuda/${arq}" "${pagina}")
  file(WRITE "${WORK}/${arq}" "${pagina}")
endforeach()
configure_file("${SRC}/estilo.css" "${BIN}/ajuda/estilo.css" COPYONLY)
configure_file("${SRC}/estilo.css" "${WORK}/estilo.css" COPYONLY)

if(NOT CHMCMD)
  message(WARNING "chmcmd (Debian package fp-utils) not found: QVDLedra.chm is not built; scripts/setup.sh installs it")
  return()
endif()

restaura("${hhc}" hhc)
restaura("${hhk}" hhk)
file(WRITE "${WORK}/QVDLedra.hhc" "${hhc}")
file(WRITE "${WORK}/QVDLedra.hhk" "${hhk}")
string(REPLACE ";" "\n" lista "${arquivos}")
file(WRITE "${WORK}/QVDLedra.hhp" "[OPTIONS]
Compatibility=1.1 or later
Compiled file=QVDLedra.chm
Contents file=QVDLedra.hhc
Index file=QVDLedra.hhk
Default topic=index.html
Default Window=principal
Display compile progress=No
Full-text search=Yes
Language=0x416 Portuguese (Brazil)
Title=Ledra QVD - Ajuda

[WINDOWS]
principal=\"Ledra QVD - Ajuda\",\"QVDLedra.hhc\",\"QVDLedra.hhk\",\"index.html\",\"index.html\",,,,,0x63520,250,0x10304e,[40,40,1000,720],,,,,,,0

[FILES]
${lista}
estilo.css
")
execute_process(COMMAND "${CHMCMD}" --no-html-scan QVDLedra.hhp
                WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE status OUTPUT_VARIABLE saida ERROR_VARIABLE saida)
if(NOT status EQUAL 0 OR NOT EXISTS "${WORK}/QVDLedra.chm")
  message(FATAL_ERROR "chmcmd could not compile the help book:\n${saida}")
endif()
file(COPY_FILE "${WORK}/QVDLedra.chm" "${BIN}/QVDLedra.chm")
