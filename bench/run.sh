#!/usr/bin/env bash
# The benchmark: builds the release binary and the yardstick, generates the synthetic archives
# into a temporary folder, and times every program side by side, alternating, on each set.
#
#     bench/run.sh [-n RUNS] [-s SEED] [-k DATADIR] [--baseline BIN] [--warm-only] [--no-share]
#                  [--share-runs N] [SET...]
#
#   -n RUNS         timed runs of each program per set and mode (default 10); warm runs come
#                   after one warm-up run each
#   -s SEED         seed of the generator (default 1)
#   -k DATADIR      generate into DATADIR and keep it; an existing DATADIR from an earlier run
#                   with the same seed is used again (default: a temporary folder, removed at
#                   the end)
#   --baseline BIN  also time BIN (the binary of the last release), alternating with the rest,
#                   so that "no slower than before" is a ratio of one run
#   --warm-only     leave out the cold mode
#   --no-share      leave out the share mode (below)
#   --share-runs N  timed runs of each program in the share mode (default 5)
#   SET             small, medium, wide, far, million, longline, neighbours, stars, errors,
#                   nearmiss, share (default: all of them)
#
# Per set the rows are: qpxlint; qpxlint --jobs=8 where the binary takes it; the baseline when
# given; the yardstick; `find -L DIR -type f`, which reads every folder and every file's record
# and so stands for what the disk must deliver at least; `fd -L -u -t f . DIR` (Debian
# `fd-find`), which does so on many threads, where it is installed; and qpxlint pinned to two cores
# (`taskset -c 0,1`, --jobs=1 and --jobs=8) where taskset is there and the machine has them.
# Warm, every program runs once before the timed runs. Cold, the page cache is dropped before
# every single run (`sync; echo 3 > /proc/sys/vm/drop_caches`), which needs root: otherwise the
# script says "cold: skipped (needs root)" and reports warm figures only.
#
# A set whose target holds wildcards (stars: a mask of many stars over long names) is timed for
# qpxlint alone, since neither the yardstick nor find takes masks; its rows say so. The sets with
# errors (errors, and nearmiss: 20,000 entries each a typing mistake away from a name of their
# folder, whose every-error run makes a hint for each) are timed for qpxlint twice, every error
# ("/e") against the first error per playlist ("/a"), and for the baseline with "/e" when given,
# whose output must be the same: the yardstick stops at the first error of a run.
#
# The share mode, after the sets: the "share" set (200 folders, 10,000 files, 200 playlists)
# served through bench/slowfs.c, a FUSE view in which every call waits SLOWFS_US=500 us and the
# kernel keeps attributes for 3 s, as an NFS client does; the page cache is dropped before every
# run. Rows: qpxlint, --jobs=8, 16 and 32, the baseline and its --jobs=16 when given, the
# yardstick, find -L and fd. It needs root, /dev/fuse, fusermount3 and libfuse3 (Debian fuse3,
# libfuse3-dev, pkg-config); otherwise the script says "share: skipped" and why.
#
# The yardstick is built from bench/limit.c, or from $LIMIT_C.
# Needs cmake, a C and a C++ compiler, strace, find, and hyperfine (otherwise /usr/bin/time,
# whose times have a resolution of 10 ms); fd (Debian fd-find) for its rows. Peak memory comes
# from /usr/bin/time.
set -euo pipefail
# Targets may hold wildcards meant for the program: no pathname expansion of them here.
set -f

repo=$(cd "$(dirname "$0")/.." && pwd)
usage() { sed -n '2,48p' "$0" >&2; exit 2; }
runs=10
share=yes
share_runs=5
seed=1
keep=""
baseline=""
cold=yes
sets=()
while [ $# -gt 0 ]; do
  case $1 in
    -n) runs=${2:?}; shift 2 ;;
    -s) seed=${2:?}; shift 2 ;;
    -k) keep=${2:?}; shift 2 ;;
    --baseline) baseline=${2:?}; shift 2 ;;
    --baseline=*) baseline=${1#--baseline=}; shift ;;
    --warm-only) cold=""; shift ;;
    --no-share) share=""; shift ;;
    --share-runs) share_runs=${2:?}; shift 2 ;;
    -*) usage ;;
    *) sets+=("$1"); shift ;;
  esac
