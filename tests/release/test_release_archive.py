"""The release archive that scripts/release.sh builds: what a vendor downloads must hold both
launcher builds, the tool for both systems, the samples, the licence and the vendor's guide as its
README with every picture it shows, runnable as unpacked."""

import os
import re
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

EXPECTED = {
    "README.md": None,
    "LICENSE": None,
    "launcher/vesk.exe": "PE32 executable (GUI) Intel 80386",
    "launcher/vesk64.exe": "PE32+ executable (GUI) x86-64",
    "tool/windows/vesk-pack.exe": "PE32 executable (console) Intel 80386",
    "tool/linux/vesk-pack": "ELF 64-bit LSB",
    "sample/acme.ini": None,
    "sample/acme-settings.ini": None,
}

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
            assert described.startswith(kind), f"{name}: {described}"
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
