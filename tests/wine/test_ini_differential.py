"""The host's INI reader and writer against the system's profile functions: the same files read with
GetPrivateProfileStringW (through platform::readProfileString of the Windows build, under Wine) and with the
host reader give the same values, and the same writes leave files that read alike, except where the host
knowingly differs. Every such difference is listed in EXPECTED_DIFFERENCES with its reason, and pinned on
both sides, so that a change on either side shows."""

import shutil
import subprocess
from collections import namedtuple

BOM_UTF8 = b"\xef\xbb\xbf"
BOM_UTF16LE = b"\xff\xfe"
BOM_UTF16BE = b"\xfe\xff"

CYRILLIC_SECTION = "\u041a\u0438\u0440\u0438\u043b\u043b\u0438\u0446\u0430"  # Кириллица
CYRILLIC_KEY = "\u041a\u043b\u044e\u0447"  # Ключ
CYRILLIC_VALUE = "\u0437\u043d\u0430\u0447\u0435\u043d\u0438\u0435"  # значение
CJK = "\u4e2d\u6587\u8a2d\u5b9a"  # 中文設定
LATIN_SECTION = "\u00c4\u00d6\u00dc"  # ÄÖÜ


def _long_file():
    lines = ["[Long]"]
    for length in (254, 255, 256, 300, 511, 600, 1000):
        lines.append(f"plain{length}={'p' * length}")
    # Quoted values: the length counts the characters between the quotes.
    for length in (254, 255, 256, 511, 600):
        lines.append(f'quoted{length}="{"q" * length}"')
    return ("\r\n".join(lines) + "\r\n").encode("ascii")


def _utf16_text():
    return ("[Unicode]\r\n"
            f"cjk = {CJK}\r\n"
            f"nbsp = \u00a0v\u00a0\r\n"
            f"ideographic = \u3000v\u3000\r\n"
            "nul = a\0b\r\n"
            f'quoted = "{CJK}"\r\n'
            f"[{CYRILLIC_SECTION}]\r\n"
            f"{CYRILLIC_KEY} = {CYRILLIC_VALUE}\r\n"
            f"[{LATIN_SECTION}]\r\n"
            "\u00c9 = latin\r\n"
            f"[{CJK}]\r\n"
            f"{CJK} = {CJK}\r\n")


FILES = {
    "odd.ini": (
        b"pre = before\r\n"
        b"[Launch]\r\n"
        b"Main Class = a.B\r\n"
        b"  Indented\t=\t tabbed value\t \r\n"
        b'quoted = "  spaced  "\r\n'
        b"single = 'x'\r\n"
        b"unbalanced = \"x'\r\n"
        b'lone = "\r\n'
        b'emptyquotes = ""\r\n'
        b"empty =\r\n"
        b'notquoted = "a" b\r\n'
        b"equals = a=b=c\r\n"
        b"; comment = c\r\n"
        b";tight=t\r\n"
        b"   ; indented = i\r\n"
        b"bare\r\n"
        b"bare = later\r\n"
        b"dup = first\r\n"
        b"dup = second\r\n"
        b"dosend = v\x1a\r\n"
        b"vtab = \x0bv\x0c\r\n"
        b"cr1 = one\rcr2 = two\n"
        b"lf = lf only\n"
        b"latin1 = caf\xe9\r\n"
        b"utf8 = caf\xc3\xa9\r\n"
        b"[ Spaced Name ]\r\n"
        b"k = spaced\r\n"
        b"[Unclosed\r\n"
        b"after = unclosed\r\n"
        b"[Trailing] junk\r\n"
        b"k = trailing\r\n"
        b"[Inner]Bracket]\r\n"
        b"k = inner\r\n"
        b"[launch]\r\n"
        b"late = never\r\n"
        b"Main Class = never\r\n"
        b"[]\r\n"
        b"k = empty name\r\n"
    ),
    "utf16le.ini": BOM_UTF16LE + _utf16_text().encode("utf-16-le"),
    "utf16be.ini": BOM_UTF16BE + _utf16_text().encode("utf-16-be"),
    "utf8bom.ini": BOM_UTF8 + _utf16_text().encode("utf-8"),
    "utf16-no-bom.ini": "[S]\r\nk=v\r\n".encode("utf-16-le"),
    "long.ini": _long_file(),
}

