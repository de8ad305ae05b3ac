# Cross-compiles qpxlint.exe for 64-bit Windows with MinGW-w64 (Debian: g++-mingw-w64-x86-64),
# and runs what CTest starts under Wine (Debian: wine64 and wine) through cmake/wine.sh:
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QPXLINT_MINGW_PREFIX x86_64-w64-mingw32)
# The POSIX thread model gives the complete C++ library; -static keeps its runtime inside
# the executable.
find_program(CMAKE_C_COMPILER NAMES ${QPXLINT_MINGW_PREFIX}-gcc-posix ${QPXLINT_MINGW_PREFIX}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${QPXLINT_MINGW_PREFIX}-g++-posix ${QPXLINT_MINGW_PREFIX}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${QPXLINT_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${QPXLINT_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(QPXLINT_WINE NAMES wine)
if(QPXLINT_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine.sh)
endif()
