#!/usr/bin/env python3
"""Size of a release vesk.exe by section, against the size goal of the product.

    bench/size_report.py [build/windows/src/vesk.exe ...] [--goal-kib 64]

Reads the PE section table itself: for each section its size in the file (raw, what a download
and the disk pay for) and in memory (virtual). The resource section holds the icon, the message
table, the manifest and the version information; the rest is code, its constant data, imports
and relocations."""

import argparse
import struct
import sys
from pathlib import Path

REPOSITORY = Path(__file__).resolve().parent.parent


def sections_of(image: bytes):
    if image[:2] != b"MZ":
        raise ValueError("not an MZ image")
    (header_offset,) = struct.unpack_from("<I", image, 0x3C)
    if image[header_offset:header_offset + 4] != b"PE\0\0":
        raise ValueError("no PE header")
    machine, count, _, _, _, optional_size = struct.unpack_from("<HHIIIH", image, header_offset + 4)
    table = header_offset + 24 + optional_size
    for index in range(count):
        name, virtual_size, _, raw_size = struct.unpack_from("<8sIII", image, table + 40 * index)
        yield name.rstrip(b"\0").decode("ascii", "replace"), raw_size, virtual_size
    return machine


def report(path: Path, goal_kib: int) -> bool:
    image = path.read_bytes()
    rows = list(sections_of(image))
    print(f"{path}: {len(image):,} bytes ({len(image) / 1024:.1f} KiB); goal {goal_kib} KiB")
    print(f"  {'section':<10} {'in file':>10} {'in memory':>10}")
    for name, raw, virtual in rows:
        print(f"  {name:<10} {raw:>10,} {virtual:>10,}")
    headers = len(image) - sum(raw for _, raw, _ in rows)
    print(f"  {'(headers)':<10} {headers:>10,}")
    return len(image) <= goal_kib * 1024


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("images", nargs="*", type=Path,
                        default=[REPOSITORY / "build" / "windows" / "src" / "vesk.exe"])
    parser.add_argument("--goal-kib", type=int, default=64)
    arguments = parser.parse_args()
    within = True
    for image in arguments.images:
        if not image.exists():
            print(f"{image} is missing: cmake --preset windows && cmake --build --preset windows", file=sys.stderr)
            return 2
        within = report(image, arguments.goal_kib) and within
    return 0 if within else 1


if __name__ == "__main__":
    sys.exit(main())
