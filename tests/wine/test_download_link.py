"""The link to the download page in the runtime-not-found dialog: its colours on screen (from the
registry, visited, disabled), the shell's "open" exactly once per click, Space and Enter, the hand
cursor and the tooltip. The address is a scheme of our own whose handler, registered in the
prefix, records what the shell asked it to open."""

import time

import pytest

from dialog_support import (VK_SPACE, WM_CHAR, WM_LBUTTONDOWN, WM_LBUTTONUP, colour_counts, relative)
from discovery_fixtures import FAILED
from not_found_fixtures import CAPTION, LINK_ID, not_found  # noqa: F401

ADDRESS = "vesktest:x"
SCHEME_KEY = r"HKCR\vesktest"  # Wine's shell reads handlers from HKCR alone
COLOURS_KEY = r"HKCU\Software\Microsoft\Internet Explorer\Settings"
BLUE, PURPLE = (0, 0, 255), (128, 0, 128)
COLOR_GRAYTEXT = 17
# A point on the text, and one in the static beyond the end of the short address.
ON_TEXT, PAST_TEXT = (3, 3), (100, 3)


@pytest.fixture
def link(not_found, wine):
    """The dialog of a launch whose link opens ADDRESS, with the recording handler registered."""
    handler = not_found.folder / "handler" / "record_open.exe"
    handler.parent.mkdir()
    handler.write_bytes(wine.tool("record_open").read_bytes())
    command = f'"{wine.to_windows(handler)}" "%1"'
    for view in ("/reg:32", "/reg:64"):
        wine.wine("reg", "add", SCHEME_KEY, "/ve", "/d", "URL:Vesk test", "/f", view)
        wine.wine("reg", "add", SCHEME_KEY, "/v", "URL Protocol", "/d", "", "/f", view)
        wine.wine("reg", "add", SCHEME_KEY + r"\shell\open\command", "/ve", "/d", command, "/f", view)
    not_found.configure({"Download Page": ADDRESS})
    not_found.opened = lambda: ((handler.parent / "record_open.txt").read_text(encoding="utf-8").splitlines()
                                if (handler.parent / "record_open.txt").exists() else [])
    yield not_found
    for view in ("/reg:32", "/reg:64"):
        wine.wine("reg", "delete", SCHEME_KEY, "/f", view, check=False)
    for value in ("Anchor Color", "Anchor Color Visited"):
        wine.wine("reg", "delete", COLOURS_KEY, "/v", value, "/f", check=False)


def link_pixels(app, scene, shot_name):
    dialog = app.dialog(CAPTION)
    control = dialog.control(LINK_ID)
    time.sleep(0.3)  # let a repaint that was just asked for happen
    return colour_counts(app.harness.screenshot(scene.folder / shot_name, control.rect))


def click(app, link_control, down, up):
    app.automate("post", link_control.handle, WM_LBUTTONDOWN, 1, down[0] | down[1] << 16)
    app.automate("post", link_control.handle, WM_LBUTTONUP, 0, up[0] | up[1] << 16)


def opened_after(scene, count, timeout=10):
    """What the handler has recorded, once it holds `count` lines, and after a moment more."""
    deadline = time.monotonic() + timeout
    while len(scene.opened()) < count and time.monotonic() < deadline:
        time.sleep(0.05)
    time.sleep(1)  # a second start would show by now
    return scene.opened()


def test_link_shows_the_address_in_link_colours_and_opens_it_once_per_click(link):
    with link.launch() as app:
        control = app.dialog(CAPTION).control(LINK_ID)
        assert control.text == ADDRESS
        assert link_pixels(app, link, "default.png").get(BLUE, 0) >= 20  # text and underline

        # Pressed on the text and released beside it, or the other way round: nothing opens.
        click(app, control, ON_TEXT, PAST_TEXT)
        click(app, control, PAST_TEXT, ON_TEXT)
        assert opened_after(link, 1, timeout=1) == []
        assert link_pixels(app, link, "unvisited.png").get(BLUE, 0) >= 20

        click(app, control, ON_TEXT, ON_TEXT)
        assert opened_after(link, 1) == [ADDRESS]
        visited = link_pixels(app, link, "visited.png")
        assert visited.get(PURPLE, 0) >= 20 and visited.get(BLUE, 0) == 0

        # The click gave the link the focus: Space reaches it as a character, and so does Enter.
        app.automate("key", app.dialog(CAPTION).handle, VK_SPACE)
        assert opened_after(link, 2) == [ADDRESS] * 2
        app.automate("post", control.handle, WM_CHAR, 13, 0)
        assert opened_after(link, 3) == [ADDRESS] * 3
        app.automate("post", control.handle, WM_CHAR, ord("a"), 0)
        assert opened_after(link, 4, timeout=1) == [ADDRESS] * 3
        app.click(2)
        assert app.wait() == FAILED


def test_link_colours_come_from_the_registry_and_a_disabled_link_is_grey(link, wine):
    wine.wine("reg", "add", COLOURS_KEY, "/v", "Anchor Color", "/d", "255,0,0", "/f")
    wine.wine("reg", "add", COLOURS_KEY, "/v", "Anchor Color Visited", "/d", " 0, 128 ,0", "/f")
    with link.launch() as app:
        control = app.dialog(CAPTION).control(LINK_ID)
        assert link_pixels(app, link, "red.png").get((255, 0, 0), 0) >= 20
        click(app, control, ON_TEXT, ON_TEXT)
        assert opened_after(link, 1) == [ADDRESS]
        assert link_pixels(app, link, "green.png").get((0, 128, 0), 0) >= 20
        app.automate("enable", control.handle, 0)
        disabled = link_pixels(app, link, "disabled.png")
        (grey,) = app.automate("syscolor", COLOR_GRAYTEXT)
        assert disabled.get(tuple(grey["rgb"]), 0) >= 20 and disabled.get((0, 128, 0), 0) == 0
        app.click(2)
        assert app.wait() == FAILED


def test_hand_cursor_and_tooltip_only_over_the_text(link):
    with link.launch() as app:
        dialog = app.dialog(CAPTION)
        control = dialog.control(LINK_ID)

        def cursor_over(window, point):
            (reading,) = app.automate("cursor", window.handle, *point)
            return reading["cursor"]

        arrow = cursor_over(dialog.control(206), (3, 3))  # over a plain text
        assert cursor_over(control, PAST_TEXT) == arrow
        hand = cursor_over(control, ON_TEXT)
        assert hand not in (arrow, 0)
        assert cursor_over(control, PAST_TEXT) == arrow
        assert cursor_over(control, (ON_TEXT[0] + 10, ON_TEXT[1])) == hand
        deadline = time.monotonic() + 10
        while True:
            tips = [w for w in app.windows() if w.class_name == "tooltips_class32" and w.visible]
            if tips or time.monotonic() > deadline:
                break
            app.automate("cursor", control.handle, ON_TEXT[0] + 1, ON_TEXT[1])
            time.sleep(0.2)
        assert [tip.caption for tip in tips] == [ADDRESS]
        app.click(2)
        assert app.wait() == FAILED
