"""The runtime-not-found dialog of a launch that finds no runtime: its texts for the configured
bounds, the folder browser driven from another process, OK only for a folder with a JVM library
of the configured type, and the chosen runtime used at once and remembered for the next launch
(in the per-user copies, the pair product's too, or beside a service's executable), unless its
library then fails to load."""

import time

import pytest

from dialog_support import (BS_DEFPUSHBUTTON, ES_AUTOHSCROLL, ES_READONLY, STATIC_ID, WS_BORDER, WS_CAPTION,
                            WS_SYSMENU, WS_TABSTOP, base_units, has_styles, relative, size_of, to_pixels)
from discovery_fixtures import FAILED, standin_image
from not_found_fixtures import (BROWSE_ID, CAPTION, FOLDER_ID, ICON_ID, LINK_ID, MESSAGE_ID,  # noqa: F401
                                browse, ini_text, not_found)

PLAIN = "The Java Runtime Environment (JRE) was not found. Please  download and install a JRE ({}) from:"
SERVER = ("The Java Runtime Environment (JRE) was not found. Please  download and install a JRE with a server "
          "JVM ({}) from:")
DEFAULT_PAGE = "https://adoptium.net/"

# id: (class, text, style bits it must have, template place x, y, cx, cy); in tab order.
CONTROLS = [
    (1, "Button", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, (107, 122, 50, 14)),
    (2, "Button", "Cancel", WS_TABSTOP, (161, 122, 50, 14)),
    (201, "Edit", "", ES_READONLY | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, (60, 89, 94, 14)),
    (202, "Button", "Browse...", WS_TABSTOP, (157, 89, 50, 14)),
    (203, "Static", None, 0, (44, 24, 147, 25)),
    (205, "Static", DEFAULT_PAGE, 0, (44, 55, 75, 8)),
    (204, "Static", "", 0, (16, 26, 21, 20)),
    (206, "Static", "If you have a JRE installed you can browse for it below:", 0, (12, 73, 195, 8)),
]


