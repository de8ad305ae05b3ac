#!/usr/bin/env bash
# Debian's own checks: lintian on the package that cpack makes from the build folder of the
# README's commands (made here when it is missing). Any error fails the step; warnings are
# listed, for a person to judge.
set -euo pipefail
cd "$(dirname "$0")/../.."

build=build
cmake -S . -B "$build" > /dev/null && cmake --build "$build" --parallel 2 > /dev/null

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$stage" > /dev/null
deb=$(ls "$stage"/qpxlint_*.deb)

# The verdict is read from the tags, not from lintian's exit status, whose meaning has changed
# between its versions. Run as root, lintian says so on its error stream; that line is noise.
status=0
report=$(lintian --tag-display-limit 0 "$deb" 2>&1) || status=$?
report=$(grep -v '^running with root privileges' <<< "$report" || true)
errors=$(grep -c '^E: ' <<< "$report" || true)
warnings=$(grep -c '^W: ' <<< "$report" || true)
[ -n "$report" ] && echo "$report"
echo "lintian: $(basename "$deb"): $errors errors, $warnings warnings"
if [ "$errors" -gt 0 ]; then
  exit 1
fi
# A failure that names no tag (a package it could not read, a broken installation) is no pass.
if [ "$status" -ne 0 ] && ! grep -q '^[WIPXNO]: ' <<< "$report"; then
  echo "lintian failed with status $status and no verdict"
  exit 1
fi
