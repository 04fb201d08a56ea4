#!/usr/bin/env python3
"""Seeds for fuzz_pe_resources: small images (PE32 and PE32+) whose resources the host vesk-pack
filled in (an icon, its group and a version resource): with the resources last (rewritten in
place), followed by base relocations (which move behind them), and with the import directory
among the resources (which must survive); one image followed by an icon file and its length (the
target then takes the icons from that file); the icon file, and the version resource on its own.
From nothing, the fuzzer hardly ever builds a PE image it accepts.

    tests/fuzz/pe_resources_seeds.py <host vesk-pack> <corpus folder>
    bench/fuzz.py --corpus <parent of the corpus folder> pe_resources"""

import struct
import subprocess
import sys
import tempfile
from pathlib import Path

RESOURCE_RVA = 0x1000
RELOCATION_RVA = 0x2000


def plain_image(is64, relocations=False):
    """Headers and a resource section holding an empty resource directory; with `relocations`, a
    .reloc section after it holding one block of base relocations."""
    optional_size = 240 if is64 else 224
    sections = 2 if relocations else 1
    dos = b"MZ" + bytes(58) + struct.pack("<I", 64)
    coff = struct.pack("<HHIIIHH", 0x8664 if is64 else 0x14C, sections, 0, 0, 0, optional_size, 0x0102)
    image_size = 0x3000 if relocations else 0x2000
    if is64:
        optional = struct.pack("<HBBIIIII", 0x20B, 1, 0, 0, 0x200 * sections, 0, 0, 0x1000) + struct.pack("<Q", 0x140000000)
    else:
        optional = struct.pack("<HBBIIIIII", 0x10B, 1, 0, 0, 0x200 * sections, 0, 0, 0x1000, 0x1000) + struct.pack("<I", 0x400000)
    optional += struct.pack("<IIHHHHHHIIIIHH", 0x1000, 0x200, 4, 0, 0, 0, 4, 0, 0, image_size, 0x200, 0, 2, 0)
    sizes = (0x100000, 0x1000, 0x100000, 0x1000)
    optional += struct.pack("<QQQQ" if is64 else "<IIII", *sizes) + struct.pack("<II", 0, 16)
    directories = bytearray(16 * 8)
    struct.pack_into("<II", directories, 2 * 8, RESOURCE_RVA, 16)
    if relocations:
        struct.pack_into("<II", directories, 5 * 8, RELOCATION_RVA, 12)
    optional += bytes(directories)
    headers = dos + b"PE\0\0" + coff + optional
    headers += b".rsrc\0\0\0" + struct.pack("<IIIIIIHHI", 16, RESOURCE_RVA, 0x200, 0x200, 0, 0, 0, 0, 0x40000040)
    body = bytes(0x200)
    if relocations:
        headers += b".reloc\0\0" + struct.pack("<IIIIIIHHI", 12, RELOCATION_RVA, 0x200, 0x400, 0, 0, 0, 0, 0x42000040)
        block = struct.pack("<IIHH", RESOURCE_RVA, 12, 0xA000 if is64 else 0x3000, 0)
        body += block + bytes(0x200 - len(block))
    return headers + bytes(0x200 - len(headers)) + body


def icon_file():
    image = struct.pack("<IiiHHIIiiII", 40, 16, 32, 1, 32, 0, 0, 0, 0, 0, 0) + bytes(16 * 16 * 4 + 64)
    return struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", 16, 16, 0, 0, 1, 32, len(image), 22) + image


def with_imports_among_resources(data):
    """The image with its import directory pointed at the last bytes of its resources (as if the
    sections were merged), where any change of the resources moves other bytes."""
    data = bytearray(data)
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    optional = pe + 24
    directories = optional + (112 if struct.unpack_from("<H", data, optional)[0] == 0x20B else 96)
    resource_rva, resource_size = struct.unpack_from("<II", data, directories + 2 * 8)
    struct.pack_into("<II", data, directories + 1 * 8, resource_rva + resource_size - 0x14, 0x14)
    return bytes(data)


def main():
    tool, corpus = Path(sys.argv[1]), Path(sys.argv[2])
    corpus.mkdir(parents=True, exist_ok=True)
    icon = icon_file()
    (corpus / "one.ico").write_bytes(icon)
    with tempfile.TemporaryDirectory() as scratch:
        for bits in (32, 64):
            for relocations in (False, True):
                plain = Path(scratch) / "plain.exe"
                plain.write_bytes(plain_image(bits == 64, relocations))
                seed = corpus / f"seed{bits}{'-relocations' if relocations else ''}.exe"
                subprocess.run([str(tool), "build", str(plain), str(seed), "--icon", str(corpus / "one.ico"),
                                "--file-version", "1.2", "--company", "Acme"], check=True)
    (corpus / "merged64.exe").write_bytes(with_imports_among_resources((corpus / "seed64-relocations.exe").read_bytes()))
    (corpus / "icons64.bin").write_bytes((corpus / "seed64.exe").read_bytes() + icon + struct.pack("<I", len(icon)))
    data = (corpus / "seed32.exe").read_bytes()
    start = data.index("VS_VERSION_INFO".encode("utf-16-le")) - 6
    (corpus / "version.bin").write_bytes(data[start:start + struct.unpack_from("<H", data, start)[0]])


if __name__ == "__main__":
    main()
