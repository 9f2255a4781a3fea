# The Debian package for servers, built by CPack's DEB generator
# (`cpack -G DEB` in the build folder): the programs beside the catalogue in
# /usr/lib/ledra-qvd/, where they look for it, with links in /usr/bin; the
# service's systemd unit; and the scripts that make and remove its system
# user. Included last from the top-level CMakeLists.txt, so that every
# program's target is known: each one is packaged when it is built.
if(NOT UNIX OR APPLE OR CMAKE_CROSSCOMPILING)
  return()
endif()

set(qvd_pkg_dir lib/ledra-qvd)
set(qvd_pkg_links ${CMAKE_BINARY_DIR}/packaging/bin)
file(MAKE_DIRECTORY ${qvd_pkg_links})
# Everything the package holds, so a build for the package alone makes just
# that (cmake --build . --target qvd_pacote).
add_custom_target(qvd_pacote)
add_dependencies(qvd_pacote qvd_catalog_files)
foreach(program qvd-critica qvd-lote qvd-servidor)
  if(NOT TARGET ${program})
    continue()
  endif()
  add_dependencies(qvd_pacote ${program})
  install(TARGETS ${program} RUNTIME DESTINATION ${qvd_pkg_dir})
  # Relative, so the link holds wherever the package's tree is unpacked.
  file(CREATE_LINK ../${qvd_pkg_dir}/${program} ${qvd_pkg_links}/${program} SYMBOLIC)
  install(FILES ${qvd_pkg_links}/${program} DESTINATION bin)
endforeach()
# The catalogue the build writes next to the programs.
install(FILES ${QVD_BIN_DIR}/tabelas.dbf ${QVD_BIN_DIR}/anexos.dbf ${QVD_BIN_DIR}/DadosOrn.DBF ${QVD_BIN_DIR}/VERSAO.TXT
        DESTINATION ${qvd_pkg_dir})
install(FILES ${CMAKE_CURRENT_LIST_DIR}/ledra-qvd.service DESTINATION lib/systemd/system)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION share/doc/ledra-qvd)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ledra-qvd)
set(CPACK_PACKAGE_VENDOR NORAX)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Ledra QVD <ledra-qvd@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Ledra QVD: crítica dos arquivos DBF enviados à NORAX, na linha de comando e como serviço")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "qvd-critica critica os dois arquivos DBF de uma remessa (ativos e saídas)
contra o catálogo de regras instalado em /usr/lib/ledra-qvd; qvd-lote critica
um lote de remessas; qvd-servidor oferece a mesma crítica numa página e numa
API HTTP (a unidade ledra-qvd.service, em 127.0.0.1:8080).")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends from the libraries the programs link (dpkg-shlibdeps, dpkg-dev).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The postinst makes the unit's user with useradd.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "passwd")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${CMAKE_CURRENT_LIST_DIR}/postinst ${CMAKE_CURRENT_LIST_DIR}/prerm ${CMAKE_CURRENT_LIST_DIR}/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
