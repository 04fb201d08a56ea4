"""Scenarios of the host launcher against a real JDK: every scenario is a copy of the launcher,
under a name of its own, in a fresh folder, beside the INI named after it.

The build passes three paths through the environment (ctest sets them):
  VESK_LAUNCHER  the host launcher executable
  VESK_E2E_JARS  the folder of the compiled test programs (probes.jar, extra.jar)
  VESK_JDK_HOME  the JDK the launcher hosts ("JRE Path")
"""

import os
import shutil
import subprocess
import sys
import time
import zipfile
from dataclasses import dataclass
from pathlib import Path

import pytest

# The scenario tables this suite shares with the hosting suites under Wine.
sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "shared"))
import hosting_cases as cases  # noqa: E402

# One JVM start takes a fraction of a second; anything near this is a hang.
RUN_TIMEOUT = 60


@dataclass(frozen=True)
class Host:
    launcher: Path
    jars: Path
    jdk: Path

    @property
    def probes(self) -> Path:
        return self.jars / "probes.jar"

    @property
    def extra(self) -> Path:
        return self.jars / "extra.jar"

    @property
    def jvm_library(self) -> Path:
        return self.jdk / "lib" / "server" / "libjvm.so"

    def class_file(self, internal_name: str) -> bytes:
        """A compiled class for a layout of the shared class path cases: the marker class for
        its own name, the hello program's class under any other (a misplaced copy is never
        loaded)."""
        jar, name = ((self.extra, cases.OTHER_CLASS) if internal_name == cases.OTHER_CLASS
                     else (self.jars / "hello.jar", cases.MAIN_CLASS))
        with zipfile.ZipFile(jar) as archive:
            return archive.read(f"{name}.class")


@dataclass
class Result:
    code: int
    out: str
    err: str


def write_ini(path: Path, sections: dict) -> None:
    lines = []
    for section, values in sections.items():
        lines.append(f"[{section}]")
        lines.extend(f"{key}={value}" for key, value in values.items() if value is not None)
    path.write_text("\n".join(lines) + "\n", encoding="utf-8")


class Scenario:
    def __init__(self, host: Host, folder: Path, name: str):
        self.host = host
        self.folder = folder
        self.folder.mkdir(parents=True, exist_ok=True)
        self.launcher = folder / name
        shutil.copy2(host.launcher, self.launcher)

    @property
    def ini(self) -> Path:
        # The host rule for a file name without ".": the executable's path plus ".ini".
        return self.launcher.with_name(self.launcher.name + ".ini")

    def configure(self, main_class, class_path=None, vm=None, jre="jdk", application=None):
        """Writes the INI. class_path None means the absolute path of probes.jar; jre "jdk" means the
        host's JDK, None leaves "JRE Path" out."""
        runtime = {"Main Class": main_class,
                   "JRE Path": str(self.host.jdk) if jre == "jdk" else jre,
                   "Virtual Machine Parameters": vm}
        sections = {"Java Runtime Environment": runtime,
                    "Class Path": {"Class Path": str(self.host.probes) if class_path is None else class_path}}
        if application:
            sections["Application"] = application
        write_ini(self.ini, sections)
        return self

    def run(self, *arguments, env=None) -> Result:
        """Runs the launcher; a variable given as None in `env` is left out of its environment."""
        environment = dict(os.environ, LANG="C.UTF-8", LC_ALL="C.UTF-8")
        environment.update(env or {})
        environment = {name: value for name, value in environment.items() if value is not None}
        completed = subprocess.run([str(self.launcher), *arguments], cwd=self.folder, env=environment,
                                   capture_output=True, timeout=RUN_TIMEOUT)
        return Result(completed.returncode, completed.stdout.decode("utf-8"), completed.stderr.decode("utf-8"))


def fields(out: str, key: str) -> list:
    """Values of every "key=value" line of a probe's output, in order."""
    prefix = key + "="
    return [line[len(prefix):] for line in out.splitlines() if line.startswith(prefix)]


def field(out: str, key: str) -> str:
    values = fields(out, key)
    assert len(values) == 1, f"expected one {key}= line in:\n{out}"
    return values[0]


def x_display(first_number, width, height):
    """Yields a display of an Xvfb server of the test's own (numbers from first_number on, where no
    other server holds a lock), and ends it afterwards; fails when none starts."""
    for number in range(first_number, first_number + 50):
        if Path(f"/tmp/.X{number}-lock").exists():
            continue
        server = subprocess.Popen(["Xvfb", f":{number}", "-screen", "0", f"{width}x{height}x24", "-nolisten", "tcp"],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline and server.poll() is None:
            if Path(f"/tmp/.X11-unix/X{number}").exists():
                yield f":{number}"
                server.terminate()
                server.wait(timeout=10)
                return
            time.sleep(0.05)
        server.kill()
        server.wait()
    pytest.fail("no X display could be started")
