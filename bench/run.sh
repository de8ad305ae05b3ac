#!/usr/bin/env bash
# The benchmark: builds the release binary and the yardstick, generates the synthetic archives
# into a temporary folder, and times both programs side by side, alternating, on each set.
#
#     bench/run.sh [-n RUNS] [-s SEED] [-k DATADIR] [SET...]
#
#   -n RUNS     timed runs of each program per set, after one warm-up run each (default 10)
#   -s SEED     seed of the generator (default 1)
#   -k DATADIR  generate into DATADIR and keep it; an existing DATADIR from an earlier run with
#               the same seed is used again (default: a temporary folder, removed at the end)
#   SET         small, medium, wide, far, million, longline, stars, errors (default: all of them)
#
# A set whose target holds wildcards (stars: a mask of many stars over long names) is timed for
# qpxlint alone, since the yardstick takes no masks; its row says so. The set with errors is
# timed for qpxlint twice, every error ("/e") against the first error per playlist ("/a"):
# the yardstick stops at the first error of a run.
#
# The yardstick is built from bench/limit.c, or from $LIMIT_C.
# Needs cmake, a C and a C++ compiler, strace, and hyperfine (otherwise /usr/bin/time, whose
# times have a resolution of 10 ms). Peak memory comes from /usr/bin/time.
set -euo pipefail
# Targets may hold wildcards meant for the program: no pathname expansion of them here.
set -f

repo=$(cd "$(dirname "$0")/.." && pwd)
runs=10
seed=1
keep=""
while getopts "n:s:k:" option; do
  case $option in
    n) runs=$OPTARG ;;
    s) seed=$OPTARG ;;
    k) keep=$OPTARG ;;
    *) sed -n '2,18p' "$0" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
sets=("$@")
[ ${#sets[@]} -gt 0 ] || sets=(small medium wide far million longline stars errors)

limit_source=${LIMIT_C:-$repo/bench/limit.c}
[ -f "$limit_source" ] || { echo "run.sh: no yardstick source at $limit_source (set LIMIT_C)" >&2; exit 2; }
for tool in cmake cc c++ strace; do
  command -v "$tool" >/dev/null || { echo "run.sh: $tool is needed" >&2; exit 2; }
done
[ -x /usr/bin/time ] || { echo "run.sh: /usr/bin/time is needed for peak memory" >&2; exit 2; }
timer=time
command -v hyperfine >/dev/null && timer=hyperfine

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
case "$product $yardstick $data" in
  *" "*" "*" "*) echo "run.sh: the paths must not hold spaces (hyperfine splits commands at them)" >&2; exit 2 ;;
esac

# "median min max" of the numbers on standard input.
summary() {
  sort -g | awk '{ v[NR] = $1 } END {
    m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "%.6f %.6f %.6f\n", m, v[1], v[NR] }'
}

