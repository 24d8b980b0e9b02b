# Cross build for 64-bit Windows with Debian's MinGW-w64 (posix thread model, so that
# std::thread and std::mutex work). Used for Qt, the libraries and the program alike.
# KVITOR_WINDOWS_PREFIX (environment or cache): where the cross-built libraries are
# installed; found packages and libraries come only from there and from the MinGW root.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

if(NOT KVITOR_WINDOWS_PREFIX AND DEFINED ENV{KVITOR_WINDOWS_PREFIX})
    set(KVITOR_WINDOWS_PREFIX "$ENV{KVITOR_WINDOWS_PREFIX}")
endif()

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
if(KVITOR_WINDOWS_PREFIX)
    foreach(prefix IN LISTS KVITOR_WINDOWS_PREFIX)
        list(APPEND CMAKE_FIND_ROOT_PATH "${prefix}")
        list(APPEND CMAKE_PREFIX_PATH "${prefix}")
    endforeach()
endif()
# try_compile projects read this file again and see the cache variable only through this.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KVITOR_WINDOWS_PREFIX)

# pkg-config finds only the cross-built libraries, never the host's.
set(pkg_config_dirs "")
foreach(prefix IN LISTS KVITOR_WINDOWS_PREFIX)
    list(APPEND pkg_config_dirs "${prefix}/lib/pkgconfig" "${prefix}/share/pkgconfig")
endforeach()
list(JOIN pkg_config_dirs ":" pkg_config_dirs)
set(ENV{PKG_CONFIG_LIBDIR} "${pkg_config_dirs}")
set(ENV{PKG_CONFIG_PATH} "")
unset(ENV{PKG_CONFIG_SYSROOT_DIR})

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
