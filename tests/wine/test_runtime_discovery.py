"""Which Java runtime the real launcher picks, and what it prepares for it, read back from a
stand-in JVM library that logs its own path, the runtime variables, the search path and the
current directory when it is loaded.

Runtimes are folders of stand-in libraries in the prefix's drive C, registered under the vendor
keys of the launcher's registry view. Unless a case is about what follows the load, the stand-in
ends the process as soon as it has logged (exit code ENDED_AT_LOAD)."""

import time

import pytest

from discovery_fixtures import (ENDED_AT_LOAD, FAILED, IBM_JRE, JAVASOFT_JDK, JAVASOFT_JRE, JROCKIT_JDK, JROCKIT_JRE,
                                _no_vendor_keys, other_view, scene, standin_image, windows_variable)

__all__ = ["scene", "_no_vendor_keys"]  # fixtures used by name

EMBED_KEY_TEXT = "discovery key text"


def assert_loaded(scene, outcome, library):
    """The launcher loaded exactly `library` (relative to the scene) and nothing stopped it before."""
    expected = scene.win(library)
    assert (outcome.loaded_library, outcome.exit_code, outcome.boxes) == (expected, ENDED_AT_LOAD, []), outcome
    assert outcome.loads[0]["VESK_JVM_PATH"] == expected


def assert_no_runtime(outcome):
    """Discovery found nothing: no library was loaded, the user was asked for a runtime and
    cancelled, and the launch failed with nothing more to say."""
    assert (outcome.records, outcome.exit_code) == ([], FAILED), outcome
    assert len(outcome.boxes) == 1 and outcome.boxes[0].startswith(
        "JRE Not Found: The Java Runtime Environment (JRE) was not found."), outcome


# --- the registry -----------------------------------------------------------------------------

TWO_JRES = [(JAVASOFT_JRE, "1.5.0_12", "jre5"), (JAVASOFT_JRE, "1.6.0_22", "jre6")]

