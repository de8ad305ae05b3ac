#!/usr/bin/env bash
# Peak resident memory of qpxlint on the largest inputs it must bear: a playlist of one
# 300 MB line (in several forms), playlists of 1,000,000 entries, a folder of 20,000 entries,
# 200,000 subfolders, 5,000 levels of folders (also with /e /r, the hints' index pass first)
# and a folder emptied of 250,000 files.
# The design keeps every one under 16 MiB: lines longer than any check can use are not held
# whole, entries are checked one at a time, and a folder's listing holds names only.
#
# Prints one row per case: the peak resident set (from /usr/bin/time), the exit status and the
# last output line, which must be what the case expects. Under the 5,000 levels with /e /r, a
# row gives the openat calls of that run (threads included) where strace is there: the walk
# opens a folder a few times at most however deep it is, so more than five a level is marked.
# Exits 1 when a case goes over 16 MiB or over its openings, or ends otherwise than expected.
# A measurement, not a test: nothing here is timed.
#
# Usage: bench/memory.sh [--switches "SWITCHES"] [qpxlint binary]
#   (default build/qpxlint, built when missing)
#   --switches "SWITCHES"  given before each case's own arguments, split at spaces, for example
#                          --switches "/e /r": every error with hints, and the hints' index of
#                          each folder target. The keep-going switches end each run with their
#                          summary, so the last line is shown but not compared; the exit status
#                          still must be the case's (every error keeps the first one's status).
# Needs about 2.2 GB in the temporary folder, one case at a time.
set -euo pipefail
cd "$(dirname "$0")/.."

