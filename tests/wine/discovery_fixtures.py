"""Scenes for the runtime discovery and JVM loading suites: runtime folders made of stand-in JVM
libraries, registered runtimes, launchers with their settings, and one run of the real launcher
read back from what the stand-in, the pair product and the message boxes report.

The launcher's default registry view is the view of its own build: the 32-bit view for the
product, the 64-bit view where the suites run the x86-64 build (see WineHarness.bits). Runtimes
are registered in that view unless a scene asks for the other one."""

import os
import shutil
from contextlib import contextmanager
from dataclasses import dataclass, field
from pathlib import Path

import pytest

FAILED = 4294967295  # -1, as the full 32-bit exit code
ENDED_AT_LOAD = 4269  # the exit code the stand-in ends the process with when asked to at load

JAVASOFT_JDK = r"Software\JavaSoft\Java Development Kit"
JAVASOFT_JRE = r"Software\JavaSoft\Java Runtime Environment"
JROCKIT_JRE = r"Software\JRockit\Java Runtime Environment"
JROCKIT_JDK = r"Software\JRockit\Java Development Kit"
IBM_JRE = r"Software\IBM\Java2 Runtime Environment"
VENDOR_ROOTS = (r"Software\JavaSoft", r"Software\JRockit", r"Software\IBM")

PRODUCT_NAME = "Discovery Test"
PRODUCT_CODE = "{3D15C0FE-0000-4000-8000-00000000D15C}"


def other_view(wine):
    return 64 if wine.bits == 32 else 32


def standin_image(wine, architecture="own", without_default_args=False):
    """The stand-in JVM library: of the launcher's own architecture ("own"), of the other one
    ("other": a library the launcher cannot load), or of "x86" or "x64" by name. The product is
    x86; where the suites run the x86-64 build, its own architecture is x64."""
    own = "x86" if wine.bits == 32 else "x64"
    other = "x64" if own == "x86" else "x86"
    architecture = {"own": own, "other": other}.get(architecture, architecture)
    standins = wine.run_build / "standins"
    if without_default_args:
        assert architecture == own, "the variant without JNI_GetDefaultJavaVMInitArgs is built for one architecture"
        return standins / "without_default_args" / "jvm.dll"
    if architecture == own:
        return standins / "jvm.dll"
    return standins / ("jvm64" if architecture == "x64" else "jvm32") / "jvm.dll"


def remove_vendor_keys(wine, views=(32, 64)):
    """Deletes every vendor key in the given registry views: one .reg import per view. The 64-bit
    reg.exe (where only 64-bit code runs) leaves the 32-bit view's keys in place when asked to
    delete them there, so they are deleted under their 64-bit name (Wow6432Node) as well."""
    text = "".join(f"[-HKEY_LOCAL_MACHINE\\{root}]\n\n" for root in VENDOR_ROOTS)
    for view in views:
        wine.import_registry(text, view)
    if 32 in views:
        redirected = (root.replace("Software", "Software\\Wow6432Node", 1) for root in VENDOR_ROOTS)
        wine.import_registry("".join(f"[-HKEY_LOCAL_MACHINE\\{root}]\n\n" for root in redirected), 64)


def _reg_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def _reg_value(home, value_type):
    """The data of a "JavaHome" value of the given registry type, in .reg syntax."""
    if value_type == "sz":
        return _reg_string(home)
    data = (home + "\0").encode("utf-16-le")
    prefix = {"expand_sz": "hex(2):", "binary": "hex:"}[value_type]
    return prefix + ",".join(f"{b:02x}" for b in data)


@dataclass
class Outcome:
    """What one run of the launcher left behind."""
    exit_code: int
    boxes: list  # the text of every message box, in order (each was answered with OK)
    records: list  # the stand-in's records: dicts of key -> value (repeated keys give lists)
    pair_lines: list = field(default_factory=list)

    @property
    def loads(self):
        return [r for r in self.records if r["event"] == "load"]

    @property
    def loaded_library(self):
        """The one stand-in library the launcher loaded (its Windows path), or None."""
        assert len(self.loads) <= 1, self.loads
        return self.loads[0]["module"] if self.loads else None


