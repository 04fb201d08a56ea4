"""The splash screen under Wine: the launcher's own window, read from the real window by another
process and photographed on the display, and the runtime's native splash library (the stand-in
splashscreen.dll beside the stand-in JVM library, which logs every call).

Pictures are made at test time by ImageMagick (tests/shared/pictures.py). The stand-in's main
waits until the test opens a gate file, so the window can be looked at while the application
runs."""

import shutil
import struct
import time

import pytest

from hosting_fixtures import FAILED, hexed, hosting, parse_log, scripted
from pictures import differing_pixels, make_picture, rgb_pixels

__all__ = ["hosting"]  # fixtures used by name

SPLASH_CLASS = "SplashScreenWindow"
SCREEN = (1280, 1024)  # the harness's display
PICTURE = (300, 200)

WS_POPUP, WS_VISIBLE, WS_CLIPSIBLINGS = 0x80000000, 0x10000000, 0x04000000
WS_EX_TOOLWINDOW = 0x80
CS_DBLCLKS, CS_SAVEBITS, CS_DROPSHADOW = 0x8, 0x800, 0x20000
SPLASH_CALLS = ["SplashInit", "SplashLoadFile", "SplashSetFileJarName"]


def centred(width, height):
    # Each half truncated toward zero, as the launcher divides.
    left, top = int((SCREEN[0] - width) / 2), int((SCREEN[1] - height) / 2)
    return (left, top, left + width, top + height)


def splash_launcher(hosting, display, vm=None, gate=None, create_gate=None, native=None, provider=None):
    """A launcher with a [Display] section; `gate` holds main, `create_gate` the VM's creation
    until the file exists. `native` names the stand-in splash library variant placed beside the
    runtime, or "broken" for a file that is no library. `provider` is the "VM Provider"."""
    options = vm or scripted()
    for key, path in (("returnWhenFile", gate), ("createWhenFile", create_gate)):
        if path is not None:
            options += f" -Dstandin.{key}={hexed(hosting.win(path))}"
    exe = hosting.launcher(vm=options)
    ini = exe.with_suffix(".ini")
    text = ini.read_bytes()[2:].decode("utf-16-le")
    if provider:
        section = "[Java Runtime Environment]\r\n"
        text = text.replace(section, f"{section}VM Provider={provider}\r\n")
    text += "[Display]\r\n" + "".join(f"{k}={v}\r\n" for k, v in display.items() if v is not None)
    ini.write_bytes(b"\xff\xfe" + text.encode("utf-16-le"))
    library = hosting.runtime / "bin" / "splashscreen.dll"
    if native == "broken":
        library.write_text("not a library")
    elif native:
        shutil.copyfile(hosting.wine.run_build / "standins" / "splash" / native / "splashscreen.dll", library)
    return exe


def start(hosting, exe, args=()):
    hosting.log.unlink(missing_ok=True)
    return hosting.wine.launch(exe, args=list(args), watch=True, capture_output=True,
                               env={"VESK_STANDIN_LOG": hosting.win(hosting.log)})


def splash_window(app):
    windows = [w for w in app.windows_once_shown(SPLASH_CLASS) if w.class_name == SPLASH_CLASS]
    assert len(windows) == 1, windows
    return windows[0]


def finish(hosting, app, timeout=30):
    """Answers any message box, waits for the end; (exit code, boxes, log records, log lines)."""
    boxes = app.answer_message_boxes(timeout)
    code = app.wait(timeout)
    records, lines = parse_log(hosting.log.read_text(encoding="utf-8") if hosting.log.exists() else "")
    return code, boxes, records, lines


def wait_for_line(hosting, app, kind, name, timeout=30):
    """Returns once the stand-in has logged this line."""
    deadline = time.monotonic() + timeout
    while not any((line.kind, line.name) == (kind, name) for line in hosting.lines_so_far()):
        assert app.running and time.monotonic() < deadline, f"no {kind}={name}"
        time.sleep(0.02)


def mean_channel_difference(first, second):
    a, b = rgb_pixels(first), rgb_pixels(second)
    assert a[:2] == b[:2], (a[:2], b[:2])
    return sum(abs(x - y) for x, y in zip(a[2], b[2])) / len(a[2])


# --- the own window -----------------------------------------------------------------------------