# (file, section, key, value); an absent key reads as empty text.
QUERIES = [
    # Names match without regard to case and are trimmed, in the file and in the query.
    ("odd.ini", "Launch", "Main Class", "a.B"),
    ("odd.ini", "LAUNCH", "main CLASS", "a.B"),
    ("odd.ini", "  Launch ", " Main Class ", "a.B"),
    ("odd.ini", "Launch", "Indented", "tabbed value"),
    # Values: blanks around them go, and one pair of matching quotes.
    ("odd.ini", "Launch", "quoted", "  spaced  "),
    ("odd.ini", "Launch", "single", "x"),
    ("odd.ini", "Launch", "unbalanced", "\"x'"),
    ("odd.ini", "Launch", "lone", '"'),
    ("odd.ini", "Launch", "emptyquotes", ""),
    ("odd.ini", "Launch", "empty", ""),
    ("odd.ini", "Launch", "notquoted", '"a" b'),
    ("odd.ini", "Launch", "equals", "a=b=c"),
    ("odd.ini", "Launch", "dosend", "v"),
    ("odd.ini", "Launch", "vtab", "v"),
    # Lines end at CR LF, LF or a lone CR.
    ("odd.ini", "Launch", "cr1", "one"),
    ("odd.ini", "Launch", "cr2", "two"),
    ("odd.ini", "Launch", "lf", "lf only"),
    # Comment lines.
    ("odd.ini", "Launch", "; comment", ""),
    ("odd.ini", "Launch", ";tight", ""),
    ("odd.ini", "Launch", "; indented", ""),
    # Only the first key of a name counts, even when it has no "=", and only the first section of a name.
    ("odd.ini", "Launch", "bare", ""),
    ("odd.ini", "Launch", "dup", "first"),
    ("odd.ini", "Launch", "late", ""),
    # Headers: trimmed inside the brackets, up to the last "]", and "[" without "]" is no header.
    ("odd.ini", "Spaced Name", "k", "spaced"),
    ("odd.ini", "Spaced Name", "after", "unclosed"),
    ("odd.ini", "Unclosed", "after", ""),
    ("odd.ini", "Trailing", "k", "trailing"),
    ("odd.ini", "Inner]Bracket", "k", "inner"),
    ("odd.ini", "Inner", "k", ""),
    # Lines before the first header form the section without a name; "[]" is a second one, never consulted.
    ("odd.ini", "", "pre", "before"),
    ("odd.ini", "", "k", ""),
    # Missing things.
    ("odd.ini", "Launch", "", ""),
    ("odd.ini", "Launch", "missing", ""),
    ("odd.ini", "Missing", "k", ""),
    ("missing.ini", "Launch", "Main Class", ""),
    ("utf16-no-bom.ini", "S", "k", ""),
    # ANSI text: decoded in the ANSI code page, which differs between the two sides (see the differences).
    ("odd.ini", "Launch", "latin1", "caf\u00e9"),
    ("odd.ini", "Launch", "utf8", "caf\u00e9"),
]
for _name in ("utf16le.ini", "utf16be.ini", "utf8bom.ini"):
    QUERIES += [
        (_name, "unicode", "CJK", CJK),
        (_name, "Unicode", "quoted", CJK),
        (_name, "Unicode", "nbsp", "\u00a0v\u00a0"),
        (_name, "Unicode", "ideographic", "\u3000v\u3000"),
        (_name, "Unicode", "nul", "a"),
        (_name, CYRILLIC_SECTION, CYRILLIC_KEY, CYRILLIC_VALUE),
        (_name, CYRILLIC_SECTION.upper(), CYRILLIC_KEY.lower(), CYRILLIC_VALUE),
        (_name, LATIN_SECTION, "\u00c9", "latin"),
        (_name, LATIN_SECTION.lower(), "\u00e9", "latin"),
        (_name, CJK, CJK, CJK),
    ]