switches=()
if [ "${1:-}" = --switches ]; then
  [ $# -ge 2 ] || { echo "bench/memory.sh: --switches needs a value" >&2; exit 2; }
  read -r -a switches <<< "$2"
  shift 2
fi
binary=${1:-build/qpxlint}
if [ ! -x "$binary" ]; then
  cmake -S . -B build > /dev/null
  cmake --build build --parallel 2 --target qpxlint > /dev/null
fi
binary=$(realpath "$binary")
if [ ! -x /usr/bin/time ]; then
  echo "bench/memory.sh needs GNU time as /usr/bin/time (Debian: apt-get install time)" >&2
  exit 2
fi

limit_kib=16384
header="ZX Spectrum Sound Chip Emulator Play List File v1."
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

# A case's arguments as run, into run_arguments: the extra switches come first; a case's own
# (/r) is left out when they hold it already, since a switch given twice is not taken.
with_switches() {
  run_arguments=("${switches[@]}")
  local argument extra
  for argument in "$@"; do
    for extra in "${switches[@]}"; do [ "$argument" != "$extra" ] || continue 2; done
    run_arguments+=("$argument")
  done
}

# The openat calls of a run, threads included: count_openings MOST ARGUMENT..., run in $work;
# more than MOST fails the script. Left out where strace is not there or cannot trace.
count_openings() {
  local most=$1
  shift
  local row="  its openat calls (strace -f)"
  if ! command -v strace > /dev/null; then
    printf '%-58s not counted: no strace\n' "$row"
    return
  fi
  with_switches "$@"
  rm -f "$work/strace"
  (cd "$work" && strace -f -c -e trace=openat -o "$work/strace" "$binary" "${run_arguments[@]}" > /dev/null 2>&1) ||
    true
  local calls verdict=ok
  calls=$(awk '$NF == "openat" { print $4 }' "$work/strace" 2> /dev/null || true)
  if [ -z "$calls" ]; then
    printf '%-58s not counted: strace could not trace\n' "$row"
    return
  fi
  if [ "$calls" -gt "$most" ]; then verdict="OVER $most"; failed=1; fi
  printf '%-58s %6s calls %s\n' "$row" "$calls" "$verdict"
}

# A run's figures: measure NAME EXPECTED-STATUS EXPECTED-LAST-LINE ARGUMENT..., run in $work.
# With address_limit_kib set, the run gets no more address space than that (ulimit -v).
address_limit_kib=unlimited
measure() {
  local name=$1 expected_status=$2 expected_line=$3
  shift 3
  with_switches "$@"
  set -- "${run_arguments[@]}"
  local status=0
  (cd "$work" && LC_ALL=C /usr/bin/time -f '%M' -o "$work/time" \
     sh -c 'ulimit -v "$0" && exec "$@"' "$address_limit_kib" "$binary" "$@" > "$work/out" 2> "$work/err") ||
    status=$?
  local kib last verdict=ok
  kib=$(tail -n 1 "$work/time")
  last=$(tail -n 1 "$work/out" | cut -c 1-40)
  if [ "$kib" -gt "$limit_kib" ]; then verdict="OVER 16 MiB"; failed=1; fi
  if [ ${#switches[@]} -gt 0 ]; then expected_line=$last; fi
  if [ "$status" -ne "$expected_status" ] || [ "$last" != "$expected_line" ]; then
    verdict="UNEXPECTED (wanted $expected_status, '$expected_line')"
    failed=1
  fi
  printf '%-58s %6s MiB  status %3d  %-24s %s\n' "$name" "$(awk -v k="$kib" 'BEGIN { printf "%.1f", k / 1024 }')" \
    "$status" "$last" "$verdict"
}

# N bytes of one character, made without holding them.
repeat() {  # repeat COUNT OCTAL-BYTE
  head -c "$1" /dev/zero | tr '\0' "\\$2"
}

head -c 100 /dev/zero > "$work/t.pt3"
printf 'Peak resident memory of %s%s (limit 16 MiB)\n\n' "$binary" "${switches[*]:+ with ${switches[*]}}"

repeat 300000000 141 > "$work/line.m3u"   # 'a'
measure "M3U, one 300 MB line of ASCII" 5 "Analizing is stopped." line.m3u
rm "$work/line.m3u"

repeat 300000000 200 > "$work/wide.m3u"   # 0x80: the euro sign, 3 bytes in UTF-8
measure "M3U, one 300 MB line that triples in UTF-8" 5 "Analizing is stopped." wide.m3u
rm "$work/wide.m3u"

{ printf '%s5\r\n' "$header"; repeat 150000000 200; printf '\r\n'; repeat 150000000 200; printf '\r\n'; } \
  > "$work/two.qpx"
measure "QPX 1.5, entry and lookahead, 150 MB each, tripled" 5 "Analizing is stopped." two.qpx
rm "$work/two.qpx"

{ printf '%s6\r\nt.pt3\r\n<\r\nName=' "$header"; repeat 300000000 141; printf '\r\n>\r\n'; } > "$work/block.qpx"
measure "QPX 1.6, a 300 MB Name= line in an entry block" 0 "No errors" block.qpx
rm "$work/block.qpx"

# Lines are counted in 64 bits: past 2^31 lines the report still names the true line.
{ printf '%s5\n<\n' "$header"; head -c 2147483650 /dev/zero | tr '\0' '\n'; printf 'Bogus=1\n>\n'; } > "$work/lines.qpx"
measure "QPX, 2^31 + 2 empty lines in a block, then a bad one" 3 "Analizing is stopped." lines.qpx
if ! grep -qx 'Error in line 2147483653: Unrecognized keyword.' "$work/out"; then
  echo "  UNEXPECTED line number: $(grep '^Error' "$work/out")"
  failed=1
fi
rm "$work/lines.qpx"

mkdir "$work/many"
(cd "$work/many" && awk 'BEGIN { for (i = 0; i < 1000; i++) { f = "m" i ".pt3"; printf "%100s", "" > f; close(f) } }')
awk 'BEGIN { for (i = 0; i < 1000000; i++) printf "m%d.pt3\r\n", i % 1000 }' > "$work/many/entries.m3u"
measure "M3U, 1,000,000 entries over 1,000 files" 0 "No errors" many/entries.m3u
rm "$work/many/entries.m3u"
awk -v header="$header" 'BEGIN { printf "%s6\r\n", header
  for (i = 0; i < 1000000; i++) printf "m%d.pt3\r\n<\r\nOffset=10\r\nLength=90\r\n>\r\n", i % 1000 }' \
  > "$work/many/blocks.qpx"
measure "QPX, 1,000,000 entries, each with a block" 0 "No errors" many/blocks.qpx
rm -r "$work/many"

mkdir "$work/folder"
cp "$work/t.pt3" "$work/folder/t.pt3"
(cd "$work/folder" && for i in {10000..29998}; do printf 't.pt3\n' > "p$i.m3u"; done)
measure "a folder of 20,000 entries (19,999 playlists)" 0 "No errors" folder
rm -r "$work/folder"

mkdir "$work/folders"
(cd "$work/folders" && mkdir f{10000..29999} && for i in {10000..29999}; do printf '../t.pt3\n' > "f$i/p.m3u"; done)
cp "$work/t.pt3" "$work/folders/t.pt3"
measure "/r over a folder of 20,000 subfolders, one playlist each" 0 "No errors" /r folders
rm -r "$work/folders"

# Memory grows with the depth of the walk, never with its square, nor with the count of
# folders entered.
mkdir "$work/wide"
(cd "$work/wide" && awk 'BEGIN { for (i = 100000; i < 300000; i++) print "f" i }' | xargs mkdir &&
  awk 'BEGIN { for (i = 100000; i < 300000; i++) { f = "f" i "/p.m3u"; print "../t.pt3" > f; close(f) } }')
cp "$work/t.pt3" "$work/wide/t.pt3"
measure "/r over a folder of 200,000 subfolders, one playlist each" 0 "No errors" /r wide
rm -r "$work/wide"

# Built and taken down by perl (a part of every Debian system), one level at a time: neither
# the shell's cd nor any path of 5,000 levels is handed to the system at once.
mkdir "$work/deep"
perl -e 'chdir $ARGV[0] or die; for (1 .. 5000) { mkdir "d" and chdir "d" or die;
  for my $f ("p.m3u", "t.pt3") { open my $h, ">", $f or die; print $h ($f eq "p.m3u" ? "t.pt3\n" : " " x 100) } }' \
  "$work/deep"
measure "/r over 5,000 levels of folders, a playlist on each" 0 "No errors" /r deep
# Every error with /r lists the whole tree for the hints before the walk: two walks down and
# back up. Each folder is opened at most four times, each playlist once.
measure "/e /r over 5,000 levels of folders" 0 "Checked 5000 playlists: 0 with errors, 0" /e /r deep
count_openings 25000 /e /r deep
perl -e 'chdir $ARGV[0] or die; while (-d "d/d") { rename "d/d", "lifted" or die;
  unlink "d/p.m3u", "d/t.pt3"; rmdir "d" or die; rename "lifted", "d" or die } ' "$work/deep"
rm -r "$work/deep"

# A folder that once held 250,000 files and holds one playlist now keeps its size on most file
# systems: nothing may be reserved by that size, and under a small address space the run ends
# as it would anyway.
mkdir "$work/emptied"
(cd "$work/emptied" && awk 'BEGIN { for (i = 0; i < 250000; i++) print "file-with-a-long-name-" i ".pt3" }' |
  xargs touch && find . -name 'file-*' -delete)
printf 't.pt3\n' > "$work/emptied/p.m3u"
cp "$work/t.pt3" "$work/emptied/t.pt3"
address_limit_kib=65536
measure "a folder emptied of 250,000 files, ulimit -v 65536" 0 "No errors" emptied
address_limit_kib=unlimited
rm -r "$work/emptied"

exit "$failed"
