#!/usr/bin/env bash
# The Windows build: qpxlint.exe cross-compiled with MinGW-w64, its unit tests run under Wine,
# and the end-to-end suite of the native build (./build, made by .ci/run first) run against
# qpxlint.exe. Needs no display.
set -euo pipefail
cd "$(dirname "$0")/../.."

# A fresh Wine prefix of its own. A prefix made by wineboot copies every built-in DLL into
# it (over 600 MB); linking them in gives the same programs in under a megabyte.
scratch=$(mktemp -d)
export WINEPREFIX="$scratch/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" DISPLAY=
stop_wine() {
  wineserver -k 2>/dev/null || true
  rm -rf "$scratch"
}
trap stop_wine EXIT

kernel32=$(find /usr/lib /usr/lib64 -path '*wine/x86_64-windows/kernel32.dll' -print -quit 2>/dev/null || true)
if [ -z "$kernel32" ]; then
  echo "Wine's 64-bit DLLs are not installed" >&2
  exit 1
fi
system32="$WINEPREFIX/drive_c/windows/system32"
mkdir -p "$system32" "$WINEPREFIX/dosdevices"
ln -s ../drive_c "$WINEPREFIX/dosdevices/c:"
ln -s / "$WINEPREFIX/dosdevices/z:"
for dll in "$(dirname "$kernel32")"/*; do ln -s "$dll" "$system32/"; done
# No wineboot: the prefix stays as made here.
echo disable > "$WINEPREFIX/.update-timestamp"
# Wine takes the ANSI code page from the locale (LANG=ru_RU.UTF-8 gives Windows-1251) when
# glibc knows that locale: compile the ones the end-to-end tests name, into the scratch folder.
export LOCPATH="$scratch/locales"
mkdir -p "$LOCPATH"
for locale in $({ grep -ohE '\b[a-z]{2,3}_[A-Z]{2}\.UTF-8\b' tests/e2e/*.cpp || true; } | sort -u); do
  localedef -c -i "${locale%.UTF-8}" -f UTF-8 "$LOCPATH/$locale" || echo "no locale $locale for Wine"
done

wineserver -p
# The first program starts Wine's own services; let them start here, not inside a test run
# whose output they would hold open.
wine cmd.exe /c exit </dev/null >/dev/null 2>&1 || true

cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DQPXLINT_GOOGLETEST_SOURCE=/usr/src/googletest -DQPXLINT_HOST_E2E="$PWD/build/tests/e2e_tests"
cmake --build build-windows --parallel 2
ctest --test-dir build-windows --output-on-failure --parallel "$(nproc)"