@pytest.mark.parametrize("suffix", ["bmp", "gif", "jpg"])
def test_own_window_shows_the_picture_centred_while_main_runs_and_goes_with_it(wine, hosting, suffix):
    picture = make_picture(hosting.folder / f"splash.{suffix}", *PICTURE)
    gate = hosting.folder / "gate"
    exe = splash_launcher(hosting, {"Splash Screen": hosting.win(picture)}, vm=scripted(linger_ms=4000), gate=gate)
    with start(hosting, exe) as app:
        window = splash_window(app)
        assert (window.caption, window.owner, window.visible) == ("", 0, True)
        assert window.style == WS_POPUP | WS_VISIBLE | WS_CLIPSIBLINGS, hex(window.style)
        assert window.exstyle & ~0x100 == WS_EX_TOOLWINDOW, hex(window.exstyle)  # WS_EX_WINDOWEDGE may be added
        assert window.class_style == CS_DBLCLKS | CS_SAVEBITS, hex(window.class_style)
        assert window.rect == centred(*PICTURE)
        shown = wine.screenshot(hosting.folder / f"shown-{suffix}.png", window.rect)
        if suffix == "jpg":
            # Two JPEG decoders may round differently: the picture, not a pixel-exact copy.
            assert mean_channel_difference(shown, picture) < 2
        else:
            assert differing_pixels(shown, picture) == 0

        gate.touch()
        # Closed first in the teardown: gone while the application's last thread still runs.
        app.wait_until_gone(SPLASH_CLASS)
        assert app.running
        code, boxes, _, _ = finish(hosting, app)
    assert (code, boxes) == (0, [])


def test_picture_larger_than_the_screen_is_not_scaled(hosting):
    # -10.5 and -0.5 truncate toward zero: the window hangs off the left edge only.
    picture = make_picture(hosting.folder / "splash.bmp", SCREEN[0] + 21, SCREEN[1] + 1)
    gate = hosting.folder / "gate"
    exe = splash_launcher(hosting, {"Splash Screen": hosting.win(picture)}, gate=gate)
    with start(hosting, exe) as app:
        assert splash_window(app).rect == (-10, 0, SCREEN[0] + 11, SCREEN[1] + 1)
        gate.touch()
        code, boxes, _, _ = finish(hosting, app)
    assert (code, boxes) == (0, [])


def test_splash_closed_right_after_it_started_still_ends(hosting):
    # main returns at once: the teardown closes the splash while its thread may still be loading
    # the picture or not yet have a message queue. Every launch must end.
    picture = make_picture(hosting.folder / "splash.bmp", 1200, 900)
    exe = splash_launcher(hosting, {"Splash Screen": hosting.win(picture)})
    for _ in range(5):
        with start(hosting, exe) as app:
            code, boxes, _, _ = finish(hosting, app, timeout=20)
        assert (code, boxes) == (0, [])


@pytest.mark.parametrize("shadow, class_style", [("true", CS_DBLCLKS | CS_SAVEBITS | CS_DROPSHADOW),
                                                 ("True", CS_DBLCLKS | CS_SAVEBITS),
                                                 ("yes", CS_DBLCLKS | CS_SAVEBITS)])
def test_drop_shadow_only_for_exactly_true(hosting, shadow, class_style):
    picture = make_picture(hosting.folder / "splash.gif", *PICTURE)
    gate = hosting.folder / "gate"
    exe = splash_launcher(hosting, {"Splash Screen": hosting.win(picture), "Splash Screen Shadow": shadow}, gate=gate)
    with start(hosting, exe) as app:
        assert splash_window(app).class_style == class_style
        gate.touch()
        code, boxes, _, _ = finish(hosting, app)
    assert (code, boxes) == (0, [])


@pytest.mark.parametrize("content", [None, b"", b"GIF89a but not really a picture", "truncated"],
                         ids=["missing", "empty", "not a picture", "truncated"])
