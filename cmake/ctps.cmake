# ctps_host_module(NAME DIRS DIR... [DEPS DEP...])
# Folders of host/ as one object library. Unit tests link the objects of
# the modules they test; libnrwhost is made of all of them, so the plug-in
# and the program see one copy of every global. DEPS carry usage
# requirements (include folders, system libraries) only.
function(ctps_host_module name)
  cmake_parse_arguments(PARSE_ARGV 1 _m "" "" "DIRS;DEPS")
  set(_sources)
  foreach(_dir IN LISTS _m_DIRS)
    file(GLOB _found CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${_dir}/*.cpp")
    list(APPEND _sources ${_found})
  endforeach()
  if(NOT _sources)
    # A folder still without code: an empty unit keeps the library well-formed.
    set(_empty "${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp")
    file(WRITE "${_empty}" "")
    set(_sources "${_empty}")
  endif()
  add_library(${name} OBJECT ${_sources})
  # The objects go into a shared library whose calls among its own
  # functions need not allow for another library replacing them: the
  # compiler may then inline them and call them directly.
  target_compile_options(${name} PRIVATE -fno-semantic-interposition)
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${_m_DEPS} PRIVATE ctps_warnings)
endfunction()

# ctps_test(NAME SOURCE_DIR LIBS...)
# One GoogleTest executable per folder of tests/: every .cpp in the folder.
function(ctps_test name dir)
  file(GLOB _sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp")
  if(NOT _sources)
    return()
  endif()
  add_executable(${name} ${_sources})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARGN} GTest::gtest GTest::gtest_main GTest::gmock ctps_warnings)
  target_compile_definitions(${name} PRIVATE
    CTPS_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    CTPS_BINARY_DIR="${PROJECT_BINARY_DIR}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "CTPS_SOURCE_DIR=${PROJECT_SOURCE_DIR};CTPS_BINARY_DIR=${PROJECT_BINARY_DIR}")
endfunction()
