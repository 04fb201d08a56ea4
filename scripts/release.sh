#!/usr/bin/env bash
# Builds the release archive that vendors download: both Windows launcher builds and the Linux
# launcher, the packaging tool for Linux and for 32-bit and 64-bit Windows, a sample INI, the
# licence and the README, as build/release/vesk-<version>.zip and .tar.gz.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh

version=$(sed -n 's/^project(Vesk VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "release.sh: no version in CMakeLists.txt" >&2; exit 1; }

for preset in windows windows64 linux; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
done

name=vesk-$version
stage=build/release/$name
rm -rf build/release
mkdir -p "$stage/launcher/linux" "$stage/tool/linux" "$stage/tool/windows" "$stage/tool/windows64" "$stage/sample"
cp build/windows/src/vesk.exe "$stage/launcher/vesk.exe"
cp build/windows64/src/vesk.exe "$stage/launcher/vesk64.exe"
cp build/linux/src/vesk "$stage/launcher/linux/vesk"
cp build/linux/src/vesk-pack "$stage/tool/linux/vesk-pack"
cp build/windows/src/vesk-pack.exe "$stage/tool/windows/vesk-pack.exe"
cp build/windows64/src/vesk-pack.exe "$stage/tool/windows64/vesk-pack.exe"
strip "$stage/launcher/linux/vesk" "$stage/tool/linux/vesk-pack"
cp examples/vendor/acme.ini examples/vendor/acme-settings.ini "$stage/sample/"
cp LICENSE "$stage/"

# The archive's README is the vendor's guide, docs/VENDOR-GUIDE.md, with the pictures it shows. Its
# links are relative to the archive's top folder, where the pictures keep the path they have from
# the repository's top (docs/...); without a guide, the repository's README.
if [ -f docs/VENDOR-GUIDE.md ]; then
  cp docs/VENDOR-GUIDE.md "$stage/README.md"
  grep -oE '\]\([^)#]+\.(png|gif|jpg)\)' docs/VENDOR-GUIDE.md | sed -E 's/^\]\((.*)\)$/\1/' |
    grep -vE '^([a-z]+:|/|\.\./)' | sort -u |
    while read -r picture; do
      mkdir -p "$stage/$(dirname "$picture")"
      cp "$picture" "$stage/$picture"
    done
else
  cp README.md "$stage/README.md"
fi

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
