"""The application class of the hosting scenes as a real class file in a real folder: a scene
puts that folder on its "Class Path", so that the class is where a VM would look for it."""

import shutil
import subprocess
from pathlib import Path

import pytest

APP_MAIN = "package app;\n\npublic final class Main {\n    public static void main(String[] args) {}\n}\n"


@pytest.fixture(scope="session")
def app_class_file(tmp_path_factory):
    """app/Main.class, compiled once per run by the machine's JDK."""
    javac = shutil.which("javac")
    if javac is None:
        pytest.fail("javac is missing: the scenes need a compiled application class")
    work = tmp_path_factory.mktemp("app-class")
    (work / "Main.java").write_text(APP_MAIN, encoding="utf-8")
    subprocess.run([javac, "--release", "8", "-d", str(work / "classes"), str(work / "Main.java")],
                   check=True, capture_output=True, timeout=120)
    return work / "classes" / "app" / "Main.class"


def class_folder(folder, class_file, name="classes"):
    """A class folder `name` in `folder` holding app/Main.class; returns its "Class Path" piece,
    relative to a launcher in `folder`."""
    target = Path(folder) / name / "app" / "Main.class"
    target.parent.mkdir(parents=True, exist_ok=True)
    shutil.copyfile(class_file, target)
    return "\\" + name