# Values longer than the first buffer (256 characters) and than its first doubling.
QUERIES += [("long.ini", "Long", f"plain{n}", "p" * n) for n in (254, 255, 256, 300, 511, 600, 1000)]
QUERIES += [("long.ini", "Long", f"quoted{n}", "q" * n) for n in (254, 255, 256, 511, 600)]

Difference = namedtuple("Difference", "wine host reason")

_COMMENTS = ("Windows documents lines that begin with ';' as comments and the host skips them; "
             "Wine reads them as keys whose name begins with ';'")
_CASE = ("names beyond ASCII: the host folds the case of Latin, Greek and Cyrillic letters as the system's "
         "case-insensitive comparison does; Wine 8 folds ASCII letters only")
_QUOTED_FILL = ("Wine cuts one more character when a quoted value exactly fills the buffer (255 or 511 "
                "characters between the quotes), so the doubling loop stops early; the host returns the value whole")
_ANSI = ("the ANSI code page: 1252 under Wine, UTF-8 on the host; each side must decode in its own, so these are "
         "compared with each side's expected value rather than with each other")

# (file, section, key) -> what each side gives, and why they differ.
EXPECTED_DIFFERENCES = {
    ("odd.ini", "Launch", "; comment"): Difference("c", "", _COMMENTS),
    ("odd.ini", "Launch", ";tight"): Difference("t", "", _COMMENTS),
    ("odd.ini", "Launch", "; indented"): Difference("i", "", _COMMENTS),
    ("odd.ini", "Launch", "latin1"): Difference("caf\u00e9", "caf\ufffd", _ANSI),
    ("odd.ini", "Launch", "utf8"): Difference("caf\u00c3\u00a9", "caf\u00e9", _ANSI),
    ("long.ini", "Long", "quoted255"): Difference("q" * 254, "q" * 255, _QUOTED_FILL),
    ("long.ini", "Long", "quoted511"): Difference("q" * 510, "q" * 511, _QUOTED_FILL),
}
for _name in ("utf16le.ini", "utf16be.ini", "utf8bom.ini"):
    EXPECTED_DIFFERENCES[(_name, CYRILLIC_SECTION.upper(), CYRILLIC_KEY.lower())] = Difference(
        "", CYRILLIC_VALUE, _CASE)
    EXPECTED_DIFFERENCES[(_name, LATIN_SECTION.lower(), "\u00e9")] = Difference("", "latin", _CASE)


def _run_queries(wine, folder, rows, through_settings=False):
    """Runs the same rows (file name first) through the Windows tool and the host tool, against the files in
    folder/windows and folder/host respectively; returns the two lists of output lines. `through_settings`
    reads through the launcher's INI reader, which lists a section's keys first (ini_read --settings)."""
    mode = ["--settings"] if through_settings else []
    outputs = []
    for side in ("windows", "host"):
        base = folder / side
        if side == "windows":
            lines = ["\t".join([wine.to_windows(base / row[0]), *row[1:]]) for row in rows]
        else:
            lines = ["\t".join([str(base / row[0]), *row[1:]]) for row in rows]
        query_file = folder / f"{side}-queries.txt"
        query_file.write_bytes(("\n".join(lines) + "\n").encode("utf-8"))
        if side == "windows":
            result = wine.wine(wine.tool("ini_read"), *mode, wine.to_windows(query_file))
        else:
            result = subprocess.run([str(wine.host_tool("ini_read")), *mode, str(query_file)],
                                    capture_output=True, check=True, timeout=60)
        output = result.stdout.decode("ascii").split()
        assert len(output) == len(rows), (side, result.stderr)
        outputs.append(output)
    return outputs


