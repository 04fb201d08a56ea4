"""Configuration errors that stop the launcher before it looks for a Java runtime: the one
message box a user sees, read from the real window by another process, and the exit code."""

import shutil
import subprocess

import pytest

FAILED = 4294967295  # -1, as the full 32-bit exit code
MAIN_CLASS_MISSING = "Main class was not specified in INI file."

# Message box parts, as the system builds every message box.
TEXT_ID, ICON_ID, OK_ID = 65535, 1088, 1


def settings(main_class_line="", application_lines=""):
    """A complete configuration with the given "Main Class" line (none by default)."""
    return ("[Product Information]\n"
            "Product Name=Box Test\n"
            "Product Code={5B0C2D1E-0000-4000-8000-0000000000B0}\n"
            "\n"
            "[Java Runtime Environment]\n"
            f"{main_class_line}"
            "Minimum Version=1.8\n"
            "Maximum Version=any\n"
            "\n"
            "[Application]\n"
            f"{application_lines}"
            "Cmd=--from-ini\n"
            "\n"
            "[Class Path]\n"
            "Class Path=app.jar\n")


MAIN_CLASS_MISSING_CASES = {
    "no Main Class key": settings(),
    "Main Class of blanks only": settings(main_class_line="Main Class=   \n"),
    "Main Class in another section": settings(application_lines="Main Class=example.App\n"),
    "empty INI file": "",
    "no INI file": None,
}


@pytest.fixture(params=["i686", "x86-64"])
def launcher_image(wine, request):
    """The product and the 64-bit companion: each must be able to show its message boxes."""
    if request.param == "i686":
        if wine.bits != 32:
            pytest.skip("this machine cannot run 32-bit Windows code")
        return wine.product_exe
    return wine.windows64_build / "src" / "vesk.exe"


def place(wine, launcher_image, name, ini_text=None):
    folder = wine.scenario_dir("boxes")
    exe = wine.place_launcher(folder, name, ini_text)
    shutil.copyfile(launcher_image, exe)
    return folder, exe


def assert_single_error_box(app, text):
    windows = app.visible_windows()
    assert len(windows) == 1, [(w.class_name, w.caption) for w in windows]
    box = windows[0]
    assert (box.class_name, box.caption, box.owner) == ("#32770", "Error", 0)
    message = box.control(TEXT_ID)
    assert (message.class_name, message.text) == ("Static", text)
    icon = box.control(ICON_ID)
    assert icon.class_name == "Static" and icon.visible and icon.image, icon
    buttons = box.controls_of_class("Button")
    assert [(b.id, b.text, b.visible, b.enabled) for b in buttons] == [(OK_ID, "OK", True, True)]


@pytest.mark.parametrize("ini_text", MAIN_CLASS_MISSING_CASES.values(), ids=MAIN_CLASS_MISSING_CASES.keys())
def test_missing_main_class_shows_one_box_then_fails(wine, launcher_image, ini_text):
    _, exe = place(wine, launcher_image, "app.exe", ini_text)

    with wine.launch(exe, watch=True) as app:
        assert_single_error_box(app, MAIN_CLASS_MISSING)
        app.click(OK_ID)
        assert app.wait(timeout=20) == FAILED
    # One box over the whole life of the process: nothing came after OK.
    assert [w["class"] for w in app.seen_windows if w["class"] == "#32770"] == ["#32770"]


@pytest.mark.parametrize("console", [True, False], ids=["console variant", "GUI launcher"])
def test_the_console_variant_also_writes_its_box_to_standard_error(wine, launcher_image, console):
    # Built by the tool: the same launcher, with the console subsystem in its header or not.
    exe = wine.scenario_dir("console") / "app.exe"
    built = subprocess.run([str(wine.host_build / "src" / "vesk-pack"), "build", str(launcher_image), str(exe),
                            *(["--console"] if console else [])], capture_output=True, timeout=60)
    assert built.returncode == 0, built.stderr.decode("utf-8", "replace")

    # No INI file beside it: no main class. Started with standard handles of its caller's.
    with wine.launch(exe, watch=True, capture_output=True) as app:
        # The box still shows, so that a console launcher started from the desktop does not vanish
        # with its message.
        assert_single_error_box(app, MAIN_CLASS_MISSING)
        app.click(OK_ID)
        assert app.wait(timeout=20) == FAILED
    # A GUI launcher keeps its messages in boxes, whatever handles it was given.
    assert app.output("stderr") == (MAIN_CLASS_MISSING.encode("ascii") + b"\n" if console else b"")
    assert app.output("stdout") == b""


def test_executable_path_without_a_dot_fails_silently(wine, launcher_image):
    # With no "." anywhere in its path the launcher cannot name its INI file. A launcher.ini
    # without a main class lies beside it: a launcher that derived that name would show a box.
    folder, exe = place(wine, launcher_image, "launcher")
    (folder / "launcher.ini").write_text(settings(), encoding="latin-1", newline="\r\n")
    assert "." not in wine.to_windows(exe)

    with wine.launch(exe, watch=True) as app:
        assert app.wait(timeout=20) == FAILED
    assert [w for w in app.seen_windows if w["visible"] or w["class"] == "#32770"] == []
