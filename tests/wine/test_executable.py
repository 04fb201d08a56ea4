"""The shipped executable as a file: a 32-bit GUI image that needs only system DLLs, and the
resources it carries (message texts, version, manifest), read back through the Windows loader."""

import json
import re
import subprocess
import xml.etree.ElementTree as ElementTree
from pathlib import Path

import pytest

# Written out here on purpose, not taken from the resource script: an independent copy.
# None: no entry for that number.
EXPECTED_MESSAGES = {
    202: "Windows exception: %s (errno = %d).\n",
    203: "JNI exception: %s\nReason: %s.\n",
    204: None,
    205: None,
    206: "The Java Runtime Environment (JRE) was not found. Please  download and install a JRE with a server JVM "
         "(%s) from:",
    207: "The Java Runtime Environment (JRE) was not found. Please  download and install a JRE (%s) from:",
    208: "failed to get the module path",
    209: "Java Class Path was not specified in INI file.",
    210: "Main class was not specified in INI file.",
    211: "Failed to load Main Class: %s.\n",
    212: "cannot find CreateJavaVM JNI",
    213: "failed to create the Java VM",
    214: "Browse for JRE folder",
    215: "Could not find the main class %s.\n",
    216: "No main method found in specified class.\n",
    217: "latest version",
    218: "maximum version %s",
    219: "minimum version %s",
    220: "version %s is required",
    221: "version between %s and %s",
    222: "Failed to load Java VM library: %s (errno = %d).\n",
    223: None,
    224: None,
    225: "unknown",
    226: "thread detached from VM",
    227: "JNI version error",
    228: "not enough memory",
    229: "VM already created",
    230: "invalid arguments",
}

# DLLs that every Windows installation has in its system folder. Anything else (a C++ or GCC
# runtime, winpthread) would have to ship beside the launcher, which it must not need.
SYSTEM_DLLS = {
    "kernel32.dll", "user32.dll", "advapi32.dll", "msvcrt.dll", "gdi32.dll", "shell32.dll", "ole32.dll",
    "oleaut32.dll", "comctl32.dll", "comdlg32.dll", "shlwapi.dll", "version.dll", "imm32.dll", "ntdll.dll",
}

# System DLLs the launcher loads only when a dialog or the splash screen needs them.
ON_DEMAND_DLLS = {"comctl32.dll", "shell32.dll", "ole32.dll", "oleaut32.dll"}

MANIFEST_NS = {"v1": "urn:schemas-microsoft-com:asm.v1"}
REPOSITORY = Path(__file__).resolve().parents[2]


@pytest.fixture(scope="module")
def product(wine):
    assert wine.product_exe.exists(), f"{wine.product_exe} was not built"
    return wine.product_exe


def test_is_a_32_bit_gui_image(product):
    description = subprocess.run(["file", "-b", str(product)], capture_output=True, text=True, check=True).stdout
    assert description.startswith("PE32 executable (GUI) Intel 80386"), description


def test_imports_only_system_dlls(product):
    headers = subprocess.run(["i686-w64-mingw32-objdump", "-p", str(product)], capture_output=True, text=True,
                             check=True).stdout
    imported = {name.lower() for name in re.findall(r"DLL Name: (\S+)", headers)}
    assert {"kernel32.dll", "user32.dll"} <= imported, imported
    assert imported <= SYSTEM_DLLS, f"not system DLLs: {sorted(imported - SYSTEM_DLLS)}"
    # What only a dialog, the splash picture or the download link needs is loaded when they are shown:
    # imported, it would be loaded and started (under Wine with the display driver) before every VM.
    assert not imported & ON_DEMAND_DLLS, f"imported, so loaded at every start: {sorted(imported & ON_DEMAND_DLLS)}"


def test_message_texts(wine, product):
    result = wine.wine(wine.tool("strings"), "table", wine.to_windows(product), 202, 230)
    loaded = {entry["id"]: entry["text"] for entry in map(json.loads, result.stdout.decode("utf-8").splitlines())}
    assert loaded == EXPECTED_MESSAGES


def test_version_names_the_product(wine, product):
    result = wine.wine(wine.tool("strings"), "version", wine.to_windows(product), "ProductName")
    assert result.stdout.decode("utf-8") == "Vesk\n"


def test_version_carries_the_licence_notice(wine, product):
    result = wine.wine(wine.tool("strings"), "version", wine.to_windows(product), "LegalCopyright")
    assert result.stdout.decode("utf-8") == "Copyright (c) The Vesk authors. MIT License.\n"


# Each build's manifest names its own architecture: a process binds only the common controls of
# its own architecture (Wine then shows no message box at all; Windows refuses to start it).
MANIFEST_ARCHITECTURES = {"i686": "x86", "x86-64": "amd64"}


@pytest.mark.parametrize("build", MANIFEST_ARCHITECTURES)
def test_manifest_asks_for_common_controls_6_without_elevation(wine, build):
    image = (wine.product_exe if build == "i686" else wine.windows64_build / "src" / "vesk.exe")
    result = wine.wine(wine.tool("strings"), "manifest", wine.to_windows(image))
    manifest = ElementTree.fromstring(result.stdout)
    architecture = MANIFEST_ARCHITECTURES[build]
    assert manifest.find("v1:assemblyIdentity", MANIFEST_NS).get("processorArchitecture") == architecture

    dependencies = manifest.findall("v1:dependency/v1:dependentAssembly/v1:assemblyIdentity", MANIFEST_NS)
    controls = [d for d in dependencies if d.get("name") == "Microsoft.Windows.Common-Controls"]
    assert len(controls) == 1, [d.attrib for d in dependencies]
    assert controls[0].get("version") == "6.0.0.0"
    assert controls[0].get("type") == "win32"
    assert controls[0].get("publicKeyToken") == "6595b64144ccf1df"
    assert controls[0].get("processorArchitecture") == architecture

    # trustInfo appears with the v2 or the v3 namespace: match the element by its local name.
    levels = [e for e in manifest.iter() if e.tag.rpartition("}")[2] == "requestedExecutionLevel"]
    assert [level.get("level") for level in levels] == ["asInvoker"]


def source_icon_images():
    """{size: RGBA bytes} of every image in the icon file the build takes, as ImageMagick decodes it."""
    icon = REPOSITORY / "src" / "ui" / "vesk.ico"
    sizes = subprocess.run(["identify", "-format", "%w\n", str(icon)], capture_output=True, text=True,
                           check=True).stdout.split()
    return {int(size): subprocess.run(["convert", f"{icon}[{index}]", "rgba:-"], capture_output=True,
                                      check=True).stdout
            for index, size in enumerate(sizes)}


def test_icon_group_loads_at_every_size_with_its_own_pixels(wine, product):
    # The images are stored PNG-compressed, which keeps the executable small; the loader must
    # still make each of them into exactly the picture drawn.
    images = source_icon_images()
    assert sorted(images) == [16, 32, 48]
    for size, expected in images.items():
        result = wine.wine(wine.tool("strings"), "icon", wine.to_windows(product), 1, size)
        loaded = json.loads(result.stdout)
        assert (loaded["width"], loaded["height"]) == (size, size)
        assert bytes.fromhex("".join(loaded["pixels"])) == expected, f"{size} x {size}"
