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
from dataclasses import dataclass
from pathlib import Path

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
        environment = dict(os.environ, LANG="C.UTF-8", LC_ALL="C.UTF-8")
        environment.update(env or {})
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


# Calls JNI_CreateJavaVM of the library directly with the given options and prints its result
# code: what the launcher's reason text must be derived from.
_CREATION_ORACLE = r"""
import ctypes, os, sys
library = ctypes.CDLL(sys.argv[1])
class Option(ctypes.Structure):
    _fields_ = [("optionString", ctypes.c_char_p), ("extraInfo", ctypes.c_void_p)]
class InitArgs(ctypes.Structure):
    _fields_ = [("version", ctypes.c_int32), ("nOptions", ctypes.c_int32),
                ("options", ctypes.POINTER(Option)), ("ignoreUnrecognized", ctypes.c_uint8)]
given = sys.argv[2:]
options = (Option * len(given))(*[Option(text.encode(), None) for text in given])
arguments = InitArgs(0x00010002, len(given), options, 0)
vm, env = ctypes.c_void_p(), ctypes.c_void_p()
code = library.JNI_CreateJavaVM(ctypes.byref(vm), ctypes.byref(env), ctypes.byref(arguments))
print(f"result={code}", flush=True)
os._exit(0)
"""


def jvm_creation_result(host: Host, options: list) -> int:
    completed = subprocess.run([sys.executable, "-c", _CREATION_ORACLE, str(host.jvm_library), *options],
                               capture_output=True, text=True, timeout=RUN_TIMEOUT)
    return int(field(completed.stdout, "result"))