# Each case: runtime folders {folder: library kinds}, registrations (vendor key, version subkey,
# runtime folder, JavaHome value type), the "Java Runtime Environment" settings, and the library
# the launcher must load (None: no registered runtime qualifies).
REGISTRY_CASES = {
    "newest of two JREs": ({"jre5": ["client"], "jre6": ["client"]}, TWO_JRES, {}, r"jre6\bin\client\jvm.dll"),
    "preferred 1.5": ({"jre5": ["client"], "jre6": ["client"]}, TWO_JRES, {"Preferred versions": "1.5"},
                      r"jre5\bin\client\jvm.dll"),
    "preferred 1.7 matches nothing, then 1.5": ({"jre5": ["client"], "jre6": ["client"]}, TWO_JRES,
                                                {"Preferred versions": "1.7;1.5"}, r"jre5\bin\client\jvm.dll"),
    "preferred 1.4 matches nothing": ({"jre5": ["client"], "jre6": ["client"]}, TWO_JRES,
                                      {"Preferred versions": "1.4"}, r"jre6\bin\client\jvm.dll"),
    "preferred 1.5;;1.6": ({"jre5": ["client"], "jre6": ["client"]}, TWO_JRES, {"Preferred versions": "1.5;;1.6"},
                           r"jre5\bin\client\jvm.dll"),
    # The empty entry matches the top-ranked runtime before 1.5 is reached.
    "preferred 1.4;;1.5": ({"jre5": ["client"], "jre6": ["client"]}, TWO_JRES, {"Preferred versions": "1.4;;1.5"},
                           r"jre6\bin\client\jvm.dll"),
    "favor_JRE: a JRE 1.5 beats a JDK 1.6": (
        {"jre5": ["client"], r"jdk6\jre": ["client"]},
        [(JAVASOFT_JRE, "1.5.0_12", "jre5"), (JAVASOFT_JDK, "1.6.0_22", "jdk6")],
        {"JVM Source": "favor_JRE"}, r"jre5\bin\client\jvm.dll"),
    "no preference: the JDK 1.6 is newer": (
        {"jre5": ["client"], r"jdk6\jre": ["client"]},
        [(JAVASOFT_JRE, "1.5.0_12", "jre5"), (JAVASOFT_JDK, "1.6.0_22", "jdk6")],
        {}, r"jdk6\jre\bin\client\jvm.dll"),
    # favor_sun favours JavaSoft, but only_JRE favours no kind, so nothing is preferred: the
    # newest JRE of any vendor wins; the JDK is not even searched.
    "only_JRE with favor_sun": (
        {"jre5": ["client"], "jrockit6": ["jrockit"], r"jdk7\jre": ["client"]},
        [(JAVASOFT_JRE, "1.5.0_12", "jre5"), (JROCKIT_JRE, "1.6.0_5", "jrockit6"),
         (JAVASOFT_JDK, "1.7.0", "jdk7")],
        {"JVM Source": "only_JRE", "VM Provider": "favor_sun"}, r"jrockit6\bin\jrockit\jvm.dll"),
    # A JavaSoft JRE is collected as if any VM would do: with a client VM it has no server VM
    # to rank by; one with only a server VM ranks above a newer client-only one.
    "favor_server: a server VM beats a newer client VM": (
        {"jre5": ["server"], "jre6": ["client"]},
        [(JAVASOFT_JRE, "1.5.0_12", "jre5"), (JAVASOFT_JRE, "1.6.0_22", "jre6")],
        {"JVM Type": "favor_server"}, r"jre5\bin\server\jvm.dll"),
    "favor_server: a JRE with a client VM counts as one without a server VM": (
        {"jre5": ["client", "server"], "jre6": ["client"]}, TWO_JRES,
        {"JVM Type": "favor_server"}, r"jre6\bin\client\jvm.dll"),
    "favor_server: a JDK's server VM beats a newer JRE": (
        {r"jdk5\jre": ["client", "server"], "jre6": ["client"]},
        [(JAVASOFT_JDK, "1.5.0_12", "jdk5"), (JAVASOFT_JRE, "1.6.0_22", "jre6")],
        {"JVM Type": "favor_server"}, r"jdk5\jre\bin\server\jvm.dll"),
    "server: runtimes without a server VM do not count": (
        {"jre5": ["client", "server"], "jre6": ["client"]}, TWO_JRES,
        {"JVM Type": "server"}, r"jre5\bin\server\jvm.dll"),
    "server: none has a server VM": ({"jre5": ["client"], "jre6": ["client"]}, TWO_JRES, {"JVM Type": "server"}, None),
    "bounds 1.6 to 1.6 admit 1.6.0_22 only": (
        {"jre5": ["client"], "jre6": ["client"], "jre7": ["client"]},
        TWO_JRES + [(JAVASOFT_JRE, "1.7.0", "jre7")],
        {"Minimum Version": "1.6", "Maximum Version": "1.6"}, r"jre6\bin\client\jvm.dll"),
    "minimum 1.6.0_23": ({"jre5": ["client"], "jre6": ["client"]}, TWO_JRES, {"Minimum Version": "1.6.0_23"}, None),
    "no maximum admits nothing": ({"jre5": ["client"], "jre6": ["client"]}, TWO_JRES, {"Maximum Version": None},
                                  None),
    "no maximum still admits a subkey without digits": (
        {"jre6": ["client"], "beta": ["client"]},
        [(JAVASOFT_JRE, "1.6.0_22", "jre6"), (JAVASOFT_JRE, "beta", "beta")],
        {"Maximum Version": None}, r"beta\bin\client\jvm.dll"),
    "jrockit provider": (
        {"jre6": ["client"], "jrockit5": ["jrockit"], r"jrockitdk4\jre": ["jrockit"]},
        [(JAVASOFT_JRE, "1.6.0_22", "jre6"), (JROCKIT_JRE, "1.5.0_10", "jrockit5"),
         (JROCKIT_JDK, "1.4.2_5", "jrockitdk4")],
        {"VM Provider": "jrockit"}, r"jrockit5\bin\jrockit\jvm.dll"),
    "jrockit provider: its Development Kit": (
        {"jre6": ["client"], r"jrockitdk5\jre": ["jrockit"]},
        [(JAVASOFT_JRE, "1.6.0_22", "jre6"), (JROCKIT_JDK, "1.5.0_10", "jrockitdk5")],
        {"VM Provider": "JRockit"}, r"jrockitdk5\jre\bin\jrockit\jvm.dll"),
    "ibm provider": (
        {"jre6": ["client"], "ibm5": ["classic"]},
        [(JAVASOFT_JRE, "1.6.0_22", "jre6"), (IBM_JRE, "1.5.0", "ibm5")],
        {"VM Provider": "IBM"}, r"ibm5\bin\classic\jvm.dll"),
    "favor_ibm: the older IBM runtime is preferred": (
        {"jre6": ["client"], "ibm5": ["classic"]},
        [(JAVASOFT_JRE, "1.6.0_22", "jre6"), (IBM_JRE, "1.5.0", "ibm5")],
        {"VM Provider": "favor_ibm"}, r"ibm5\bin\classic\jvm.dll"),
    "JavaHome of REG_EXPAND_SZ": ({"jre6": ["hotspot"]}, [(JAVASOFT_JRE, "1.6.0_22", "jre6", "expand_sz")], {},
                                  r"jre6\bin\hotspot\jvm.dll"),
    "JavaHome of REG_BINARY": ({"jre6": ["client"]}, [(JAVASOFT_JRE, "1.6.0_22", "jre6", "binary")], {},
                               r"jre6\bin\client\jvm.dll"),
    "a Development Kit's runtime is its jre folder": (
        {"jdk6": ["client"], r"jdk6\jre": ["server"]}, [(JAVASOFT_JDK, "1.6.0_22", "jdk6")], {},
        r"jdk6\jre\bin\server\jvm.dll"),
    # Newer subkeys without a "JavaHome", or whose folder holds no library, are passed over.
    "unusable subkeys are passed over": (
        {"jre6": ["client"], "empty8": []},
        [(JAVASOFT_JRE, "1.6.0_22", "jre6"), (JAVASOFT_JRE, "1.7.0", None), (JAVASOFT_JRE, "1.8.0", "empty8")],
        {}, r"jre6\bin\client\jvm.dll"),
    "JVM Source of another value searches nothing": ({"jre6": ["client"]}, [(JAVASOFT_JRE, "1.6.0_22", "jre6")],
                                                      {"JVM Source": "JRE"}, None),
}


