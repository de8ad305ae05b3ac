#!/usr/bin/env bash
# Every C++ source as .clang-format lays it out: a change that needs reformatting fails here,
# so that a later diff shows only what it means. The fix: clang-format -i on the files named.
set -euo pipefail
cd "$(dirname "$0")/../.."

git ls-files -z '*.cpp' '*.h' '*.inc' | xargs -0 clang-format --dry-run --Werror
