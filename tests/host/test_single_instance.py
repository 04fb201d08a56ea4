"""Single instance on the real JVM: later launches hand their arguments to the running first
instance's secondaryMain and end with its answer."""

import os
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import time
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

import pytest

from scenarios import RUN_TIMEOUT
import single_instance_cases as si  # noqa: E402 (found through the path scenarios adds)

VOID, INT, NONE = si.VOID, si.INT, si.NONE
# The application of each kind of secondaryMain.
MAIN_CLASSES = {VOID: "vesk.e2e.instance.VoidSecondary", INT: "vesk.e2e.instance.IntSecondary",
                NONE: "vesk.e2e.instance.NoSecondary"}


def decode(line):
    method, count, *arguments = line.split("\t")
    texts = [bytes.fromhex(a[:-1]).decode("utf-16-be") if a != "." else "" for a in arguments]
    assert len(texts) == int(count), line
    return method, texts


class App:
    """One single-instance launcher; its first instance runs in the background until stopped."""

    def __init__(self, scenario, tmp_path, kind, single="yes", app_type=None, delay=0, hold=False,
                 exit_code=si.FIRST_EXIT, *, env, private_folder):
        self.folder, self.env, self.private_folder = tmp_path, env, private_folder
        self.log, self.stop_file, self.hold = tmp_path / "calls.log", tmp_path / "stop", tmp_path / "hold"
        vm = f"-Dvesk.log={self.log} -Dvesk.stop={self.stop_file} -Dvesk.hold={self.hold} -Dvesk.exit={exit_code}"
        if delay:
            vm += f" -Dvesk.delay={delay}"
        application = {"Single Instance": single, "Application Type": app_type}
        self.scenario = scenario("app").configure(MAIN_CLASSES[kind], vm=vm, application=application)
        self.launcher = self.scenario.launcher
        self.processes = []
        if not hold:
            self.hold.touch()

    @property
    def block_name(self):
        """The shared block's name: the launcher's path with "/" made "_"."""
        return str(self.launcher).replace("/", "_")

    @property
    def block(self):
        """The host's shared block, a file in the user's private folder."""
        return self.private_folder / self.block_name

    def start(self, *arguments):
        err = open(self.folder / f"stderr-{len(self.processes)}.txt", "wb")
        process = subprocess.Popen([str(self.launcher), *arguments], cwd=self.folder, stdout=subprocess.DEVNULL,
                                   stderr=err, env=dict(os.environ, LANG="C.UTF-8", LC_ALL="C.UTF-8", **self.env))
        process.err_path = err.name
        self.processes.append(process)
        return process

    def start_first(self, *arguments, wait_for_main=True):
        mains = len(self.main_calls()) + 1
        first = self.start(*arguments)
        if wait_for_main:
            self.wait_until(lambda: len(self.main_calls()) == mains, "main")
        else:
            self.wait_until(self.block.exists, "the shared block")
        return first

    def later(self, *arguments, env=None):
        return self.scenario.run(*arguments, env=dict(self.env, **(env or {})))

    def calls(self):
        if not self.log.exists():
            return []
        text = self.log.read_text("utf-8")
        return [decode(line) for line in text[:text.rfind("\n") + 1].splitlines()]

    def main_calls(self):
        return [arguments for method, arguments in self.calls() if method == "main"]

    def secondary_calls(self):
        return [arguments for method, arguments in self.calls() if method == "secondaryMain"]

    def wait_until(self, condition, what, timeout=RUN_TIMEOUT):
        deadline = time.monotonic() + timeout
        while not condition():
            assert time.monotonic() < deadline, f"no {what} within {timeout} s; calls {self.calls()}"
            assert all(p.poll() is None for p in self.processes[:1]), f"the first instance ended waiting for {what}"
            time.sleep(0.01)

    def stop(self):
        self.stop_file.touch()
        self.hold.touch()
        return [p.wait(timeout=RUN_TIMEOUT) for p in self.processes]

    def kill_all(self):
        for process in self.processes:
            if process.poll() is None:
                process.kill()
                process.wait()


