"""The release archive that scripts/release.sh builds: what a vendor downloads must hold the
Windows launcher builds and the Linux launcher, the tool for Linux and both Windows builds, the
samples, the licence and the README (the vendor's guide, when there is one, with its pictures),
runnable as unpacked."""

import os
import re
import shutil
import stat
import subprocess
import tarfile
import zipfile
from pathlib import Path

import pytest

ROOT = Path(__file__).resolve().parents[2]
VERSION = re.search(r"project\(Vesk VERSION ([0-9.]+)", (ROOT / "CMakeLists.txt").read_text()).group(1)
NAME = f"vesk-{VERSION}"
RELEASE = ROOT / "build" / "release"

GUIDE = ROOT / "docs" / "VENDOR-GUIDE.md"
README = GUIDE if GUIDE.is_file() else ROOT / "README.md"
# The pictures the guide shows, at their paths from the archive's top folder (the repository's too).
PICTURES = sorted({p for p in re.findall(r"\]\(([^)#]+\.(?:png|gif|jpg))\)", README.read_text())
                   if not re.match(r"([a-z]+:|/|\.\./)", p)}) if README == GUIDE else []

# Each file, and for an executable the pattern `file` must describe it with.
EXPECTED = {
    "README.md": None,
    "LICENSE": None,
    "launcher/vesk.exe": r"PE32 executable \(GUI\) Intel 80386",
    "launcher/vesk64.exe": r"PE32\+ executable \(GUI\) x86-64",
    "launcher/linux/vesk": r"ELF 64-bit LSB (pie )?executable, x86-64",
    "tool/windows/vesk-pack.exe": r"PE32 executable \(console\) Intel 80386",
    "tool/windows64/vesk-pack.exe": r"PE32\+ executable \(console\) x86-64",
    "tool/linux/vesk-pack": r"ELF 64-bit LSB (pie )?executable, x86-64.*statically linked",
    "sample/acme.ini": None,
    "sample/acme-settings.ini": None,
    **{picture: None for picture in PICTURES},
}
# What the Linux launcher may ask the dynamic loader for: the C library's own parts and the unwinder
# every distribution installs with it (libgcc_s, which glibc itself loads for thread cancellation),
# nothing else: the C++ runtime is linked in, and the JVM library is loaded by its path at run time.
# The unwinder is not linked in because the one built for glibc 2.36 asks for _dl_find_object (2.35).
GLIBC_LIBRARIES = {"libc.so.6", "libm.so.6", "libdl.so.2", "libpthread.so.0", "librt.so.1", "ld-linux-x86-64.so.2",
                   "libgcc_s.so.1"}
# The oldest C library the Linux launcher runs on: 2.34 is Ubuntu 22.04's and RHEL 9's.
GLIBC_FLOOR = (2, 34)

# Markdown links and pictures: [text](target) and ![text](target).
LINK = re.compile(r"\]\(([^)\s]+)\)")


def _relative_links(markdown):
    """The link targets that name a file of the archive (no address, no anchor of the page)."""
    return {target.split("#")[0] for target in LINK.findall(markdown)
            if not re.match(r"[a-z]+:", target) and not target.startswith("#")}


def _heading_anchors(markdown):
    """The anchors a Markdown viewer gives the page's headings: lower case, punctuation but
    hyphens dropped, blanks made hyphens."""
    prose = re.sub(r"^```.*?^```", "", markdown, flags=re.MULTILINE | re.DOTALL)
    headings = re.findall(r"^#+ (.+)$", prose, re.MULTILINE)
    return {re.sub(r"[^\w\- ]", "", h.strip().lower()).replace(" ", "-") for h in headings}


@pytest.fixture(scope="module", params=["zip", "tar.gz"])
def unpacked(request, tmp_path_factory):
    archive = RELEASE / f"{NAME}.{request.param}"
    assert archive.is_file(), f"{archive} is missing: run scripts/release.sh first"
    target = tmp_path_factory.mktemp(request.param.replace(".", "-"))
    if request.param == "zip":
        with zipfile.ZipFile(archive) as z:
            for info in z.infolist():
                z.extract(info, target)
                mode = info.external_attr >> 16
                if mode:
                    os.chmod(target / info.filename, stat.S_IMODE(mode))
    else:
        with tarfile.open(archive) as t:
            t.extractall(target)
    return target / NAME


def test_holds_exactly_what_a_vendor_needs(unpacked):
    files = {str(p.relative_to(unpacked)) for p in unpacked.rglob("*") if p.is_file()}
    pictures = {target for target in _relative_links(GUIDE.read_text()) if target.startswith("docs/")}
    assert files == set(EXPECTED) | pictures
    for name, kind in EXPECTED.items():
        if kind:
            described = subprocess.run(["file", "-b", unpacked / name], capture_output=True, text=True).stdout
            assert re.match(kind, described), f"{name}: {described}"
    assert (unpacked / "README.md").read_bytes() == README.read_bytes()
    for picture in PICTURES:
        assert (unpacked / picture).read_bytes() == (ROOT / picture).read_bytes(), picture
    assert "MIT License" in (unpacked / "LICENSE").read_text()


