# qvd_add_gtest(<name> SOURCES <files...> LIBS <targets...>)
# One GoogleTest executable registered with CTest. Tests run with the build's
# bin folder as working directory, where the catalogue files and examples are.
function(qvd_add_gtest name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} qvd_test_support GTest::gtest GTest::gtest_main)
  if(CMAKE_CROSSCOMPILING)
    # Discovery would have to run the target binary at build time.
    gtest_add_tests(TARGET ${name} WORKING_DIRECTORY ${QVD_BIN_DIR})
  else()
    gtest_discover_tests(${name} WORKING_DIRECTORY ${QVD_BIN_DIR} DISCOVERY_MODE PRE_TEST)
  endif()
endfunction()
