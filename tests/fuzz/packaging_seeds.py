#!/usr/bin/env python3
"""Seeds for fuzz_embedded_jar and fuzz_settings_block: zip archives of the shapes a vendor's jar
takes (stored and deflated entries, a comment, ZIP64 records, an empty archive) and settings texts
as `vesk-pack build --settings` reads them (UTF-8 with and without a byte order mark, LF and CR LF,
every section the launcher knows, an append section and repeated keys). From nothing, the fuzzer
takes long to build a central directory that adds up.

    tests/fuzz/packaging_seeds.py <corpus parent folder>
    bench/fuzz.py --corpus <corpus parent folder> embedded_jar settings_block"""

import io
import sys
import zipfile
from pathlib import Path


def jar(entries, comment=b"", compression=zipfile.ZIP_STORED, force_zip64=False):
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", compression=compression) as archive:
        for name, data in entries:
            with archive.open(zipfile.ZipInfo(name), "w", force_zip64=force_zip64) as entry:
                entry.write(data)
        archive.comment = comment
    return buffer.getvalue()


MANIFEST = ("META-INF/MANIFEST.MF", b"Manifest-Version: 1.0\r\nMain-Class: app.Main\r\n\r\n")
CLASS = ("app/Main.class", bytes.fromhex("cafebabe00000037") + bytes(32))

JARS = {
    "empty": jar([]),
    "stored": jar([MANIFEST, CLASS]),
    "deflated": jar([MANIFEST, CLASS, ("app/data.txt", b"x" * 300)], compression=zipfile.ZIP_DEFLATED),
    "comment": jar([MANIFEST], comment=b"built by the vendor"),
    "odd-comment": jar([CLASS], comment=b"odd"),
    "zip64-entries": jar([MANIFEST], force_zip64=True),
}

SETTINGS = {
    "typical": "[Java Runtime Environment]\nMain Class=app.Main\nMinimum Version=1.8\n"
               "Virtual Machine Parameters=-Xmx512m\n\n[Application]\nSingle Instance=Yes\nEmbedded Jar=Yes\n"
               "[Class Path]\nClass Path=\\lib\\*.jar\n",
    "crlf-bom": "\ufeff[Java Runtime Environment]\r\nJRE Path=runtime\r\nJVM Type=server\r\n[Application]\r\n"
                "Cmd=-x \u00e9t\u00e9\r\n",
    "warnings": "stray=1\n[Display]\nSplash Screen=s.bmp\n[Product Information]\nUpgrade Code=x\n"
                "[Java Runtime Environment+]\nVirtual Machine Parameters=-Dx=1\n[Application]\nCmd=a\nCmd=b\n"
                "no equals\n[Application]\nCmd=c\n",
}


def main() -> int:
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    parent = Path(sys.argv[1])
    for target, seeds in (("embedded_jar", JARS), ("settings_block", {k: v.encode() for k, v in SETTINGS.items()})):
        folder = parent / target
        folder.mkdir(parents=True, exist_ok=True)
        for name, data in seeds.items():
            (folder / f"seed-{name}").write_bytes(data)
    return 0


if __name__ == "__main__":
    sys.exit(main())
