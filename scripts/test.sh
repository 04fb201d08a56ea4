#!/usr/bin/env bash
# Sets up a fresh machine, builds every target and runs every test suite.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh

cmake --preset host
cmake --build --preset host
# Whether the shipped i686 product runs on this machine: ctest shows a skipped test without its
# reason, so this one runs on its own, verbosely, and the log says why the suites run the x86-64
# build instead.
ctest --preset host --verbose --tests-regex '^wine\.product_runs_32bit$'
ctest --preset host --exclude-regex '^wine\.product_runs_32bit$'

# The unit and end-to-end suites again under AddressSanitizer and UndefinedBehaviorSanitizer,
# the end-to-end one with the real VM in the launcher's process.
cmake --preset host-sanitize
cmake --build --preset host-sanitize
ctest --preset host-sanitize

# Every parser of outside input under libFuzzer, briefly.
cmake --preset fuzz
cmake --build --preset fuzz
ctest --preset fuzz -j2

# The release archive, built from release trees of its own, and what a vendor finds in it.
scripts/release.sh
/usr/bin/python3 -m pytest -q -p no:cacheprovider tests/release
