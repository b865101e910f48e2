# The build tree mirrors the installed layout, so the program finds its data
# by one rule in both (platform::DataDir, platform::PluginDir): the program
# in bin/, the plug-in in lib/ctps-report/, the data in share/ctps-report/,
# here as links to the sources so an edited query or definition is seen at
# once.
set(CTPS_BUILD_DATA_DIR "${PROJECT_BINARY_DIR}/share/ctps-report")
file(MAKE_DIRECTORY "${CTPS_BUILD_DATA_DIR}")
foreach(_pair IN ITEMS "reports=reports" "sql=queries" "schema.sql=demo/schema.sql" "web=web")
  string(REPLACE "=" ";" _pair "${_pair}")
  list(GET _pair 0 _name)
  list(GET _pair 1 _source)
  file(CREATE_LINK "${PROJECT_SOURCE_DIR}/${_source}" "${CTPS_BUILD_DATA_DIR}/${_name}" SYMBOLIC)
endforeach()
