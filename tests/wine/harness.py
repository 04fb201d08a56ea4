"""The Wine side of the Windows suites: one prefix per build tree, a display and a persistent
wineserver for the run, and helpers to run the real Windows executables, read their windows
from another process, press their buttons and read their full exit codes.

Every process a test starts through `launch` runs under our runner (tools/run.exe) inside a job
that ends with the runner: killing the runner, which is what `Launched.kill` does, ends the
Windows process too. A process still running when its test ends is ended and fails that test
(see conftest)."""

import contextlib
import ctypes
import errno
import json
import os
import shutil
import signal
import subprocess
import tempfile
import time
from dataclasses import dataclass, field
from pathlib import Path


# The message text and the OK button of every message box.
MESSAGE_TEXT_ID, OK_BUTTON_ID = 65535, 1
# The launcher's dialog that asks for a runtime when none is found: its message, and Cancel.
RUNTIME_NOT_FOUND_CAPTION, RUNTIME_NOT_FOUND_MESSAGE_ID, CANCEL_BUTTON_ID = "JRE Not Found", 203, 2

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


# The i386 dynamic loader: Debian's 32-bit Wine loader is a program it starts.
I386_LOADER = Path("/lib/ld-linux.so.2")


def why_32bit_code_cannot_run():
    """Why this machine cannot execute 32-bit x86 code at all, or None when it can: the i386
    dynamic loader is run as a program. A kernel without 32-bit support refuses it (Exec format
    error); where the processor or hypervisor refuses the 32-bit code segment, it dies by a signal."""
    if not I386_LOADER.exists():
        raise RuntimeError(f"{I386_LOADER} is missing: the 32-bit runtime and Wine's 32-bit loader are not "
                           "installed (scripts/setup.sh installs them)")
    try:
        result = subprocess.run([str(I386_LOADER), "--version"], stdin=subprocess.DEVNULL,
                                capture_output=True, timeout=60)
    except OSError as error:
        if error.errno == errno.ENOEXEC:
            return f"the kernel refuses 32-bit programs: running {I386_LOADER} gives {error.strerror}"
        raise
    if result.returncode < 0:
        return f"32-bit code faults: {I386_LOADER} dies by {signal.Signals(-result.returncode).name}"
    return None


class WineCommandFailed(subprocess.CalledProcessError):
    def __str__(self):
        return (f"{super().__str__()}\nstdout: {self.stdout.decode('utf-8', 'replace').strip()}"
                f"\nstderr: {self.stderr.decode('utf-8', 'replace').strip()}")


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
    exstyle: int = 0

    @classmethod
    def from_json(cls, data):
        return cls(handle=data["handle"], id=data["id"], parent=data["parent"], class_name=data["class"],
                   text=data["text"], style=data["style"], visible=data["visible"], enabled=data["enabled"],
                   rect=tuple(data["rect"]), checked=data.get("checked"), image=data.get("image"),
                   exstyle=data.get("exstyle", 0))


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
    class_style: int = None
    client: tuple = None  # the client area in screen coordinates
    focus: int = 0  # the control that has the keyboard focus in the window's thread

    @classmethod
    def from_json(cls, data):
        return cls(handle=data["handle"], class_name=data["class"], caption=data["caption"], owner=data["owner"],
                   style=data["style"], exstyle=data["exstyle"], visible=data["visible"], enabled=data["enabled"],
                   rect=tuple(data["rect"]), controls=[Control.from_json(c) for c in data["controls"]],
                   class_style=data.get("classStyle"),
                   client=tuple(data["client"]) if "client" in data else None, focus=data.get("focus", 0))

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


class RunnerNeverStarted(AssertionError):
    """Wine ended the runner before it wrote its first record: nothing of the test was started."""


