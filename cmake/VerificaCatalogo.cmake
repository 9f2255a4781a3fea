# Runs "qvd-catalogo --verificar" on the built catalogue folder; fails the
# build when the check finds an erro (status 2) or cannot read a file (3).
#   -DTOOL=<qvd-catalogo> [-DEMULATOR=<list>] -DFOLDER=<bin> -DOUTPUT=<file>
set(command ${TOOL} --verificar ${FOLDER})
if(EMULATOR)
  set(command ${EMULATOR} ${command})
endif()
execute_process(COMMAND ${command} RESULT_VARIABLE status OUTPUT_VARIABLE listing ERROR_VARIABLE errors)
if(NOT status MATCHES "^[01]$")
  file(REMOVE ${OUTPUT})
  message(FATAL_ERROR "The catalogue check failed (status ${status}):\n${listing}${errors}")
endif()
file(WRITE ${OUTPUT} "${listing}")
