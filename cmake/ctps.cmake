# ctps_host_layer(NAME SOURCE...)
# One folder of host/ as a static library; the folder's CMakeLists links it
# to the layers below it with target_link_libraries. libnrwhost takes every
# layer whole, so the plug-in and the program see one copy of every global;
# a unit test links its own layer alone.
function(ctps_host_layer name)
  add_library(${name} STATIC ${ARGN})
  # The objects go into a shared library whose calls among its own
  # functions need not allow for another library replacing them: the
  # compiler may then inline them and call them directly.
  target_compile_options(${name} PRIVATE -fno-semantic-interposition)
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ctps_warnings)
endfunction()

# ctps_test(NAME LINKS LIB... SOURCES SOURCE...)
# One GoogleTest executable per folder of tests/, linking the layer (or the
# plug-in's and the program's libraries) it tests.
function(ctps_test name)
  cmake_parse_arguments(PARSE_ARGV 1 _t "" "" "LINKS;SOURCES")
  add_executable(${name} ${_t_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${_t_LINKS} GTest::gtest GTest::gtest_main GTest::gmock ctps_warnings)
  target_compile_definitions(${name} PRIVATE
    CTPS_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    CTPS_BINARY_DIR="${PROJECT_BINARY_DIR}")
  # Cross-compiled suites are listed when ctest runs, under the emulator
  # (wine) the test script has started, not while building.
  if(CMAKE_CROSSCOMPILING)
    set(_discovery PRE_TEST)
  else()
    set(_discovery POST_BUILD)
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 DISCOVERY_MODE ${_discovery}
    PROPERTIES ENVIRONMENT "CTPS_SOURCE_DIR=${PROJECT_SOURCE_DIR};CTPS_BINARY_DIR=${PROJECT_BINARY_DIR}")
endfunction()