def short_folder(mode):
    """A new folder with a short path (a socket's path is at most 107 bytes)."""
    folder = Path(tempfile.mkdtemp(prefix="vesk-test-", dir="/tmp"))
    folder.chmod(mode)
    return folder


@pytest.fixture
def runtime_dir():
    """A private runtime folder, as the system gives each user in XDG_RUNTIME_DIR."""
    folder = short_folder(0o700)
    yield folder
    shutil.rmtree(folder)


@pytest.fixture
def app(scenario, tmp_path, runtime_dir):
    """Makes single-instance launchers; by default their objects live in `runtime_dir`/vesk."""
    made = []

    def make(*args, env=None, private_folder=None, **kwargs):
        if env is None:
            env, private_folder = {"XDG_RUNTIME_DIR": str(runtime_dir)}, runtime_dir / "vesk"
        made.append(App(scenario, tmp_path, *args, env=env, private_folder=private_folder, **kwargs))
        return made[-1]
    yield make
    for each in made:
        each.kill_all()


@pytest.mark.parametrize("case", si.FORWARDING)
def test_later_launch_reaches_secondary_main(app, case):
    kind, arguments, code, received = si.FORWARDING[case]
    running = app(kind, hold=kind == VOID)
    running.start_first("first")
    later = running.later(*arguments)
    assert (later.code, later.out, later.err) == (code, "", "")
    if received:
        running.wait_until(lambda: running.secondary_calls(), "secondaryMain call")
    assert running.secondary_calls() == received
    assert running.stop() == [si.FIRST_EXIT]
    assert running.calls()[0] == ("main", ["first"])


@pytest.mark.parametrize("main_class", [VOID, INT])
def test_an_exception_from_secondary_main_is_printed_after_the_answer(app, main_class):
    running = app(main_class)
    first = running.start_first()
    # Void: 0 was posted before the call; int: what the VM's call gives back when it throws.
    assert running.later("throw").code == 0
    errors_file = Path(first.err_path)
    running.wait_until(lambda: errors_file.read_text("utf-8").endswith("\n"), "the printed exception")
    assert running.stop() == [si.FIRST_EXIT]
    errors = errors_file.read_text("utf-8")
    assert errors.startswith('Exception in thread "Thread-0" java.lang.IllegalStateException: thrown by secondaryMain\n')


def test_int_answer_waits_for_secondary_main_to_return(app):
    running = app(INT, hold=True)
    running.start_first()
    later = running.start("code=42")
    running.wait_until(lambda: running.secondary_calls(), "secondaryMain call")
    time.sleep(0.3)
    assert later.poll() is None, "the later launch ended before secondaryMain returned"
    running.hold.touch()
    assert later.wait(timeout=RUN_TIMEOUT) == 42
    assert running.stop()[0] == si.FIRST_EXIT


def test_without_secondary_main_the_later_launch_ends_with_the_first_instances_code(app):
    running = app(NONE)
    first = running.start_first()
    later = running.start("x")
    time.sleep(0.5)
    assert later.poll() is None, "the later launch ended while the first instance runs"
    assert running.stop() == [si.FIRST_EXIT] * 2
    errors = Path(first.err_path).read_text("utf-8")
    assert "java.lang.NoSuchMethodError: secondaryMain" in errors, errors
    assert running.secondary_calls() == []


@pytest.mark.parametrize("exit_code", si.FIRST_INSTANCE_EXITS)
def test_later_launch_ends_with_the_code_of_a_first_instance_that_ends(app, exit_code):
    running = app(NONE, exit_code=exit_code)
    running.start_first()
    later = running.start("x")
    time.sleep(0.5)
    assert later.poll() is None, "the later launch ended while the first instance runs"
    assert running.main_calls() == [[]]  # it waits for the first instance's answer
    # The host's status keeps the low 8 bits of the code: 259 shows as 3.
    assert running.stop() == [exit_code & 0xFF] * 2