done
[ ${#sets[@]} -gt 0 ] || sets=(small medium wide far million longline neighbours stars errors nearmiss share)

limit_source=${LIMIT_C:-$repo/bench/limit.c}
[ -f "$limit_source" ] || { echo "run.sh: no yardstick source at $limit_source (set LIMIT_C)" >&2; exit 2; }
for tool in cmake cc c++ strace find; do
  command -v "$tool" >/dev/null || { echo "run.sh: $tool is needed" >&2; exit 2; }
done
[ -x /usr/bin/time ] || { echo "run.sh: /usr/bin/time is needed for peak memory" >&2; exit 2; }
if [ -n "$baseline" ]; then
  [ -x "$baseline" ] || { echo "run.sh: the baseline $baseline is no program" >&2; exit 2; }
  baseline=$(cd "$(dirname "$baseline")" && pwd)/$(basename "$baseline")
fi
timer=time
command -v hyperfine >/dev/null && timer=hyperfine
if [ -n "$cold" ] && { [ "$(id -u)" -ne 0 ] || [ ! -w /proc/sys/vm/drop_caches ]; }; then
  echo "cold: skipped (needs root)"
  cold=""
fi
fd=""
for tool in fd fdfind; do command -v "$tool" >/dev/null && { fd=$(command -v "$tool"); break; }; done
[ -n "$fd" ] || echo "fd: not installed (Debian fd-find); its rows are left out"
pinned=""
if command -v taskset >/dev/null && [ "$(nproc --all)" -ge 2 ] && taskset -c 0,1 true 2>/dev/null; then
  pinned=yes
fi

build=$repo/build-bench
echo "Building the release binary in $build ..."
cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Release -DQPXLINT_TESTS=OFF >/dev/null
cmake --build "$build" --target qpxlint --parallel 2 >/dev/null
c++ -O2 -std=c++17 -o "$build/generate" "$repo/bench/generate.cpp"
cc -O2 -o "$build/limit" "$limit_source"
product=$build/qpxlint
yardstick=$build/limit

scratch=$(mktemp -d)
cleanup() { rm -rf "$scratch"; }
trap cleanup EXIT
if [ -n "$keep" ]; then
  data=$keep
  stale=""
  [ -f "$data/manifest" ] && [ "$(cat "$data/seed" 2>/dev/null)" = "$seed" ] || stale=yes
  for set in "${sets[@]}"; do
    [ -n "$stale" ] || awk -v s="$set" '$1 == s { found = 1 } END { exit !found }' "$data/manifest" || stale=yes
  done
  if [ -n "$stale" ]; then
    rm -rf "$data"
    echo "Generating the archives into $data (seed $seed) ..."
    "$build/generate" "$data" "$seed"
    echo "$seed" > "$data/seed"
  fi
else
  data=$scratch/data
  echo "Generating the archives into $data (seed $seed) ..."
  "$build/generate" "$data" "$seed"
fi
case "$product $yardstick $data $baseline" in
  *" "*" "*" "*" "*) echo "run.sh: the paths must not hold spaces (hyperfine splits commands at them)" >&2; exit 2 ;;
esac

# Whether the binary takes --jobs: an unknown option shows the usage text with status 1.
jobs=""
if "$product" --jobs=8 "$data/small" >/dev/null 2>&1; then jobs=yes; fi

# "median min max" of the numbers on standard input.
summary() {
  sort -g | awk '{ v[NR] = $1 } END {
    m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "%.6f %.6f %.6f\n", m, v[1], v[NR] }'
}

drop_caches() {
  sync
  echo 3 > /proc/sys/vm/drop_caches
}

# One timed run of a command; appends "wall cpu" to the file $2.
time_one() {
  local command=$1 into=$2
  if [ "$timer" = hyperfine ]; then
    # -i: the set with errors ends with the first error's status, which is checked before.
    hyperfine -N -i --runs 1 --style none --command-name run --export-csv "$scratch/round.csv" "$command" >/dev/null 2>&1
    # command,mean,stddev,median,user,system,min,max
    awk -F, 'NR == 2 { print $2, $5 + $6 }' "$scratch/round.csv" >> "$into"
  else
    # shellcheck disable=SC2086
    /usr/bin/time -f "%e %U %S" -o "$scratch/one" $command >/dev/null 2>&1 || true
    awk '{ print $1, $2 + $3 }' "$scratch/one" >> "$into"
  fi
}

