"""The built-in settings block as the launcher itself finds it: enciphered resources written into a
copy of vesk.exe by a packaging tool, deciphered with the upgrade code from the INI file."""

import time

import pytest

MAIN_CLASS_MISSING = "Main class was not specified in INI file."
UPGRADE_CODE = "{5C1D9E2A-7B3F-4A60-9C8D-E1F203A4B5C6}"
KEY_TEXT = "second stage \u00e4 key"
BLOCK_WITH_MAIN_CLASS = "[Java Runtime Environment]\r\nMain Class=app.Main\r\n"
BLOCK_WITHOUT_MAIN_CLASS = "[Java Runtime Environment]\r\nJVM Type=client\r\n"
USER_LANGUAGE = "0x0409"  # the prefix's default user language (English, United States)


def _ini(upgrade_code):
    # No "Main Class" here: only the built-in block can supply it.
    return f"[Product Information]\nUpgrade Code={upgrade_code}\n\n[Java Runtime Environment]\nJVM Type=client\n"


def _embed(wine, exe, settings_text, upgrade_code=UPGRADE_CODE, language=None):
    settings = exe.parent / f"block-{time.monotonic_ns()}.txt"
    settings.write_bytes(settings_text.encode("utf-8"))
    args = [wine.tool("embed_settings"), wine.to_windows(exe), upgrade_code, KEY_TEXT, wine.to_windows(settings)]
    if language is not None:
        args += ["--lang", language]
    result = wine.wine(*args, check=False)
    assert result.returncode == 0, result.stderr.decode("utf-8", "replace")


def _box_texts(launched, timeout=30):
    """The static texts of the first visible windows the launcher shows, or None when it ends first."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if not launched.running:
            return None
        try:
            windows = launched.visible_windows(timeout=2)
        except AssertionError:
            continue
        return [c.text for w in windows for c in w.controls_of_class("Static")]
    raise AssertionError(f"{launched.description}: neither a window nor an exit within {timeout} s")


NON_ASCII_UPGRADE_CODE = "Caf\u00e9-\u00fc-2024"
WRONG_UPGRADE_CODE = "{00000000-0000-0000-0000-000000000000}"
NO_INI = object()  # the launcher's INI file is absent
NO_CODE = None  # the INI file has no "Upgrade Code"

UNLOCKED = "built-in block: present, unlocked by the Upgrade Code"

# Each row: the blocks written into the copy (settings text, language), the upgrade code they are
# enciphered with, the INI's upgrade code, whether the launcher must still report the missing main
# class, and what the decision trace says of the block.
SCENARIOS = {
    "no block": ([], UPGRADE_CODE, UPGRADE_CODE, True, "built-in block: none"),
    "neutral block": ([(BLOCK_WITH_MAIN_CLASS, None)], UPGRADE_CODE, UPGRADE_CODE, False, UNLOCKED),
    "user-language block": ([(BLOCK_WITH_MAIN_CLASS, USER_LANGUAGE)], UPGRADE_CODE, UPGRADE_CODE, False, UNLOCKED),
    "other upgrade code": ([(BLOCK_WITH_MAIN_CLASS, None)], UPGRADE_CODE, WRONG_UPGRADE_CODE, True,
                           f"built-in block: present but locked: the Upgrade Code {WRONG_UPGRADE_CODE} does not "
                           "decipher it to settings"),
    "no upgrade code in the INI file": ([(BLOCK_WITH_MAIN_CLASS, None)], UPGRADE_CODE, NO_CODE, True,
                                        'built-in block: present but locked: the INI file has no "Upgrade Code" in '
                                        "section [Product Information]"),
    "no INI file": ([(BLOCK_WITH_MAIN_CLASS, None)], UPGRADE_CODE, NO_INI, True,
                    "built-in block: present but locked: there is no INI file to give the Upgrade Code"),
    # The packaging tool and the launcher must both hash the upgrade code's ANSI bytes.
    "non-ASCII upgrade code": ([(BLOCK_WITH_MAIN_CLASS, None)], NON_ASCII_UPGRADE_CODE, NON_ASCII_UPGRADE_CODE,
                               False, UNLOCKED),
    # The user's language is looked up before the neutral entry, so its block is the one read.
    "user language wins over neutral": ([(BLOCK_WITH_MAIN_CLASS, None), (BLOCK_WITHOUT_MAIN_CLASS, USER_LANGUAGE)],
                                        UPGRADE_CODE, UPGRADE_CODE, True, UNLOCKED),
}


@pytest.mark.parametrize("scenario", SCENARIOS)
def test_block_supplies_the_main_class_and_the_trace_says_whether_it_was_unlocked(wine, scenario):
    blocks, block_upgrade_code, ini_upgrade_code, complains, traced = SCENARIOS[scenario]
    folder = wine.scenario_dir("built-in-block")
    if ini_upgrade_code is NO_INI:
        exe = wine.place_launcher(folder, "app.exe")
    elif ini_upgrade_code is NO_CODE:
        exe = wine.place_launcher(folder, "app.exe", "[Java Runtime Environment]\nJVM Type=client\n")
    else:
        exe = wine.place_launcher(folder, "app.exe", _ini(ini_upgrade_code))
    for text, language in blocks:
        _embed(wine, exe, text, upgrade_code=block_upgrade_code, language=language)

    log = folder / "decisions.txt"
    with wine.launch(exe, env={"VESK_LOG": wine.to_windows(log)}) as launched:
        texts = _box_texts(launched)
        if complains:
            # The message stays the one the launch has always shown; the trace carries the reason.
            assert texts is not None and MAIN_CLASS_MISSING in texts, texts
        elif texts is None:
            # Past the settings the launch may end on its own (no runtime here), but not by a crash.
            code = launched.wait()
            assert code == 0xFFFFFFFF or code < 0xC0000000, f"ended with exception code {code:#x}"
        else:
            assert MAIN_CLASS_MISSING not in texts, texts
    assert traced in log.read_text(encoding="utf-8", errors="replace")
