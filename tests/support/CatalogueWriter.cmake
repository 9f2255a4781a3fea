# The catalogue files' writer (tests/support/CatalogueWriter.h): one library
# for the test suites and the fuzz targets, made by whichever asks first.
include_guard(GLOBAL)
add_library(qvd_catalogue_writer STATIC ${CMAKE_CURRENT_LIST_DIR}/CatalogueWriter.cpp)
target_include_directories(qvd_catalogue_writer PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(qvd_catalogue_writer PUBLIC qvd_dbfwriter)
