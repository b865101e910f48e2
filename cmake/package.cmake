# cpack -G DEB (run in the build folder) makes ctps-report_VERSION_ARCH.deb
# of what `cmake --install` puts under /usr; its dependencies are read from
# the binaries by dpkg-shlibdeps (package dpkg-dev).
set(CPACK_PACKAGE_NAME ctps-report)
set(CPACK_PACKAGE_VENDOR "ctps-report")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Work-card update report (atualização da CTPS) and its report host")
set(CPACK_PACKAGE_CONTACT "ctps-report maintainers <ctps-report@localhost>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libnrwhost comes in the package itself.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS "${CMAKE_INSTALL_LIBDIR}")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "The command-line host ctps-report prints, for every contract of a payroll\ndatabase (SQLite or PostgreSQL), its work card as PDF, HTML, text or JSON\nlines, through the report plug-in libxeloORAtualizacaoCTPS. With the\nheaders, the CMake package and the pkg-config file of libnrwhost, for\nreport plug-ins of one's own.")
include(CPack)
