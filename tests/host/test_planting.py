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
