"""vesk-pack's output as Windows itself reads it: the resources through the loader (strings,
version information, icons at each size, the built-in block's RCDATA), compared with what the
system's own resource updater makes of the same changes, and a launcher built by the tool that
runs from its built-in block, signed or not."""

import hashlib
import json
import re
import shutil
import struct
import subprocess
import sys
from pathlib import Path

import pytest

from discovery_fixtures import standin_image
from hosting_fixtures import APP_CLASS, cases, hosting, scripted, write_ini

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "shared"))
import code_signing  # noqa: E402

__all__ = ["hosting"]  # fixtures used by name

UPGRADE_CODE = "{7E3A1C55-2B9D-4F0E-8A61-0C4D2B9E7F13}"
ICON_COLOURS = {16: (0xD0, 0x20, 0x30), 32: (0x20, 0xA0, 0x40), 48: (0x30, 0x40, 0xC0)}
STRINGS = {"CompanyName": "Acme \u00c9tudes GmbH", "FileDescription": "Acme Planner",
           "ProductName": "Planner", "LegalCopyright": "\u00a9 2026 Acme", "OriginalFilename": "planner.exe"}
BUILD_OPTIONS = ["--file-version", "4.5.6.7", "--product-version", "4.5", "--company", STRINGS["CompanyName"],
                 "--description", STRINGS["FileDescription"], "--product-name", STRINGS["ProductName"],
                 "--copyright", STRINGS["LegalCopyright"], "--original-filename", STRINGS["OriginalFilename"]]
SETTINGS = "[Java Runtime Environment]\nMain Class=app.Main\n\n[Application]\nFailure Check=Yes\n"
LICENCE_NOTICE = "Copyright (c) The Vesk authors. MIT License."
# Every string the launcher's version information holds, and the one a vendor's copyright adds.
VERSION_KEYS = ["CompanyName", "FileDescription", "FileVersion", "InternalName", "LegalCopyright", "OriginalFilename",
                "ProductName", "ProductVersion", "Comments"]


