# What `cmake --install` puts under the prefix, in the layout the program
# looks for (platform::DataDir, platform::PluginDir, so those two folders are
# named as such): the program in bin/, libnrwhost in lib/, the report
# plug-in in lib/ctps-report/, the data in share/ctps-report/ (the stored
# queries of queries/ as its sql/), a man page, and the host's SDK for
# plug-ins built outside this tree: the headers of nrwhost's file set in
# include/host/, the CMake package nrwhost and nrwhost.pc.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set_target_properties(nrwhost PROPERTIES
  VERSION ${PROJECT_VERSION}
  SOVERSION ${PROJECT_VERSION_MAJOR})
# The program and the plug-in find libnrwhost in the prefix's lib/ wherever
# the prefix was moved to.
set_target_properties(ctps-report PROPERTIES INSTALL_RPATH "$ORIGIN/../${CMAKE_INSTALL_LIBDIR}")
set_target_properties(xeloORAtualizacaoCTPS PROPERTIES INSTALL_RPATH "$ORIGIN/../../${CMAKE_INSTALL_LIBDIR}")
# The installed library's users include its headers from the prefix.
target_include_directories(nrwhost INTERFACE $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)

install(TARGETS ctps-report RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS nrwhost EXPORT nrwhostTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  FILE_SET HEADERS DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(TARGETS xeloORAtualizacaoCTPS LIBRARY DESTINATION lib/ctps-report)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/reports DESTINATION share/ctps-report)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/queries/ DESTINATION share/ctps-report/sql)
install(FILES ${PROJECT_SOURCE_DIR}/demo/schema.sql DESTINATION share/ctps-report)
install(FILES ${PROJECT_SOURCE_DIR}/docs/man/ctps-report.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/nrwhost)
install(EXPORT nrwhostTargets NAMESPACE nrwhost:: DESTINATION ${_cmake_dir})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/templates/nrwhostConfig.cmake.in
  ${PROJECT_BINARY_DIR}/nrwhostConfig.cmake INSTALL_DESTINATION ${_cmake_dir})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/nrwhostConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/nrwhostConfig.cmake ${PROJECT_BINARY_DIR}/nrwhostConfigVersion.cmake
  DESTINATION ${_cmake_dir})
# The .pc file names the prefix from its own place, so a moved prefix works.
file(RELATIVE_PATH NRWHOST_PC_PREFIX /p/${CMAKE_INSTALL_LIBDIR}/pkgconfig /p)
configure_file(${PROJECT_SOURCE_DIR}/cmake/templates/nrwhost.pc.in ${PROJECT_BINARY_DIR}/nrwhost.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/nrwhost.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