@pytest.mark.parametrize("case", REGISTRY_CASES)
def test_registered_runtime_selection(scene, case):
    folders, registrations, settings, expected = REGISTRY_CASES[case]
    for folder, kinds in folders.items():
        scene.runtime(folder, kinds)
    scene.register(registrations)
    exe = scene.launcher({"Java Runtime Environment": settings}, folder="app")

    outcome = scene.run(exe, end_at_load=True)
    if expected is None:
        assert_no_runtime(outcome)
    else:
        assert_loaded(scene, outcome, expected)


def test_registry_of_the_other_view_is_not_searched_without_a_pair_product(scene):
    scene.runtime("jre6")
    scene.register([(JAVASOFT_JRE, "1.6.0_22", "jre6")], view=other_view(scene.wine))
    exe = scene.launcher({}, folder="app")
    assert_no_runtime(scene.run(exe, end_at_load=True))


# --- "JRE Path", the private runtime and the per-user copy -------------------------------------------

# Each case: runtime folders {folder: (library kinds, marker)}, the launcher's folder, the
# settings, registered runtimes, and the library to be loaded (None: nothing is found).
PLACE_CASES = {
    "JRE Path": ({"jre6": (["client"], False)}, "app", lambda s: {"JRE Path": s.win("jre6")}, [],
                 r"jre6\bin\client\jvm.dll"),
    "JRE Path with a trailing backslash": ({"jre6": (["client"], False)}, "app",
                                           lambda s: {"JRE Path": s.win("jre6") + "\\"}, [],
                                           r"jre6\bin\client\jvm.dll"),
    # "JRE Path" beats both the private runtime and the registry.
    "JRE Path first": ({"jre6": (["client"], False), r"app\jre": (["client"], True), "reg": (["client"], False)},
                       "app", lambda s: {"JRE Path": s.win("jre6")}, [(JAVASOFT_JRE, "1.6.0_22", "reg")],
                       r"jre6\bin\client\jvm.dll"),
    "JRE Path without a library falls through to the private runtime": (
        {"nolib": ([], True), r"app\jre": (["client"], True)}, "app",
        lambda s: {"JRE Path": s.win("nolib")}, [], r"app\jre\bin\client\jvm.dll"),
    "JRE Path without a library falls through to the registry": (
        {"nolib": ([], True), "reg": (["client"], False)}, "app",
        lambda s: {"JRE Path": s.win("nolib")}, [(JAVASOFT_JRE, "1.6.0_22", "reg")],
        r"reg\bin\client\jvm.dll"),
    "private runtime in the launcher's folder": (
        {"app": (["client"], True), r"app\jre": (["client"], True)}, "app", lambda s: {},
        [], r"app\bin\client\jvm.dll"),
    "private runtime in the jre folder beats the registry": (
        {r"app\jre": (["server"], True), "reg": (["client"], False)}, "app", lambda s: {},
        [(JAVASOFT_JRE, "1.6.0_22", "reg")], r"app\jre\bin\server\jvm.dll"),
    "a library beside the launcher without the marker is no private runtime": (
        {"app": (["client"], False), r"app\jre": (["client"], False)}, "app", lambda s: {}, [], None),
    "a private runtime without a library falls through to the registry": (
        {r"app\jre": ([], True), "reg": (["client"], False)}, "app", lambda s: {},
        [(JAVASOFT_JRE, "1.6.0_22", "reg")], r"reg\bin\client\jvm.dll"),
}