def _value(line):
    assert line.startswith("r:"), line
    return bytes.fromhex(line[2:]).decode("utf-8")


def _place(folder, files):
    for side in ("windows", "host"):
        (folder / side).mkdir()
        for name, data in files.items():
            (folder / side / name).write_bytes(data)


def test_every_query_and_difference_is_unique():
    keys = [row[:3] for row in QUERIES]
    assert len(keys) == len(set(keys))
    assert set(EXPECTED_DIFFERENCES) <= set(keys)


def test_reads_agree(wine):
    folder = wine.scenario_dir("ini-read")
    _place(folder, FILES)
    windows, host = _run_queries(wine, folder, [row[:3] for row in QUERIES])

    mismatches = []
    for row, windows_line, host_line in zip(QUERIES, windows, host):
        key, expected = row[:3], row[3]
        difference = EXPECTED_DIFFERENCES.get(key)
        wanted = (difference.wine, difference.host) if difference else (expected, expected)
        got = (_value(windows_line), _value(host_line))
        if got != wanted:
            mismatches.append(f"{key}: Wine/host gave {got!r}, expected {wanted!r}")
    assert not mismatches, "\n".join(mismatches)
    shutil.rmtree(folder)


def test_the_launchers_reader_skips_no_key_the_system_finds(wine):
    # It reads a key only when the section's list of names holds one that may be it: every answer must be
    # the plain read's, on both sides, for every odd name, case, blank and encoding of the table.
    folder = wine.scenario_dir("ini-settings")
    _place(folder, FILES)
    rows = [row[:3] for row in QUERIES]
    assert _run_queries(wine, folder, rows, through_settings=True) == _run_queries(wine, folder, rows)
    shutil.rmtree(folder)


def test_the_launchers_reader_sees_what_another_program_adds(wine):
    # The reader lists a file's sections and keys once; a key or section written past it afterwards (the
    # user's own edit while a dialog is open) must be read as the system reads it, on both sides.
    folder = wine.scenario_dir("ini-added")
    _place(folder, {"app.ini": b"[A]\r\nk=1\r\n"})
    rows = [("app.ini", "A", "added"), ("app.ini", "B", "k"),
            ("app.ini", "A", "added", "2"), ("app.ini", "b", "k", "3"),
            ("app.ini", "a", "ADDED"), ("app.ini", "B", "k"), ("app.ini", "A", "k")]
    windows, host = _run_queries(wine, folder, rows, through_settings=True)
    for side in (windows, host):
        assert [_value(side[i]) for i in (0, 1, 4, 5, 6)] == ["", "", "2", "3", "1"]
        assert side[2:4] == ["w:1", "w:1"]
    shutil.rmtree(folder)


# Files the writes start from; "missing.ini" does not exist, and "no folder" is a folder that does not either.
WRITE_FILES = {
    "canonical.ini": b"[A]\r\nx=1\r\n[B]\r\ny=2\r\n",
    "utf16.ini": BOM_UTF16LE + "[A]\r\nx=1\r\n".encode("utf-16-le"),
    "utf8bom.ini": BOM_UTF8 + b"[A]\r\nx=1\r\n",
    "spaced.ini": b"; top\r\n[A]\r\n  x = 1 \r\n\r\n[B]\r\ny=2",
}

# (file, section, key, value, whether the write succeeds)
WRITES = [
    ("canonical.ini", "a", "X", "9", True),
    ("canonical.ini", "A", "n", "new", True),
    ("canonical.ini", "A", "padded", "  p a d  ", True),
    ("canonical.ini", "b", "z", "3", True),
    ("canonical.ini", "C", "c", "'quoted'", True),
    ("utf16.ini", "A", CYRILLIC_KEY, CJK, True),
    ("utf16.ini", CYRILLIC_SECTION, "k", CYRILLIC_VALUE, True),
    ("utf8bom.ini", "A", "x", CYRILLIC_VALUE, True),
    ("spaced.ini", "a", "x", "9", True),
    ("spaced.ini", "A", "n", "new", True),
    ("spaced.ini", "B", "z", "3", True),
    ("missing.ini", "New", "k", "v", True),
    ("missing.ini", "new", "k2", "v2", True),
    ("no folder/a.ini", "New", "k", "v", False),
]