def test_readme_is_the_vendors_guide_and_its_links_hold(unpacked):
    readme = (unpacked / "README.md").read_text()
    assert readme == GUIDE.read_text()
    targets = _relative_links(readme)
    assert any(target.endswith(".png") for target in targets), "the guide shows no picture"
    for target in targets:
        assert (unpacked / target).is_file(), f"the guide links to {target}, which the archive lacks"
        if target.startswith("docs/"):
            assert (unpacked / target).read_bytes() == (ROOT / target).read_bytes(), target
    anchors = _heading_anchors(readme)
    for anchor in re.findall(r"\]\(#([^)]+)\)", readme):
        assert anchor in anchors, f"the guide links to #{anchor}, which is no heading of it"


def test_linux_tool_runs_as_unpacked(unpacked):
    result = subprocess.run([unpacked / "tool/linux/vesk-pack", "--help"], capture_output=True, text=True)
    assert result.returncode == 0, result.stderr
    assert "build" in result.stdout and "explain" in result.stdout
    version = subprocess.run([unpacked / "tool/linux/vesk-pack", "--version"], capture_output=True, text=True)
    assert (version.returncode, version.stdout) == (0, f"vesk-pack {VERSION}\n"), version.stderr


def test_linux_tool_needs_no_dynamic_loader(unpacked):
    # Fully static, so that it runs on any x86-64 Linux a vendor builds on, whatever its C library.
    tool = unpacked / "tool/linux/vesk-pack"
    headers = subprocess.run(["readelf", "-lW", tool], capture_output=True, text=True, check=True).stdout
    assert "INTERP" not in headers and "DYNAMIC" not in headers
    assert needed_libraries(tool) == set()


def glibc_versions(executable):
    symbols = subprocess.run(["objdump", "-T", executable], capture_output=True, text=True, check=True).stdout
    return {tuple(int(n) for n in v.split(".")) for v in re.findall(r"\bGLIBC_([0-9]+(?:\.[0-9]+)+)\b", symbols)}


def test_linux_launcher_runs_on_the_c_library_of_the_distributions_in_use(unpacked):
    versions = glibc_versions(unpacked / "launcher/linux/vesk")
    assert versions, "the launcher names no versioned C library symbol: objdump read nothing"
    newest = max(versions)
    assert newest <= GLIBC_FLOOR, f"the Linux launcher needs glibc {'.'.join(map(str, newest))}"


def needed_libraries(executable):
    dynamic = subprocess.run(["readelf", "-d", executable], capture_output=True, text=True, check=True).stdout
    return set(re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", dynamic))


def test_linux_launcher_needs_nothing_beyond_the_c_library(unpacked):
    needed = needed_libraries(unpacked / "launcher/linux/vesk")
    assert "libc.so.6" in needed
    assert needed <= GLIBC_LIBRARIES, f"the Linux launcher needs {sorted(needed - GLIBC_LIBRARIES)}"


def test_linux_launcher_runs_the_sample_application_on_the_machines_jdk(unpacked, tmp_path):
    """The launcher as unpacked, renamed and configured as a vendor would: it finds the machine's
    JDK through "JRE Path", runs the sample application's jar with the arguments of its command
    line and of "Cmd", and ends with the application's exit code."""
    javac = shutil.which("javac")
    assert javac, "javac is missing: scripts/setup.sh installs OpenJDK 17"
    jdk_home = Path(os.path.realpath(javac)).parent.parent
    classes = tmp_path / "classes"
    subprocess.run([javac, "-d", classes, ROOT / "examples" / "hello" / "Hello.java"], check=True)
    subprocess.run([jdk_home / "bin" / "jar", "--create", "--file", tmp_path / "hello.jar", "-C", classes, "."],
                   check=True)
    launcher = shutil.copy2(unpacked / "launcher/linux/vesk", tmp_path / "hello")
    (tmp_path / "hello.ini").write_text(
        "[Java Runtime Environment]\nMain Class=example.Hello\n"
        f"JRE Path={jdk_home}\n[Application]\nCmd=--from-ini\n[Class Path]\nClass Path=hello.jar\n")
    result = subprocess.run([launcher, "from the command line"], capture_output=True, text=True, timeout=120,
                            cwd="/")
    assert result.returncode == 0, result.stderr
    assert result.stdout.splitlines()[0] == "Hello from a Java application started by Vesk."
    assert f"in {jdk_home}" in result.stdout
    assert "Arguments (2):\n  [from the command line]\n  [--from-ini]\n" in result.stdout, result.stdout
    assert "This line went to the standard error stream." in result.stderr
