#!/usr/bin/env bash
# Sets up a fresh machine, builds both targets and launches the sample Java application through
# the host launcher, with the machine's JDK as its runtime.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
cmake --preset host
cmake --build --preset host

jdk_home=$(dirname "$(dirname "$(readlink -f "$(command -v javac)")")")
demo=build/demo
rm -rf "$demo" && mkdir -p "$demo/classes"
javac -d "$demo/classes" examples/hello/Hello.java
jar --create --file "$demo/hello.jar" -C "$demo/classes" .
cp build/host/src/vesk "$demo/hello"
cat > "$demo/hello.ini" <<INI
[Product Information]
Product Name=Vesk Hello

[Java Runtime Environment]
Main Class=example.Hello
JRE Path=$jdk_home

[Application]
Error File=$PWD/$demo/logs/hello-errors.txt
Cmd=--from-ini "configured argument"

[Class Path]
Class Path=hello.jar
INI

echo "== $demo/hello first \"second argument\""
set +e
"$demo/hello" first "second argument"
code=$?
set -e
echo "== the launcher ended with exit code $code"
echo "== the application's standard error, redirected to $demo/logs/hello-errors.txt:"
cat "$demo/logs/hello-errors.txt"
echo "== the Windows launcher is build/host/windows/src/vesk.exe (see README: Shipping)"
