"""The Java exception dialog of a launch whose main throws with "Failure Check" on: the real
dialog read and driven from another process, the user's choice seen in the exit code and in the
stand-in VM's log, and its resizing."""

import pytest

from dialog_support import *  # noqa: F401,F403 - the numbers of the Win32 messages and styles
from dialog_support import base_units, has_styles, relative, size_of, to_pixels
from hosting_fixtures import FAILED, cases, hexed, hosting, parse_log, scripted  # noqa: F401

CAPTION = "Java Exception"
# As a Windows VM prints it: lines end with CR LF, and the message has text beyond ASCII.
TRACE = (cases.THROWN + "\tat app.Main.fail(Main.java:12)\n\tat app.Main.main(Main.java:5)" + cases.CAUSE
         + "\t... 2 more\n").replace("\n", "\r\n")
HEADING = "The java process has thrown the following uncaught exception:"
INSTRUCTION = "Press Ignore to continue and ignore the exception or press Stop to close the application."
WARNING = "WARNING: If you choose to Stop the application any unsaved data will be lost."

# id: (class, text, style besides WS_CHILD | WS_VISIBLE, template place x, y, cx, cy)
CONTROLS = {
    1: ("Button", "Ignore", BS_DEFPUSHBUTTON | WS_TABSTOP, (153, 210, 50, 14)),
    2: ("Button", "Stop", WS_TABSTOP, (209, 210, 50, 14)),
    209: ("Button", "Uncaught Exception", BS_GROUPBOX, (8, 11, 259, 221)),
    204: ("Static", "", SS_ICON, (16, 26, 21, 20)),
    208: ("Edit", TRACE, ES_MULTILINE | ES_READONLY | WS_BORDER | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP,
          (16, 54, 243, 102)),
    210: ("Static", HEADING, WS_GROUP, (44, 26, 215, 23)),
    211: ("Static", INSTRUCTION, WS_GROUP, (16, 164, 243, 18)),
    212: ("Static", WARNING, WS_GROUP, (16, 187, 243, 18)),
}
# How each control follows growth by (dx, dy): (left, top, right, bottom) multiples.
FOLLOWS = {
    209: (0, 0, 1, 1), 210: (0, 0, 1, 0), 212: (0, 1, 1, 1), 211: (0, 1, 1, 1), 208: (0, 0, 1, 1),
    1: (1, 1, 1, 1), 2: (1, 1, 1, 1), 204: (0, 0, 0, 0), SIZE_GRIP_ID: (1, 1, 1, 1),
}


def failing_launch(hosting, failure_check="Yes"):
    exe = hosting.launcher(vm=scripted("throws", trace=TRACE), application={"Failure Check": failure_check})
    hosting.log.unlink(missing_ok=True)
    # The decision trace says why, should the dialog not appear (the folder stays after a failure).
    return hosting.wine.launch(exe, watch=True, capture_output=True,
                               env={"VESK_STANDIN_LOG": hosting.win(hosting.log),
                                    "VESK_LOG": hosting.win(hosting.folder / "decisions.txt")})


def java_lines(hosting, name):
    _, lines = parse_log(hosting.log.read_text(encoding="utf-8"))
    return [line for line in lines if line.kind == "java" and line.name == name]


