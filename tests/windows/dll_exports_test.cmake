# cmake -DOBJDUMP=... -DDLL=... -P dll_exports_test.cmake
# The plug-in DLL's export table holds exactly Imprimir and ClassDll.
execute_process(COMMAND ${OBJDUMP} -p ${DLL} OUTPUT_VARIABLE _dump RESULT_VARIABLE _status)
if(NOT _status EQUAL 0)
  message(FATAL_ERROR "objdump failed on ${DLL}")
endif()
# The names follow the "[Ordinal/Name Pointer] Table" line, one a line
# ("\t[   0] ClassDll"), up to the first empty line.
string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table\n(\t[^\n]+\n)*" _table "${_dump}")
string(REGEX MATCHALL "\t\\[ *[0-9]+\\] [^\n]+" _rows "${_table}")
set(_names)
foreach(_row IN LISTS _rows)
  string(REGEX REPLACE "^\t\\[ *[0-9]+\\] " "" _name "${_row}")
  list(APPEND _names "${_name}")
endforeach()
list(SORT _names)
if(NOT _names STREQUAL "ClassDll;Imprimir")
  message(FATAL_ERROR "exports of ${DLL}: '${_names}', not 'ClassDll;Imprimir'")
endif()
message(STATUS "exports: ${_names}")
