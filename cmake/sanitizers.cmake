# Builds for finding faults rather than shipping. Neither option changes the program's code:
#
#   QPXLINT_SANITIZE  AddressSanitizer and UndefinedBehaviorSanitizer over every target, the
#                     tests included; any report ends the process (nothing recovers).
#   QPXLINT_FUZZ      the same, with coverage instrumentation for libFuzzer, and the fuzz target
#                     in fuzz/ (Clang only).
#   QPXLINT_SANITIZE_THREAD
#                     ThreadSanitizer over every target, for the read-ahead's threads (--jobs);
#                     not with the two above, whose runtime cannot share a process with it.
#
# Included from the top CMakeLists.txt before any target, so that every target gets the flags.

option(QPXLINT_SANITIZE "Build everything with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(QPXLINT_FUZZ "Build the libFuzzer target (Clang; implies QPXLINT_SANITIZE)" OFF)
option(QPXLINT_SANITIZE_THREAD "Build everything with ThreadSanitizer" OFF)

if(QPXLINT_SANITIZE_THREAD)
  if(MSVC OR QPXLINT_SANITIZE OR QPXLINT_FUZZ)
    message(FATAL_ERROR "QPXLINT_SANITIZE_THREAD is for GCC and Clang, and not with QPXLINT_SANITIZE or QPXLINT_FUZZ")
  endif()
  set(QpxlintThreadSanitizerFlags -fsanitize=thread -fno-omit-frame-pointer)
  add_compile_options(${QpxlintThreadSanitizerFlags})
  add_link_options(${QpxlintThreadSanitizerFlags})
endif()

if(QPXLINT_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "QPXLINT_FUZZ needs Clang (libFuzzer); configure with CMAKE_CXX_COMPILER=clang++")
  endif()
  set(QPXLINT_SANITIZE ON)
endif()

if(QPXLINT_SANITIZE)
  if(MSVC)
    message(FATAL_ERROR "QPXLINT_SANITIZE is for GCC and Clang")
  endif()
  set(QpxlintSanitizerFlags -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_compile_options(${QpxlintSanitizerFlags})
  add_link_options(${QpxlintSanitizerFlags})
endif()

if(QPXLINT_FUZZ)
  # Coverage for the fuzzer in every object; only the fuzz target links libFuzzer's main.
  add_compile_options(-fsanitize=fuzzer-no-link)
  add_subdirectory(fuzz)
endif()