READ_BACK = [
    ("canonical.ini", "A", "x", "9"),
    ("canonical.ini", "A", "n", "new"),
    ("canonical.ini", "A", "padded", "p a d"),
    ("canonical.ini", "B", "z", "3"),
    ("canonical.ini", "C", "c", "quoted"),
    ("utf16.ini", "a", CYRILLIC_KEY, CJK),
    ("utf16.ini", CYRILLIC_SECTION, "K", CYRILLIC_VALUE),
    ("utf8bom.ini", "A", "x", CYRILLIC_VALUE),
    ("spaced.ini", "A", "x", "9"),
    ("spaced.ini", "A", "n", "new"),
    ("spaced.ini", "B", "y", "2"),
    ("spaced.ini", "B", "z", "3"),
    ("missing.ini", "New", "k", "v"),
    ("missing.ini", "New", "k2", "v2"),
    ("no folder/a.ini", "New", "k", ""),
]

# Files whose bytes both sides write alike: the system's writer rewrites the whole file from what it parsed,
# the host edits the changed line in place; on files already in that form the two give the same bytes.
SAME_BYTES = {
    "canonical.ini": b"[A]\r\nx=9\r\nn=new\r\npadded=p a d\r\n[B]\r\ny=2\r\nz=3\r\n[C]\r\nc='quoted'\r\n",
    "utf16.ini": BOM_UTF16LE + (f"[A]\r\nx=1\r\n{CYRILLIC_KEY}={CJK}\r\n"
                                f"[{CYRILLIC_SECTION}]\r\nk={CYRILLIC_VALUE}\r\n").encode("utf-16-le"),
    "utf8bom.ini": BOM_UTF8 + f"[A]\r\nx={CYRILLIC_VALUE}\r\n".encode("utf-8"),
    "missing.ini": b"[New]\r\nk=v\r\nk2=v2\r\n",
}

# Where the bytes differ on purpose: the host keeps the comment, the blank line and the spacing of the lines it
# does not change; Wine drops blank lines and rewrites every key as name=value.
BYTE_DIFFERENCES = {
    "spaced.ini": Difference(
        b"; top\r\n[A]\r\nx=9\r\nn=new\r\n[B]\r\ny=2\r\nz=3\r\n",
        b"; top\r\n[A]\r\nx=9\r\nn=new\r\n\r\n[B]\r\ny=2\r\nz=3\r\n",
        "the host edits one line in place and keeps the rest of the file as it was"),
}


def test_writes_agree(wine):
    folder = wine.scenario_dir("ini-write")
    _place(folder, WRITE_FILES)
    windows, host = _run_queries(wine, folder, [row[:4] for row in WRITES] + [row[:3] for row in READ_BACK])

    expected_results = [f"w:{int(row[4])}" for row in WRITES]
    assert windows[:len(WRITES)] == expected_results
    assert host[:len(WRITES)] == expected_results

    read_back = list(zip(READ_BACK, windows[len(WRITES):], host[len(WRITES):]))
    assert [(row[:3], _value(w), _value(h)) for row, w, h in read_back] == \
           [(row[:3], row[3], row[3]) for row in READ_BACK]

    for name, expected in SAME_BYTES.items():
        assert (folder / "windows" / name).read_bytes() == expected, name
        assert (folder / "host" / name).read_bytes() == expected, name
    for name, difference in BYTE_DIFFERENCES.items():
        assert (folder / "windows" / name).read_bytes() == difference.wine, name
        assert (folder / "host" / name).read_bytes() == difference.host, name
    for side in ("windows", "host"):
        assert not (folder / side / "no folder").exists()
    shutil.rmtree(folder)
