#!/usr/bin/env bash
# Coverage-guided fuzzing of the checker for a bounded time (QPXLINT_FUZZ_SECONDS, default 120):
# two fuzzers side by side, one where the ANSI code page is the single-byte Windows-1252 and
# inputs reach 70,000 bytes, one where it is the double-byte 932 and inputs stay within 4,096. Any crash, sanitizer report, leak, wrong outcome (see
# fuzz/playlist_fuzz.cpp) or input slower than 10 seconds fails the step; the input is kept in
# build-fuzz/fuzz-run/artifacts and shown here. Inputs once found go to fuzz/regressions, and run
# first. Beside them, for QPXLINT_MASK_FUZZ_SECONDS (default 30), the mask matcher against its slow
# reference (fuzz/mask_fuzz.cpp); any difference fails the step the same way. And for
# QPXLINT_FIX_FUZZ_SECONDS (default 30), --fix over random trees in memory (fuzz/fix_fuzz.cpp).
set -euo pipefail
cd "$(dirname "$0")/../.."

build=build-fuzz
seconds=${QPXLINT_FUZZ_SECONDS:-120}
mask_seconds=${QPXLINT_MASK_FUZZ_SECONDS:-30}
fix_seconds=${QPXLINT_FIX_FUZZ_SECONDS:-30}
cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQPXLINT_FUZZ=ON -DQPXLINT_TESTS=OFF
cmake --build "$build" --parallel 2 --target qpxlint_fuzz qpxlint_mask_fuzz qpxlint_fix_fuzz
fuzzer=$build/fuzz/qpxlint_fuzz
work=$build/fuzz-run
rm -rf "$work"
mkdir -p "$work/seeds" "$work/artifacts" "$work/corpus-1252" "$work/corpus-932" \
  "$work/mask-seeds" "$work/mask-corpus" "$work/fix-seeds" "$work/fix-corpus"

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

# Mask seeds: the first byte is the name's length, the name follows, the rest is the mask.
mask_seed() {  # mask_seed NAME NAME-LENGTH BYTES (printf escapes)
  { printf "\\x$(printf %02x "$2")"; printf "$3"; } > "$work/mask-seeds/$1"
}
mask_seed stars 12 'aaaaaaaa.m3uaaaa*a*a*.m3u'
mask_seed characters 11 'x\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80y*?\xa9?y'
mask_seed broken 3 '\xa9\xc3a??'
mask_seed dots 7 'a.b.m3u*.*'
mask_seed folding 11 'Tune.PT3\xc3\x89\x7b*.pt?\xc3\xa9['

# Fix seeds: a count of files, two bytes each (folder, name), the switches, then the playlist.
fix_seed() {  # fix_seed NAME BYTES (printf escapes)
  printf "$2" > "$work/fix-seeds/$1"
}
fix_seed moved '\x02\x01\x00\x02\x01\x00song.pt3\ntune.pt3\n'
fix_seed qpx-block '\x01\x01\x00\x03..\\tune.pt3\r\n<\r\nOffset=0\r\nLength=10\r\n>\r\n'
fix_seed unsafe '\x02\x00\x00\x01\x06\x08tuna.pt3\rsong.pt3\r'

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
"$build/fuzz/qpxlint_mask_fuzz" -max_total_time="$mask_seconds" -timeout=10 -max_len=64 -print_final_stats=1 \
  -artifact_prefix="$work/artifacts/" "$work/mask-corpus" "$work/mask-seeds" > "$work/mask.log" 2>&1 &
masks=$!
"$build/fuzz/qpxlint_fix_fuzz" -max_total_time="$fix_seconds" -timeout=10 -max_len=512 -print_final_stats=1 \
  -artifact_prefix="$work/artifacts/" "$work/fix-corpus" "$work/fix-seeds" > "$work/fix.log" 2>&1 &
fixes=$!
status=0
wait "$single" || status=1
wait "$double" || status=1
wait "$masks" || status=1
wait "$fixes" || status=1

for log in "$work/cp1252.log" "$work/cp932.log" "$work/mask.log" "$work/fix.log"; do
  echo "--- $(basename "$log" .log): $(grep -E '^#[0-9]+[[:space:]]+DONE' "$log" || echo 'did not finish')"
  grep -E '^stat::(number_of_executed_units|average_exec_per_sec|new_units_added|peak_rss_mb)' "$log" || true
done
if [ "$status" -ne 0 ]; then
  for log in "$work/cp1252.log" "$work/cp932.log" "$work/mask.log" "$work/fix.log"; do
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
