#!/usr/bin/env python3
"""Checks that every #include "folder/..." in src/ points to the same layer or a lower one.

Each folder of src/ has a rank; a file may include from folders of its own rank (the subsystems
beside each other) or lower. A folder missing from the table fails too, so that a new folder is
placed in the order when it is made. Usage: check_layers.py [source root], default ./src.
"""

import pathlib
import re
import sys

# The layers, lowest first; the README's "The launch logic is in layers" paragraph explains them.
LAYER_RANKS = {
    "core": 0,
    "resources": 1,
    "platform": 2,
    "shared": 3,
    "ui": 4,
    "config": 5,
    "runtime": 5,
    "jvm": 5,
    "splash": 5,
    "instance": 6,
    "pack": 6,
    "launcher": 7,
    "tool": 8,
}

SOURCE_SUFFIXES = {".c", ".cpp", ".h", ".rc", ".def", ".in"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([A-Za-z0-9_]+)/[^"]*"')


def violations(source_root):
    found = []
    for path in sorted(source_root.rglob("*")):
        if not path.is_file() or path.suffix not in SOURCE_SUFFIXES:
            continue
        relative = path.relative_to(source_root)
        if len(relative.parts) < 2:
            continue
        folder = relative.parts[0]
        if folder not in LAYER_RANKS:
            found.append(f"{relative}: folder {folder}/ has no layer in {pathlib.Path(__file__).name}")
            continue
        for number, line in enumerate(path.read_text(encoding="utf-8", errors="replace").splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            target = match.group(1)
            if target not in LAYER_RANKS:
                continue  # not one of the source folders: a generated or outside header
            if LAYER_RANKS[target] > LAYER_RANKS[folder]:
                found.append(
                    f"{relative}:{number}: {folder}/ (layer {LAYER_RANKS[folder]}) includes "
                    f"{line.strip()[len('#include '):].strip()} from {target}/ (layer {LAYER_RANKS[target]})"
                )
    return found


def main():
    source_root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else "src")
    if not source_root.is_dir():
        print(f"{source_root}: no such folder")
        return 2
    found = violations(source_root)
    for entry in found:
        print(entry)
    if found:
        print(f"{len(found)} include(s) against the layer order")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
