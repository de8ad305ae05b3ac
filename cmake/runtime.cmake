# The C++ runtime (libstdc++ and libgcc) linked into the program on ELF systems, as MinGW builds
# have it already (windows.cmake). Loading the shared libstdc++ is a third of a short run's
# start with the cache warm (0.7 of 2.1 ms) and about 4 ms when the cache is cold (bench/README.md),
# which a script checking playlists one at a time pays for each.
# The C library stays shared. Distributions that want the shared runtime turn the option off.
option(QPXLINT_STATIC_CXX_RUNTIME "Link the C++ runtime into the program (GCC and Clang on ELF systems)" ON)

function(qpxlint_link_runtime target)
  if(NOT QPXLINT_STATIC_CXX_RUNTIME OR NOT CMAKE_EXECUTABLE_FORMAT STREQUAL "ELF"
     OR NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    return()
  endif()
  # The sanitizers' runtimes expect the shared one, whose calls they intercept.
  if(QPXLINT_SANITIZE OR QPXLINT_SANITIZE_THREAD)
    return()
  endif()
  target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
endfunction()
