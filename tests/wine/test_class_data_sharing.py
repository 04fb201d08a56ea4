"""Class data sharing under Wine: the options the launcher gives a runtime of each release row
(12: none; 17: the archive written as the VM ends, renamed into place by the next launch and
mapped; 21: the VM's own archive), the folder under %LOCALAPPDATA%, and nothing without
LOCALAPPDATA. The stand-in JVM knows the sharing options from the releases HotSpot does, writes
the archive as it ends and says whether it maps the one it is given; it cannot show the gain,
which the host suite and bench/ measure on the real VM."""

import re
import shutil

import pytest

from discovery_fixtures import to_unix, windows_variable
from hosting_fixtures import hosting, scripted, write_ini

__all__ = ["hosting"]  # fixtures used by name

PRODUCT_CODE = "{C0DE5A7A-0000-4000-8000-000000000029}"
QUIET = "-Xlog:cds*=off"


class SharingScene:
    """The hosting scene's runtime as a given release, with a base archive beside its library, and
    a launcher with Class Data Sharing=Yes under a product of the test's own."""

    def __init__(self, hosting, release, product):
        self.hosting = hosting
        (hosting.runtime / "release").write_text(f'JAVA_VERSION="{release}"\n')
        (hosting.runtime / "bin" / "client" / "classes.jsa").write_bytes(b"the runtime's base archive")
        self.exe = hosting.launcher()
        self.trace = hosting.folder / "trace.txt"
        self.local = windows_variable(hosting.wine, "LOCALAPPDATA")
        self.folder_win = rf"{self.local}\{product}\{PRODUCT_CODE}" + "\\"
        self.folder = to_unix(hosting.wine, self.folder_win)
        shutil.rmtree(self.folder.parent, ignore_errors=True)
        write_ini(self.exe.with_suffix(".ini"), {
            "Product Information": {"Product Name": product, "Product Code": PRODUCT_CODE},
            "Java Runtime Environment": {"Main Class": "app.Main", "JRE Path": hosting.win(hosting.runtime),
                                         "Virtual Machine Parameters": scripted(), "Class Data Sharing": "Yes"},
            "Class Path": {"Class Path": "\\app.jar"},
        })

    def run(self, **options):
        self.trace.unlink(missing_ok=True)
        run = self.hosting.run(self.exe, env={"VESK_LOG": self.hosting.win(self.trace)}, **options)
        assert (run.exit_code, run.boxes) == (0, []), run
        run.extra["trace"] = self.trace.read_text(encoding="utf-8").splitlines() if self.trace.exists() else []
        return run

    def files(self):
        return sorted(path.name for path in self.folder.iterdir()) if self.folder.is_dir() else []

    def remove(self):
        shutil.rmtree(self.folder.parent, ignore_errors=True)


@pytest.fixture
def sharing(hosting, request):
    made = []

    def make(release):
        scene = SharingScene(hosting, release, f"Vesk CDS {request.node.name[:40]}")
        made.append(scene)
        return scene

    yield make
    for scene in made:
        scene.remove()


def sharing_options(run):
    """The options after the class path, which the launcher's sharing step puts there."""
    options = run.options
    (at,) = [i for i, option in enumerate(options) if option.startswith("-Djava.class.path=")]
    return [option for option in options[at + 1:] if not option.startswith("-Dstandin.")
            and option not in ("abort", "exit")]


def test_java_12_gets_nothing(sharing):
    scene = sharing("12.0.2")
    run = scene.run()
    assert sharing_options(run) == []
    assert ("class data sharing: nothing added: Java 12 keeps no archive of an application's classes "
            "(Java 13 and later do)") in run.extra["trace"]
    assert run.java("sharing") == [] and scene.files() == []


def test_java_17_writes_the_archive_as_it_ends_and_the_next_launch_maps_it(sharing):
    scene = sharing("17.0.2")
    first = scene.run()
    (quiet, write) = sharing_options(first)
    assert quiet == QUIET
    match = re.fullmatch(re.escape("-XX:ArchiveClassesAtExit=" + scene.folder_win) + r"app-([0-9a-f]{16})-(\d+)\.part",
                         write)
    assert match, write
    key, pid = match.groups()
    (written,) = first.java("archive_written")
    assert written["ok"] == "yes" and scene.files() == [f"app-{key}-{pid}.part"]

    second = scene.run()
    (quiet, mapped) = sharing_options(second)
    (archive,) = scene.files()
    assert re.fullmatch(rf"app-{key}-[0-9a-f]{{16}}\.jsa", archive), archive
    assert mapped == "-XX:SharedArchiveFile=" + scene.folder_win + archive
    (started,) = second.java("sharing")
    assert (started["mapped"], started["write_at_end"]) == ("yes", "")
    assert second.java("archive_written") == []
    # The VM leaves its archive read-only; renamed, it is mapped again by the next launch.
    assert sharing_options(scene.run()) == [QUIET, mapped]


def test_java_21_keeps_its_own_archive(sharing):
    scene = sharing("21.0.1")
    first = scene.run()
    (quiet, auto, archive_option) = sharing_options(first)
    assert (quiet, auto) == (QUIET, "-XX:+AutoCreateSharedArchive")
    match = re.fullmatch(re.escape("-XX:SharedArchiveFile=" + scene.folder_win) + r"app-[0-9a-f]{16}\.jsa",
                         archive_option)
    assert match, archive_option
    (started,) = first.java("sharing")
    assert started["mapped"] == "no" and first.java("archive_written")[0]["ok"] == "yes"
    archive = archive_option.rsplit("\\", 1)[1]
    assert scene.files() == [archive]
    second = scene.run()
    assert sharing_options(second) == [quiet, auto, archive_option]
    assert second.java("sharing")[0]["mapped"] == "yes" and second.java("archive_written") == []


def test_nothing_without_localappdata(sharing):
    scene = sharing("17.0.2")
    run = scene.run(unset=["LOCALAPPDATA"])
    assert sharing_options(run) == []
    assert "class data sharing: nothing added: no cache folder: LOCALAPPDATA is not set" in run.extra["trace"]
    assert not scene.folder.parent.exists()
