# qvd_add_gtest(<name> SOURCES <files...> LIBS <targets...> [RESOURCE_LOCK <lock>])
# One GoogleTest executable registered with CTest. Tests run with the build's
# bin folder as working directory, where the catalogue files and examples are.
# Suites that open those shared files name a RESOURCE_LOCK: the reader opens
# every file exclusively, so two test processes must not hold one at once.
function(qvd_add_gtest name)
  cmake_parse_arguments(T "" "RESOURCE_LOCK" "SOURCES;LIBS" ${ARGN})
  set(props "")
  if(T_RESOURCE_LOCK)
    set(props PROPERTIES RESOURCE_LOCK ${T_RESOURCE_LOCK})
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} qvd_test_support GTest::gtest GTest::gtest_main)
  if(CMAKE_CROSSCOMPILING)
    # Discovery would have to run the target binary at build time.
    gtest_add_tests(TARGET ${name} WORKING_DIRECTORY ${QVD_BIN_DIR} TEST_LIST ${name}_tests)
    if(T_RESOURCE_LOCK)
      set_tests_properties(${${name}_tests} PROPERTIES RESOURCE_LOCK ${T_RESOURCE_LOCK})
    endif()
  else()
    gtest_discover_tests(${name} WORKING_DIRECTORY ${QVD_BIN_DIR} DISCOVERY_MODE PRE_TEST ${props})
  endif()
endfunction()