@pytest.mark.parametrize("case", PLACE_CASES)
def test_places_tried_in_order(scene, case):
    folders, app, settings, registrations, expected = PLACE_CASES[case]
    for folder, (kinds, marker) in folders.items():
        scene.runtime(folder, kinds, marker=marker)
    if registrations:
        scene.register(registrations)
    exe = scene.launcher({"Java Runtime Environment": settings(scene)}, folder=app)

    outcome = scene.run(exe, end_at_load=True)
    if expected is None:
        assert_no_runtime(outcome)
    else:
        assert_loaded(scene, outcome, expected)


def test_a_runtime_in_the_current_directory_is_no_private_runtime(scene):
    # The private runtime lies beside the launcher, never in the folder the launch starts in.
    scene.runtime("start", marker=True)
    scene.runtime(r"start\jre", marker=True)
    exe = scene.launcher({}, folder="app")
    assert_no_runtime(scene.run(exe, cwd=scene.folder / "start", end_at_load=True))


def test_a_launcher_at_a_drives_root(scene):
    # Its folder is the root itself: the private runtime is D:\jre\, not D:\\jre\ or a folder of the
    # current directory.
    scene.runtime(r"drive-d\jre", marker=True)
    scene.launcher({}, folder="drive-d")
    with scene.wine.drive("D", scene.path("drive-d")) as root:
        outcome = scene.run(root + "app.exe", cwd=scene.folder, end_at_load=True)
    assert (outcome.loaded_library, outcome.exit_code, outcome.boxes) == (
        r"D:\jre\bin\client\jvm.dll", ENDED_AT_LOAD, []), outcome


# Each case: "Application Type", the "JRE Path" of the per-user copy (None: the copy has no such
# key), and which runtime is loaded. The INI beside the launcher always names "beside".
PER_USER_CASES = {
    "the per-user copy wins": (None, "peruser", r"peruser\bin\client\jvm.dll"),
    "a per-user copy without JRE Path hides the INI's": (None, None, None),
    "a service reads the INI beside it": ("service", "peruser", r"beside\bin\client\jvm.dll"),
}


@pytest.mark.parametrize("case", PER_USER_CASES)
def test_per_user_jre_path(scene, case):
    application_type, per_user_runtime, expected = PER_USER_CASES[case]
    scene.runtime("beside")
    scene.runtime("peruser")
    product = scene.unique_product_name()
    exe = scene.launcher({"Product Information": {"Product Name": product},
                          "Java Runtime Environment": {"JRE Path": scene.win("beside")},
                          "Application": {"Application Type": application_type}},
                         folder="app", name="tool.exe")
    value = f"JRE Path={scene.win(per_user_runtime)}\n" if per_user_runtime else "Other=1\n"
    with scene.per_user_copy(product, "tool.exe", f"[Java Runtime Environment]\n{value}"):
        outcome = scene.run(exe, end_at_load=True)
    if expected is None:
        assert_no_runtime(outcome)
    else:
        assert_loaded(scene, outcome, expected)


