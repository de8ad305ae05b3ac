#!/usr/bin/env bash
# The whole test suite again, built by Clang with AddressSanitizer and UndefinedBehaviorSanitizer
# (LeakSanitizer comes with the first). Every sanitized process, the program under test and the
# test programs alike, writes its reports to files in one folder; the step fails when any report
# exists, even where a test that ignores the error stream would have passed.
set -euo pipefail
cd "$(dirname "$0")/../.."

build=build-asan
cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQPXLINT_SANITIZE=ON
cmake --build "$build" --parallel 2

reports=$(mktemp -d)
trap 'rm -rf "$reports"' EXIT
chmod 1777 "$reports"  # some tests run the program as an unprivileged user
export ASAN_OPTIONS="log_path=$reports/asan:detect_leaks=1:exitcode=86:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1"
export UBSAN_OPTIONS="log_path=$reports/ubsan:print_stacktrace=1:halt_on_error=1:exitcode=87"

. .ci/sanitizer-reports.sh
run_and_check_reports Sanitizer ctest --test-dir "$build" --output-on-failure --parallel 2
