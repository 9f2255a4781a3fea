# The window's pictures, drawn by app/imagens.py at build time: one set for
# the Qt view and the Windows view. Sets, in the caller's scope,
# QVD_IMAGENS_PASTA (the folder they go to), QVD_IMAGENS_ICO and
# QVD_IMAGENS_PNG (the files), and makes the target qvd_imagens.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(QVD_IMAGENS_BOTOES pasta criticar ajuda exporta fechar)
set(QVD_IMAGENS_LADOS 12 16 18 20 24 32 48)
set(QVD_IMAGENS_PASTA ${PROJECT_BINARY_DIR}/imagens)
set(QVD_IMAGENS_ICO ${QVD_IMAGENS_PASTA}/aplicacao.ico)
set(QVD_IMAGENS_PNG "")
foreach(nome ${QVD_IMAGENS_BOTOES})
  foreach(variante ${nome} ${nome}-cinza)
    list(APPEND QVD_IMAGENS_ICO ${QVD_IMAGENS_PASTA}/${variante}.ico)
    foreach(lado ${QVD_IMAGENS_LADOS})
      list(APPEND QVD_IMAGENS_PNG ${QVD_IMAGENS_PASTA}/${variante}-${lado}.png)
    endforeach()
  endforeach()
endforeach()
add_custom_command(OUTPUT ${QVD_IMAGENS_ICO} ${QVD_IMAGENS_PNG}
  COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/app/imagens.py ${QVD_IMAGENS_PASTA}
  DEPENDS ${PROJECT_SOURCE_DIR}/app/imagens.py
  COMMENT "Drawing the window's pictures"
  VERBATIM)
add_custom_target(qvd_imagens DEPENDS ${QVD_IMAGENS_ICO} ${QVD_IMAGENS_PNG})