def test_dialog_shows_the_stack_trace_centred_with_its_controls_in_place(hosting):
    with failing_launch(hosting, failure_check="YES") as app:
        dialog = app.dialog(CAPTION)
        assert (dialog.class_name, dialog.owner) == ("#32770", 0)
        for bit in (WS_POPUP, WS_CAPTION, WS_SYSMENU, WS_THICKFRAME, DS_MODALFRAME, DS_SETFONT, DS_FIXEDSYS,
                    WS_CLIPCHILDREN):
            assert dialog.style & bit, hex(bit)
        assert dialog.exstyle & WS_EX_DLGMODALFRAME

        units = base_units(dialog, 1, *CONTROLS[1][3])
        for control_id, (class_name, text, style, place) in CONTROLS.items():
            control = dialog.control(control_id)
            assert (control.class_name, control.text, control.visible) == (class_name, text, True), control_id
            assert has_styles(control, style), (control_id, hex(control.style), hex(control.exstyle))
            expected = to_pixels(place, units)
            if control_id == 204:  # an icon static takes the icon's size at its place
                expected = expected[:2] + (expected[0] + 32, expected[1] + 32)
            assert relative(dialog, control.rect) == expected, control_id
        assert dialog.control(209).exstyle & WS_EX_TRANSPARENT
        assert dialog.control(204).image  # the error icon
        grip = dialog.control(SIZE_GRIP_ID)
        assert grip.class_name.lower() == "scrollbar" and grip.visible
        assert grip.style & (SBS_SIZEBOX | SBS_SIZEGRIP) == SBS_SIZEBOX | SBS_SIZEGRIP
        assert relative(dialog, grip.rect)[2:] == size_of(relative(dialog, dialog.client))  # bottom-right corner

        # No owner: centred in the work area, which under this display is the whole screen.
        width, height = size_of(dialog.rect)
        assert dialog.rect[:2] == (640 - width // 2, 512 - height // 2)

        # Read-only: typing into the text changes nothing.
        edit = dialog.control(208)
        app.automate("post", edit.handle, WM_CHAR, ord("x"), 0)
        assert app.dialog(CAPTION).control(208).text == TRACE
        app.click(2)
        assert app.wait() == FAILED


def press_escape(app, dialog):
    app.automate("key", dialog.handle, VK_ESCAPE)


def press_enter(app, dialog):
    app.automate("key", dialog.handle, VK_RETURN)


def close_box(app, dialog):
    app.automate("post", dialog.handle, WM_SYSCOMMAND, SC_CLOSE, 0)


ANSWERS = {
    "Enter": (press_enter, "ignore"),
    "Ignore": (lambda app, dialog: app.click(1), "ignore"),
    "Escape": (press_escape, "stop"),
    "close box": (close_box, "stop"),
    "Stop": (lambda app, dialog: app.click(2), "stop"),
}


@pytest.mark.parametrize("answer", ANSWERS.keys())
def test_ignore_goes_on_and_stop_ends_through_system_exit(hosting, answer):
    act, outcome = ANSWERS[answer]
    with failing_launch(hosting) as app:
        act(app, app.dialog(CAPTION))
        code = app.wait()
    exits = java_lines(hosting, "exit")
    if outcome == "ignore":
        # As after a normal return of main: the Java thread leaves the VM, and the launch ends with 0.
        assert (code, exits) == (0, [])
    else:
        # System.exit(-1) through the launcher's exit hook, on the Java thread that showed the dialog.
        assert code == FAILED
        assert [(line["code"], line["hook"]) for line in exits] == [("-1", "called")]


def test_without_failure_check_no_dialog_is_shown(hosting):
    with failing_launch(hosting, failure_check="no") as app:
        assert app.wait() == 0
    assert [w for w in app.seen_windows if w["class"] == "#32770"] == []


def test_dialog_grows_with_its_controls_and_never_shrinks_below_its_first_size(hosting):
    with failing_launch(hosting) as app:
        first = app.dialog(CAPTION)
        width, height = size_of(first.rect)
        start = {c.id: relative(first, c.rect) for c in first.controls}

        def placed_after(dx, dy):
            dialog = app.dialog(CAPTION)
            assert size_of(dialog.rect) == (width + dx, height + dy)
            return dialog, {c.id: relative(dialog, c.rect) for c in dialog.controls}

        assert app.automate("size", first.handle, width + 100, height + 50) == [{"size": [width + 100, height + 50]}]
        _, grown = placed_after(100, 50)
        for control_id, (left, top, right, bottom) in FOLLOWS.items():
            x0, y0, x1, y1 = start[control_id]
            assert grown[control_id] == (x0 + 100 * left, y0 + 50 * top, x1 + 100 * right, y1 + 50 * bottom), control_id

        # Smaller than at first: the frame stops at the first size, and every control is back.
        app.automate("size", first.handle, width - 60, height - 40)
        _, shrunk = placed_after(0, 0)
        assert shrunk == start

        app.automate("show", first.handle, SW_MAXIMIZE)
        maximised = _wait_for(app, lambda d: not d.control(SIZE_GRIP_ID).visible)
        assert size_of(maximised.control(208).rect)[0] > size_of(start[208])[0]
        app.automate("show", first.handle, SW_RESTORE)
        restored = _wait_for(app, lambda d: d.control(SIZE_GRIP_ID).visible)
        assert {c.id: relative(restored, c.rect) for c in restored.controls} == start
        app.click(1)
        assert app.wait() == 0


def _wait_for(app, condition, timeout=10):
    import time
    deadline = time.monotonic() + timeout
    while True:
        dialog = app.dialog(CAPTION)
        if condition(dialog):
            return dialog
        assert time.monotonic() < deadline, dialog
        time.sleep(0.05)


def test_stack_trace_reaches_the_dialog_through_modified_utf8(hosting):
    with failing_launch(hosting) as app:
        assert app.dialog(CAPTION).control(208).text == TRACE
        app.click(1)
        assert app.wait() == 0
    _, lines = parse_log(hosting.log.read_text(encoding="utf-8"))
    calls = [line for line in lines if line.kind == "call"]
    (text_call,) = [call for call in calls if call.name == "CallObjectMethodV" and call["method"] == "toString"]
    assert text_call["result"].endswith(":" + hexed(TRACE))
    text_ref = text_call["result"].split(":")[0]
    (utf,) = [call["utf"] for call in calls if call.name == "GetStringUTFChars" and call["string"] == text_ref]
    assert "eda0bdedb880" in utf and "f09f9880" not in utf  # 😀 as two surrogates
    assert [call["string"] for call in calls if call.name == "ReleaseStringUTFChars"][-1] == text_ref


def test_a_dialog_that_cannot_be_shown_counts_as_stop_and_is_traced(hosting):
    # Without a display no window can be made: the dialog box fails at once. The failure of main
    # must still reach whoever started the launch (a scheduler, a script): it ends as after Stop.
    trace = hosting.folder / "decisions.txt"
    exe = hosting.launcher(vm=scripted("throws", trace=TRACE), application={"Failure Check": "Yes"})
    hosting.log.unlink(missing_ok=True)
    with hosting.wine.launch(exe, capture_output=True, env={
            "VESK_STANDIN_LOG": hosting.win(hosting.log), "VESK_LOG": hosting.win(trace), "DISPLAY": ""}) as app:
        code = app.wait()
    assert code == FAILED
    assert [(line["code"], line["hook"]) for line in java_lines(hosting, "exit")] == [("-1", "called")]
    failures = [line for line in trace.read_text(encoding="utf-8").splitlines() if "exception dialog" in line]
    assert len(failures) == 1 and "could not be shown (result -1, error " in failures[0], failures
    assert failures[0].endswith("counted as Stop")
