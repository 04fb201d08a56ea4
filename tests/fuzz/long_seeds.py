#!/usr/bin/env python3
"""Long seeds for the fuzz targets: inputs of up to a few megabytes in the shapes that cost a
reader the most (thousands of repeated or distinct sections, keys and declarations, deep key
paths, long paths of many names and "..", long texts of options). An input that takes more than
20 seconds or 1 GiB is a finding (tests/fuzz/CMakeLists.txt), and bench/fuzz.py reports any that
takes 10 seconds; each seed takes a few seconds of the fuzz build, so that a reader whose work or
memory grows faster than its input overruns the budget on it (the 6 MB export of deep key paths
took the old reader past 1 GiB, the 3 MB manifests of declarations it for minutes), and the fuzzer
has long inputs to mutate.

    tests/fuzz/long_seeds.py <corpus parent folder>
    build/fuzz/tests/fuzz/fuzz_registry_export -rss_limit_mb=1024 -timeout=20 <folder>/registry_export/*
    bench/fuzz.py --corpus <corpus parent folder> registry_export manifest ..."""

import sys
from pathlib import Path


def utf16(text: str, bom: bool = False) -> bytes:
    return (b"\xff\xfe" if bom else b"") + text.encode("utf-16-le", "surrogatepass")


def registry_seeds():
    deep = "\\a" * 500
    yield "deep-paths", ("REGEDIT4\n" + "".join(f"[HKEY_LOCAL_MACHINE\\Software\\k{i}{deep}]\n"
                                                for i in range(6000))).encode()
    yield "short-keys", ("REGEDIT4\n" + "".join(f"[HKU\\{i}]\n" for i in range(150000))).encode()
    yield "split-keys", ("REGEDIT4\n" + "".join(f"[HKU\\{i}\\a]\n[HKU\\{i}\\b]\n" for i in range(75000))).encode()
    yield "values", ("REGEDIT4\n[HKLM\\Software\\JavaSoft]\n" + "".join(f"\"{i}\"=\"\"\n" for i in range(200000)) +
                     "".join("@=\"x\"\n" for _ in range(100000))).encode()
    yield "utf16-export", utf16("Windows Registry Editor Version 5.00\r\n\r\n" + "".join(
        f"[HKEY_LOCAL_MACHINE\\SOFTWARE\\JavaSoft\\JDK\\{i}]\r\n\"JavaHome\"=\"C:\\\\jdk\\\\{i}\"\r\n"
        for i in range(40000)), bom=True)
    yield "wrapped-hex", ("REGEDIT4\n[HKLM\\Software\\X]\n\"a\"=hex:" + "00,\\\n  " * 300000 + "00\n").encode()


def manifest(body: str) -> str:
    return ('<assembly xmlns="urn:schemas-microsoft-com:asm.v1" manifestVersion="1.0">\n'
            '<assemblyIdentity name="a" version="1.0.0.0"/>\n'
            '<application xmlns="urn:schemas-microsoft-com:asm.v3"><windowsSettings>\n' + body +
            '</windowsSettings></application>\n</assembly>\n')


def manifest_seeds():
    # The first byte picks the changes (fuzz_manifest.cpp): 0x18 sets the DPI awareness, 0xFF all.
    declarations = ('<dpiAware xmlns="http://schemas.microsoft.com/SMI/2005/WindowsSettings">true</dpiAware>\n'
                    '<dpiAwareness xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">System</dpiAwareness>\n')
    yield "declarations", b"\x18" + manifest(declarations * 16000).encode()
    yield "empty-declarations", b"\x18" + manifest("<dpiAware/>" * 200000).encode()
    yield "declarations-all-changes", b"\xff" + manifest(declarations * 16000).encode()
    yield "attributes-without-end", b"\xff" + ("<assembly" + " a=''" * 400000).encode()
    yield "nested", b"\xff" + manifest("<x>" * 20000 + "</x>" * 20000).encode()
    yield "comments", b"\xff" + manifest("<!-- <dpiAware/> -->\n" * 100000).encode()


def block_text(sections: int, keys: int) -> str:
    text = "".join(f"[GeneratedSection{i:06d}]\r\nCmd=x\r\n" for i in range(sections))
    text += "[Application]\r\n" + "".join(f"GeneratedKey{i:06d}=1\r\n" for i in range(keys))
    return text + "[Application]\r\nCmd=y\r\n" * sections


def settings_seeds():
    # The tool's findings cost most here (a suggestion for every unknown name): 150 KB.
    yield "many-sections-and-keys", block_text(2000, 2000).replace("\r\n", "\n").encode()


def built_in_seeds():
    yield "many-sections-and-keys", utf16(block_text(60000, 60000))


def ini_seeds():
    text = "".join(f"[GeneratedSection{i:06d}]\nk=1\n" for i in range(60000))
    text += "[Java Runtime Environment]\n" + "".join(f"Key{i}=1\n" for i in range(60000))
    yield "many-sections-and-keys", text.encode()
    yield "same-section-again", ("[Java Runtime Environment]\nJRE Path=x\n" * 60000).encode()


# What follows "C:\\" in a path read through the drive mapping.
def path_seeds():
    yield "many-names", utf16("a\\" * 240000 + "jre")
    yield "names-taken-back", utf16("Program Files\\..\\" * 40000 + "..\\" * 40000 + "jre")
    yield "dots", utf16("..\\." * 100000)


def text_seeds():
    return {
        "command_line": {"many-arguments": utf16(" \"a b\" c\\\\\"d" * 60000)},
        "vm_parameters": {"many-options": utf16(" -Xmx512m -Dx=\"a b\" -Xss2m" * 40000)},
        "java_version": {"long-version": utf16("1." * 300000 + "8")},
        "link_colour": {"long-colour": utf16("1," * 300000 + "2")},
    }


def main() -> int:
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    parent = Path(sys.argv[1])
    targets = {
        "registry_export": dict(registry_seeds()),
        "manifest": dict(manifest_seeds()),
        "settings_block": dict(settings_seeds()),
        "built_in_settings": dict(built_in_seeds()),
        "ini_document": dict(ini_seeds()),
        "drive_mapping": dict(path_seeds()),
        "paths": dict(path_seeds()),
        **text_seeds(),
    }
    for target, seeds in targets.items():
        folder = parent / target
        folder.mkdir(parents=True, exist_ok=True)
        for name, data in seeds.items():
            (folder / f"long-{name}").write_bytes(data)
    return 0


if __name__ == "__main__":
    sys.exit(main())