class Launched:
    """A Windows process started through run.exe: its Windows pid, its windows and its exit code.

    The runner's records go to a file, not a pipe: Wine's background processes (services,
    explorer) may inherit whatever the first process of a session holds, and a pipe they hold
    never reaches its end."""

    def __init__(self, harness, command, environment, description, folder, start_timeout):
        self.harness = harness
        self.description = description
        self._folder = folder
        self._records = folder / "runner.txt"  # named in the command by WineHarness.launch
        self._runner_output = folder / "runner-stdout.txt"
        self._runner_errors = folder / "runner-stderr.txt"
        self._offset = 0
        self.pid = None
        self.exit_code = None
        self.error = None
        self.seen_windows = []
        with open(self._runner_output, "wb") as output, open(self._runner_errors, "wb") as errors:
            self._process = subprocess.Popen(command, env=environment, stdin=subprocess.DEVNULL,
                                             stdout=output, stderr=errors)
        _live.append(self)
        self._wait_for(lambda: self.pid is not None, start_timeout, "Windows process id")

    def _read_records(self):
        try:
            with open(self._records, "rb") as records:
                records.seek(self._offset)
                data = records.read()
        except FileNotFoundError:  # the runner has not made it yet
            return
        complete = data[:data.rfind(b"\n") + 1]
        self._offset += len(complete)
        for raw in complete.decode("utf-8", "replace").splitlines():
            kind, _, value = raw.rstrip("\r").partition(" ")
            if kind == "pid":
                self.pid = int(value)
            elif kind == "window":
                self.seen_windows.append(json.loads(value))
            elif kind == "exit":
                self.exit_code = int(value)
            elif kind == "error":
                self.error = value

    def _wait_for(self, condition, timeout, waiting_for):
        deadline = time.monotonic() + timeout
        while True:
            runner_ended = self._process.poll() is not None
            self._read_records()
            if self.error is not None:
                self.kill()
                raise AssertionError(f"{self.description}: the runner failed: {self.error} "
                                     f"(stage and Windows error code); {self.runner_stderr}")
            if condition():
                return
            if runner_ended:
                failure = RunnerNeverStarted if self.pid is None and not self._records.exists() else AssertionError
                raise failure(f"{self.description}: the runner ended (status {self._process.returncode}) "
                              f"without {waiting_for}; {self.runner_stderr}")
            if time.monotonic() > deadline:
                self.kill()
                seen = f"; windows seen: {self.seen_windows}" if self.seen_windows else ""
                raise AssertionError(f"{self.description}: no {waiting_for} within {timeout} s; killed{seen}")
            time.sleep(0.01)

    @property
    def runner_stderr(self):
        return self._runner_errors.read_text("utf-8", "replace").strip()

    @property
    def console_output(self):
        """What a console program wrote to the console it shares with the runner."""
        return self._runner_output.read_bytes()

    @property
    def running(self):
        return self._process.poll() is None

    def windows(self, timeout=10):
        """The process's top-level windows with their controls, once one is visible with controls."""
        result = self.harness.wine(self.harness.tool("automate"), "windows", self.pid, int(timeout * 1000),
                                   timeout=timeout + 30, check=False)
        if result.returncode != 0:
            self._read_records()
            state = f"exit code {self.exit_code}" if self.exit_code is not None else "still running"
            raise AssertionError(f"{self.description}: no window to read ({state}; automate ended with "
                                 f"{result.returncode}): {result.stderr.decode('utf-8', 'replace').strip()}")
        return [Window.from_json(json.loads(line)) for line in result.stdout.decode("utf-8").splitlines() if line]

    def windows_once_shown(self, class_name, timeout=10):
        """The process's top-level windows, once a visible one of this class (with or without
        controls) is among them."""
        result = self.harness.wine(self.harness.tool("automate"), "shown", self.pid, class_name, int(timeout * 1000),
                                   timeout=timeout + 30, check=False)
        if result.returncode != 0:
            raise AssertionError(f"{self.description}: {result.stderr.decode('utf-8', 'replace').strip()}")
        return [Window.from_json(json.loads(line)) for line in result.stdout.decode("utf-8").splitlines() if line]

    def wait_until_gone(self, class_name, timeout=10):
        """Returns once the process has no top-level window of this class; fails after timeout."""
        result = self.harness.wine(self.harness.tool("automate"), "gone", self.pid, class_name, int(timeout * 1000),
                                   timeout=timeout + 30, check=False)
        if result.returncode != 0:
            raise AssertionError(f"{self.description}: {result.stderr.decode('utf-8', 'replace').strip()}")

    def visible_windows(self, timeout=10):
        return [w for w in self.windows(timeout) if w.visible]

    def click(self, control_id, timeout=10):
        """Presses the button with this id in one of the process's visible windows."""
        result = self.harness.wine(self.harness.tool("automate"), "click", self.pid, control_id,
                                   int(timeout * 1000), timeout=timeout + 30, check=False)
        if result.returncode != 0:
            raise AssertionError(f"{self.description}: cannot press control {control_id}: "
                                 f"{result.stderr.decode('utf-8', 'replace').strip()}")

    def automate(self, *args, timeout=30):
        """Runs one automate.exe command against this process's windows; its stdout lines as JSON."""
        result = self.harness.wine(self.harness.tool("automate"), *args, timeout=timeout + 30, check=False)
        if result.returncode != 0:
            raise AssertionError(f"{self.description}: automate {' '.join(map(str, args))} failed: "
                                 f"{result.stderr.decode('utf-8', 'replace').strip()}")
        return [json.loads(line) for line in result.stdout.decode("utf-8").splitlines() if line]

    def dialog(self, caption, timeout=10):
        """The process's visible window with this caption, once it is shown with its controls."""
        deadline = time.monotonic() + timeout
        while True:
            found = [w for w in self.visible_windows(timeout) if w.caption == caption]
            if found:
                return found[0]
            if time.monotonic() > deadline:
                raise AssertionError(f"{self.description}: no window {caption!r}")
            time.sleep(0.05)

    def answer_message_boxes(self, timeout=30):
        """Presses OK on every message box the process shows until it ends and returns their
        texts in order. The process must have been launched with watch=True. The dialog that asks
        for a runtime is cancelled, as a user without one would, and counts as a box whose text
        is "JRE Not Found: " and its message."""
        boxes, answered = [], set()
        deadline = time.monotonic() + timeout
        while self.running:
            if time.monotonic() > deadline:
                self.kill()
                raise AssertionError(f"{self.description}: still running after {timeout} s; "
                                     f"boxes so far {boxes}, windows {self.seen_windows}")
            self._read_records()  # the runner's window records so far
            pending = [w for w in self.seen_windows if w["class"] == "#32770" and w["handle"] not in answered]
            if not pending:
                time.sleep(0.02)
                continue
            try:
                shown = [w for w in self.visible_windows(timeout=5) if w.class_name == "#32770"]
            except AssertionError:
                if not self.running:
                    break
                if time.monotonic() > deadline:
                    raise
                continue  # a loaded machine: the box is still being built, or the reader itself failed; look again
            for box in shown:
                answered.add(box.handle)
                if box.caption == RUNTIME_NOT_FOUND_CAPTION:
                    boxes.append(f"{box.caption}: {box.control(RUNTIME_NOT_FOUND_MESSAGE_ID).text}")
                    self.click(CANCEL_BUTTON_ID)
                    continue
                boxes.append(box.control(MESSAGE_TEXT_ID).text)
                self.click(OK_BUTTON_ID)
            answered.update(w["handle"] for w in pending)
        return boxes

    def wait(self, timeout=30):
        """The full 32-bit exit code (unsigned: -1 is 4294967295). Kills the process on timeout."""
        self._wait_for(lambda: self.exit_code is not None, timeout, "exit code")
        try:
            self._process.wait(timeout=30)
        except subprocess.TimeoutExpired:
            self.kill()
        return self.exit_code

    def output(self, stream="stdout"):
        """What the process wrote to stdout or stderr, when launched with capture_output."""
        path = self._folder / f"{stream}.txt"
        if not path.exists():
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

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        if self.running:
            self.kill()
        return False


