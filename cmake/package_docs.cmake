# Run by cpack (CPACK_PRE_BUILD_SCRIPTS, cmake/package.cmake) once it has
# installed into its staged tree, before the package is made of it: the
# copyright and the changelog go into the package's doc folder, and the
# changelog and the man page are gzipped, as Debian asks. gzip -n leaves the
# time and name out, so the same sources make the same package.
set(_usr "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
set(_doc "${_usr}/share/doc/${CPACK_PACKAGE_NAME}")
file(MAKE_DIRECTORY "${_doc}")
file(COPY_FILE "${CPACK_CTPS_DOCS_DIR}/copyright" "${_doc}/copyright")
file(COPY_FILE "${CPACK_CTPS_DOCS_DIR}/changelog" "${_doc}/changelog")
file(GLOB _pages "${_usr}/${CPACK_CTPS_MANDIR}/man*/*.[0-9]")
foreach(_file IN ITEMS "${_doc}/changelog" ${_pages})
  execute_process(COMMAND gzip -9nf "${_file}" RESULT_VARIABLE _status)
  if(NOT _status EQUAL 0)
    message(FATAL_ERROR "gzip failed on ${_file}")
  endif()
endforeach()
