#!/usr/bin/env bash
# Sets up a fresh machine, builds both targets and starts the sample application's launcher:
# the host build directly, the Windows build under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
cmake --preset host
cmake --build --preset host

demo=build/demo
rm -rf "$demo" && mkdir -p "$demo"
cp examples/hello/hello.ini "$demo/"
cp build/host/src/vesk "$demo/hello"
cp build/host/windows/src/vesk.exe "$demo/hello.exe"

echo "== Host launcher: $demo/hello"
set +e
"$demo/hello" first "second argument"
host_code=$?
set -e
echo "host launcher ended with exit code $host_code"

echo "== Windows launcher under Wine: $demo/hello.exe"
export WINEPREFIX="$PWD/build/host/wine-prefix" WINEDEBUG=-all
[ -f "$WINEPREFIX/system.reg" ] || wine wineboot -i >/dev/null 2>&1
set +e
xvfb-run -a wine "$demo/hello.exe" first "second argument"
wine_code=$?
set -e
echo "Windows launcher ended with exit code $wine_code (the low 8 bits of its 32-bit code)"

cat <<'TEXT'

Both launchers read hello.ini: the product information, the runtime bounds and preferences,
"Main Class" and the application settings. This build does not yet find or start a Java runtime,
so both launches end there with exit code -1 (255 as the shell shows it). An INI without
"Main Class" makes the launcher report "Main class was not specified in INI file." instead.
TEXT