# --- the harness ----------------------------------------------------------------------------

class WineHarness:
    """The Wine side of a run.

    `windows_build` (VESK_WINDOWS_BUILD) holds the product: the 32-bit vesk.exe and its tools.
    Some machines cannot execute 32-bit x86 code at all (a kernel or hypervisor without the
    32-bit user code segment: Linux refuses 32-bit ELF files, and Wine's WoW64 faults on its
    first switch to 32-bit code). There the behaviour is run from `VESK_WINDOWS64_BUILD`, the
    same sources built for x86-64, and `bits` says which one runs; the static checks of the
    product (test_executable) always look at the 32-bit build."""

    def __init__(self):
        self.windows_build = _required_path("VESK_WINDOWS_BUILD")
        self.host_build = _required_path("VESK_HOST_BUILD")
        self.prefix = _required_path("VESK_WINE_PREFIX")
        self.windows64_build = Path(os.environ["VESK_WINDOWS64_BUILD"]) if os.environ.get("VESK_WINDOWS64_BUILD") else None
        self.product_exe = self.windows_build / "src" / "vesk.exe"
        self.run_build = self.windows_build
        self.bits = 32
        self.no_32bit_reason = None  # why the suites run the x86-64 build, when they do
        self.drive_c = self.prefix / "drive_c"
        self._display = None
        self._xvfb = None
        self._scratch = Path(tempfile.mkdtemp(prefix="vesk-harness-"))
        self.env = dict(os.environ)
        self.env.update(WINEPREFIX=str(self.prefix), WINEDEBUG="-all", WINEARCH="win64",
                        WINEDLLOVERRIDES="mscoree,mshtml=")
        self._wine_command = ["wine"]
        self._wineserver_command = ["wineserver"]

    @property
    def tools(self):
        return self.run_build / "tools"

    @property
    def vesk_exe(self):
        return self.run_build / "src" / "vesk.exe"

    # --- lifetime -------------------------------------------------------------------------

    def start(self):
        self._choose_loader()
        self._start_display()
        if not (self.prefix / "system.reg").exists():
            self.prefix.mkdir(parents=True, exist_ok=True)
            subprocess.run([*self._wine_command, "wineboot", "-i"], env=self.env, check=True,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)
            subprocess.run([*self._wineserver_command, "-w"], env=self.env, timeout=120)
        # A persistent server makes each start cost milliseconds instead of half a second. One
        # left running by an earlier, killed session serves as well.
        # (The server goes on in the background holding what it inherited: no pipes to it.)
        with tempfile.TemporaryFile() as errors:
            started = subprocess.run([*self._wineserver_command, "-p"], env=self.env, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=errors, timeout=60)
            errors.seek(0)
            message = errors.read()
        # A server that is already running makes -p fail (sometimes silently): it serves as well,
        # and a server that does not work makes the next step fail with its own message.
        del started, message
        # Without a window manager, closing a dialog takes seconds unless windows are unmanaged.
        self.wine("reg", "add", r"HKCU\Software\Wine\X11 Driver", "/v", "Managed",
                  "/t", "REG_SZ", "/d", "N", "/f")
        self._choose_build()

    def _choose_loader(self):
        # Debian's `wine` starts the 32-bit loader whenever it is installed, even where the
        # kernel cannot execute it; the 64-bit loader then serves for everything.
        probe = subprocess.run(["wine", "--version"], env=self.env, capture_output=True, timeout=60)
        if probe.returncode == 0:
            return
        loader = shutil.which("wine64") or "/usr/lib/wine/wine64"
        server = shutil.which("wineserver64") or "/usr/lib/wine/wineserver64"
        if not (Path(loader).exists() and Path(server).exists()):
            raise RuntimeError(f"wine does not start ({probe.stderr.decode(errors='replace').strip()}) "
                               "and no 64-bit loader was found")
        self._wine_command, self._wineserver_command = [loader], [server]
        self.env.update(WINELOADER=loader, WINESERVER=server)

    def _choose_build(self):
        for tool in ("run", "automate"):
            if not (self.windows_build / "tools" / f"{tool}.exe").exists():
                raise RuntimeError(f"{self.windows_build}/tools/{tool}.exe is missing: build the Windows tree first")
        # run.exe without arguments answers "error usage": proof that 32-bit code runs here.
        probe = self.wine(self.windows_build / "tools" / "run.exe", check=False, timeout=120)
        if probe.stdout.startswith(b"error usage"):
            return
        answer = f"run.exe answered {probe.stdout!r}, {probe.stderr!r} (status {probe.returncode})"
        # Only a machine that cannot run 32-bit code at all may fall back: anywhere else the
        # product failing to start is a fault the suites must show, not run around.
        reason = why_32bit_code_cannot_run()
        if reason is None:
            raise RuntimeError(f"this machine runs 32-bit programs, but the i686 runner does not start under Wine: {answer}")
        if self.windows64_build is None:
            raise RuntimeError(f"this machine cannot run 32-bit code ({reason}) and VESK_WINDOWS64_BUILD "
                               f"(an x86-64 build of the same tree) is not set; {answer}")
        self.run_build, self.bits, self.no_32bit_reason = self.windows64_build, 64, reason
        for tool in ("run", "automate"):
            if not self.tool(tool).exists():
                raise RuntimeError(f"{self.tool(tool)} is missing: build the x86-64 Windows tree first")

    def stop(self):
        kill_leftovers()
        subprocess.run([*self._wineserver_command, "-k"], env=self.env, timeout=60)
        # -k only asks the server to end: wait until it has, so that the next suite's server is
        # not refused by this one and then left without one while it goes.
        subprocess.run([*self._wineserver_command, "-w"], env=self.env, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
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

    @property
    def wine_command(self):
        """The loader to run a Windows program with: `wine`, or the 64-bit loader where `wine` cannot start."""
        return list(self._wine_command)

    def _environment(self, extra):
        return self.env if not extra else {**self.env, **{k: str(v) for k, v in extra.items()}}

    def wine(self, *args, timeout=60, check=True, env=None, loader=None):
        """Runs a Windows program (or a builtin such as reg) and returns its CompletedProcess;
        `env` adds variables for this run, `loader` names a Wine loader to use instead of the usual one."""
        # Output goes through files: a background process of Wine's may inherit a pipe and hold it open.
        command = [*([loader] if loader else self._wine_command), *map(str, args)]
        if loader:
            env = {**(env or {}), "WINELOADER": loader}
        with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
            process = subprocess.Popen(command, env=self._environment(env), stdin=subprocess.DEVNULL, stdout=out,
                                       stderr=err)
            try:
                process.wait(timeout=timeout)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
                raise
            out.seek(0)
            err.seek(0)
            result = subprocess.CompletedProcess(command, process.returncode, out.read(), err.read())
        if check and result.returncode != 0:
            raise WineCommandFailed(result.returncode, command, result.stdout, result.stderr)
        return result

    def tool(self, name):
        return self.tools / f"{name}.exe"

    def host_tool(self, name):
        return self.host_build / "tools" / name

    def launch(self, exe, args=None, cmdline=None, cwd=None, capture_output=False, pass_std=False,
               watch=False, env=None, start_timeout=60, unset=()):
        """Starts a Windows program under the runner and returns once its Windows pid is known.

        The command line is the program's quoted Windows path followed by the quoted args, or
        exactly `cmdline` when given (the launcher reads its own command line, so tests may need
        it verbatim). It travels in a UTF-8 file, so no text is lost between Linux and Windows.
        `watch` records every top-level window the process ever owns (Launched.seen_windows).
        `capture_output` gives the process files as stdout and stderr (Launched.output).
        `env` adds variables for this process (LANG, for instance, sets its locale); `unset` names
        variables it starts without, such as those Wine sets from the user's profile."""
        # A str is the program's Windows path as it stands (on a drive that `drive` made, say).
        windows_exe = exe if isinstance(exe, str) else self.to_windows(exe)
        exe = Path(windows_exe.replace("\\", "/")) if isinstance(exe, str) else Path(exe)
        if cmdline is None:
            cmdline = " ".join(quote_argument(a) for a in [windows_exe, *map(str, args or [])])
        elif args:
            raise ValueError("give args or cmdline, not both")
        folder = Path(tempfile.mkdtemp(prefix="launch-", dir=self._scratch))
        (folder / "cmdline.txt").write_bytes(cmdline.encode("utf-8"))
        command = [*self._wine_command, str(self.tool("run")), "--records", self.to_windows(folder / "runner.txt"),
                   "--cmdline-file", self.to_windows(folder / "cmdline.txt")]
        if cwd is not None:
            # A str is a Windows path as it stands (on a drive that `drive` made, say).
            command += ["--cwd", cwd if isinstance(cwd, str) else self.to_windows(cwd)]
        if pass_std:
            command.append("--std")
        if capture_output:
            command += ["--stdout", self.to_windows(folder / "stdout.txt"),
                        "--stderr", self.to_windows(folder / "stderr.txt")]
        if watch:
            command.append("--watch")
        for variable in unset:
            command += ["--unset", variable]
        command.append(windows_exe)
        try:
            return Launched(self, command, self._environment(env), f"{exe.name} ({cmdline})", folder, start_timeout)
        except RunnerNeverStarted:
            # Seen under heavy load, with dozens of Wine processes starting at once: the loader
            # gives up on the runner before its first line. Nothing ran, so it is started again.
            return Launched(self, command, self._environment(env), f"{exe.name} ({cmdline})", folder, start_timeout)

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
        # Under load Wine's reg.exe now and then ends with 1 without a word (a file it cannot take
        # gets a message). The import only sets values and deletes keys: running it again is safe.
        # The 32-bit reg.exe that Debian's `wine` starts where 32-bit code runs writes into the
        # 64-bit view but leaves its keys in place when told to delete them: the 64-bit one does both.
        loader = (shutil.which("wine64") or "/usr/lib/wine/wine64") if view == 64 else None
        for attempt in range(3):
            result = self.wine("reg", "import", self.to_windows(path), f"/reg:{view}", check=False, loader=loader)
            if result.returncode == 0 or result.stderr.strip():
                break
            time.sleep(0.2)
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

    @contextlib.contextmanager
    def drive(self, letter, folder):
        """A drive of the prefix, `letter`:, for a folder of this machine while the block runs. Wine
        reads the prefix's dosdevices links when a path names the drive, so no restart is needed."""
        link = self.prefix / "dosdevices" / f"{letter.lower()}:"
        assert not link.exists() and not link.is_symlink(), f"drive {letter}: is taken"
        link.symlink_to(Path(folder).resolve())
        try:
            yield f"{letter.upper()}:\\"
        finally:
            link.unlink()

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
