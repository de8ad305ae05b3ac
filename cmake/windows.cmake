# Windows builds, native or cross: a qpxlint.exe that needs no DLL beyond the system's, and
# for a cross build GoogleTest compiled from its sources with the project's own compiler.
if(NOT WIN32)
  return()
endif()

# CommandLineToArgvW.
target_link_libraries(qpxlint_platform PRIVATE shell32)

if(MINGW)
  # Every executable, the tests too: Wine then finds no MinGW runtime DLL missing.
  string(APPEND CMAKE_EXE_LINKER_FLAGS " -static")
endif()

# GoogleTest's sources (Debian: the googletest package, under /usr/src/googletest). Used when
# given, and needed for the tests when cross-compiling: the host's GoogleTest libraries cannot
# link here (without them the tests are left out, see ../tests/CMakeLists.txt).
set(QPXLINT_GOOGLETEST_SOURCE "" CACHE PATH "GoogleTest source tree to build the tests with")
if(QPXLINT_TESTS AND QPXLINT_GOOGLETEST_SOURCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  # MSVC: GoogleTest takes the project's C runtime, the static one (MultiThreaded) included.
  if(CMAKE_MSVC_RUNTIME_LIBRARY AND NOT CMAKE_MSVC_RUNTIME_LIBRARY MATCHES "DLL")
    set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
  else()
    set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  endif()
  add_subdirectory(${QPXLINT_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
endif()

# The end-to-end suite is a host program that starts the program under test, here through
# the emulator: give its path (a native build's e2e_tests) to run it against qpxlint.exe.
set(QPXLINT_HOST_E2E "" CACHE FILEPATH "Native e2e_tests to run against this build")
