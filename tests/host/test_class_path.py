"""The class path the VM receives: pieces separated by ";" in the INI, joined by ":" for the VM."""

import shutil
import zipfile

import pytest

from scenarios import field

MISSING_CLASS_PATH = "Java Class Path was not specified in INI file.\n"


def lib_folder(scenario, host):
    """lib/ beside the launcher with both jars and a file that is no jar."""
    lib = scenario.folder / "lib"
    lib.mkdir()
    shutil.copy(host.probes, lib / "probes.jar")
    shutil.copy(host.extra, lib / "extra.jar")
    (lib / "notes.txt").write_text("not a jar")
    return lib


def test_wildcard_and_absolute_pieces(scenario, host):
    app = scenario("wild")
    lib = lib_folder(app, host)
    # An absolute piece is passed on unchecked; relative pieces that match nothing are dropped.
    run = app.configure("vesk.e2e.ClassPath", class_path="/nowhere/absent.jar;lib/*.jar;gone.jar;gone/*.jar").run()
    assert run.code == 0, run.err
    entries = field(run.out, "class.path").split(":")
    assert entries[0] == "/nowhere/absent.jar"
    assert sorted(entries[1:3]) == [str(lib / "extra.jar"), str(lib / "probes.jar")]
    assert len(entries) == 3  # no empty last element: the VM would read it as the current folder
    assert field(run.out, "marker") == "found"


def test_relative_pieces_lie_in_the_launchers_folder(scenario, host):
    # A folder name with a blank (the launcher's own path comes back quoted from its command line)
    # and letters outside ASCII (the option is passed in the host's 8-bit code page, UTF-8).
    app = scenario("relative", folder="my app Жж 漢")
    (app.folder / "jars").mkdir()
    shutil.copy(host.probes, app.folder / "jars" / "probes.jar")
    with zipfile.ZipFile(host.extra) as jar:
        jar.extractall(app.folder / "classes")
    run = app.configure("vesk.e2e.ClassPath", class_path="jars/probes.jar;;classes").run()
    assert run.code == 0, run.err
    assert field(run.out, "class.path") == f"{app.folder}/jars/probes.jar:{app.folder}/classes"
    assert field(run.out, "marker") == "found"


@pytest.mark.parametrize("class_path, with_lib", [("", False), ("lib/*.jar", True)])
def test_embedded_jar_is_the_executable_itself(scenario, host, class_path, with_lib):
    app = scenario("embedded")
    # A jar's directory is read from the end of the file, so a jar appended to the launcher works.
    app.launcher.write_bytes(host.launcher.read_bytes() + host.probes.read_bytes())
    expected = str(app.launcher)
    if with_lib:
        lib = app.folder / "lib"
        lib.mkdir()
        shutil.copy(host.extra, lib / "extra.jar")
        expected = f"{lib / 'extra.jar'}:{app.launcher}"
    run = app.configure("vesk.e2e.ClassPath", class_path=class_path, application={"Embedded Jar": "yes"}).run()
    assert run.code == 0, run.err
    assert field(run.out, "class.path") == expected
    assert field(run.out, "marker") == ("found" if with_lib else "missing")


@pytest.mark.parametrize("class_path, embedded", [
    ("", None),
    ("", "no"),
    ("gone.jar;lib/*.jar;;", None),
])
def test_empty_class_path_stops_the_launch(scenario, class_path, embedded):
    run = scenario("nothing").configure("vesk.e2e.Arguments", class_path=class_path,
                                        application={"Embedded Jar": embedded}).run()
    assert (run.code, run.out, run.err) == (255, "", MISSING_CLASS_PATH)