def test_a_held_int_call_does_not_hold_up_the_next_later_launch(app, tmp_path):
    running = app(INT)
    running.start_first()
    released = tmp_path / "release"
    held = running.start(*si.held_call(5, released))
    running.wait_until(lambda: running.secondary_calls(), "the held call")
    assert running.later("code=9").code == 9
    assert held.poll() is None, "the held call's launch ended before its call returned"
    released.touch()
    assert held.wait(timeout=RUN_TIMEOUT) == 5
    assert running.secondary_calls() == [si.held_call(5, released), ["code=9"]]
    running.processes.remove(held)
    assert running.stop() == [si.FIRST_EXIT]


def test_launch_before_main_starts_is_held_until_then(app):
    running = app(VOID, delay=1500)
    running.start_first("first", wait_for_main=False)
    assert running.calls() == []
    later = running.later("early")
    assert later.code == 0
    running.wait_until(lambda: running.secondary_calls(), "secondaryMain call")
    # The call waits for the moment main is invoked; from then on both run at once, so which of
    # the two logs first is up to the threads.
    assert sorted(running.calls()) == [("main", ["first"]), ("secondaryMain", ["early"])]
    assert running.stop() == [si.FIRST_EXIT]


@pytest.mark.parametrize("case", si.NOT_SINGLE)
def test_other_settings_give_two_full_instances(app, case):
    single, app_type = si.NOT_SINGLE[case]
    running = app(VOID, single=single, app_type=app_type)
    running.start_first("one")
    running.start("two")
    running.wait_until(lambda: len(running.calls()) == 2, "second main")
    assert sorted(running.calls()) == [("main", ["one"]), ("main", ["two"])]
    assert not running.block.exists()
    assert running.stop() == [si.FIRST_EXIT] * 2


def test_crashed_first_instance_does_not_lock_out_the_next_launch(app):
    running = app(VOID)
    crashed = running.start_first("crashes")
    crashed.send_signal(signal.SIGKILL)
    crashed.wait()
    assert running.block.exists()  # left behind, as a crash leaves it
    running.processes.clear()
    running.start_first("next")
    assert running.main_calls() == [["crashes"], ["next"]]
    assert running.later("forwarded").code == 0
    running.wait_until(lambda: running.secondary_calls(), "secondaryMain call")
    assert running.secondary_calls() == [["forwarded"]]
    assert running.stop() == [si.FIRST_EXIT]
    assert not running.block.exists()  # the last holder removes it


def test_later_launch_killed_while_it_waits_does_not_lock_out_the_next(app):
    running = app(INT, hold=True)
    running.start_first()
    killed = running.start("code=5")
    running.wait_until(lambda: running.secondary_calls(), "secondaryMain call")
    killed.kill()  # waiting for its answer
    killed.wait()
    running.processes.remove(killed)
    running.hold.touch()
    assert running.later("code=9").code == 9
    assert running.secondary_calls() == [["code=5"], ["code=9"]]
    assert running.stop() == [si.FIRST_EXIT]


@pytest.mark.parametrize("round_number", range(3))
def test_fifty_concurrent_later_launches_each_get_their_own_answer(app, round_number):
    running = app(INT)
    running.start_first()
    lists = si.concurrent_lists(round_number)
    with ThreadPoolExecutor(max_workers=len(lists)) as pool:
        codes = list(pool.map(lambda arguments: running.later(*arguments).code, lists))
    assert codes == list(range(1, 51))
    forwarded = running.secondary_calls()
    assert sorted(forwarded) == sorted(lists)
    assert running.stop() == [si.FIRST_EXIT]


needs_root = pytest.mark.skipif(os.getuid() != 0, reason="acts as another user")
NOBODY = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"]


def as_nobody(*command, **popen):
    """Starts a command as the unprivileged user nobody."""
    return subprocess.Popen([*NOBODY, *map(str, command)], **popen)


# What another user tries against the objects of a running first instance, one line per try.
PROBE = """
import socket, sys
block, folder, queue = sys.argv[1:]
def attempt(action):
    try:
        action()
        return "done"
    except PermissionError:
        return "refused"
tries = [lambda: open(block, "rb").read(),
         lambda: socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM).bind(folder + "/thread-1"),
         lambda: socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM).sendto(b"12345678", queue)]
print(" ".join(attempt(action) for action in tries))
"""