def parse_records(text):
    records = []
    for line in text.splitlines():
        key, _, value = line.partition("=")
        if key == "event":
            records.append({"event": value})
        elif records:
            record = records[-1]
            if key in record:
                record[key] = (record[key] if isinstance(record[key], list) else [record[key]]) + [value]
            else:
                record[key] = value
    return records


class Scene:
    """One scenario's folder under drive_c, its runtimes, registrations and launchers."""

    def __init__(self, wine, name):
        self.wine = wine
        self.folder = wine.scenario_dir(name, under_drive_c=True)
        self.log = self.folder / "standin.log"
        self.pair_log = self.folder / "pair.log"
        self.registered_views = set()

    def cleanup(self):
        """Removes the vendor keys from every view this scene wrote into."""
        for view in sorted(self.registered_views):
            remove_vendor_keys(self.wine, [view])
        self.registered_views.clear()

    def win(self, path):
        """The Windows form of a path; a str is taken relative to the scene, with "\\" separators."""
        return self.wine.to_windows(self.path(path) if isinstance(path, str) else path)

    def path(self, relative):
        """The scene's file at a relative path written with "\\" separators."""
        return self.folder.joinpath(*relative.split("\\"))

    # --- runtime folders ----------------------------------------------------------------------

    def runtime(self, relative, libraries=("client",), marker=False, image=None):
        """A runtime folder: the stand-in at bin\\<kind>\\jvm.dll for every kind listed, and the
        bin\\java.dll marker when asked. Returns the folder."""
        home = self.path(relative)
        for kind in libraries:
            target = home / "bin" / kind / "jvm.dll"
            target.parent.mkdir(parents=True, exist_ok=True)
            shutil.copyfile(image or standin_image(self.wine), target)
        if marker:
            (home / "bin").mkdir(parents=True, exist_ok=True)
            (home / "bin" / "java.dll").write_bytes(b"marker")
        home.mkdir(parents=True, exist_ok=True)
        return home

    # --- registry -----------------------------------------------------------------------------

    def register(self, entries, view=None):
        """Registers runtimes in a registry view (the launcher's own by default): entries of
        (vendor key, version subkey, JavaHome folder relative to the scene, value type "sz",
        "expand_sz" or "binary"; the type may be left out). A folder of None writes the subkey
        without a "JavaHome" value."""
        lines = []
        for entry in entries:
            key, version, home = entry[:3]
            value_type = entry[3] if len(entry) > 3 else "sz"
            lines.append(f"[HKEY_LOCAL_MACHINE\\{key}\\{version}]")
            if home is not None:
                text = self.win(home)
                lines.append(f'"JavaHome"={_reg_value(text, value_type)}')
            lines.append("")
        view = view or self.wine.bits
        self.registered_views.add(view)
        self.wine.import_registry("\n".join(lines) + "\n", view)

    # --- launchers ----------------------------------------------------------------------------

    def launcher(self, sections, folder=None, name="app.exe"):
        """A copy of the launcher with its INI built from {section: {key: value}}. A "Main Class",
        "Maximum Version=any" (without a maximum nothing qualifies) and a "Class Path" of an app.jar
        beside it are added unless given; a value of None leaves the key out."""
        folder = self.path(folder) if isinstance(folder, str) else Path(folder or self.folder)
        folder.mkdir(parents=True, exist_ok=True)
        sections = {name: dict(values) for name, values in sections.items()}
        runtime = sections.setdefault("Java Runtime Environment", {})
        runtime.setdefault("Main Class", "app.Main")
        runtime.setdefault("Maximum Version", "any")
        # A relative class path piece is glued to the launcher's folder, so it starts with "\".
        if sections.setdefault("Class Path", {}).setdefault("Class Path", "\\app.jar") == "\\app.jar":
            (folder / "app.jar").write_bytes(b"")  # class path entries name existing files
        info = sections.setdefault("Product Information", {})
        info.setdefault("Product Name", PRODUCT_NAME)
        info.setdefault("Product Code", PRODUCT_CODE)
        text = ""
        for section, values in sections.items():
            text += f"[{section}]\n" + "".join(f"{k}={v}\n" for k, v in values.items() if v is not None) + "\n"
        return self.wine.place_launcher(folder, name, text)

    @contextmanager
    def per_user_copy(self, product_name, exe_name, ini_text):
        """The per-user INI copy of a launcher named `exe_name` of the product `product_name`
        (with PRODUCT_CODE) under the prefix's APPDATA, removed again afterwards."""
        appdata = to_unix(self.wine, windows_variable(self.wine, "APPDATA"))
        path = appdata / product_name / PRODUCT_CODE / (exe_name.rsplit(".", 1)[0] + ".ini")
        path.parent.mkdir(parents=True)
        try:
            path.write_text(ini_text, encoding="latin-1", newline="\r\n")
            yield path
        finally:
            shutil.rmtree(appdata / product_name)

    def unique_product_name(self):
        """A product name no other scene uses, so that no other scene's per-user copy is read."""
        return f"{PRODUCT_NAME} {self.folder.name}"

    # --- running ------------------------------------------------------------------------------

    def environment(self, pair_exit=None, end_at_load=False, extra=None):
        env = {"VESK_STANDIN_LOG": self.win(self.log), "VESK_PAIR_LOG": self.win(self.pair_log)}
        if pair_exit is not None:
            env["VESK_PAIR_EXIT"] = str(pair_exit)
        if end_at_load:
            env["VESK_STANDIN_EXIT_AT_LOAD"] = str(ENDED_AT_LOAD)
        env.update(extra or {})
        return env

    def run(self, exe, cwd=None, pair_exit=None, end_at_load=False, env=None, timeout=30):
        """Runs the launcher to its end under the runner, answering every message box with OK.
        `end_at_load` makes the stand-in end the process with ENDED_AT_LOAD once it is loaded."""
        self.log.unlink(missing_ok=True)
        self.pair_log.unlink(missing_ok=True)
        launched = self.wine.launch(exe, cwd=cwd, watch=True, env=self.environment(pair_exit, end_at_load, env))
        with launched:
            boxes = launched.answer_message_boxes(timeout)
            code = launched.wait(timeout=30)
        return Outcome(code, boxes, self.records(), self.pair_lines())

    def run_detached(self, exe, env=None, timeout=30):
        """Runs the launcher straight under wine, outside the runner's job, so that a process it
        leaves running survives it. Only the low 8 bits of the exit code come back this way."""
        self.log.unlink(missing_ok=True)
        self.pair_log.unlink(missing_ok=True)
        return self.wine.wine(exe, env=self.environment(extra=env), check=False, timeout=timeout).returncode

    def records(self):
        return parse_records(self.log.read_text(encoding="utf-8")) if self.log.exists() else []

    def pair_lines(self):
        return self.pair_log.read_text(encoding="utf-8").splitlines() if self.pair_log.exists() else []


