"""The Wine side of the Windows suites: one prefix per build tree, a display and a persistent
wineserver for the run, and helpers to run the real Windows executables, read their windows
from another process, press their buttons and read their full exit codes.

Every process a test starts through `launch` runs under our runner (tools/run.exe) inside a job
that ends with the runner: killing the runner, which is what `Launched.kill` does, ends the
Windows process too. Processes a test leaves running are killed after the test (see conftest)."""

import ctypes
import json
import os
import queue
import shutil
import signal
import subprocess
import tempfile
import threading
import time
from dataclasses import dataclass, field
from pathlib import Path


def _required_path(variable):
    value = os.environ.get(variable)
    if not value:
        raise RuntimeError(f"{variable} is not set: run the Wine suites through ctest")
    return Path(value)


def _die_with_parent():
    # Xvfb must not outlive a test run that was killed (a ctest timeout sends SIGKILL).
    PR_SET_PDEATHSIG = 1
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGTERM)


def quote_argument(argument):
    """One argument quoted the way CommandLineToArgvW and the C runtime read it back."""
    if argument and not any(c in argument for c in ' \t\n\v"'):
        return argument
    result, backslashes = '"', 0
    for c in argument:
        if c == "\\":
            backslashes += 1
            continue
        result += "\\" * (backslashes * 2 + 1 if c == '"' else backslashes) + c
        backslashes = 0
    return result + "\\" * (backslashes * 2) + '"'


# --- what automate.exe reports --------------------------------------------------------------

@dataclass
class Control:
    handle: int
    id: int
    parent: int
    class_name: str
    text: str
    style: int
    visible: bool
    enabled: bool
    rect: tuple
    checked: int = None
    image: bool = None

    @classmethod
    def from_json(cls, data):
        return cls(handle=data["handle"], id=data["id"], parent=data["parent"], class_name=data["class"],
                   text=data["text"], style=data["style"], visible=data["visible"], enabled=data["enabled"],
                   rect=tuple(data["rect"]), checked=data.get("checked"), image=data.get("image"))


@dataclass
class Window:
    handle: int
    class_name: str
    caption: str
    owner: int
    style: int
    exstyle: int
    visible: bool
    enabled: bool
    rect: tuple
    controls: list = field(default_factory=list)

    @classmethod
    def from_json(cls, data):
        return cls(handle=data["handle"], class_name=data["class"], caption=data["caption"], owner=data["owner"],
                   style=data["style"], exstyle=data["exstyle"], visible=data["visible"], enabled=data["enabled"],
                   rect=tuple(data["rect"]), controls=[Control.from_json(c) for c in data["controls"]])

    def control(self, control_id):
        """The one control with this id; fails when there is none or more than one."""
        found = [c for c in self.controls if c.id == control_id]
        assert len(found) == 1, f"expected one control with id {control_id} in {self.caption!r}, found {found}"
        return found[0]

    def controls_of_class(self, class_name):
        return [c for c in self.controls if c.class_name.lower() == class_name.lower()]


# --- a running program --------------------------------------------------------------------

_live = []


def kill_leftovers():
    """Ends every launched process that is still running; returns their descriptions."""
    left = [launched for launched in list(_live) if launched.running]
    for launched in left:
        launched.kill()
    _live.clear()
    return [launched.description for launched in left]