def send_answer_as(uid, queue, message_id, value):
    """Sends an instance message to a thread's queue as `uid`, through a socket connected
    beforehand: only that way can another user reach the queue at all."""
    with socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM) as sender:
        sender.connect(str(queue))
        child = os.fork()
        if child == 0:
            try:
                os.setuid(uid)
                sender.send(struct.pack("<II", message_id, value))
            finally:
                os._exit(0)
        os.waitpid(child, 0)


@needs_root
def test_another_user_can_neither_reach_the_objects_nor_answer_a_later_launch(app):
    running = app(NONE)
    running.start_first()
    later = running.start("x")
    queue = running.private_folder / f"thread-{later.pid}"
    running.wait_until(queue.exists, "the later launch's queue")
    time.sleep(0.5)  # it waits for its answer now
    probe = as_nobody(sys.executable, "-c", PROBE, running.block, running.private_folder, queue,
                      stdout=subprocess.PIPE, text=True)
    assert probe.communicate(timeout=RUN_TIMEOUT)[0] == "refused refused refused\n"
    message_id = struct.unpack_from("<I", running.block.read_bytes(), 8)[0]
    send_answer_as(65534, queue, message_id, 99)  # handed a socket, another user is still dropped
    time.sleep(0.5)
    assert later.poll() is None
    send_answer_as(os.getuid(), queue, message_id, 42)
    assert later.wait(timeout=RUN_TIMEOUT) == 42
    assert running.stop() == [si.FIRST_EXIT, 42]
    assert sorted(path.name for path in running.private_folder.iterdir()) == [], "names left behind"


# A block another user made first and holds, as a running first instance would (a shared lock on
# byte 1), filled with "S".
SQUAT_BLOCK = """
import fcntl, os, struct, sys
os.umask(0)
descriptor = os.open(sys.argv[1], os.O_RDWR | os.O_CREAT, 0o666)
os.write(descriptor, b"S" * 2100)
fcntl.fcntl(descriptor, fcntl.F_OFD_SETLK, struct.pack("hhqqi4x", fcntl.F_RDLCK, 0, 1, 1, 0))
print("ready", flush=True)
sys.stdin.read()
"""


@needs_root
def test_a_block_another_user_made_first_in_shared_memory_changes_nothing(app):
    running = app(INT)
    squatted = Path("/dev/shm") / running.block_name
    squatter = as_nobody(sys.executable, "-c", SQUAT_BLOCK, squatted, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                         text=True)
    try:
        assert squatter.stdout.readline() == "ready\n"
        running.start_first("first")
        assert running.later("code=5", "private").code == 5
        assert running.later("code=6").code == 6
        assert running.secondary_calls() == [["code=5", "private"], ["code=6"]]
        assert running.stop() == [si.FIRST_EXIT]
        assert running.main_calls() == [["first"]]
        assert squatted.read_bytes() == b"S" * 2100
    finally:
        squatter.stdin.close()
        squatter.wait(timeout=RUN_TIMEOUT)
        squatted.unlink(missing_ok=True)


@pytest.fixture
def shared_tmp():
    """A temporary folder every user may write to, as /tmp."""
    folder = short_folder(0o1777)
    yield folder
    shutil.rmtree(folder)


def fallback_folder(temporary):
    return temporary / f"vesk-{os.getuid()}"


@needs_root
@pytest.mark.parametrize("runtime_mode, runtime_owner", [
    (None, None),          # no runtime folder named
    (0o700, 65534),        # another user's
    (0o755, 0),            # others may enter it
])
def test_without_a_private_runtime_folder_the_objects_live_in_a_private_folder_in_tmpdir(
        app, shared_tmp, runtime_mode, runtime_owner):
    runtime = ""
    if runtime_mode is not None:
        runtime = shared_tmp / "runtime"
        runtime.mkdir(mode=runtime_mode)
        runtime.chmod(runtime_mode)
        os.chown(runtime, runtime_owner, runtime_owner)
    folder = fallback_folder(shared_tmp)
    running = app(INT, env={"XDG_RUNTIME_DIR": str(runtime), "TMPDIR": str(shared_tmp)}, private_folder=folder)
    running.start_first("first")
    for (path, mode) in [(folder, 0o40700), (running.block, 0o100600)]:
        status = path.lstat()
        assert (status.st_mode, status.st_uid) == (mode, 0), path
    assert running.later("code=4").code == 4
    assert running.secondary_calls() == [["code=4"]]
    assert running.stop() == [si.FIRST_EXIT]
    if runtime:
        assert list(runtime.iterdir()) == []