def icon_file(path):
    """An .ico of three 32-bit bitmaps, each one solid colour, so that each size shows which image loaded."""
    images = []
    for size, (red, green, blue) in ICON_COLOURS.items():
        header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
        mask = bytes(((size + 31) // 32) * 4 * size)
        images.append((size, header + bytes((blue, green, red, 255)) * size * size + mask))
    data = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, image in images:
        data += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    path.write_bytes(data + b"".join(image for _, image in images))
    return path


def decipher(passphrase, data):
    """The launcher's deciphering: RC4 keyed by the first five bytes of the MD5 of the passphrase
    (the base provider's 40-bit key), padded with zeros to sixteen."""
    key = hashlib.md5(passphrase.encode("ascii")).digest()[:5] + bytes(11)
    state, j = list(range(256)), 0
    for i in range(256):
        j = (j + state[i] + key[i % 16]) % 256
        state[i], state[j] = state[j], state[i]
    out, i, j = bytearray(), 0, 0
    for byte in data:
        i = (i + 1) % 256
        j = (j + state[i]) % 256
        state[i], state[j] = state[j], state[i]
        out.append(byte ^ state[(state[i] + state[j]) % 256])
    return bytes(out)


def launchers(wine):
    """Both launcher builds: the product and the x86-64 build."""
    return {"i686": wine.windows_build / "src" / "vesk.exe", "x86_64": wine.windows64_build / "src" / "vesk.exe"}


def host_pack(wine, *args):
    return subprocess.run([str(wine.host_build / "src" / "vesk-pack"), *map(str, args)], capture_output=True,
                          timeout=60)


def windows_pack(wine, *args):
    """The Windows build of the tool, with Windows paths."""
    converted = [wine.to_windows(a) if hasattr(a, "resolve") else a for a in args]
    return wine.wine(wine.run_build / "src" / "vesk-pack.exe", *converted, check=False)


def build(wine, tool, launcher, output, *options):
    result = (host_pack if tool == "host" else windows_pack)(wine, "build", launcher, output, *options)
    assert result.returncode == 0, result.stderr.decode("utf-8", "replace")
    return output


def version_strings(wine, exe):
    """The version strings the system's version functions give for the launcher's keys."""
    found = {}
    for key in VERSION_KEYS:
        result = wine.wine(wine.tool("strings"), "version", wine.to_windows(exe), key, check=False)
        if result.returncode == 0:
            found[key] = result.stdout.decode("utf-8").removesuffix("\n")
    return found


def dump(wine, exe):
    result = wine.wine(wine.tool("resources"), "dump", wine.to_windows(exe))
    return [json.loads(line) for line in result.stdout.decode().splitlines()]


# --- read back through the loader ----------------------------------------------------------


@pytest.mark.parametrize("tool, build_name", [("host", "i686"), ("host", "x86_64"), ("windows", "x86_64")])
def test_the_loader_reads_what_the_tool_wrote(wine, tmp_path, tool, build_name):
    original = launchers(wine)[build_name]
    (tmp_path / "settings.ini").write_text(SETTINGS, encoding="utf-8")
    exe = build(wine, tool, original, tmp_path / "planner.exe", "--icon", icon_file(tmp_path / "app.ico"),
                *BUILD_OPTIONS, "--settings", tmp_path / "settings.ini", "--upgrade-code", UPGRADE_CODE)
    strings = wine.tool("strings")

    # The messages are those of the launcher it was built from; its manifest differs in the
    # product's identity and description only.
    assert (wine.wine(strings, "table", wine.to_windows(exe), 200, 240).stdout ==
            wine.wine(strings, "table", wine.to_windows(original), 200, 240).stdout)
    manifest = wine.wine(strings, "manifest", wine.to_windows(exe)).stdout.decode()
    launcher_manifest = wine.wine(strings, "manifest", wine.to_windows(original)).stdout.decode()
    launcher_manifest = re.sub(r'(<assemblyIdentity type="win32" name=")Vesk.Launcher(" version=")[0-9.]+',
                               r"\g<1>Planner\g<2>4.5.6.7", launcher_manifest, count=1)
    launcher_manifest = re.sub(r"<description>[^<]*", "<description>Acme Planner", launcher_manifest)
    assert manifest == launcher_manifest

    expected = {**STRINGS, "FileVersion": "4.5.6.7", "ProductVersion": "4.5", "InternalName": "planner",
                "Comments": LICENCE_NOTICE}
    assert version_strings(wine, exe) == expected

    for size, (red, green, blue) in ICON_COLOURS.items():
        loaded = json.loads(wine.wine(strings, "icon", wine.to_windows(exe), 1, size).stdout)
        assert (loaded["width"], loaded["height"]) == (size, size)
        assert set(loaded["pixels"]) == {f"{red:02x}{green:02x}{blue:02x}ff"}, f"{size} x {size}"

    # FindResourceW finds both parts of the block, and they decipher in two stages to the text.
    found = {number: bytes.fromhex(wine.wine(wine.tool("resources"), "find", wine.to_windows(exe), number)
                                   .stdout.decode().strip()) for number in (9000, 8000)}
    key_text = decipher(UPGRADE_CODE, found[9000]).decode("utf-16-le")
    assert key_text.isascii() and key_text.isprintable() and len(key_text) >= 16
    assert decipher(key_text, found[8000]).decode("utf-16-le") == SETTINGS.replace("\n", "\r\n")


# (options, the context's run level: 1 as invoker, 2 highest available, 3 administrator; dpiAware; dpiAwareness)
MANIFEST_CASES = [
    ([], 1, None, None),
    (["--dpi-awareness", "system", "--execution-level", "highestAvailable"], 2, "true", None),
    (["--dpi-awareness", "per-monitor-v2", "--execution-level", "requireAdministrator"], 3, "true/pm",
     "PerMonitorV2, PerMonitor"),
]


@pytest.mark.parametrize("tool, build_name", [("host", "i686"), ("windows", "x86_64")])
@pytest.mark.parametrize("options, run_level, dpi_aware, dpi_awareness", MANIFEST_CASES)
def test_a_branded_launcher_carries_no_launcher_name(wine, tmp_path, tool, build_name, options, run_level, dpi_aware,
                                                     dpi_awareness):
    """What the system reads of a branded launcher: the version strings and the activation context
    the loader makes of its manifest name the product, the licence notice stays in "Comments", and
    the manifest asks for the chosen execution level and DPI awareness."""
    exe = build(wine, tool, launchers(wine)[build_name], tmp_path / "Acme Planner.exe", *BUILD_OPTIONS, *options)
    strings = version_strings(wine, exe)
    assert strings.pop("Comments") == LICENCE_NOTICE
    assert set(strings) == set(VERSION_KEYS) - {"Comments"}
    assert not [key for key, value in strings.items() if "vesk" in value.lower()], strings

    manifest = wine.wine(wine.tool("strings"), "manifest", wine.to_windows(exe)).stdout.decode()
    assert "vesk" not in manifest.lower(), manifest
    assert 'name="Microsoft.Windows.Common-Controls"' in manifest
    if build_name == "i686" and wine.bits != 32:
        # The loader makes an x86 context only where 32-bit Windows programs can run.
        pytest.skip(f"the activation context of the i686 launcher: this machine cannot run 32-bit code "
                    f"({wine.no_32bit_reason})")
    context = json.loads(wine.wine(wine.tool("strings"), "actctx", wine.to_windows(exe)).stdout)
    assert context["identity"].startswith('Planner,'), context
    assert 'version="4.5.6.7"' in context["identity"], context
    assert (context["runLevel"], context["uiAccess"]) == (run_level, 0)
    assert (context["dpiAware"], context["dpiAwareness"]) == (dpi_aware, dpi_awareness)


@pytest.mark.parametrize("build_name", ["i686", "x86_64"])
def test_the_system_updater_makes_the_same_resources_of_the_same_changes(wine, tmp_path, build_name):
    original = launchers(wine)[build_name]
    (tmp_path / "settings.ini").write_text(SETTINGS, encoding="utf-8")
    ours = build(wine, "host", original, tmp_path / "ours.exe", "--icon", icon_file(tmp_path / "app.ico"),
                 *BUILD_OPTIONS, "--settings", tmp_path / "settings.ini", "--upgrade-code", UPGRADE_CODE)
    before, after = dump(wine, original), dump(wine, ours)
    key = lambda entry: (entry["type"], entry["name"], entry["language"])  # noqa: E731
    after_keys = {key(entry) for entry in after}
    changes = [entry for entry in after if entry not in before]
    removed = [entry for entry in before if key(entry) not in after_keys]
    assert changes and all(isinstance(e["type"], int) and isinstance(e["name"], int) for e in changes + removed)

    listed = tmp_path / "changes.txt"
    listed.write_text("".join(f"{e['type']} {e['name']} {e['language']} {e['data'] or '-'}\n" for e in changes) +
                    "".join(f"{e['type']} {e['name']} {e['language']} -\n" for e in removed))
    theirs = shutil.copyfile(original, tmp_path / "theirs.exe")
    wine.wine(wine.tool("resources"), "update", wine.to_windows(theirs), wine.to_windows(listed))
    # Same entries, same bytes, and the same enumeration order: the tables are sorted alike.
    assert dump(wine, theirs) == after


# --- a launcher that runs from its built-in block --------------------------------------------


BLOCK_VM = "-Dfrom.block=1 " + scripted()


def _block_launcher(hosting, tool="host", ini_upgrade_code=UPGRADE_CODE, extra_ini=None, embedded=False, options=(),
                    launcher=None, runtime=None):
    """A launcher built by the tool (from `launcher`, by default the build the suites run) whose
    block holds "Main Class" and "Virtual Machine Parameters", beside an INI file that names
    neither (unless `extra_ini` adds them)."""
    wine = hosting.wine
    folder = hosting.folder
    cases.write_jar(folder / "app.jar", {APP_CLASS: b"", "other/Main": b""})
    block = folder / "block.ini"
    text = f"[Java Runtime Environment]\nMain Class=app.Main\nVirtual Machine Parameters={BLOCK_VM}\n"
    block.write_text(text + ("[Application]\nEmbedded Jar=Yes\n" if embedded else ""), encoding="utf-8")
    jar = ["--jar", folder / "app.jar"] if embedded else []
    exe = build(wine, tool, launcher or wine.vesk_exe, folder / "app.exe", "--settings", block, "--upgrade-code", UPGRADE_CODE,
                *jar, *options)
    sections = {"Product Information": {"Upgrade Code": ini_upgrade_code},
                "Java Runtime Environment": {"JRE Path": hosting.win(runtime or hosting.runtime)}}
    if embedded:
        (folder / "app.jar").unlink()
    else:
        sections["Class Path"] = {"Class Path": "\\app.jar"}
    for section, values in (extra_ini or {}).items():
        sections.setdefault(section, {}).update(values)
    write_ini(folder / "app.ini", sections)
    return exe


def test_launches_main_with_the_blocks_main_class_and_options(hosting):
    run = hosting.run(_block_launcher(hosting, tool="windows"))
    assert (run.exit_code, run.boxes) == (0, [])
    assert run.java("main")[0]["class"] == APP_CLASS
    assert "-Dfrom.block=1" in run.options


def test_a_launcher_with_a_rewritten_manifest_still_runs(hosting):
    """The loader takes the product's identity, per-monitor awareness and the administrator's level."""
    run = hosting.run(_block_launcher(hosting, options=[*BUILD_OPTIONS, "--dpi-awareness", "per-monitor-v2",
                                                        "--execution-level", "requireAdministrator"]))
    assert (run.exit_code, run.boxes) == (0, [])
    assert run.java("main")[0]["class"] == APP_CLASS


def test_the_ini_file_overrides_the_block_and_its_append_section_extends_it(hosting):
    run = hosting.run(_block_launcher(hosting, extra_ini={
        "Java Runtime Environment": {"Main Class": "other.Main"},
        "Java Runtime Environment+": {"Virtual Machine Parameters": "-Dfrom.append=1"}}))
    assert (run.exit_code, run.boxes) == (0, [])
    assert run.java("main")[0]["class"] == "other/Main"
    options = run.options
    assert "-Dfrom.block=1" in options and options.index("-Dfrom.block=1") < options.index("-Dfrom.append=1")


def test_a_wrong_upgrade_code_leaves_the_block_empty(hosting):
    run = hosting.run(_block_launcher(hosting, ini_upgrade_code="{00000000-0000-0000-0000-000000000000}"))
    assert run.boxes == ["Main class was not specified in INI file."]
    assert run.java("main") == []


def test_the_class_path_is_the_launcher_itself_with_the_jar_appended(hosting):
    run = hosting.run(_block_launcher(hosting, embedded=True))
    assert (run.exit_code, run.boxes) == (0, [])
    assert run.java("main")[0]["class"] == APP_CLASS
    assert f"-Djava.class.path={hosting.win(hosting.folder / 'app.exe')}" in run.options


def _runtime_for(hosting, build_name):
    """A runtime beside the scene's whose JVM library is the stand-in built for `build_name`."""
    runtime = hosting.folder / f"jre-{build_name}"
    library = runtime / "bin" / "client" / "jvm.dll"
    library.parent.mkdir(parents=True)
    shutil.copyfile(standin_image(hosting.wine, {"i686": "x86", "x86_64": "x64"}[build_name]), library)
    return runtime


@pytest.mark.parametrize("build_name", ["i686", "x86_64"])
def test_a_signed_launcher_runs_its_class_from_its_own_image(hosting, tmp_path, build_name):
    """The signature lies behind the jar's end record, so the VM finds the jar only by checking
    where that record points; the branded, signed launcher must still run its class."""
    if build_name == "i686" and hosting.wine.bits != 32:
        pytest.skip(f"this machine cannot run 32-bit code ({hosting.wine.no_32bit_reason})")
    missing = code_signing.tools_missing()
    assert not missing, f"{missing} missing: scripts/setup.sh installs them"
    exe = _block_launcher(hosting, embedded=True, options=BUILD_OPTIONS, launcher=launchers(hosting.wine)[build_name],
                          runtime=_runtime_for(hosting, build_name))
    unsigned = exe.rename(exe.with_name("unsigned.exe"))
    certificate = code_signing.make_certificate(tmp_path)
    code_signing.sign(unsigned, exe, certificate, STRINGS["FileDescription"])
    code_signing.assert_verifies(exe, certificate)
    data = exe.read_bytes()
    end = data.rfind(b"PK\x05\x06")
    assert end + 22 + struct.unpack_from("<H", data, end + 20)[0] < len(data), "nothing follows the jar"

    run = hosting.run(exe)
    assert (run.exit_code, run.boxes) == (0, [])
    assert run.java("main")[0]["class"] == APP_CLASS
    assert f"-Djava.class.path={hosting.win(exe)}" in run.options


# --- the Windows tool's own failures ------------------------------------------------------------


@pytest.mark.parametrize("planted", ["link to another file", "file left behind"])
def test_the_windows_tool_never_writes_through_what_has_the_temporary_name(wine, tmp_path, planted):
    """The temporary output is made with CREATE_NEW: what already has its name stays as it was."""
    victim, output = tmp_path / "victim.txt", tmp_path / "planner.exe"
    partial = tmp_path / "planner.exe.vesk-pack-partial"
    victim.write_bytes(b"keep")
    if planted.startswith("link"):
        partial.symlink_to(victim)
    else:
        partial.write_bytes(b"old")
    build(wine, "windows", launchers(wine)["x86_64"], output, "--company", "Acme")
    assert victim.read_bytes() == b"keep"
    assert partial.is_symlink() if planted.startswith("link") else partial.read_bytes() == b"old"
    assert not output.is_symlink() and output.read_bytes()[:2] == b"MZ"
    assert sorted(p.name for p in tmp_path.iterdir()) == sorted([victim.name, output.name, partial.name])


def test_the_windows_tool_refuses_a_block_it_cannot_encipher(wine, tmp_path):
    """Without the cryptographic provider's library nothing can be enciphered: the tool says so,
    exits with 1 and writes nothing, rather than storing the settings as plain text."""
    (tmp_path / "settings.ini").write_text(SETTINGS, encoding="utf-8")
    output = tmp_path / "planner.exe"
    result = wine.wine(wine.run_build / "src" / "vesk-pack.exe", "build", wine.to_windows(launchers(wine)["x86_64"]),
                       wine.to_windows(output), "--settings", wine.to_windows(tmp_path / "settings.ini"),
                       "--upgrade-code", UPGRADE_CODE, "--key-text", "fixed-key", check=False,
                       env={"WINEDLLOVERRIDES": "mscoree,mshtml=;rsaenh=d"})
    assert result.returncode == 1, result.stderr
    assert b"the settings block could not be enciphered" in result.stderr, result.stderr
    assert sorted(p.name for p in tmp_path.iterdir()) == ["settings.ini"]


# --- check ----------------------------------------------------------------------------------


def test_the_windows_tool_checks_as_the_host_tool_does(wine, tmp_path):
    """vesk-pack.exe check reads the INI file through the system's profile functions and looks
    into the folder through its file functions: a laid-out application passes silently, and a
    broken one gives the host tool's findings, line for line."""
    folder = tmp_path / "Acme"
    (folder / "lib").mkdir(parents=True)
    (folder / "lib" / "app.jar").write_bytes(b"x")
    (tmp_path / "settings.ini").write_text(SETTINGS, encoding="utf-8")
    exe = build(wine, "host", launchers(wine)["x86_64"], folder / "Acme.exe", "--settings", tmp_path / "settings.ini",
                "--upgrade-code", UPGRADE_CODE)
    good = (f"[Product Information]\r\nUpgrade Code={UPGRADE_CODE}\r\n[Java Runtime Environment]\r\n"
            "Maximum Version=any\r\nModern Runtime Search=yes\r\n[Class Path]\r\nClass Path=\\lib\\*.jar\r\n")
    ini = folder / "Acme.ini"
    ini.write_bytes(good.encode("ascii"))
    for run in (windows_pack(wine, "check", exe), host_pack(wine, "check", exe)):
        assert (run.returncode, run.stdout, run.stderr) == (0, b"", b"")

    broken = good.replace(UPGRADE_CODE, "{0}").replace("\\lib\\*.jar", "\\lib\\*.jar;\\missing.jar")
    ini.write_bytes((broken + "[Display]\r\nSplash Image=s.bmp\r\n").encode("ascii"))

    def findings(run, folder_name):
        text = run.stdout.decode("utf-8").replace(folder_name + "\\", "<app>/").replace(folder_name + "/", "<app>/")
        return text.replace(folder_name, "<app>").splitlines()

    windows = windows_pack(wine, "check", exe)
    host = host_pack(wine, "check", exe)
    assert windows.returncode == host.returncode == 1
    assert findings(windows, wine.to_windows(folder)) == findings(host, str(folder))
    assert "<app>/Acme.ini:2: error: [Product Information] Upgrade Code: it does not unlock" in findings(host, str(folder))[0]
    assert findings(host, str(folder))[-1] == "3 errors, 1 warning"


def test_the_windows_tool_judges_vm_options_by_the_private_runtime_as_the_host_tool_does(wine, tmp_path):
    """The private runtime's release file, read through the system's file functions, tells which
    Java release the launch takes, and so which VM options it refuses."""
    folder = tmp_path / "Acme"
    (folder / "lib").mkdir(parents=True)
    (folder / "lib" / "app.jar").write_bytes(b"x")
    (folder / "jre" / "bin").mkdir(parents=True)
    (folder / "jre" / "bin" / "java.dll").write_bytes(b"x")
    (folder / "jre" / "release").write_bytes(b'JAVA_VERSION="17.0.2"\n')
    (tmp_path / "settings.ini").write_text(SETTINGS, encoding="utf-8")
    exe = build(wine, "host", launchers(wine)["x86_64"], folder / "Acme.exe", "--settings", tmp_path / "settings.ini",
                "--upgrade-code", UPGRADE_CODE)
    (folder / "Acme.ini").write_bytes((f"[Product Information]\r\nUpgrade Code={UPGRADE_CODE}\r\n"
                                       "[Java Runtime Environment]\r\n"
                                       "Virtual Machine Parameters=-XX:MaxPermSize=256m -XX:+UseParallelOldGC\r\n"
                                       "[Class Path]\r\nClass Path=\\lib\\*.jar\r\n").encode("ascii"))
    windows = windows_pack(wine, "check", exe)
    host = host_pack(wine, "check", exe)
    assert windows.returncode == host.returncode == 1
    lines = host.stdout.decode("utf-8").replace(str(folder) + "/", "<app>/").splitlines()
    assert windows.stdout.decode("utf-8").replace(wine.to_windows(folder) + "\\", "<app>/").splitlines() == lines
    prefix = "<app>/Acme.ini:4: error: [Java Runtime Environment] Virtual Machine Parameters: "
    assert lines[0].startswith(prefix + "-XX:MaxPermSize=256m: Java 17 and later refuse it (\"Unrecognized VM option "
                               "'MaxPermSize=256m'\"), and the runtime it takes (the private runtime) is Java 17.0.2")
    assert lines[1].startswith(prefix + "-XX:+UseParallelOldGC: Java 16 and later refuse it")
    assert lines[2:] == ["2 errors, 0 warnings"]
