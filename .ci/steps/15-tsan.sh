#!/usr/bin/env bash
# The end-to-end suite against a ThreadSanitizer build, every run reading ahead with eight
# threads (QPXLINT_E2E_JOBS), so that the workers of --jobs race the walk over every tree the
# suite makes. Every sanitized process writes its reports to files in one folder; the step fails
# when any report exists, even where a test that ignores the error stream would have passed.
set -euo pipefail
cd "$(dirname "$0")/../.."

build=build-tsan
cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQPXLINT_SANITIZE_THREAD=ON
cmake --build "$build" --parallel 2 --target qpxlint e2e_tests vanish_preload

reports=$(mktemp -d)
trap 'rm -rf "$reports"' EXIT
chmod 1777 "$reports"  # some tests run the program as an unprivileged user
export TSAN_OPTIONS="log_path=$reports/tsan:halt_on_error=1:exitcode=88:second_deadlock_stack=1"
export QPXLINT_E2E_JOBS=8

. .ci/sanitizer-reports.sh
run_and_check_reports ThreadSanitizer "$build/tests/e2e_tests"