# --- the pair product -------------------------------------------------------------------------------

def _pair_launcher(scene, settings, application):
    pair = scene.folder / "pair" / "companion.exe"
    pair.parent.mkdir(exist_ok=True)
    pair.write_bytes(scene.wine.tool("pair_product").read_bytes())
    exe = scene.launcher({"Java Runtime Environment": settings,
                          "Application": {"Pair Product": scene.win(pair), **application}},
                         folder="app")
    return exe, pair


def _assert_pair_started_alone(scene, records, pair_lines, pair):
    """The pair product ran once, with nothing but its own name on its command line, and no JVM
    library was loaded."""
    assert records == []
    assert len(pair_lines) == 1, pair_lines
    command_line = pair_lines[0].removeprefix("cmdline=")
    assert command_line.strip().strip('"') == scene.win(pair), command_line


@pytest.mark.parametrize("pair_exit", [7, 3000000000])
def test_runtime_only_in_the_64_bit_view_starts_the_pair_product(scene, pair_exit):
    scene.runtime("jre64", image=standin_image(scene.wine, "x64"))
    scene.register([(JAVASOFT_JRE, "1.6.0_22", "jre64")], view=64)
    exe, pair = _pair_launcher(scene, {}, {"Pair Return Code": "Yes"})

    outcome = scene.run(exe, pair_exit=pair_exit, end_at_load=True)
    if scene.wine.bits == 32:
        _assert_pair_started_alone(scene, outcome.records, outcome.pair_lines, pair)
        assert (outcome.exit_code, outcome.boxes) == (pair_exit, [])
    else:
        # For the x86-64 build the 64-bit view is its own view: the runtime is found there and
        # loaded like any other.
        assert_loaded(scene, outcome, r"jre64\bin\client\jvm.dll")
        assert outcome.pair_lines == []


def test_a_relative_pair_product_is_the_one_beside_the_launcher(scene):
    """A user who opens a document starts the launcher in the document's folder: an Acme64.exe
    planted there never runs, the one beside the launcher does."""
    scene.runtime("jre", image=standin_image(scene.wine, "other"))
    exe = scene.launcher({"Java Runtime Environment": {"JRE Path": scene.win("jre")},
                          "Application": {"Pair Product": "Acme64.exe", "Pair Return Code": "Yes"}},
                         folder="app")
    beside = exe.parent / "Acme64.exe"
    beside.write_bytes(scene.wine.tool("pair_product").read_bytes())
    documents = scene.path("documents")
    documents.mkdir()
    # A program that records each start beside itself.
    (documents / "Acme64.exe").write_bytes(scene.wine.tool("record_open").read_bytes())

    outcome = scene.run(exe, cwd=documents, pair_exit=7, end_at_load=True)
    assert not (documents / "record_open.txt").exists()
    _assert_pair_started_alone(scene, outcome.records, outcome.pair_lines, beside)
    assert (outcome.exit_code, outcome.boxes) == (7, [])


def test_a_pair_product_from_the_root_is_the_one_beside_the_launcher(scene):
    """A "\\Acme64.exe" is written as Class Path pieces are, from the launcher's folder: with the current
    folder on another drive, an Acme64.exe planted at that drive's root never runs."""
    scene.runtime("jre", image=standin_image(scene.wine, "other"))
    exe = scene.launcher({"Java Runtime Environment": {"JRE Path": scene.win("jre")},
                          "Application": {"Pair Product": "\\Acme64.exe", "Pair Return Code": "Yes"}},
                         folder="app")
    beside = exe.parent / "Acme64.exe"
    beside.write_bytes(scene.wine.tool("pair_product").read_bytes())
    other_drive = scene.path("drive-d")
    (other_drive / "documents").mkdir(parents=True)
    (other_drive / "Acme64.exe").write_bytes(scene.wine.tool("record_open").read_bytes())

    with scene.wine.drive("D", other_drive) as root:
        outcome = scene.run(exe, cwd=root + "documents", pair_exit=7, end_at_load=True)
    assert not (other_drive / "record_open.txt").exists()
    _assert_pair_started_alone(scene, outcome.records, outcome.pair_lines, beside)
    assert (outcome.exit_code, outcome.boxes) == (7, [])


