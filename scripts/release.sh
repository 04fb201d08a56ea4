#!/usr/bin/env bash
# Builds the release archive that vendors download: both launcher builds, the packaging tool for
# Linux and for Windows, a sample INI, the licence and the vendor's guide as the README, as
# build/release/vesk-<version>.zip and .tar.gz.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh

version=$(sed -n 's/^project(Vesk VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "release.sh: no version in CMakeLists.txt" >&2; exit 1; }

for preset in windows windows64 linux-tool; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
done

name=vesk-$version
stage=build/release/$name
rm -rf build/release && mkdir -p "$stage/launcher" "$stage/tool/linux" "$stage/tool/windows" "$stage/sample"
cp build/windows/src/vesk.exe "$stage/launcher/vesk.exe"
cp build/windows64/src/vesk.exe "$stage/launcher/vesk64.exe"
cp build/linux-tool/src/vesk-pack "$stage/tool/linux/vesk-pack"
cp build/windows/src/vesk-pack.exe "$stage/tool/windows/vesk-pack.exe"
strip "$stage/tool/linux/vesk-pack"
cp examples/vendor/acme.ini examples/vendor/acme-settings.ini "$stage/sample/"
cp LICENSE "$stage/"
# The archive's README is the vendor's guide, with the pictures it shows (its links are relative
# to the archive's top folder).
cp docs/VENDOR-GUIDE.md "$stage/README.md"
mkdir -p "$stage/docs"
for picture in $(grep -o '](docs/[^)]*\.png)' docs/VENDOR-GUIDE.md | sed 's/^](//; s/)$//' | sort -u); do
  cp "$picture" "$stage/$picture"
done

(cd build/release && tar -czf "$name.tar.gz" "$name")
python3 - "$stage" "build/release/$name.zip" <<'PY'
import os, sys, zipfile
stage, archive = sys.argv[1], sys.argv[2]
root = os.path.dirname(stage)
with zipfile.ZipFile(archive, "w", zipfile.ZIP_DEFLATED) as out:
    for folder, _, files in sorted(os.walk(stage)):
        for name in sorted(files):
            path = os.path.join(folder, name)
            out.write(path, os.path.relpath(path, root))  # keeps the executable bits
PY
echo "release: build/release/$name.zip and build/release/$name.tar.gz"
