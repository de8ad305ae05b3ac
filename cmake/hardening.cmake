# The program built as Debian builds its packages, which lintian checks the package for: a
# position-independent executable (so that the system can place it anywhere in memory), its
# relocations made read-only once the program is loaded (relro, bindnow), stack protection,
# and the C library's checked string and memory functions where the optimiser knows the sizes
# (_FORTIFY_SOURCE, which needs optimisation). For ELF systems only: MinGW's linker and
# runtime take none of the ELF options, and Windows has its own defences. Not with the
# sanitizers, whose interceptors the checked functions would pass by.
#
# The program's own targets only: the tests' helpers (a preloaded library among them) are no
# part of what is shipped. The unit tests link the same hardened libraries as the program.

function(qpxlint_harden)
  if(NOT CMAKE_EXECUTABLE_FORMAT STREQUAL "ELF" OR NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang"
     OR QPXLINT_SANITIZE OR QPXLINT_SANITIZE_THREAD)
    return()
  endif()
  include(CheckPIESupported)
  check_pie_supported(OUTPUT_VARIABLE message LANGUAGES CXX)
  if(NOT CMAKE_CXX_LINK_PIE_SUPPORTED)
    message(WARNING "The linker makes no position-independent executable: ${message}")
  endif()
  foreach(target IN LISTS ARGN)
    set_property(TARGET ${target} PROPERTY POSITION_INDEPENDENT_CODE ON)
    target_compile_options(${target} PRIVATE -fstack-protector-strong
      "$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      target_link_options(${target} PRIVATE LINKER:-z,relro,-z,now)
    endif()
  endforeach()
endfunction()
