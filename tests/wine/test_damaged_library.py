"""A JVM library whose image header lies, with a "Pair Product" configured, so that the launcher
reads the header to learn the library's architecture: a damaged file is no valid image, so the
pair product is not started, and the launch goes on to load it and reports why that failed."""

import struct

import pytest

from discovery_fixtures import FAILED, _no_vendor_keys, scene, standin_image

__all__ = ["scene", "_no_vendor_keys"]  # fixtures used by name

LFANEW = 0x3C  # where the DOS header keeps the offset of the NT headers


def _with_lfanew(image, value):
    return image[:LFANEW] + struct.pack("<I", value) + image[LFANEW + 4:]


def _nt_offset(image):
    return struct.unpack_from("<I", image, LFANEW)[0]


# Each damage applied to the stand-in of the other architecture: whole, that image makes the
# launcher start the pair product.
DAMAGES = {
    "only the MZ signature": lambda image: image[:2],
    "offset far past the end of the file": lambda image: _with_lfanew(image, len(image) + 0x1000000),
    "offset negative": lambda image: _with_lfanew(image, 0x80000000),
    "offset at the DOS stub": lambda image: _with_lfanew(image, 0x40),
    "offset at the very end of the file": lambda image: _with_lfanew(image, len(image) - 2),
    # Past the signature the page is zero-filled: a reader that does not stop at the file's end
    # takes machine 0 for a foreign one and starts the pair product.
    "file ends right after the PE signature": lambda image: image[:_nt_offset(image) + 4],
    "file ends inside the file header, after the machine field": lambda image: image[:_nt_offset(image) + 8],
}


def _launcher(scene, library_bytes):
    home = scene.runtime("jre", ["client"])
    (home / "bin" / "client" / "jvm.dll").write_bytes(library_bytes)
    pair = scene.folder / "pair" / "companion.exe"
    pair.parent.mkdir()
    pair.write_bytes(scene.wine.tool("pair_product").read_bytes())
    return scene.launcher({"Java Runtime Environment": {"JRE Path": scene.win("jre")},
                           "Application": {"Pair Product": scene.win(pair), "Pair Return Code": "Yes"}},
                          folder="app")


@pytest.mark.parametrize("damage", DAMAGES)
def test_damaged_header_is_no_image_and_the_load_fails(scene, damage):
    other = standin_image(scene.wine, "other").read_bytes()
    exe = _launcher(scene, DAMAGES[damage](other))

    outcome = scene.run(exe, pair_exit=3000000000)
    library = scene.win(r"jre\bin\client\jvm.dll")
    assert outcome.pair_lines == []
    assert outcome.boxes == [f"Failed to load Java VM library: {library} (errno = 193).\n"]
    assert (outcome.records, outcome.exit_code) == ([], FAILED)


def test_whole_header_of_the_same_image_starts_the_pair_product(scene):
    # The contrast to the damaged copies: the same bytes, whole, name a foreign machine.
    exe = _launcher(scene, standin_image(scene.wine, "other").read_bytes())

    outcome = scene.run(exe, pair_exit=3000000000)
    assert len(outcome.pair_lines) == 1, outcome.pair_lines
    assert (outcome.records, outcome.boxes, outcome.exit_code) == ([], [], 3000000000)
