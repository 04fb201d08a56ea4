"""Scenes for the hosting suites: a launcher whose runtime is the stand-in JVM library
(tests/standins/jvm), the Java world that the stand-in plays scripted through "-Dstandin.*" VM
parameters, and one run read back from the stand-in's log, the message boxes (each answered with
OK), the captured standard output and error, and the full exit code.

The stand-in logs records ("event=<name>" and "key=value" lines: the library's load, the default
arguments, the VM's creation) and one line per JNI call or scripted Java happening
("call=<function>", "java=<what>", "fatal=<misuse>", then tab-separated key=value fields). A run
fails on any "fatal" line: the launcher misused JNI in a way a real VM would not survive. The
stand-in then ends the process, or, where a real VM would never return, never returns either (a
DestroyJavaVM that waits for a thread that ended attached): the run times out naming the line."""

import shutil
import struct
import sys
import time
from dataclasses import dataclass, field
from pathlib import Path

import pytest

from discovery_fixtures import FAILED, standin_image

# The scenario tables these suites share with the host suite.
sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "shared"))
import hosting_cases as cases  # noqa: E402

__all__ = ["FAILED", "cases", "hosting"]

FATAL = 4270  # the exit code of a process the stand-in ended over a JNI misuse
DESCRIBE_HEADER = cases.DESCRIBE_HEADER
APP_CLASS = "app/Main"


def class_path_piece(piece, absent=r"C:\nowhere\absent.jar"):
    """A "Class Path" piece of the shared cases in Windows form, relative to the launcher."""
    return absent if piece == cases.ABSENT else "\\" + piece.replace("/", "\\")


def empty_class(_name):
    """The stand-in needs only the name of a class file, not its bytes."""
    return b""


def hexed(text):
    """Text as the stand-in's options and log carry it: four hex digits per UTF-16 code unit."""
    return text.encode("utf-16-be", "surrogatepass").hex()


def unhexed(hex_text):
    return bytes.fromhex(hex_text).decode("utf-16-be", "surrogatepass")


def scripted(scenario="returns", methods=None, create=None, exit_code=None, trace=None, out=None, err=None,
             linger_ms=None, exit_when_file=None, secondary=None, secondary_hold=None, create_delay=None,
             vm_err=None):
    """The "-Dstandin.*" VM parameters of a scripted world (see tests/standins/jvm/scenario.h).
    methods: {internal class name: entry points} for classes that have not just main.
    exit_when_file: the Windows path of a file whose creation makes a daemon thread that main
    leaves call System.exit(exit_code). secondary: what secondaryMainInt returns (a number, or
    "code"); secondary_hold: the Windows path of a file that secondaryMain waits for. vm_err: what
    the VM itself writes on its standard error as main begins."""
    options = [f"-Dstandin.scenario={scenario}"]
    for name, entry_points in (methods or {}).items():
        shown = name if name.isascii() else "0x" + hexed(name)
        options.append(f"-Dstandin.methods={shown}:{':'.join(entry_points)}")
    for key, value in (("create", create), ("exit", exit_code), ("linger", linger_ms), ("secondary", secondary),
                       ("createDelay", create_delay)):
        if value is not None:
            options.append(f"-Dstandin.{key}={value}")
    for key, text in (("trace", trace), ("out", out), ("err", err), ("exitWhenFile", exit_when_file),
                      ("secondaryHold", secondary_hold), ("vmErr", vm_err)):
        if text is not None:
            options.append(f"-Dstandin.{key}={hexed(text)}")
    return " ".join(options)



def default_stack_reserve(exe):
    """SizeOfStackReserve of an executable: the stack of its first thread, and what a thread
    created with a smaller size still gets."""
    data = exe.read_bytes()
    optional = struct.unpack_from("<I", data, 0x3C)[0] + 24
    magic = struct.unpack_from("<H", data, optional)[0]
    return struct.unpack_from("<Q" if magic == 0x20B else "<I", data, optional + 72)[0]

def _unescape(value):
    out, i = [], 0
    while i < len(value):
        if value[i] == "\\" and i + 1 < len(value):
            out.append({"t": "\t", "r": "\r", "n": "\n", "\\": "\\"}.get(value[i + 1], value[i + 1]))
            i += 2
        else:
            out.append(value[i])
            i += 1
    return "".join(out)


@dataclass
class Line:
    """One logged call or happening: kind "call", "java" or "fatal", its name and its fields."""
    kind: str
    name: str
    fields: list  # (key, value) pairs in order

    def all(self, key):
        return [value for k, value in self.fields if k == key]

    def __getitem__(self, key):
        values = self.all(key)
        assert len(values) == 1, f"expected one {key} in {self}"
        return values[0]

    def get(self, key, default=None):
        values = self.all(key)
        return values[0] if values else default


def parse_log(text):
    """(records, lines): records as dicts (repeated keys give lists), lines in order."""
    records, lines = [], []
    for raw in text.splitlines():
        head, _, _ = raw.partition("=")
        if head == "event":
            records.append({"event": raw[len("event="):]})
        elif head in ("call", "java", "fatal"):
            parts = raw.split("\t")
            kind, _, name = parts[0].partition("=")
            pairs = [tuple(part.split("=", 1)) for part in parts[1:]]
            lines.append(Line(kind, _unescape(name), [(k, _unescape(v)) for k, v in pairs]))
        elif records:
            key, _, value = raw.partition("=")
            record = records[-1]
            if key in record:
                record[key] = (record[key] if isinstance(record[key], list) else [record[key]]) + [value]
            else:
                record[key] = value
    return records, lines


