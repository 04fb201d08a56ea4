#!/usr/bin/env bash
# Sets up a fresh machine, builds every target and runs every test suite.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh

cmake --preset host
cmake --build --preset host
ctest --preset host

# The host suites again under AddressSanitizer and UndefinedBehaviorSanitizer.
cmake --preset host-sanitize
cmake --build --preset host-sanitize
ctest --preset host-sanitize

# Every parser of outside input under libFuzzer, briefly.
cmake --preset fuzz
cmake --build --preset fuzz
ctest --preset fuzz -j2