def test_picture_that_does_not_load_gives_an_empty_window_and_no_message(hosting, content):
    picture = hosting.folder / "splash.gif"
    if content == "truncated":
        whole = make_picture(hosting.folder / "whole.gif", *PICTURE).read_bytes()
        picture.write_bytes(whole[:len(whole) // 3])
    elif content is not None:
        picture.write_bytes(content)
    gate = hosting.folder / "gate"
    exe = splash_launcher(hosting, {"Splash Screen": hosting.win(picture)}, gate=gate)
    with start(hosting, exe) as app:
        window = splash_window(app)
        assert window.rect == centred(0, 0)
        gate.touch()
        code, boxes, _, _ = finish(hosting, app)
    assert (code, boxes) == (0, [])


@pytest.mark.parametrize("argument", ["-nosplash", "/nosplash"])
def test_no_splash_argument_shows_no_window_and_reaches_main(hosting, argument):
    picture = make_picture(hosting.folder / "splash.gif", *PICTURE)
    gate = hosting.folder / "gate"
    exe = splash_launcher(hosting, {"Splash Screen": hosting.win(picture)}, gate=gate)
    with start(hosting, exe, args=["doc.txt", argument]) as app:
        wait_for_line(hosting, app, "java", "main")
        app.wait_until_gone(SPLASH_CLASS, timeout=0)
        gate.touch()
        code, boxes, _, lines = finish(hosting, app)
    assert (code, boxes) == (0, [])
    assert SPLASH_CLASS not in [w["class"] for w in app.seen_windows]
    (main,) = [line for line in lines if line.kind == "java" and line.name == "main"]
    assert [bytes.fromhex(a).decode("utf-16-be") for a in main.all("arg")] == ["doc.txt", argument]


def test_no_splash_argument_is_case_sensitive(hosting):
    picture = make_picture(hosting.folder / "splash.gif", *PICTURE)
    gate = hosting.folder / "gate"
    exe = splash_launcher(hosting, {"Splash Screen": hosting.win(picture)}, gate=gate)
    with start(hosting, exe, args=["-NoSplash"]) as app:
        assert splash_window(app).rect == centred(*PICTURE)
        gate.touch()
        code, _, _, _ = finish(hosting, app)
    assert code == 0


def test_error_box_shown_while_the_splash_exists_is_owned_by_it(hosting):
    picture = make_picture(hosting.folder / "splash.gif", *PICTURE)
    gate = hosting.folder / "create"
    exe = splash_launcher(hosting, {"Splash Screen": hosting.win(picture)}, vm=scripted(create=-1), create_gate=gate)
    with start(hosting, exe) as app:
        splash = splash_window(app)
        gate.touch()  # creation fails now, and the launcher says so
        boxes = [w for w in app.visible_windows() if w.class_name == "#32770"]
        assert [box.owner for box in boxes] == [splash.handle]
        code, answered, _, _ = finish(hosting, app)
    assert code == FAILED and len(answered) == 1


@pytest.mark.parametrize("main_action, splash_after_main", [("throws", False), ("returns", True)])
def test_with_the_java_thread_kept_after_main_only_an_exception_closes_the_splash(hosting, main_action,
                                                                                  splash_after_main):
    # An IBM-allowing provider keeps the Java thread in the VM after main, so the teardown never
    # comes: the splash stays, unless main throws.
    picture = make_picture(hosting.folder / "splash.gif", *PICTURE)
    release = hosting.folder / "release"
    vm = scripted(main_action, exit_code=7, exit_when_file=hosting.win(release))
    gate = hosting.folder / "gate"
    exe = splash_launcher(hosting, {"Splash Screen": hosting.win(picture)}, vm=vm, gate=gate, provider="ibm")
    with start(hosting, exe) as app:
        splash_window(app)
        gate.touch()
        wait_for_line(hosting, app, "java", "main")
        if splash_after_main:
            time.sleep(1)
            assert splash_window(app).visible
        else:
            wait_for_line(hosting, app, "call", "ExceptionDescribe")
            app.wait_until_gone(SPLASH_CLASS)
        assert app.running
        release.touch()
        code, boxes, _, _ = finish(hosting, app)
    assert (code, boxes) == (7, [])


# --- picture sizes at another screen resolution -------------------------------------------------


def placeable_metafile(path, width_inches, height_inches):
    """A placeable Windows metafile of a given physical size: a red rectangle on the whole frame."""
    inch = 1440
    right, bottom = width_inches * inch, height_inches * inch

    def record(function, *words):
        return struct.pack("<IH", 3 + len(words), function) + struct.pack(f"<{len(words)}H", *words)

    records = (record(0x020B, 0, 0)  # SetWindowOrg
               + record(0x020C, bottom, right)  # SetWindowExt
               + record(0x02FC, 0, 0x00FF, 0x0000, 0)  # CreateBrushIndirect: solid red (0x000000FF)
               + record(0x012D, 0)  # SelectObject
               + record(0x041B, bottom, right, 0, 0)  # Rectangle
               + record(0x0000))  # EOF
    size_words = (18 + len(records)) // 2
    header = struct.pack("<HHHIHIH", 1, 9, 0x0300, size_words, 1, 7, 0)
    placeable = struct.pack("<IHhhhhHI", 0x9AC6CDD7, 0, 0, 0, right, bottom, inch, 0)
    checksum = 0
    for (word,) in struct.iter_unpack("<H", placeable):
        checksum ^= word
    path.write_bytes(placeable + struct.pack("<H", checksum) + header + records)
    return path


@pytest.fixture
def screen_at_120_dpi(wine):
    key = r"HKCU\Control Panel\Desktop"
    wine.wine("reg", "add", key, "/v", "LogPixels", "/t", "REG_DWORD", "/d", "120", "/f")
    yield
    wine.wine("reg", "delete", key, "/v", "LogPixels", "/f")


def window_size(hosting, picture):
    gate = hosting.folder / "gate"
    gate.unlink(missing_ok=True)
    exe = splash_launcher(hosting, {"Splash Screen": hosting.win(picture)}, gate=gate)
    with start(hosting, exe) as app:
        rect = splash_window(app).rect
        gate.touch()
        code, boxes, _, _ = finish(hosting, app)
    assert (code, boxes) == (0, [])
    return rect


def test_metafile_of_three_by_two_inches_at_96_dpi(hosting):
    picture = placeable_metafile(hosting.folder / "splash.wmf", 3, 2)
    assert window_size(hosting, picture) == centred(288, 192)


def test_at_120_dpi_a_bitmap_keeps_its_pixels_and_a_metafile_grows_by_a_quarter(hosting, screen_at_120_dpi):
    bitmap = make_picture(hosting.folder / "splash.bmp", *PICTURE)
    assert window_size(hosting, bitmap) == centred(*PICTURE)
    metafile = placeable_metafile(hosting.folder / "splash.wmf", 3, 2)
    assert window_size(hosting, metafile) == centred(360, 240)


# --- the runtime's native splash ----------------------------------------------------------------


def splash_lines(lines):
    return [line for line in lines if line.kind == "call" and line.name.startswith("Splash")]


def test_native_splash_is_driven_on_the_main_thread_before_the_jvm_library_loads(hosting):
    picture = make_picture(hosting.folder / "splash.gif", *PICTURE)
    exe = splash_launcher(hosting, {"Splash Screen": hosting.win(picture), "Preffer Native Splash Screen": "yes"},
                          native="complete")
    with start(hosting, exe) as app:
        code, boxes, records, lines = finish(hosting, app)
    assert (code, boxes) == (0, [])
    assert SPLASH_CLASS not in [w["class"] for w in app.seen_windows]
    events = [r["event"] for r in records]
    assert events.index("splash library loaded") < events.index("load")  # before the JVM library
    assert records[events.index("splash library loaded")]["path"] == hosting.win(hosting.runtime / "bin" /
                                                                                  "splashscreen.dll")
    calls = splash_lines(lines)
    assert [c.name for c in calls] == SPLASH_CALLS + ["SplashClose"]
    main_thread = [r for r in records if r["event"] == "load"][0]["thread"]
    assert {c["thread"] for c in calls} == {main_thread}
    path = hosting.win(picture)
    assert calls[1]["picture"] == path and calls[1]["picture_bytes"] == path.encode("cp1252").hex()
    assert (calls[2]["picture"], calls[2]["jar"], calls[2]["jar_bytes"]) == (path, "", "")
    # SplashClose is the exit hook of the teardown: after the VM is destroyed.
    names = [line.name for line in lines if line.kind == "call"]
    assert names.index("DestroyJavaVM") < names.index("SplashClose")


def test_a_relative_picture_is_read_beside_the_launcher_not_in_the_current_directory(hosting):
    exe = splash_launcher(hosting, {"Splash Screen": "splash.gif", "Preffer Native Splash Screen": "yes"},
                          native="complete")
    picture = make_picture(exe.parent / "splash.gif", *PICTURE)
    documents = hosting.folder / "documents"  # where a user opening a document starts the launcher
    documents.mkdir(exist_ok=True)
    make_picture(documents / "splash.gif", 40, 40)
    hosting.log.unlink(missing_ok=True)
    with hosting.wine.launch(exe, cwd=documents, watch=True, capture_output=True,
                             env={"VESK_STANDIN_LOG": hosting.win(hosting.log)}) as app:
        code, boxes, records, lines = finish(hosting, app)
    assert (code, boxes) == (0, [])
    calls = splash_lines(lines)
    assert [c.name for c in calls] == SPLASH_CALLS + ["SplashClose"]
    assert calls[1]["picture"] == calls[2]["picture"] == hosting.win(picture)


def test_native_splash_closes_when_the_java_thread_fails_and_not_again(hosting):
    picture = make_picture(hosting.folder / "splash.gif", *PICTURE)
    exe = splash_launcher(hosting, {"Splash Screen": hosting.win(picture), "Preffer Native Splash Screen": "YES"},
                          vm=scripted(create=-1), native="complete")
    with start(hosting, exe) as app:
        code, boxes, records, lines = finish(hosting, app)
    assert code == FAILED and len(boxes) == 1
    assert [c.name for c in splash_lines(lines)] == SPLASH_CALLS + ["SplashClose"]
    assert [r["result"] for r in records if r["event"] == "JNI_CreateJavaVM"] == ["-1"]


def test_native_splash_library_without_close_still_shows_and_nothing_closes_it(hosting):
    picture = make_picture(hosting.folder / "splash.gif", *PICTURE)
    exe = splash_launcher(hosting, {"Splash Screen": hosting.win(picture), "Preffer Native Splash Screen": "Yes"},
                          native="without_close")
    with start(hosting, exe) as app:
        code, boxes, _, lines = finish(hosting, app)
    assert (code, boxes) == (0, [])
    assert [c.name for c in splash_lines(lines)] == SPLASH_CALLS
    assert SPLASH_CLASS not in [w["class"] for w in app.seen_windows]


# Every case where the own window is shown in place of the native splash: what the library saw.
FALL_BACK = {
    "not preferred": ("", "complete", None, []),
    "preferred with true": ("true", "complete", None, []),
    "no library": ("Yes", None, None, []),
    "library fails to load": ("Yes", "broken", None, []),
    # Loaded and left loaded; its SplashClose is the exit hook of the teardown.
    "no SplashInit": ("Yes", "without_init", "loaded", ["SplashClose"]),
    "no SplashLoadFile": ("Yes", "without_load_file", "loaded", ["SplashClose"]),
    "no SplashSetFileJarName": ("Yes", "without_set_file_jar_name", "loaded", ["SplashClose"]),
}


@pytest.mark.parametrize("case", FALL_BACK)
def test_own_window_is_shown_where_the_native_splash_cannot_be(hosting, case):
    prefer, native, loaded, expected_calls = FALL_BACK[case]
    picture = make_picture(hosting.folder / "splash.gif", *PICTURE)
    gate = hosting.folder / "gate"
    exe = splash_launcher(hosting, {"Splash Screen": hosting.win(picture), "Preffer Native Splash Screen": prefer},
                          gate=gate, native=native)
    with start(hosting, exe) as app:
        assert splash_window(app).rect == centred(*PICTURE)
        gate.touch()
        code, boxes, records, lines = finish(hosting, app)
    assert (code, boxes) == (0, [])
    assert ("splash library loaded" in [r["event"] for r in records]) == (loaded == "loaded")
    assert [c.name for c in splash_lines(lines)] == expected_calls
    assert "splash library unloaded" not in [line.name for line in lines]


@pytest.mark.parametrize("arguments, display", [
    (["-nosplash"], {"Splash Screen": "PICTURE", "Preffer Native Splash Screen": "Yes"}),
    ([], {"Splash Screen": None, "Preffer Native Splash Screen": "Yes"}),
], ids=["-nosplash", "no picture"])
def test_no_splash_of_either_kind(hosting, arguments, display):
    picture = make_picture(hosting.folder / "splash.gif", *PICTURE)
    display = {k: hosting.win(picture) if v == "PICTURE" else v for k, v in display.items()}
    gate = hosting.folder / "gate"
    exe = splash_launcher(hosting, display, gate=gate, native="complete")
    with start(hosting, exe, args=arguments) as app:
        wait_for_line(hosting, app, "java", "main")
        app.wait_until_gone(SPLASH_CLASS, timeout=0)
        gate.touch()
        code, boxes, records, lines = finish(hosting, app)
    assert (code, boxes) == (0, [])
    assert "splash library loaded" not in [r["event"] for r in records]
    assert splash_lines(lines) == []
    assert SPLASH_CLASS not in [w["class"] for w in app.seen_windows]