def as_list(value):
    return value if isinstance(value, list) else [] if value is None else [value]


@dataclass
class Hosted:
    """What one run left behind."""
    exit_code: int
    boxes: list
    records: list
    lines: list
    stdout: str
    stderr: str
    seconds: float = 0.0
    extra: dict = field(default_factory=dict)

    def record(self, event):
        found = [r for r in self.records if r["event"] == event]
        assert len(found) == 1, f"expected one {event} record, got {found}"
        return found[0]

    @property
    def creation(self):
        return self.record("JNI_CreateJavaVM")

    @property
    def options(self):
        """The VM options of the creation, in order."""
        return as_list(self.creation.get("option"))

    def calls(self, name=None):
        return [line for line in self.lines if line.kind == "call" and name in (None, line.name)]

    def java(self, name):
        return [line for line in self.lines if line.kind == "java" and line.name == name]

    @property
    def main_arguments(self):
        """The arguments the one call of main received."""
        (main,) = self.java("main")
        assert int(main["args"]) == len(main.all("arg")), main
        return [unhexed(value) for value in main.all("arg")]


def write_ini(path, sections):
    """An INI of {section: {key: value}} (None leaves a key out), UTF-16LE with a byte order mark
    so that any text survives."""
    text = ""
    for section, values in sections.items():
        text += f"[{section}]\r\n" + "".join(f"{k}={v}\r\n" for k, v in values.items() if v is not None) + "\r\n"
    path.write_bytes(b"\xff\xfe" + text.encode("utf-16-le", "surrogatepass"))


class HostingScene:
    """One scenario folder under drive C: a runtime holding the stand-in and launchers using it."""

    def __init__(self, wine, name):
        self.wine = wine
        self.folder = wine.scenario_dir(name, under_drive_c=True)
        self.log = self.folder / "standin.log"
        self.runtime = self.folder / "jre"
        library = self.runtime / "bin" / "client" / "jvm.dll"
        library.parent.mkdir(parents=True)
        shutil.copyfile(standin_image(wine), library)

    def win(self, path):
        return self.wine.to_windows(path)

    def launcher(self, vm=None, main_class="app.Main", class_path="\\app.jar", application=None, folder=None,
                 name="app.exe", runtime=None):
        """A copy of the launcher with its INI. The VM parameters default to a world where
        app/Main's main returns; the class path to an app.jar beside the launcher that holds
        app/Main."""
        folder = Path(folder) if folder else self.folder
        folder.mkdir(parents=True, exist_ok=True)
        if class_path == "\\app.jar":
            cases.write_jar(folder / "app.jar", {APP_CLASS: b""})
        exe = self.wine.place_launcher(folder, name)
        sections = {
            "Java Runtime Environment": {"Main Class": main_class, "JRE Path": self.win(runtime or self.runtime),
                                         "Virtual Machine Parameters": scripted() if vm is None else vm},
            "Class Path": {"Class Path": class_path},
        }
        if application:
            sections["Application"] = application
        write_ini(exe.with_suffix(".ini"), sections)
        return exe

    def lines_so_far(self):
        """The lines the stand-in has logged so far; a line still being written is left for later."""
        text = self.log.read_bytes().decode("utf-8", "replace") if self.log.exists() else ""
        return parse_log(text[:text.rfind("\n") + 1])[1]

    def run(self, exe, args=(), env=None, cwd=None, timeout=30, allow_fatal=False, unset=()):
        """Runs the launcher to its end, answering every message box with OK."""
        self.log.unlink(missing_ok=True)
        started = time.monotonic()
        launched = self.wine.launch(exe, args=list(args), cwd=cwd, watch=True, capture_output=True,
                                    env={"VESK_STANDIN_LOG": self.win(self.log), **(env or {})}, unset=unset)
        with launched:
            try:
                boxes = launched.answer_message_boxes(timeout - (time.monotonic() - started))
                code = launched.wait(timeout=30)
            except AssertionError as never_ended:
                # A stand-in that waits for ever, as the real VM would, says why in its log.
                fatal = [line.name for line in self.lines_so_far() if line.kind == "fatal"]
                raise AssertionError(f"{never_ended}; the stand-in's fatal lines: {fatal}") from None
            stdout = launched.output("stdout").decode("utf-8", "replace")
            stderr = launched.output("stderr").decode("utf-8", "replace")
        text = self.log.read_text(encoding="utf-8") if self.log.exists() else ""
        records, lines = parse_log(text)
        outcome = Hosted(code, boxes, records, lines, stdout, stderr, time.monotonic() - started)
        if not allow_fatal:
            fatal = [line.name for line in lines if line.kind == "fatal"]
            assert not fatal and code != FATAL, f"the stand-in ended the launch: {fatal} (exit code {code})"
        return outcome


@pytest.fixture
def hosting(wine, request):
    """A fresh scene; its folder is removed after a test that passed, kept after one that failed."""
    scene = HostingScene(wine, request.node.originalname.removeprefix("test_")[:24])
    failed_before = request.session.testsfailed
    yield scene
    if request.session.testsfailed == failed_before:
        shutil.rmtree(scene.folder, ignore_errors=True)