# "calls stat-like" of one run under strace, children included.
syscalls() {
  # shellcheck disable=SC2086
  strace -c -f -o "$scratch/strace" $1 >/dev/null || true  # the set with errors ends with its status
  awk '$NF == "total" { total = $4 }
       $NF ~ /^(newfstatat|fstatat64|stat|stat64|lstat|lstat64|fstat|fstat64|statx)$/ { stat += $4 }
       END { print total + 0, stat + 0 }' "$scratch/strace"
}

peak_kib() {
  # shellcheck disable=SC2086
  /usr/bin/time -f "%M" -o "$scratch/rss" $1 >/dev/null || true
  tail -n 1 "$scratch/rss"  # after "Command exited with non-zero status", for the set with errors
}

ms() { awk -v s="$1" 'BEGIN { printf "%.1f", s * 1000 }'; }

echo "Timer: $timer, $runs runs of each program per set and mode, alternating."
[ -n "$jobs" ] || echo "jobs: the binary takes no --jobs; its rows are left out"
echo
for set in "${sets[@]}"; do
  line=$(awk -v s="$set" '$1 == s' "$data/manifest")
  [ -n "$line" ] || { echo "run.sh: no set named $set" >&2; exit 2; }
  read -r _ folder flag playlists entries <<< "$line"
  arguments=$data/$folder
  [ "$flag" = - ] || arguments="$flag $arguments"
  masked=""
  case $folder in *[*?]*) masked=yes ;; esac

  # The rows: name and command. Every program must pass the whole set.
  names=(qpxlint) commands=("$product $arguments")
  if [ -n "$jobs" ]; then names+=("qpxlint -j8"); commands+=("$product --jobs=8 $arguments"); fi
  if [ -n "$baseline" ]; then names+=(baseline); commands+=("$baseline $arguments"); fi
  if [ -z "$masked" ]; then
    names+=(yardstick "find -L") commands+=("$yardstick $arguments" "find -L $data/$folder -type f")
    if [ -n "$fd" ]; then names+=("fd -L"); commands+=("$fd -L -u -t f . $data/$folder"); fi
  fi
  if [ -n "$pinned" ]; then
    names+=("2 cores") commands+=("taskset -c 0,1 $product $arguments")
    if [ -n "$jobs" ]; then names+=("2 cores -j8"); commands+=("taskset -c 0,1 $product --jobs=8 $arguments"); fi
  fi
  errors=""
  case $set in errors|nearmiss) errors=yes ;; esac
  if [ -n "$errors" ]; then
    names=("qpxlint /e" "qpxlint /a") commands=("$product /e $arguments" "$product /a $arguments")
    # Both find the same first error in each playlist, so they end with the same status.
    # shellcheck disable=SC2086
    status_e=0; ${commands[0]} > "$scratch/out.e" || status_e=$?
    # shellcheck disable=SC2086
    status_a=0; ${commands[1]} > "$scratch/out.a" || status_a=$?
    [ "$status_e" -eq "$status_a" ] && [ "$status_e" -ne 0 ] ||
      { echo "run.sh: /e ended with $status_e, /a with $status_a on $set" >&2; exit 1; }
    if [ -n "$baseline" ]; then
      names+=("baseline /e") commands+=("$baseline /e $arguments")
      # shellcheck disable=SC2086
      status_b=0; $baseline /e $arguments > "$scratch/out.b" || status_b=$?
      [ "$status_b" -eq "$status_e" ] || { echo "run.sh: the baseline ended with $status_b on $set" >&2; exit 1; }
      cmp -s "$scratch/out.e" "$scratch/out.b" || echo "warning: the baseline and qpxlint differ in output on $set"
    fi
  else
  # shellcheck disable=SC2086
  status=0; $product $arguments > "$scratch/out.0" || status=$?
  [ $status -eq 0 ] || { echo "run.sh: qpxlint ended with status $status on $set" >&2; tail -3 "$scratch/out.0" >&2; exit 1; }
  fi
  for k in "${!names[@]}"; do
    [ -z "$errors" ] || break
    case ${names[$k]} in
      "find -L"|"fd -L"|"2 cores"*|qpxlint) continue ;;
    esac
    # shellcheck disable=SC2086
    status=0; ${commands[$k]} > "$scratch/out.$k" || status=$?
    [ $status -eq 0 ] || { echo "run.sh: ${names[$k]} ended with status $status on $set" >&2; exit 1; }
    cmp -s "$scratch/out.0" "$scratch/out.$k" || echo "warning: ${names[$k]} and qpxlint differ in output on $set"
  done

  modes=(warm)
  [ -z "$cold" ] || modes+=(cold)
  for mode in "${modes[@]}"; do
    for k in "${!names[@]}"; do rm -f "$scratch/$mode.$k"; done
    if [ "$mode" = warm ]; then
      for k in "${!names[@]}"; do time_one "${commands[$k]}" "$scratch/warmup"; done
    fi
    for ((i = 0; i < runs; i++)); do
      for k in "${!names[@]}"; do
        [ "$mode" = warm ] || drop_caches
        time_one "${commands[$k]}" "$scratch/$mode.$k"
      done
    done
  done

  shown=$folder
  [ "$flag" = - ] || shown="$flag $folder"
  echo "== $set: $playlists playlists, $entries entries (checking $shown)"
  [ -z "$masked" ] || echo "no yardstick, no find: they take no wildcards in a target"
  printf "%-5s %-12s %-28s %-28s %10s %12s %15s\n" "" "" "wall ms: median (min-max)" "CPU ms: median (min-max)" \
    "peak KiB" "calls/entry" "stat-like/entry"
  for mode in "${modes[@]}"; do
    for k in "${!names[@]}"; do
      read -r wm wl wh < <(cut -d' ' -f1 "$scratch/$mode.$k" | summary)
      read -r cm cl ch < <(cut -d' ' -f2 "$scratch/$mode.$k" | summary)
      rss="" calls="" stats=""
      if [ "$mode" = warm ]; then
        read -r calls stats < <(syscalls "${commands[$k]}")
        rss=$(peak_kib "${commands[$k]}")
        calls=$(awk -v c="$calls" -v e="$entries" 'BEGIN { printf "%.3f", c / e }')
        stats=$(awk -v c="$stats" -v e="$entries" 'BEGIN { printf "%.3f", c / e }')
      fi
      printf "%-5s %-12s %-28s %-28s %10s %12s %15s\n" "$mode" "${names[$k]}" \
        "$(ms "$wm") ($(ms "$wl")-$(ms "$wh"))" "$(ms "$cm") ($(ms "$cl")-$(ms "$ch"))" "$rss" "$calls" "$stats"
      echo "$wm" > "$scratch/median.$mode.$k"
    done
  done
  # Ratios of wall-time medians.
  median() { cat "$scratch/median.$1.$2"; }
  index() { local k; for k in "${!names[@]}"; do [ "${names[$k]}" = "$1" ] && { echo "$k"; return; }; done; echo ""; }
  for mode in "${modes[@]}"; do
    ratios=""
    for pair in "qpxlint /e:qpxlint /a" "qpxlint /e:baseline /e" "qpxlint:yardstick" "qpxlint:find -L" "qpxlint:baseline" "qpxlint -j8:yardstick" "qpxlint -j8:find -L" "qpxlint -j8:fd -L" \
                "qpxlint -j8:qpxlint" "2 cores -j8:2 cores"; do
      a=$(index "${pair%%:*}") b=$(index "${pair#*:}")
      [ -n "$a" ] && [ -n "$b" ] || continue
      ratios+=$(awk -v x="$(median "$mode" "$a")" -v y="$(median "$mode" "$b")" -v p="${pair/:/ \/ }" \
        'BEGIN { printf "  %s %.2f;", p, x / y }')
    done
    echo "$mode ratios of wall medians:${ratios%;}"
  done
  echo
