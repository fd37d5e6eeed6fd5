# Cross-compiling for 64-bit Windows with MinGW-w64 (on Debian: apt-get install
# g++-mingw-w64-x86-64):
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
#   cmake --build build-windows -j2
# With the PNG and Tiled features: libpng and libxml2 cross-built by cmake/windows-deps.sh
# into a folder given as VORNAKEST_WINDOWS_DEPS (zlib: apt-get install libz-mingw-w64-dev):
#   cmake/windows-deps.sh ~/vornakest-windows-deps
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
#         -DVORNAKEST_WINDOWS_DEPS=$HOME/vornakest-windows-deps
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VORNAKEST_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VORNAKEST_MINGW_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${VORNAKEST_MINGW_TRIPLET}-g++)
set(CMAKE_RC_COMPILER ${VORNAKEST_MINGW_TRIPLET}-windres)

set(VORNAKEST_WINDOWS_DEPS "" CACHE PATH "Prefix of the libraries built by cmake/windows-deps.sh")
# The try_compile projects read this file again and need to see the same prefix.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VORNAKEST_WINDOWS_DEPS)

# Headers, libraries and CMake packages come from the cross toolchain's tree and the
# prefix only; the build machine's programs stay usable.
set(CMAKE_FIND_ROOT_PATH /usr/${VORNAKEST_MINGW_TRIPLET} ${VORNAKEST_WINDOWS_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# The toolchain's zlib has an import library of zlib1.dll beside the static one; the static
# one keeps the executables free of DLLs beyond the system's.
set(ZLIB_USE_STATIC_LIBS ON)
# pkg-config (which FindLibXml2 asks) looks only into the prefix, never at the build
# machine's own libraries.
set(ENV{PKG_CONFIG_LIBDIR} "${VORNAKEST_WINDOWS_DEPS}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

# The test suite needs GoogleTest, which the cross toolchain does not have, and runs
# Linux tools; the Windows programs are tested under Wine by tests/windows/.
set(VORNAKEST_TESTS OFF CACHE BOOL "Build the test suite")