def test_dialog_says_what_is_missing_and_cancel_ends_the_launch(not_found):
    not_found.configure({"Minimum Version": "1.6", "Maximum Version": "1.6"})
    with not_found.launch() as app:
        dialog = app.dialog(CAPTION)
        assert dialog.class_name == "#32770" and dialog.style & (WS_CAPTION | WS_SYSMENU) == WS_CAPTION | WS_SYSMENU
        units = base_units(dialog, 1, 107, 122, 50, 14)
        for control_id, class_name, text, style, place in CONTROLS:
            control = dialog.control(control_id)
            assert control.class_name == class_name and control.visible, control_id
            assert text is None or control.text == text, (control_id, control.text)
            assert has_styles(control, style), (control_id, hex(control.style), hex(control.exstyle))
            expected = to_pixels(place, units)
            if control_id == ICON_ID:  # an icon static takes the icon's size at its place
                expected = expected[:2] + (expected[0] + 32, expected[1] + 32)
            assert relative(dialog, control.rect) == expected, control_id
        statics = sorted(c.text for c in dialog.controls if c.id == STATIC_ID)
        assert statics == ["JRE Path:", "Missing JRE"]
        assert dialog.control(MESSAGE_ID).text == PLAIN.format("version between 1.6 and 1.6")
        assert dialog.control(ICON_ID).image
        assert not dialog.control(1).enabled  # nothing chosen yet
        width, height = dialog.rect[2] - dialog.rect[0], dialog.rect[3] - dialog.rect[1]
        assert dialog.rect[:2] == (640 - width // 2, 512 - height // 2)  # centred on the screen
        app.click(2)
        assert app.wait() == FAILED
    assert not not_found.per_user_copy.exists()
    assert not not_found.log.exists()  # no JVM library was loaded


MESSAGES = {
    "no bounds": ({}, PLAIN.format("latest version")),
    "only a maximum": ({"Maximum Version": "1.8"}, PLAIN.format("maximum version 1.8")),
    "only a minimum, empty maximum": ({"Minimum Version": "1.7.0_40", "Maximum Version": ""},
                                      PLAIN.format("minimum version 1.7.0.40")),
    "the same version twice": ({"Minimum Version": "1.6.0.22", "Maximum Version": "1.6.0.22"},
                               PLAIN.format("version 1.6.0.22 is required")),
    "server": ({"Minimum Version": "11", "Maximum Version": "17", "JVM Type": "server"},
               SERVER.format("version between 11.0 and 17.0")),
}


@pytest.mark.parametrize("case", MESSAGES)
def test_message_names_the_required_version(not_found, case):
    settings, message = MESSAGES[case]
    not_found.configure(settings)
    with not_found.launch() as app:
        assert app.dialog(CAPTION).control(MESSAGE_ID).text == message
        app.automate("key", app.dialog(CAPTION).handle, 0x1B)  # Escape is Cancel
        assert app.wait() == FAILED


def test_ok_follows_the_latest_folder_chosen(not_found):
    # A runtime's marker but no JVM library: the marker alone does not make a runtime.
    empty = not_found.runtime("marker_only")
    (empty / "bin").mkdir()
    (empty / "bin" / "java.dll").write_bytes(b"MZ")
    jre = not_found.runtime("jre", "bin/client/jvm.dll")
    jdk = not_found.runtime("jdk", "jre/bin/server/jvm.dll")
    not_found.configure()
    win = not_found.win
    with not_found.launch() as app:
        assert not browse(app, empty, win(empty)).control(1).enabled
        assert browse(app, jre, win(jre)).control(1).enabled
        # Cancelling the browser keeps the choice and OK as they were.
        assert browse(app, None, win(jre)).control(1).enabled
        assert not browse(app, empty, win(empty)).control(1).enabled
        # A development kit's top folder holds no JVM library of its own; its jre does.
        assert not browse(app, jdk, win(jdk)).control(1).enabled
        assert browse(app, jdk / "jre", win(jdk / "jre")).control(1).enabled
        app.click(2)
        assert app.wait() == FAILED
    assert not not_found.per_user_copy.exists()


def test_server_type_accepts_only_a_server_library(not_found):
    client = not_found.runtime("client", "bin/client/jvm.dll", "bin/hotspot/jvm.dll")
    server = not_found.runtime("server", "bin/server/jvm.dll")
    not_found.configure({"JVM Type": "server"})
    with not_found.launch() as app:
        assert not browse(app, client, not_found.win(client)).control(1).enabled
        assert browse(app, server, not_found.win(server)).control(1).enabled
        app.click(2)
        assert app.wait() == FAILED


def test_chosen_runtime_is_used_and_remembered(not_found):
    jre = not_found.runtime("jre", "bin/client/jvm.dll")
    not_found.configure()
    with not_found.launch() as app:
        browse(app, jre, not_found.win(jre))
        app.click(1)
        assert app.wait() == 0
    loaded = not_found.log.read_text(encoding="utf-8")
    assert "event=JNI_CreateJavaVM" in loaded  # the chosen library ran the application
    remembered = not_found.per_user_copy.read_bytes().decode("latin-1")
    assert f"JRE Path={not_found.win(jre)}\\\r\n" in remembered, remembered

    # The next launch finds the runtime without asking.
    with not_found.launch() as again:
        assert again.wait() == 0
    assert [w for w in again.seen_windows if w["class"] == "#32770"] == []


LONG_ADDRESS = "https://downloads.example.com/java/runtimes/temurin/17/windows-x86/latest/"
LARGEST = "2147483647.2147483647.2147483647.2147483647"  # the largest bound a version can hold
# case: (settings, link text, message); the dialog, a copy of the template at first, must show all of each.
FITS = {
    "default address": ({}, DEFAULT_PAGE, PLAIN.format("latest version")),
    "long address": ({"Download Page": LONG_ADDRESS}, LONG_ADDRESS, PLAIN.format("latest version")),
    "server between two releases": ({"Minimum Version": "11.0.2", "Maximum Version": "17", "JVM Type": "server"},
                                    DEFAULT_PAGE, SERVER.format("version between 11.0.2 and 17.0")),
    "longest requirement": ({"Minimum Version": "2147483646.2147483646.2147483646.2147483646",
                             "Maximum Version": LARGEST, "JVM Type": "server"}, DEFAULT_PAGE,
                            SERVER.format(f"version between 2147483646.2147483646.2147483646.2147483646 and {LARGEST}")),
    "long address and longest requirement": (
        {"Download Page": LONG_ADDRESS, "Minimum Version": "2147483646.2147483646.2147483646.2147483646",
         "Maximum Version": LARGEST, "JVM Type": "server"}, LONG_ADDRESS,
        SERVER.format(f"version between 2147483646.2147483646.2147483646.2147483646 and {LARGEST}")),
}
SCREEN = (0, 0, 1280, 1024)  # the work area: the whole display, which has no task bar


@pytest.mark.parametrize("case", FITS)
def test_every_text_fits_its_control(not_found, case, tmp_path):
    settings, address, message = FITS[case]
    not_found.configure(settings)
    with not_found.launch() as app:
        dialog = app.dialog(CAPTION)
        assert (dialog.control(LINK_ID).text, dialog.control(MESSAGE_ID).text) == (address, message)
        app.harness.screenshot(tmp_path / f"{case.replace(' ', '-')}.png", dialog.rect)
        (fit,) = app.automate("textfit", dialog.handle, "MS Shell Dlg", 8)
        if case == "default address":
            # Measured with the dialog's own font: its base units place the template's controls.
            assert tuple(fit["units"]) == base_units(dialog, 1, 107, 122, 50, 14)
        measured = {(c["id"], c["text"]): c for c in fit["controls"]}
        assert {LINK_ID, MESSAGE_ID, BROWSE_ID, 1, 2, STATIC_ID} <= {key[0] for key in measured}
        for (control_id, text), control in measured.items():
            (width, height), (text_width, text_height) = control["size"], control["text_size"]
            assert text_width <= width and text_height <= height, (control_id, text, control)

        # Still one column: the message above the link above the hint, all inside the group box.
        place = {c.id: relative(dialog, c.rect) for c in dialog.controls if c.id != STATIC_ID}
        (group,) = [relative(dialog, c.rect) for c in dialog.controls_of_class("Button") if c.text == "Missing JRE"]
        assert place[MESSAGE_ID][3] <= place[LINK_ID][1] and place[LINK_ID][3] <= place[206][1]
        for control_id in (MESSAGE_ID, LINK_ID, ICON_ID, 206, FOLDER_ID, BROWSE_ID):
            left, top, right, bottom = place[control_id]
            assert group[0] < left and group[1] < top and right < group[2] and bottom < group[3], control_id
        for control_id in (1, 2):
            assert group[3] < place[control_id][1] and place[control_id][2] <= size_of(relative(dialog, dialog.client))[0]
        # Centred on the work area as before, and inside it.
        width, height = size_of(dialog.rect)
        assert dialog.rect[:2] == (640 - width // 2, 512 - height // 2)
        assert SCREEN[0] <= dialog.rect[0] and dialog.rect[2] <= SCREEN[2] and dialog.rect[3] <= SCREEN[3]
        app.click(2)
        assert app.wait() == FAILED


def press_ok_and_answer_the_box(app, timeout=10):
    """Presses OK in the dialog, waits until it has gone, and answers the one message box the
    launch then shows; returns the box's text."""
    app.click(1)
    deadline = time.monotonic() + timeout
    while True:
        shown = app.visible_windows()
        boxes = [w for w in shown if w.caption != CAPTION]
        if boxes and len(shown) == 1:
            text = boxes[0].control(STATIC_ID).text
            app.click(1)
            return text
        assert time.monotonic() < deadline, [w.caption for w in shown]
        time.sleep(0.05)


BROKEN = {
    "not a library": (b"This is not a library.\r\n", "Failed to load Java VM library: {} (errno = 193).\n"),
    "without an entry point": ("without_default_args",
                               "Windows exception: cannot find CreateJavaVM JNI (errno = 127).\n"),
}


@pytest.mark.parametrize("case", BROKEN)
def test_a_runtime_whose_library_fails_is_not_remembered(not_found, case):
    content, message = BROKEN[case]
    broken = not_found.runtime("broken", "bin/client/jvm.dll")
    library = broken / "bin" / "client" / "jvm.dll"
    if content == "without_default_args":
        library.write_bytes(standin_image(not_found.wine, without_default_args=True).read_bytes())
    else:
        library.write_bytes(content)
    not_found.configure()
    with not_found.launch() as app:
        browse(app, broken, not_found.win(broken))
        assert press_ok_and_answer_the_box(app) == message.format(not_found.win(library))
        assert app.wait() == FAILED
    assert not not_found.per_user_copy.exists()

    # Nothing was remembered: the next launch asks again rather than failing the same way.
    with not_found.launch() as again:
        again.dialog(CAPTION)
        again.click(2)
        assert again.wait() == FAILED


# Where the chosen folder is remembered: the per-user copies of the launcher and of its pair
# product, or the INI beside a service's executable. A library the launcher cannot load (of the
# other architecture) starts the pair product, which loads it: that choice is remembered too.
REMEMBERED = {
    "pair product": ("own", {"Pair Product": "app64.exe"}, ["app.ini", "app64.ini"]),
    "pair product started": ("other", {"Pair Product": "app64.exe", "Pair Return Code": "Yes"},
                             ["app.ini", "app64.ini"]),
    "service": ("own", {"Application Type": "service"}, []),
}


@pytest.mark.parametrize("case", REMEMBERED)
def test_where_the_chosen_runtime_is_remembered(not_found, case):
    architecture, application, per_user_files = REMEMBERED[case]
    jre = not_found.runtime("jre", "bin/client/jvm.dll")
    (jre / "bin" / "client" / "jvm.dll").write_bytes(standin_image(not_found.wine, architecture).read_bytes())
    pair_log = not_found.folder / "pair.log"
    (not_found.folder / "app64.exe").write_bytes(not_found.wine.tool("pair_product").read_bytes())
    not_found.configure(application=application)
    environment = {"VESK_PAIR_LOG": not_found.win(pair_log)}
    with not_found.launch(environment) as app:
        browse(app, jre, not_found.win(jre))
        app.click(1)
        assert app.wait() == 0
    pair_started = architecture == "other"
    assert pair_log.exists() == pair_started
    loaded = not_found.log.exists() and "event=JNI_CreateJavaVM" in not_found.log.read_text(encoding="utf-8")
    assert loaded != pair_started

    remembered = f"JRE Path={not_found.win(jre)}\\\r\n"
    folder = not_found.per_user_folder
    assert (sorted(p.name for p in folder.iterdir()) if folder.exists() else []) == per_user_files
    for name in per_user_files:
        assert remembered in ini_text(not_found.per_user_folder / name), name
    assert (remembered in ini_text(not_found.ini)) == (not per_user_files)

    # The next launch finds the runtime without asking.
    pair_log.unlink(missing_ok=True)
    with not_found.launch(environment) as again:
        assert again.wait() == 0
    assert [w for w in again.seen_windows if w["class"] == "#32770"] == []
    assert pair_log.exists() == pair_started
