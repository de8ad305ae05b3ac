#!/usr/bin/env bash
# Packaging: the manual page renders without warnings, `cmake --install` puts the program, its
# compressed page, the changelog and the copyright file in place, and cpack makes a Debian
# package holding them, which depends on no shared C++ runtime. Uses the build folder that the
# test command made.
set -euo pipefail
cd "$(dirname "$0")/../.."

build=build
version=$(sed -n 's/^project(qpxlint VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "no project version in CMakeLists.txt"; exit 1; }

if command -v man > /dev/null; then
  warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z man/qpxlint.1 2>&1 > /dev/null)
  MANWIDTH=80 man -l man/qpxlint.1 > /dev/null
else
  warnings=$(groff -man -ww -z man/qpxlint.1 2>&1)
fi
if [ -n "$warnings" ]; then
  echo "man/qpxlint.1 does not render cleanly:"
  echo "$warnings"
  exit 1
fi

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT

cmake --install "$build" --prefix "$stage/usr" > /dev/null
test -x "$stage/usr/bin/qpxlint"
gzip -dc "$stage/usr/share/man/man1/qpxlint.1.gz" | cmp - man/qpxlint.1
gzip -dc "$stage/usr/share/doc/qpxlint/changelog.gz" | cmp - CHANGELOG
grep -q "^qpxlint ($version) " CHANGELOG || { echo "CHANGELOG has no entry for $version"; exit 1; }
grep -q '^License: Expat$' "$stage/usr/share/doc/qpxlint/copyright"
[ "$("$stage/usr/bin/qpxlint" --version)" = "qpxlint $version" ]

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$stage/packages" > /dev/null
deb=$(ls "$stage"/packages/qpxlint_"$version"_*.deb)
contents=$(dpkg-deb -c "$deb")
grep -q ' \./usr/bin/qpxlint$' <<< "$contents"
grep -q ' \./usr/share/man/man1/qpxlint\.1\.gz$' <<< "$contents"
grep -q ' \./usr/share/doc/qpxlint/changelog\.gz$' <<< "$contents"
grep -q ' \./usr/share/doc/qpxlint/copyright$' <<< "$contents"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ]
[ -n "$(dpkg-deb -f "$deb" Depends)" ]
# The program carries its C++ runtime (cmake/runtime.cmake): the package needs the C library only.
if grep -q 'libstdc++' <<< "$(dpkg-deb -f "$deb" Depends)"; then
  echo "the package depends on the shared C++ runtime: $(dpkg-deb -f "$deb" Depends)"
  exit 1
fi
echo "packaging: $(basename "$deb"), $(dpkg-deb -f "$deb" Depends)"
