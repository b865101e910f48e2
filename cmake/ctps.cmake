# ctps_leave_out(FILE...)
# Sources (paths from the project's root) that the folder globs below skip:
# the other platform's unit, a format this build leaves out, and its tests.
function(ctps_leave_out)
  foreach(_file IN LISTS ARGN)
    set_property(GLOBAL APPEND PROPERTY CTPS_LEFT_OUT "${PROJECT_SOURCE_DIR}/${_file}")
  endforeach()
endfunction()

function(_ctps_drop_left_out list_name)
  get_property(_left_out GLOBAL PROPERTY CTPS_LEFT_OUT)
  set(_kept ${${list_name}})
  if(_left_out AND _kept)
    list(REMOVE_ITEM _kept ${_left_out})
  endif()
  set(${list_name} ${_kept} PARENT_SCOPE)
endfunction()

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
  _ctps_drop_left_out(_sources)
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
  _ctps_drop_left_out(_sources)
  if(NOT _sources)
    return()
  endif()
  add_executable(${name} ${_sources})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARGN} GTest::gtest GTest::gtest_main GTest::gmock ctps_warnings)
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
