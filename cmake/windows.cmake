# The Windows build (cmake/mingw-w64.cmake): every program, test and the
# host's DLL in bin/, with the runtime DLLs they need beside them, the
# plug-in in lib/ctps-report/ as on Linux. Every module uses the one shared
# libstdc++ and libgcc, so an exception thrown in the plug-in is caught in
# the host.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
# The compiler's own DLLs, where the compiler finds its libraries.
set(CTPS_RUNTIME_DLLS)
foreach(_dll IN ITEMS libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${_dll}
    OUTPUT_VARIABLE _path OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE "${_path}" OR NOT EXISTS "${_path}")
    message(FATAL_ERROR "The compiler has no ${_dll}.")
  endif()
  list(APPEND CTPS_RUNTIME_DLLS "${_path}")
endforeach()
find_file(CTPS_LIBPQ_DLL libpq.dll PATHS ${CTPS_WINDOWS_SYSROOT}/bin NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
find_file(CTPS_FRIBIDI_DLL libfribidi-0.dll PATHS ${CTPS_WINDOWS_SYSROOT}/bin NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH
  REQUIRED)
list(APPEND CTPS_RUNTIME_DLLS ${CTPS_LIBPQ_DLL} ${CTPS_FRIBIDI_DLL})
file(COPY ${CTPS_RUNTIME_DLLS} DESTINATION ${PROJECT_BINARY_DIR}/bin)
# The system libraries of the platform units: the wide command line
# (shell32) and the socket a cancel cuts (ws2_32).
link_libraries(shell32 ws2_32)
# Windows has no DejaVu Sans: the fonts the reports print with go with the
# program, in share/ctps-report/fonts, where the font lookup reads first;
# with them the fallback font (Droid Sans Fallback, TrueType) that draws
# what DejaVu lacks (CJK), as fontconfig's list does on Linux.
set(CTPS_SHIPPED_FONTS /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
  /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
  /usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf)
file(COPY ${CTPS_SHIPPED_FONTS} DESTINATION ${PROJECT_BINARY_DIR}/share/ctps-report/fonts)
# The licence notices the release zip carries (scripts/windows.sh --release)
# in notices/: the project's licence, the list of what the zip holds under
# which licence, and the copyright files of the Debian packages the shipped
# libraries, runtime DLLs and fonts above, and the colour profile the PDF
# files embed, come from, with the GPL the GCC runtime's refers to.
set(CTPS_NOTICES_DIR ${PROJECT_BINARY_DIR}/notices)
configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${CTPS_NOTICES_DIR}/LICENSE.txt COPYONLY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/windows-notices.txt ${CTPS_NOTICES_DIR}/THIRD-PARTY-NOTICES.txt COPYONLY)
foreach(_pair IN ITEMS sqlite=libsqlite3-0 libpq=libpq5 harfbuzz=libharfbuzz0b fribidi=libfribidi0 zlib=libz-mingw-w64
    nlohmann-json=nlohmann-json3-dev cli11=libcli11-dev cpp-httplib=libcpp-httplib-dev gcc-runtime=gcc-mingw-w64-base
    mingw-w64=mingw-w64-x86-64-dev dejavu-fonts=fonts-dejavu-core
    droid-fallback-font=fonts-droid-fallback icc-profiles=icc-profiles-free)
  string(REPLACE "=" ";" _pair "${_pair}")
  list(GET _pair 0 _name)
  list(GET _pair 1 _package)
  configure_file(/usr/share/doc/${_package}/copyright ${CTPS_NOTICES_DIR}/licenses/${_name}.txt COPYONLY)
endforeach()
configure_file(/usr/share/common-licenses/GPL-3 ${CTPS_NOTICES_DIR}/licenses/GPL-3.txt COPYONLY)
configure_file(/usr/share/common-licenses/LGPL-2.1 ${CTPS_NOTICES_DIR}/licenses/LGPL-2.1.txt COPYONLY)
configure_file(/usr/share/common-licenses/Apache-2.0 ${CTPS_NOTICES_DIR}/licenses/Apache-2.0.txt COPYONLY)
