# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (posix threads:
# the win32 flavour has no std::thread nor std::mutex). Programs built here
# run under wine, which is also how CMake and ctest start them.
#   CTPS_WINDOWS_SYSROOT  the folder scripts/windows.sh builds the
#                         dependencies into (include/, lib/, lib/cmake/)
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(_mingw x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${_mingw}-windres)
set(CMAKE_AR ${_mingw}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${_mingw}-gcc-ranlib-posix CACHE FILEPATH "")

# The sysroot reaches try_compile projects too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES CTPS_WINDOWS_SYSROOT)
if(NOT CTPS_WINDOWS_SYSROOT AND DEFINED ENV{CTPS_WINDOWS_SYSROOT})
  set(CTPS_WINDOWS_SYSROOT "$ENV{CTPS_WINDOWS_SYSROOT}")
endif()
set(CMAKE_FIND_ROOT_PATH /usr/${_mingw} ${CTPS_WINDOWS_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(CTPS_WINE wine)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CTPS_WINE})

# pkg-config reads the sysroot's .pc files alone, never the build machine's.
set(ENV{PKG_CONFIG_LIBDIR} "${CTPS_WINDOWS_SYSROOT}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
# zlib goes into the host's DLL, one DLL fewer to ship.
set(ZLIB_USE_STATIC_LIBS ON)
