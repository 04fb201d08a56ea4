"""Classes planted in the folder the user starts the application from are never loaded: the
class path the VM receives has no empty element, which the VM would read as the current folder."""

import os
import subprocess
import zipfile

import pytest

from scenarios import RUN_TIMEOUT, field


def run_from(app, working_folder):
    """Runs the launcher by its full path with another folder as the current one."""
    environment = dict(os.environ, LANG="C.UTF-8", LC_ALL="C.UTF-8")
    completed = subprocess.run([str(app.launcher)], cwd=working_folder, env=environment,
                               capture_output=True, timeout=RUN_TIMEOUT)
    return completed.returncode, completed.stdout.decode("utf-8"), completed.stderr.decode("utf-8")


@pytest.fixture
def planted(host, tmp_path):
    """A folder holding the classes of extra.jar and hello.jar, unpacked, as a stranger would leave them."""
    folder = tmp_path / "downloads"
    for jar in (host.extra, host.jars / "hello.jar"):
        with zipfile.ZipFile(jar) as archive:
            archive.extractall(folder)
    return folder


@pytest.mark.parametrize("embedded", [None, "yes"])
def test_a_class_the_jars_lack_is_not_found_in_the_working_folder(scenario, host, planted, embedded):
    app = scenario("app", folder="app").configure("vesk.e2e.ClassPath", application={"Embedded Jar": embedded})
    code, out, err = run_from(app, planted)
    assert code == 0, err
    assert not field(out, "class.path").endswith(":")
    assert field(out, "marker") == "missing"


def test_a_main_class_the_jars_lack_is_not_run_from_the_working_folder(scenario, planted):
    app = scenario("app", folder="app").configure("vesk.e2e.Hello")
    code, out, err = run_from(app, planted)
    assert "main=" not in out
    assert (code, err.splitlines()[-1]) == (255, "Could not find the main class vesk/e2e/Hello.")


@pytest.mark.parametrize("override, embedded, last_entry, marker", [
    pytest.param("Yes", None, "folder", "found", id="override-working-dir"),
    pytest.param(None, None, None, "missing", id="no-override"),
    pytest.param("Yes", "yes", "launcher", "missing", id="override-with-embedded-jar"),
])
def test_override_working_dir_keeps_loose_classes_beside_the_launcher(scenario, host, planted, override, embedded,
                                                                        last_entry, marker):
    # With "Override WorkingDir" the current directory is the launcher's folder, which a trailing
    # separator used to put on the class path: the folder is named in full instead. Without it (and
    # with "Embedded Jar", which always ended the list) nothing stands for the current directory.
    app = scenario("app", folder="app").configure(
        "vesk.e2e.ClassPath", application={"Override WorkingDir": override, "Embedded Jar": embedded})
    with zipfile.ZipFile(host.extra) as archive:
        archive.extractall(app.folder)  # loose classes the vendor ships beside the executable
    code, out, err = run_from(app, planted)
    assert code == 0, err
    tail = {"folder": [str(app.folder)], "launcher": [str(app.launcher)], None: []}[last_entry]
    assert field(out, "class.path").split(":") == [str(host.probes)] + tail
    assert field(out, "marker") == marker