@pytest.mark.parametrize("return_code", ["Yes", None])
@pytest.mark.parametrize("pair, error", [("Missing64.exe", 2), ("C:Acme64.exe", 123)])
def test_a_pair_product_that_cannot_be_started_is_reported(scene, pair, error, return_code):
    # A missing program, and a drive-relative name, which would run whatever the current folder of
    # drive C: holds and is refused: a box naming it, and -1 rather than a silent 0.
    scene.runtime("jre", image=standin_image(scene.wine, "other"))
    exe = scene.launcher({"Java Runtime Environment": {"JRE Path": scene.win("jre")},
                          "Application": {"Pair Product": pair, "Pair Return Code": return_code}},
                         folder="app")
    (scene.folder / "Acme64.exe").write_bytes(scene.wine.tool("record_open").read_bytes())

    outcome = scene.run(exe, cwd=scene.folder, pair_exit=7, end_at_load=True)
    shown = pair if ":" in pair else scene.win("app") + "\\" + pair
    assert outcome.boxes == [f"Windows exception: failed to start the Pair Product {shown} (errno = {error}).\n"]
    assert (outcome.exit_code, outcome.records, outcome.pair_lines) == (FAILED, [], [])
    assert not (scene.folder / "record_open.txt").exists()


def test_pair_product_without_return_code_is_not_waited_for(scene):
    scene.runtime("jre", image=standin_image(scene.wine, "other"))
    exe, pair = _pair_launcher(scene, {"JRE Path": scene.win("jre")}, {})
    hold = scene.folder / "release-pair"

    # Outside the runner's job, which would end the pair product with the launcher.
    code = scene.run_detached(exe, env={"VESK_PAIR_HOLD": scene.win(hold), "VESK_PAIR_EXIT": "7"})
    try:
        assert code == 0
        assert "released" not in scene.pair_lines()  # the launcher ended while the pair product was held
    finally:
        hold.write_bytes(b"")
    deadline = time.monotonic() + 20
    while len(scene.pair_lines()) < 2 and time.monotonic() < deadline:
        time.sleep(0.05)
    lines = scene.pair_lines()
    assert lines[1:] == ["released"], lines
    _assert_pair_started_alone(scene, scene.records(), lines[:1], pair)


# "JRE Path" names a library of the launcher's own architecture or of the other one (for the
# 32-bit product, a 64-bit library), with or without a pair product ("Pair Return Code" on).
JRE_PATH_ARCHITECTURE_CASES = {
    "other architecture with a pair product: the pair product runs": ("other", True, "pair product"),
    "own architecture with a pair product: the library is loaded": ("own", True, "loaded"),
    "other architecture without a pair product: the library is tried": ("other", False, "error 193"),
}


@pytest.mark.parametrize("case", JRE_PATH_ARCHITECTURE_CASES)
def test_jre_path_library_architecture(scene, case):
    architecture, with_pair_product, expected = JRE_PATH_ARCHITECTURE_CASES[case]
    scene.runtime("jre", image=standin_image(scene.wine, architecture))
    settings = {"JRE Path": scene.win("jre")}
    if with_pair_product:
        exe, pair = _pair_launcher(scene, settings, {"Pair Return Code": "yes"})
    else:
        exe = scene.launcher({"Java Runtime Environment": settings}, folder="app")

    outcome = scene.run(exe, pair_exit=3000000000, end_at_load=True)
    if expected == "pair product":
        _assert_pair_started_alone(scene, outcome.records, outcome.pair_lines, pair)
        assert (outcome.exit_code, outcome.boxes) == (3000000000, [])
    elif expected == "loaded":
        assert_loaded(scene, outcome, r"jre\bin\client\jvm.dll")
        assert outcome.pair_lines == []
    else:
        assert (outcome.records, outcome.pair_lines, outcome.exit_code) == ([], [], FAILED)
        library = scene.win(r"jre\bin\client\jvm.dll")
        assert outcome.boxes == [f"Failed to load Java VM library: {library} (errno = 193).\n"]


# --- what the launcher prepares before loading ------------------------------------------------------