@pytest.fixture(scope="session")
def _no_vendor_keys(wine):
    # Whatever an earlier, killed run left behind; from then on every scene removes its own.
    remove_vendor_keys(wine)


@pytest.fixture
def scene(wine, _no_vendor_keys, request):
    """A fresh scene; the vendor keys it registers are deleted after the test, and its folder too
    unless the test failed (then it is kept to be looked at)."""
    made = Scene(wine, request.node.originalname.removeprefix("test_")[:24])
    failed_before = request.session.testsfailed
    yield made
    made.cleanup()
    if request.session.testsfailed == failed_before:
        shutil.rmtree(made.folder, ignore_errors=True)


_windows_variables = {}


def windows_variable(wine, variable):
    """A variable of the Windows environment that Wine sets up for every process (e.g. APPDATA,
    which Wine sets from the user's profile whatever the Unix environment says)."""
    key = (str(wine.prefix), variable)
    if key not in _windows_variables:
        result = wine.wine("cmd", "/c", f"echo %{variable}%")
        _windows_variables[key] = result.stdout.decode("utf-8", "replace").strip()
    return _windows_variables[key]


def to_unix(wine, windows_path):
    assert windows_path[:3].upper() == "C:\\", windows_path
    return wine.drive_c / windows_path[3:].replace("\\", os.sep)
