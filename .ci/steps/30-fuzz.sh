#!/usr/bin/env bash
# Coverage-guided fuzzing of the checker for a bounded time (QPXLINT_FUZZ_SECONDS, default 120):
# two fuzzers side by side, one where the ANSI code page is the single-byte Windows-1252 and
# inputs reach 70,000 bytes, one where it is the double-byte 932 and inputs stay within 4,096. Any crash, sanitizer report, leak, wrong outcome (see
# fuzz/playlist_fuzz.cpp) or input slower than 10 seconds fails the step; the input is kept in
# build-fuzz/fuzz-run/artifacts and shown here. Inputs once found go to fuzz/regressions, and run
# first.
set -euo pipefail
cd "$(dirname "$0")/../.."

build=build-fuzz
seconds=${QPXLINT_FUZZ_SECONDS:-120}
cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQPXLINT_FUZZ=ON -DQPXLINT_TESTS=OFF
cmake --build "$build" --parallel 2 --target qpxlint_fuzz
fuzzer=$build/fuzz/qpxlint_fuzz
work=$build/fuzz-run
rm -rf "$work"
mkdir -p "$work/seeds" "$work/artifacts" "$work/corpus-1252" "$work/corpus-932"

# Seeds: the example playlists, each in its own folder of the fuzzer's copy of the collection
# (first byte: kind + 9 * folder, see the fuzz target), the QPX ones also with the header left to
# the fuzzer, and the hand-made cases in fuzz/seeds.
seed() {  # seed NAME SELECTOR FILE [SKIP-LINES]
  { printf "\\x$(printf %02x "$2")"; tail -n +"$((${4:-0} + 1))" "$3"; } > "$work/seeds/$1"
}
seed classics 1 examples/classics.qpx
seed demo 1 examples/demo.qpx
seed classics-v5 7 examples/classics.qpx 1
seed demo-v6 8 examples/demo.qpx 1
seed ay 9 examples/ay/ay.m3u
seed tracker 18 examples/tracker/tracker.M3U
cp fuzz/seeds/* "$work/seeds/"
# For the first fuzzer only, whose inputs may pass the reader's 64 KiB reads (larger inputs run
# slower): a CR LF split between two reads, the CR the last byte of the first.
mkdir -p "$work/seeds-long"
{ printf '\x00'; printf 'ay/Tetris.AY\r\n%.0s' $(seq 4680); printf './ay//Tetris.AY\r\nay/Tetris.AY\r\n'; } \
  > "$work/seeds-long/read-boundary"

if compgen -G "fuzz/regressions/*" > /dev/null; then
  echo "Inputs found before:"
  "$fuzzer" fuzz/regressions/*
fi

options=(-max_total_time="$seconds" -timeout=10 -dict=fuzz/playlist.dict -print_final_stats=1
         -artifact_prefix="$work/artifacts/")
env -u LC_ALL -u LC_CTYPE LANG=C "$fuzzer" "${options[@]}" -max_len=70000 \
  "$work/corpus-1252" "$work/seeds" "$work/seeds-long" > "$work/cp1252.log" 2>&1 &
single=$!
env -u LC_ALL -u LC_CTYPE LANG=ja_JP.UTF-8 "$fuzzer" "${options[@]}" "$work/corpus-932" "$work/seeds" \
  > "$work/cp932.log" 2>&1 &
double=$!
status=0
wait "$single" || status=1
wait "$double" || status=1

for log in "$work/cp1252.log" "$work/cp932.log"; do
  echo "--- $(basename "$log" .log): $(grep -E '^#[0-9]+[[:space:]]+DONE' "$log" || echo 'did not finish')"
  grep -E '^stat::(number_of_executed_units|average_exec_per_sec|new_units_added|peak_rss_mb)' "$log" || true
done
if [ "$status" -ne 0 ]; then
  for log in "$work/cp1252.log" "$work/cp932.log"; do
    echo "=== end of $log"
    tail -n 60 "$log"
  done
  for input in "$work"/artifacts/*; do
    [ -e "$input" ] || continue
    echo "=== $input"
    od -A d -c "$input" | head -n 40
  done
fi
exit "$status"
