"""The shipped product is the i686 vesk.exe. Where this machine runs 32-bit code, the Wine suites
run it, and this test runs it once more and checks its answer. Where it cannot, the suites run the
x86-64 build and the product is only checked as a file: this test is then skipped with the reason,
so that ctest shows it rather than a pass (ctest runs it as wine.product_runs_32bit)."""

import shutil
import struct

import pytest

I386_MACHINE = 0x014C
FAILED = 4294967295  # -1, as the full 32-bit exit code


def machine_type(image):
    data = image.read_bytes()
    (header,) = struct.unpack_from("<I", data, 0x3C)
    assert data[header:header + 4] == b"PE\0\0", f"{image} is not a PE image"
    return struct.unpack_from("<H", data, header + 4)[0]


def test_the_i686_product_runs_and_answers(wine):
    assert machine_type(wine.product_exe) == I386_MACHINE
    if wine.bits != 32:
        pytest.skip(f"this machine cannot run 32-bit code ({wine.no_32bit_reason}): the Wine suites ran the "
                    f"x86-64 build, and the shipped i686 vesk.exe was checked as a file only")

    folder = wine.scenario_dir("product32")
    exe = wine.place_launcher(folder, "app.exe", "[Java Runtime Environment]\nMinimum Version=1.8\n"
                                                 "[Class Path]\nClass Path=\\app.jar\n")
    shutil.copyfile(wine.product_exe, exe)
    with wine.launch(exe, watch=True) as app:
        assert app.answer_message_boxes() == ["Main class was not specified in INI file."]
        assert app.wait() == FAILED
