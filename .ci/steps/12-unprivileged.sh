#!/usr/bin/env bash
# The unit and end-to-end suites once more as an ordinary user. Root reads and enters whatever
# it likes, so under root the tests of refused rights skip ("refused rights have no effect");
# here they run and can fail. The source is copied to a folder that user owns and built there
# by that user, so that nothing of the suite needs root's rights.
set -euo pipefail
cd "$(dirname "$0")/../.."

if [ "$(id -u)" -ne 0 ]; then
  echo "not root: the README's test command ran the suites unprivileged already"
  exit 0
fi
user=nobody
group=$(id -gn "$user")

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
chmod 755 "$scratch"
# The tracked files only: no build folder of root's comes along.
git ls-files -z | tar --null -cf - -T - | tar -xf - -C "$scratch" --no-same-owner
mkdir "$scratch/tmp"
chown -R "$user:$group" "$scratch"

as_user() {
  setpriv --reuid="$user" --regid="$group" --clear-groups --reset-env \
    env HOME="$scratch" TMPDIR="$scratch/tmp" PATH="$PATH" "$@"
}
as_user cmake -S "$scratch" -B "$scratch/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
as_user cmake --build "$scratch/build" --parallel 2
as_user ctest --test-dir "$scratch/build" --output-on-failure --parallel 2
# The tests of refused rights on the real disk must have run, not skipped (the platform in
# memory has no rights to refuse: its own rows skip everywhere).
as_user "$scratch/build/tests/platform_tests" --gtest_filter='*WithoutRights*' 2>&1 | tee "$scratch/rights.log"
if ! grep -q '^\[  PASSED  \] [1-9]' "$scratch/rights.log" || grep -q '^\[  SKIPPED \]' "$scratch/rights.log"; then
  echo "a test of refused rights did not run as an ordinary user" >&2
  exit 1
fi