done

# The share mode: the "share" set through slowfs, cold before every run.
share_skipped() { echo "share: skipped ($1)"; }
if [ -z "$share" ]; then
  share_skipped "--no-share"
elif [ "$(id -u)" -ne 0 ] || [ ! -w /proc/sys/vm/drop_caches ]; then
  share_skipped "needs root, to mount and to drop the caches"
elif [ ! -e /dev/fuse ] || ! command -v fusermount3 >/dev/null || ! pkg-config --exists fuse3 2>/dev/null; then
  share_skipped "needs /dev/fuse, fusermount3 and libfuse3: Debian fuse3 libfuse3-dev pkg-config"
elif ! awk '$1 == "share" { found = 1 } END { exit !found }' "$data/manifest"; then
  share_skipped "the archives have no share set: generate them again"
else
  # shellcheck disable=SC2046
  cc -O2 -o "$build/slowfs" "$repo/bench/slowfs.c" $(pkg-config --cflags --libs fuse3)
  mount=$scratch/share
  mkdir -p "$mount"
  SLOWFS_US=500 "$build/slowfs" "$data/share" "$mount" -o ro,max_threads=64
  unmount() { fusermount3 -u "$mount" 2>/dev/null || true; rm -rf "$scratch"; }
  trap unmount EXIT
  names=(qpxlint) commands=("$product /r $mount")
  if [ -n "$jobs" ]; then
    for j in 8 16 32; do names+=("qpxlint -j$j"); commands+=("$product --jobs=$j /r $mount"); done
  fi
  if [ -n "$baseline" ]; then
    names+=(baseline "baseline -j16") commands+=("$baseline /r $mount" "$baseline --jobs=16 /r $mount")
  fi
  names+=(yardstick "find -L") commands+=("$yardstick /r $mount" "find -L $mount -type f")
  if [ -n "$fd" ]; then names+=("fd -L"); commands+=("$fd -L -u -t f . $mount"); fi
  # shellcheck disable=SC2086
  status=0; $product /r $mount > "$scratch/share.0" || status=$?
  [ $status -eq 0 ] || { echo "run.sh: qpxlint ended with status $status on the share" >&2; exit 1; }
  for k in "${!names[@]}"; do
    case ${names[$k]} in qpxlint|"find -L"|"fd -L"|"baseline -j16") continue ;; esac
    # shellcheck disable=SC2086
    status=0; ${commands[$k]} > "$scratch/share.$k" || status=$?
    [ $status -eq 0 ] || { echo "run.sh: ${names[$k]} ended with status $status on the share" >&2; exit 1; }
    case ${names[$k]} in qpxlint*|baseline) cmp -s "$scratch/share.0" "$scratch/share.$k" ||
      echo "warning: ${names[$k]} and qpxlint differ in output on the share" ;; esac
  done
  for k in "${!names[@]}"; do rm -f "$scratch/share.time.$k"; done
  for ((i = 0; i < share_runs; i++)); do
    for k in "${!names[@]}"; do
      drop_caches
      time_one "${commands[$k]}" "$scratch/share.time.$k"
    done
  done
  echo "== share: the share set through slowfs, SLOWFS_US=500, cold, $share_runs runs alternating"
  printf "%-14s %-28s %-28s\n" "" "wall ms: median (min-max)" "CPU ms: median (min-max)"
  for k in "${!names[@]}"; do
    read -r wm wl wh < <(cut -d' ' -f1 "$scratch/share.time.$k" | summary)
    read -r cm cl ch < <(cut -d' ' -f2 "$scratch/share.time.$k" | summary)
    printf "%-14s %-28s %-28s\n" "${names[$k]}" "$(ms "$wm") ($(ms "$wl")-$(ms "$wh"))" "$(ms "$cm") ($(ms "$cl")-$(ms "$ch"))"
    echo "$wm" > "$scratch/share.median.$k"
  done
  ratios=""
  for pair in "qpxlint:yardstick" "qpxlint:baseline" "qpxlint -j16:fd -L" "qpxlint -j16:find -L" "qpxlint -j8:fd -L" \
              "qpxlint -j32:fd -L" "qpxlint -j16:baseline -j16"; do
    a="" b=""
    for k in "${!names[@]}"; do
      [ "${names[$k]}" = "${pair%%:*}" ] && a=$k
      [ "${names[$k]}" = "${pair#*:}" ] && b=$k
    done
    [ -n "$a" ] && [ -n "$b" ] || continue
    ratios+=$(awk -v x="$(cat "$scratch/share.median.$a")" -v y="$(cat "$scratch/share.median.$b")" -v p="${pair/:/ \/ }" \
      'BEGIN { printf "  %s %.2f;", p, x / y }')
  done
  echo "share ratios of wall medians:${ratios%;}"
fi
