# The fuzz targets' bodies, shared by the libFuzzer build (fuzz/) and the
# replay programs of the ordinary test build (tests/robustness).
set(QVD_FUZZ_TARGETS table company_list run_input run_catalog)
set(QVD_FUZZ_DIR ${CMAKE_CURRENT_LIST_DIR})
# The catalogue files are written by the tests' own writer.
include(${CMAKE_CURRENT_LIST_DIR}/../tests/support/CatalogueWriter.cmake)

# qvd_add_fuzz_harness(<library>): the bodies and their support as a library.
function(qvd_add_fuzz_harness lib)
  add_library(${lib} STATIC ${QVD_FUZZ_DIR}/FuzzSupport.cpp ${QVD_FUZZ_DIR}/Targets.cpp)
  target_include_directories(${lib} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${lib} PUBLIC qvd_validation qvd_listing qvd_dbf qvd_dbfwriter qvd_catalogue_writer qvd_platform)
  if(NOT TARGET qvd_make_corpus)
    add_executable(qvd_make_corpus ${QVD_FUZZ_DIR}/make_corpus.cpp)
    target_link_libraries(qvd_make_corpus PRIVATE ${lib})
  endif()
endfunction()
