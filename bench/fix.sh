#!/usr/bin/env bash
# The cost of the repairs: on the `errors` set of bench/generate.cpp (400 album folders, every
# second playlist with six names a letter short, which only --unsafe-fixes takes), the release
# binary with "/e /r" against "--diff /r", "--diff --unsafe-fixes /r", "--fix /r" and
# "--fix --unsafe-fixes /r", warm, alternating. Each run gets a fresh copy of the set, made
# before it and flushed to the disk (not timed), so that every --fix run has the same work to do
# and no earlier write is flushed during a timed run.
#
#     bench/fix.sh [-n RUNS]
#
# Needs cmake, a C++ compiler and hyperfine.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
runs=10
[ "${1:-}" = "-n" ] && runs=${2:?}
command -v hyperfine >/dev/null || { echo "fix.sh: hyperfine is needed" >&2; exit 2; }

build=$repo/build-bench
cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Release -DQPXLINT_TESTS=OFF >/dev/null
cmake --build "$build" --target qpxlint --parallel 2 >/dev/null
c++ -O2 -std=c++17 -o "$build/generate" "$repo/bench/generate.cpp"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
"$build/generate" "$scratch/data" 1 >/dev/null
set=$scratch/data/errors
copy=$scratch/copy

prepare="rm -rf $copy && cp -a $set $copy && sync"
hyperfine -i --warmup 1 --runs "$runs" --style basic --prepare "$prepare" \
  --command-name "every error (/e)" "$build/qpxlint /e /r $copy" \
  --command-name "diff" "$build/qpxlint --diff /r $copy" \
  --command-name "diff, unsafe fixes" "$build/qpxlint --diff --unsafe-fixes /r $copy" \
  --command-name "fix" "$build/qpxlint --fix /r $copy" \
  --command-name "fix, unsafe fixes" "$build/qpxlint --fix --unsafe-fixes /r $copy"
# What a check of the last copy finds after the fixes: the errors no name answers.
"$build/qpxlint" /e /r "$copy" 2>&1 | tail -n 1
