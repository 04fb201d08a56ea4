#!/usr/bin/env python3
"""Seeds for fuzz_pe_resources: two one-section images (PE32 and PE32+) whose resources the host
vesk-pack filled in (an icon, its group and a version resource), the icon file it took, and the
version resource on its own. From nothing, the fuzzer hardly ever builds a PE image it accepts.

    tests/fuzz/pe_resources_seeds.py <host vesk-pack> <corpus folder>
    bench/fuzz.py --corpus <parent of the corpus folder> pe_resources"""

import struct
import subprocess
import sys
import tempfile
from pathlib import Path


def minimal_image(is64):
    """Headers and one resource section holding an empty resource directory."""
    optional_size = 240 if is64 else 224
    dos = b"MZ" + bytes(58) + struct.pack("<I", 64)
    coff = struct.pack("<HHIIIHH", 0x8664 if is64 else 0x14C, 1, 0, 0, 0, optional_size, 0x0102)
    if is64:
        optional = struct.pack("<HBBIIIII", 0x20B, 1, 0, 0, 0x200, 0, 0x1000, 0x1000) + struct.pack("<Q", 0x140000000)
    else:
        optional = struct.pack("<HBBIIIIII", 0x10B, 1, 0, 0, 0x200, 0, 0x1000, 0x1000, 0x1000) + struct.pack("<I", 0x400000)
    optional += struct.pack("<IIHHHHHHIIIIHH", 0x1000, 0x200, 4, 0, 0, 0, 4, 0, 0, 0x2000, 0x200, 0, 2, 0)
    sizes = (0x100000, 0x1000, 0x100000, 0x1000)
    optional += struct.pack("<QQQQ" if is64 else "<IIII", *sizes) + struct.pack("<II", 0, 16)
    directories = bytearray(16 * 8)
    struct.pack_into("<II", directories, 2 * 8, 0x1000, 16)
    optional += bytes(directories)
    section = b".rsrc\0\0\0" + struct.pack("<IIIIIIHHI", 16, 0x1000, 0x200, 0x200, 0, 0, 0, 0, 0x40000040)
    headers = dos + b"PE\0\0" + coff + optional + section
    return headers + bytes(0x200 - len(headers)) + bytes(0x200)


def icon_file():
    image = struct.pack("<IiiHHIIiiII", 40, 16, 32, 1, 32, 0, 0, 0, 0, 0, 0) + bytes(16 * 16 * 4 + 64)
    return struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", 16, 16, 0, 0, 1, 32, len(image), 22) + image


def main():
    tool, corpus = Path(sys.argv[1]), Path(sys.argv[2])
    corpus.mkdir(parents=True, exist_ok=True)
    (corpus / "one.ico").write_bytes(icon_file())
    with tempfile.TemporaryDirectory() as scratch:
        for bits in (32, 64):
            plain = Path(scratch) / f"plain{bits}.exe"
            plain.write_bytes(minimal_image(bits == 64))
            seed = corpus / f"seed{bits}.exe"
            subprocess.run([str(tool), "build", str(plain), str(seed), "--icon", str(corpus / "one.ico"),
                            "--file-version", "1.2", "--company", "Acme"], check=True)
    data = (corpus / "seed32.exe").read_bytes()
    start = data.index("VS_VERSION_INFO".encode("utf-16-le")) - 6
    (corpus / "version.bin").write_bytes(data[start:start + struct.unpack_from("<H", data, start)[0]])


if __name__ == "__main__":
    main()
