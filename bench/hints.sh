#!/usr/bin/env bash
# The cost of the hints of every-error mode: the index pass over the generated medium archive
# (2,000 folders, 100,000 files) and over one folder of 100,000 files, with its memory per file,
# and the time of the hints for a missing entry in that folder. A measurement, not a test.
#
# Usage: bench/hints.sh [build folder]   (default build-bench, made when missing)
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build-bench}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DQPXLINT_TESTS=OFF > /dev/null
cmake --build "$build" --parallel 2 --target hint_bench > /dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
c++ -O2 -std=c++17 -o "$work/generate" bench/generate.cpp
"$work/generate" "$work/data" 1 > /dev/null

"$build/hint_bench" "$work/data/medium"
# A name of the folder with two letters swapped, and a name nothing is close to.
wide="$work/data/wide/all"
name=$(ls "$wide" | awk '/\.pt3$/ && !found { print; found = 1 }')
swapped=$(printf '%s' "$name" | sed 's/^\(.\)\(.\)/\2\1/')
"$build/hint_bench" "$wide" "$wide" "$swapped"
"$build/hint_bench" "$wide" "$wide" "zz.pt3" | tail -n +2