def test_runtime_variables_and_search_path(scene, wine):
    scene.runtime(r"java\jre", ["server"])
    exe = scene.launcher({"Java Runtime Environment": {"JRE Path": scene.win(r"java\jre"),
                                                       "JVM Type": "server",
                                                       "System Path": r"C:\Tools;C:\More Tools"}},
                         folder="app")
    outcome = scene.run(exe, end_at_load=True)
    home = scene.win(r"java\jre")
    assert_loaded(scene, outcome, r"java\jre\bin\server\jvm.dll")
    load = outcome.loads[0]
    assert load["VESK_JVM_HOME"] == home
    assert load["Path"] == rf"C:\Tools;C:\More Tools;{windows_variable(wine, 'Path')};{home}\bin"


def test_system_path_ending_with_a_separator(scene, wine):
    scene.runtime("jre")
    exe = scene.launcher({"Java Runtime Environment": {"JRE Path": scene.win("jre"),
                                                       "System Path": "C:\\Tools;"}},
                         folder="app")
    outcome = scene.run(exe, end_at_load=True)
    assert outcome.loads[0]["Path"] == rf"C:\Tools;{windows_variable(wine, 'Path')};{scene.win(scene.folder)}\jre\bin"


@pytest.mark.parametrize("override", ["yes", None, "no"])
def test_working_directory(scene, override):
    scene.runtime("jre")
    app = scene.folder / "app"
    start = scene.folder / "start"
    start.mkdir()
    exe = scene.launcher({"Java Runtime Environment": {"JRE Path": scene.win("jre")},
                          "Application": {"Override WorkingDir": override}}, folder=app)
    outcome = scene.run(exe, cwd=start, end_at_load=True)
    assert outcome.loads[0]["cwd"] == scene.win(app if override == "yes" else start)


@pytest.mark.parametrize("override", ["Yes", None])
def test_relative_jre_path_resolves_against_the_current_directory(scene, override):
    # With "Override WorkingDir" the current directory is the launcher's folder before discovery;
    # without it, the folder the launcher was started in. Either way the runtime found there is the one
    # loaded, by its full path: the loader's own search, which leaves the current directory out, never
    # decides (without the override, that once failed with error 126).
    scene.runtime(r"app\rt")
    scene.runtime(r"elsewhere\rt")
    exe = scene.launcher({"Java Runtime Environment": {"JRE Path": "rt"},
                          "Application": {"Override WorkingDir": override}}, folder="app")
    outcome = scene.run(exe, cwd=scene.folder / "elsewhere", end_at_load=True)
    expected = scene.win(r"app\rt\bin\client\jvm.dll" if override else r"elsewhere\rt\bin\client\jvm.dll")
    assert (outcome.exit_code, outcome.loaded_library) == (ENDED_AT_LOAD, expected)
    assert outcome.loads[0]["VESK_JVM_PATH"] == expected


def test_relative_jre_path_without_a_runtime_in_the_current_directory(scene):
    scene.runtime(r"app\rt")  # beside the launcher, but not where the launch starts
    exe = scene.launcher({"Java Runtime Environment": {"JRE Path": "rt"}}, folder="app")
    start = scene.folder / "elsewhere"
    start.mkdir()
    assert_no_runtime(scene.run(exe, cwd=start, end_at_load=True))


# --- a built-in settings block ----------------------------------------------------------------------

@pytest.mark.parametrize("with_block", [True, False])
def test_main_class_from_the_built_in_block(scene, with_block):
    upgrade_code = "{0D15C0DE-0000-4000-8000-00000000B10C}"
    scene.runtime("jre")
    exe = scene.launcher({"Product Information": {"Upgrade Code": upgrade_code},
                          "Java Runtime Environment": {"Main Class": None,
                                                       "JRE Path": scene.win("jre")}},
                         folder="app")
    if with_block:
        block = scene.folder / "block.txt"
        block.write_bytes(b"[Java Runtime Environment]\r\nMain Class=app.Main\r\n")
        scene.wine.wine(scene.wine.tool("embed_settings"), scene.win(exe), upgrade_code, EMBED_KEY_TEXT,
                        scene.win(block))

    outcome = scene.run(exe, end_at_load=True)
    if with_block:
        assert_loaded(scene, outcome, r"jre\bin\client\jvm.dll")
    else:
        assert (outcome.records, outcome.exit_code) == ([], FAILED)
        assert outcome.boxes == ["Main class was not specified in INI file."]
