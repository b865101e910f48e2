# cpack -G DEB (run in the build folder) makes ctps-report_VERSION_ARCH.deb
# of what `cmake --install --strip` puts under /usr. Its dependencies are read
# from the binaries by dpkg-shlibdeps (package dpkg-dev); the package passes
# lintian without errors (tests/install/package_test.sh).
# The debug information is not packaged: the binaries of the build folder keep
# it, and the stripped ones carry the same build id, so gdb takes the build
# folder's as their symbol file (`symbol-file build/bin/ctps-report`).
# CPack's own debug package (CPACK_DEBIAN_DEBUGINFO_PACKAGE) is not used: in
# CMake 3.25 its md5sums name the files by the staging folder's absolute
# paths, and it has no copyright of its own, so lintian refuses it.
set(CTPS_PACKAGE_MAINTAINER "ctps-report maintainers <ctps-report@example.org>" CACHE STRING
  "Maintainer of the Debian package, as \"name <address>\"")
set(CPACK_PACKAGE_NAME ctps-report)
set(CPACK_PACKAGE_VENDOR "ctps-report")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Work-card update report (atualização da CTPS) and its report host")
set(CPACK_PACKAGE_CONTACT "${CTPS_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libnrwhost comes in the package itself.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS "${CMAKE_INSTALL_LIBDIR}")
# The reports print with DejaVu Sans, found through fontconfig.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
# libnrwhost.so.1 is announced to the plug-ins built against it (shlibs), and
# the linker's cache is refreshed by dpkg's trigger.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/packaging/triggers)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "The command-line host ctps-report prints, for every contract of a payroll\ndatabase (SQLite or PostgreSQL), its work card as PDF, HTML, text or JSON\nlines, through the report plug-in libxeloORAtualizacaoCTPS. With the\nheaders, the CMake package and the pkg-config file of libnrwhost, for\nreport plug-ins of one's own.")

# The documents Debian asks of a package, which a plain install goes without:
# the copyright and changelog (with the maintainer above) are put into the
# staged tree, and the changelog and man page gzipped there, by
# cmake/package_docs.cmake once cpack has installed into it.
# cpack hands the script the CPACK_ variables alone.
set(CPACK_CTPS_DOCS_DIR ${PROJECT_BINARY_DIR}/package-docs)
set(CPACK_CTPS_MANDIR ${CMAKE_INSTALL_MANDIR})
configure_file(${PROJECT_SOURCE_DIR}/packaging/copyright.in ${CPACK_CTPS_DOCS_DIR}/copyright @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${CPACK_CTPS_DOCS_DIR}/changelog @ONLY)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/package_docs.cmake)
include(CPack)