class Launched:
    """A Windows process started through run.exe: its Windows pid, its windows and its exit code."""

    def __init__(self, harness, command, description, output_dir, start_timeout):
        self.harness = harness
        self.description = description
        self._output_dir = output_dir
        self._records = queue.Queue()
        self._stderr = []
        self.seen_windows = []
        self.exit_code = None
        self._ended = threading.Event()
        self._process = subprocess.Popen(command, env=harness.env, stdin=subprocess.DEVNULL,
                                         stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        _live.append(self)
        threading.Thread(target=self._read_records, daemon=True).start()
        threading.Thread(target=self._read_stderr, daemon=True).start()
        kind, value = self._next_record(start_timeout, "its Windows process id")
        if kind != "pid":
            self.kill()
            raise AssertionError(f"{description}: could not be started ({kind} {value}); "
                                 f"runner stderr: {self.runner_stderr}")
        self.pid = int(value)

    def _read_records(self):
        for raw in self._process.stdout:
            line = raw.decode("utf-8", "replace").rstrip("\r\n")
            kind, _, value = line.partition(" ")
            if kind == "window":
                self.seen_windows.append(json.loads(value))
            elif kind == "exit":
                self.exit_code = int(value)
            self._records.put((kind, value))
        self._ended.set()
        self._records.put(("eof", ""))

    def _read_stderr(self):
        for raw in self._process.stderr:
            self._stderr.append(raw.decode("utf-8", "replace"))

    def _next_record(self, timeout, waiting_for):
        deadline = time.monotonic() + timeout
        while True:
            try:
                kind, value = self._records.get(timeout=max(0.0, deadline - time.monotonic()))
            except queue.Empty:
                self.kill()
                raise AssertionError(f"{self.description}: no {waiting_for} within {timeout} s; killed") from None
            if kind != "window":
                return kind, value

    @property
    def runner_stderr(self):
        return "".join(self._stderr)

    @property
    def running(self):
        return not self._ended.is_set() and self._process.poll() is None

    def windows(self, timeout=10):
        """The process's top-level windows with their controls, once one is visible with controls."""
        result = self.harness.wine(self.harness.tool("automate"), "windows", self.pid, int(timeout * 1000),
                                   timeout=timeout + 30, check=False)
        if result.returncode != 0:
            state = f"exit code {self.exit_code}" if self._ended.wait(0.2) else "still running"
            raise AssertionError(f"{self.description}: no window to read ({state}): "
                                 f"{result.stderr.decode('utf-8', 'replace').strip()}")
        return [Window.from_json(json.loads(line)) for line in result.stdout.decode("utf-8").splitlines() if line]

    def visible_windows(self, timeout=10):
        return [w for w in self.windows(timeout) if w.visible]

    def click(self, control_id, timeout=10):
        """Presses the button with this id in one of the process's visible windows."""
        result = self.harness.wine(self.harness.tool("automate"), "click", self.pid, control_id,
                                   int(timeout * 1000), timeout=timeout + 30, check=False)
        if result.returncode != 0:
            raise AssertionError(f"{self.description}: cannot press control {control_id}: "
                                 f"{result.stderr.decode('utf-8', 'replace').strip()}")

    def wait(self, timeout=30):
        """The full 32-bit exit code (unsigned: -1 is 4294967295). Kills the process on timeout."""
        if not self._ended.is_set():
            self._next_record(timeout, "exit")
        self._ended.wait(10)
        self._process.wait(timeout=30)
        if self.exit_code is None:
            raise AssertionError(f"{self.description}: the runner ended without an exit code; "
                                 f"stderr: {self.runner_stderr}")
        return self.exit_code

    def output(self, stream="stdout"):
        """What the process wrote to stdout or stderr, when launched with capture_output."""
        path = self._output_dir / f"{stream}.txt" if self._output_dir else None
        if path is None or not path.exists():
            raise AssertionError(f"{self.description}: {stream} was not captured")
        return path.read_bytes()

    def kill(self):
        """Ends the runner and with it (through its job) the process; only what this test started."""
        if self._process.poll() is None:
            self._process.kill()
        try:
            self._process.wait(timeout=30)
        except subprocess.TimeoutExpired:
            pass
        self._ended.wait(10)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        if self.running:
            self.kill()
        return False


# --- the harness ----------------------------------------------------------------------------

class WineHarness:
    def __init__(self):
        self.windows_build = _required_path("VESK_WINDOWS_BUILD")
        self.host_build = _required_path("VESK_HOST_BUILD")
        self.prefix = _required_path("VESK_WINE_PREFIX")
        self.tools = self.windows_build / "tools"
        self.vesk_exe = self.windows_build / "src" / "vesk.exe"
        self.drive_c = self.prefix / "drive_c"
        self._display = None
        self._xvfb = None
        self._scratch = Path(tempfile.mkdtemp(prefix="vesk-harness-"))
        self.env = dict(os.environ)
        self.env.update(WINEPREFIX=str(self.prefix), WINEDEBUG="-all", WINEARCH="win64",
                        WINEDLLOVERRIDES="mscoree,mshtml=")

    # --- lifetime -------------------------------------------------------------------------

    def start(self):
        self._start_display()
        if not (self.prefix / "system.reg").exists():
            self.prefix.mkdir(parents=True, exist_ok=True)
            subprocess.run(["wine", "wineboot", "-i"], env=self.env, check=True,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)
            subprocess.run(["wineserver", "-w"], env=self.env, timeout=120)
        # A persistent server makes each start cost milliseconds instead of half a second. One
        # left running by an earlier, killed session serves as well.
        started = subprocess.run(["wineserver", "-p"], env=self.env, capture_output=True, timeout=60)
        if started.returncode != 0 and b"already running" not in started.stderr:
            raise RuntimeError(f"wineserver -p failed: {started.stderr.decode(errors='replace')}")
        # Without a window manager, closing a dialog takes seconds unless windows are unmanaged.
        self.wine("reg", "add", r"HKCU\Software\Wine\X11 Driver", "/v", "Managed",
                  "/t", "REG_SZ", "/d", "N", "/f")
        for tool in ("run", "automate"):
            if not self.tool(tool).exists():
                raise RuntimeError(f"{self.tool(tool)} is missing: build the Windows tree first")

    def stop(self):
        kill_leftovers()
        subprocess.run(["wineserver", "-k"], env=self.env, timeout=60)
        if self._xvfb:
            self._xvfb.terminate()
            try:
                self._xvfb.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self._xvfb.kill()
        shutil.rmtree(self._scratch, ignore_errors=True)

    def _start_display(self):
        for number in range(90, 140):
            if Path(f"/tmp/.X{number}-lock").exists():
                continue
            process = subprocess.Popen(["Xvfb", f":{number}", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                       preexec_fn=_die_with_parent)
            deadline = time.monotonic() + 10
            while time.monotonic() < deadline:
                if Path(f"/tmp/.X11-unix/X{number}").exists():
                    self._xvfb, self._display = process, f":{number}"
                    self.env["DISPLAY"] = self._display
                    return
                if process.poll() is not None:
                    break
                time.sleep(0.05)
            process.kill()
        raise RuntimeError("no X display could be started")

    @property
    def display(self):
        return self._display

    # --- running programs -----------------------------------------------------------------

    def wine(self, *args, timeout=60, check=True):
        """Runs a Windows program (or a builtin such as reg) and returns its CompletedProcess."""
        return subprocess.run(["wine", *map(str, args)], env=self.env, capture_output=True,
                              timeout=timeout, check=check)

    def tool(self, name):
        return self.tools / f"{name}.exe"

    def host_tool(self, name):
        return self.host_build / "tools" / name

    def launch(self, exe, args=None, cmdline=None, cwd=None, capture_output=False, pass_std=False,
               watch=False, start_timeout=60):
        """Starts a Windows program under the runner and returns once its Windows pid is known.

        The command line is the program's quoted Windows path followed by the quoted args, or
        exactly `cmdline` when given (the launcher reads its own command line, so tests may need
        it verbatim). It travels in a UTF-8 file, so no text is lost between Linux and Windows.
        `watch` records every top-level window the process ever owns (Launched.seen_windows).
        `capture_output` gives the process files as stdout and stderr (Launched.output)."""
        exe = Path(exe)
        windows_exe = self.to_windows(exe)
        if cmdline is None:
            cmdline = " ".join(quote_argument(a) for a in [windows_exe, *map(str, args or [])])
        elif args:
            raise ValueError("give args or cmdline, not both")
        folder = Path(tempfile.mkdtemp(prefix="launch-", dir=self._scratch))
        (folder / "cmdline.txt").write_bytes(cmdline.encode("utf-8"))
        command = ["wine", str(self.tool("run")), "--cmdline-file", self.to_windows(folder / "cmdline.txt")]
        if cwd is not None:
            command += ["--cwd", self.to_windows(cwd)]
        if pass_std:
            command.append("--std")
        if capture_output:
            command += ["--stdout", self.to_windows(folder / "stdout.txt"),
                        "--stderr", self.to_windows(folder / "stderr.txt")]
        if watch:
            command.append("--watch")
        command.append(windows_exe)
        return Launched(self, command, f"{exe.name} ({cmdline})", folder, start_timeout)

    # --- registry -------------------------------------------------------------------------

    def import_registry(self, text, view=32):
        """Imports .reg text into the 32-bit or 64-bit registry view.

        Text that starts with REGEDIT4 is written as ANSI (cp1252); anything else is written as
        UTF-16LE with a byte order mark, with the version 5 header added when missing."""
        if view not in (32, 64):
            raise ValueError("view is 32 or 64")
        text = text.replace("\r\n", "\n").lstrip("\n")
        path = Path(tempfile.mkstemp(prefix="import-", suffix=".reg", dir=self._scratch)[1])
        if text.startswith("REGEDIT4"):
            path.write_bytes(text.replace("\n", "\r\n").encode("cp1252"))
        else:
            if not text.startswith("Windows Registry Editor Version 5.00"):
                text = "Windows Registry Editor Version 5.00\n\n" + text
            path.write_bytes(b"\xff\xfe" + text.replace("\n", "\r\n").encode("utf-16-le"))
        result = self.wine("reg", "import", self.to_windows(path), f"/reg:{view}", check=False)
        if result.returncode != 0:
            raise AssertionError(f"reg import /reg:{view} failed ({result.returncode}): "
                                 f"{result.stderr.decode('utf-8', 'replace').strip()}\n{text}")

    # --- pictures -------------------------------------------------------------------------

    def screenshot(self, path, rect=None):
        """A PNG of the whole display, or of rect (left, top, right, bottom in screen pixels,
        as in Window.rect)."""
        command = ["import", "-display", self._display, "-window", "root"]
        if rect is not None:
            left, top, right, bottom = rect
            command += ["-crop", f"{right - left}x{bottom - top}+{left}+{top}", "+repage"]
        subprocess.run([*command, str(path)], check=True, timeout=60, capture_output=True)
        return Path(path)

    # --- paths ----------------------------------------------------------------------------

    def to_windows(self, path):
        """The Windows form of a Linux path: C:\\... inside the prefix's drive_c, Z:\\... elsewhere."""
        path = Path(path).resolve()
        try:
            relative = path.relative_to(self.drive_c.resolve())
            return "C:\\" + str(relative).replace("/", "\\") if str(relative) != "." else "C:\\"
        except ValueError:
            return "Z:" + str(path).replace("/", "\\")

    def scenario_dir(self, name, under_drive_c=False):
        """A fresh folder for one scenario; under drive_c when a dialog needs a C: path."""
        base = self.drive_c / "vesk-tests" if under_drive_c else Path(tempfile.gettempdir()) / "vesk-tests"
        base.mkdir(parents=True, exist_ok=True)
        folder = Path(tempfile.mkdtemp(prefix=f"{name}-", dir=base))
        return folder

    def place_launcher(self, folder, name, ini_text=None):
        """A copy of vesk.exe under a scenario name, with its INI file when text is given."""
        exe = Path(folder) / name
        shutil.copyfile(self.vesk_exe, exe)
        if ini_text is not None:
            stem = name.rsplit(".", 1)[0] if "." in name else name
            (Path(folder) / f"{stem}.ini").write_text(ini_text, encoding="latin-1", newline="\r\n")
        return exe