def tree(folder):
    """Every path under `folder` with what it is: the target of a link, the bytes of a file."""
    found = {}
    for path in sorted(folder.rglob("*")):
        found[path] = os.readlink(path) if path.is_symlink() else path.read_bytes() if path.is_file() else "folder"
    return found


# Made before the launches, in the temporary folder $T, where the user's folder is $F and the
# block would be $B; and why the trace says single instance is off then.
NOT_PRIVATE = {
    "another user's folder": (True, 'mkdir -m 700 "$F"', "the folder $F belongs to another user (uid 65534)"),
    "another user's folder open to all": (True, 'mkdir -m 777 "$F"',
                                          "the folder $F belongs to another user (uid 65534)"),
    "a link to another user's folder": (True, 'mkdir -m 700 "$T/elsewhere" && ln -s "$T/elsewhere" "$F"',
                                        "the folder $F is a symbolic link"),
    "this user's folder open to others": (False, 'mkdir -m 755 "$F"', "the folder $F is open to other users (mode 0755)"),
    "another user's block": (False, 'mkdir -m 700 "$F" && printf S > "$B" && chmod 600 "$B" && chown nobody "$B"',
                             "the shared block $B belongs to another user (uid 65534)"),
    "this user's block others may read": (False, 'mkdir -m 700 "$F" && printf S > "$B" && chmod 640 "$B"',
                                          "the shared block $B is open to other users (mode 0640)"),
    "this user's block others may write": (False, 'mkdir -m 700 "$F" && printf S > "$B" && chmod 602 "$B"',
                                           "the shared block $B is open to other users (mode 0602)"),
}


@needs_root
@pytest.mark.parametrize("case", NOT_PRIVATE)
def test_objects_that_are_not_the_users_alone_give_independent_launches(app, shared_tmp, tmp_path, case):
    by_nobody, command, reason = NOT_PRIVATE[case]
    folder = fallback_folder(shared_tmp)
    log = tmp_path / "decisions.log"
    running = app(VOID, env={"XDG_RUNTIME_DIR": "", "TMPDIR": str(shared_tmp), "VESK_LOG": str(log)},
                  private_folder=folder)
    names = {"T": str(shared_tmp), "F": str(folder), "B": str(running.block)}
    made = subprocess.run([*(NOBODY if by_nobody else []), "sh", "-c", command], env=dict(os.environ, **names))
    assert made.returncode == 0
    before = tree(shared_tmp)
    running.start_first("one")
    running.start_first("two")
    assert running.stop() == [si.FIRST_EXIT] * 2
    assert running.calls() == [("main", ["one"]), ("main", ["two"])]
    assert tree(shared_tmp) == before
    # Each launch says why it runs on its own.
    for name, value in names.items():
        reason = reason.replace(f"${name}", value)
    off = [line for line in log.read_text(encoding="utf-8").splitlines() if line.startswith("single instance: off")]
    assert off == [f"single instance: off for this launch, which runs as an ordinary instance: {reason}"] * 2


def test_a_later_launchs_log_says_it_handed_its_arguments_over(app, tmp_path):
    running = app(INT)
    running.start_first("first")
    log = tmp_path / "later.log"
    later = running.later("a", env={"VESK_LOG": str(log)})
    assert later.code == 7
    lines = log.read_text(encoding="utf-8").splitlines()
    assert ("single instance: the first instance runs; this launch hands it the arguments and waits for its "
            "answer") in lines
    assert not any(line.startswith(("JRE Path", "JVM library")) for line in lines)  # no runtime looked for
    assert lines[-1] == "exit code 7"
    assert running.stop() == [si.FIRST_EXIT]
