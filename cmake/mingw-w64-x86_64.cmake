# Cross-compiling for 64-bit Windows with MinGW-w64 (on Debian: apt-get install
# g++-mingw-w64-x86-64):
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
#   cmake --build build-windows -j2
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VORNAKEST_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VORNAKEST_MINGW_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${VORNAKEST_MINGW_TRIPLET}-g++)
set(CMAKE_RC_COMPILER ${VORNAKEST_MINGW_TRIPLET}-windres)

# Headers, libraries and CMake packages come from the cross toolchain's tree only; the
# build machine's programs stay usable.
set(CMAKE_FIND_ROOT_PATH /usr/${VORNAKEST_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The test suite needs GoogleTest, which the cross toolchain does not have, and runs
# Linux tools; the Windows programs are tested under Wine by tests/windows/.
set(VORNAKEST_TESTS OFF CACHE BOOL "Build the test suite")