# One timed run of each command, A then B (B may be empty: A alone); appends "wall cpu" lines to
# $scratch/A and B.
time_round() {
  local a=$1 b=$2
  if [ "$timer" = hyperfine ]; then
    local commands=("$a")
    if [ -n "$b" ]; then commands+=("$b"); fi
    hyperfine -N -i --runs 1 --style none --export-csv "$scratch/round.csv" "${commands[@]}" >/dev/null 2>&1
    # command,mean,stddev,median,user,system,min,max
    awk -F, -v dir="$scratch" 'NR > 1 { print $2, $5 + $6 >> (dir "/" (NR == 2 ? "A" : "B")) }' "$scratch/round.csv"
  else
    local which
    for which in A B; do
      [ $which = B ] && [ -z "$b" ] && break
      local command=$a
      [ $which = B ] && command=$b
      # shellcheck disable=SC2086
      /usr/bin/time -f "%e %U %S" -o "$scratch/one" $command >/dev/null || true
      tail -n 1 "$scratch/one" | awk '{ print $1, $2 + $3 }' >> "$scratch/$which"
    done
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

echo "Timer: $timer, $runs runs of each program per set, alternating, after a warm-up run."
echo
for set in "${sets[@]}"; do
  line=$(awk -v s="$set" '$1 == s' "$data/manifest")
  [ -n "$line" ] || { echo "run.sh: no set named $set" >&2; exit 2; }
  read -r _ folder flag playlists entries <<< "$line"
  arguments=$data/$folder
  [ "$flag" = - ] || arguments="$flag $arguments"
  a="$product $arguments"
  b="$yardstick $arguments"
  case $folder in *[*?]*) b="" ;; esac
  name_A=qpxlint name_B=yardstick
  if [ "$set" = errors ]; then
    a="$product /e $arguments" b="$product /a $arguments" name_A="qpxlint /e" name_B="qpxlint /a"
    # Both find the same first error in each playlist, so they end with the same status.
    # shellcheck disable=SC2086
    status_A=0; $a > "$scratch/out.a" || status_A=$?
    # shellcheck disable=SC2086
    status_B=0; $b > "$scratch/out.b" || status_B=$?
    [ "$status_A" -eq "$status_B" ] && [ "$status_A" -ne 0 ] ||
      { echo "run.sh: /e ended with $status_A, /a with $status_B on $set" >&2; exit 1; }
  fi

  # Both must pass the whole set, and visit the same playlists in the same order.
  # shellcheck disable=SC2086
  if [ "$set" != errors ]; then
  status=0; $product $arguments > "$scratch/out.a" || status=$?
  [ $status -eq 0 ] || { echo "run.sh: qpxlint ended with status $status on $set" >&2; tail -3 "$scratch/out.a" >&2; exit 1; }
  if [ -n "$b" ]; then
    # shellcheck disable=SC2086
    status=0; $yardstick $arguments > "$scratch/out.b" || status=$?
    [ $status -eq 0 ] || { echo "run.sh: the yardstick ended with status $status on $set" >&2; exit 1; }
    cmp -s "$scratch/out.a" "$scratch/out.b" || echo "warning: the two outputs differ on $set"
  fi
  fi

  rm -f "$scratch/A" "$scratch/B"
  time_round "$a" "$b"
  rm -f "$scratch/A" "$scratch/B"
  for ((i = 0; i < runs; i++)); do time_round "$a" "$b"; done

  shown=$folder
  [ "$flag" = - ] || shown="$flag $folder"
  echo "== $set: $playlists playlists, $entries entries (checking $shown)"
  [ -n "$b" ] || echo "qpxlint alone: the yardstick takes no wildcards in a target"
  printf "%-10s %-28s %-28s %10s %14s %14s\n" "" "wall ms: median (min-max)" "CPU ms: median (min-max)" \
    "peak KiB" "calls/entry" "stat-like/entry"
  for which in A B; do
    [ $which = B ] && [ -z "$b" ] && break
    command=$a name=$name_A
    [ $which = B ] && command=$b name=$name_B
    read -r wm wl wh < <(cut -d' ' -f1 "$scratch/$which" | summary)
    read -r cm cl ch < <(cut -d' ' -f2 "$scratch/$which" | summary)
    read -r calls stats < <(syscalls "$command")
    rss=$(peak_kib "$command")
    printf "%-10s %-28s %-28s %10s %14s %14s\n" "$name" \
      "$(ms "$wm") ($(ms "$wl")-$(ms "$wh"))" "$(ms "$cm") ($(ms "$cl")-$(ms "$ch"))" "$rss" \
      "$(awk -v c="$calls" -v e="$entries" 'BEGIN { printf "%.3f", c / e }')" \
      "$(awk -v c="$stats" -v e="$entries" 'BEGIN { printf "%.3f", c / e }')"
    eval "wall_$which=$wm cpu_$which=$cm"
  done
  if [ -z "$b" ]; then echo; continue; fi
  # shellcheck disable=SC2154
  awk -v wa="$wall_A" -v wb="$wall_B" -v ca="$cpu_A" -v cb="$cpu_B" \
    -v names="$name_A / $name_B" \
    'BEGIN { printf "ratio of medians, %s: wall %.2f, CPU %.2f\n\n", names, wa / wb, ca / cb }'
done
