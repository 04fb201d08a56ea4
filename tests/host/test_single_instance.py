"""Single instance on the real JVM: later launches hand their arguments to the running first
instance's secondaryMain and end with its answer."""

import os
import signal
import socket
import struct
import subprocess
import time
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

import pytest

from scenarios import RUN_TIMEOUT

VOID, INT, NONE = "vesk.e2e.instance.VoidSecondary", "vesk.e2e.instance.IntSecondary", "vesk.e2e.instance.NoSecondary"
FAILED = 255  # -1 as the shell sees it


def decode(line):
    method, count, *arguments = line.split("\t")
    texts = [bytes.fromhex(a[:-1]).decode("utf-16-be") if a != "." else "" for a in arguments]
    assert len(texts) == int(count), line
    return method, texts


class App:
    """One single-instance launcher; its first instance runs in the background until stopped."""

    def __init__(self, scenario, tmp_path, main_class, single="yes", app_type=None, delay=0, hold=False):
        self.folder = tmp_path
        self.log, self.stop_file, self.hold = tmp_path / "calls.log", tmp_path / "stop", tmp_path / "hold"
        vm = f"-Dvesk.log={self.log} -Dvesk.stop={self.stop_file} -Dvesk.hold={self.hold} -Dvesk.exit=3"
        if delay:
            vm += f" -Dvesk.delay={delay}"
        application = {"Single Instance": single, "Application Type": app_type}
        self.scenario = scenario("app").configure(main_class, vm=vm, application=application)
        self.launcher = self.scenario.launcher
        self.processes = []
        if not hold:
            self.hold.touch()

    @property
    def block(self):
        """The host's shared block: the launcher's path with "/" made "_", under /dev/shm."""
        return Path("/dev/shm") / str(self.launcher).replace("/", "_")

    def start(self, *arguments):
        err = open(self.folder / f"stderr-{len(self.processes)}.txt", "wb")
        process = subprocess.Popen([str(self.launcher), *arguments], cwd=self.folder, stdout=subprocess.DEVNULL,
                                   stderr=err, env=dict(os.environ, LANG="C.UTF-8", LC_ALL="C.UTF-8"))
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

    def later(self, *arguments):
        return self.scenario.run(*arguments)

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


@pytest.fixture
def app(scenario, tmp_path):
    made = []

    def make(*args, **kwargs):
        made.append(App(scenario, tmp_path, *args, **kwargs))
        return made[-1]
    yield make
    for each in made:
        each.kill_all()


@pytest.mark.parametrize("main_class, arguments, code, received", [
    # The void variant's secondaryMain is held until the application stops: its later launch
    # has ended all the same.
    (VOID, ["a", "b c"], 0, [["a", "b c"]]),
    (INT, ["a", "b c"], 7, [["a", "b c"]]),
    (VOID, [], 0, [[""]]),                      # no arguments: one empty text
    (VOID, ["x", "", "y"], 0, [["x"]]),           # an empty argument ends the list
    (VOID, ["x" * 518], 0, [["x" * 518]]),        # 1038 bytes and the final zero: 1040, forwarded
    (VOID, ["x" * 519], FAILED, []),              # 1040 and the final zero: refused, nothing posted
    (VOID, ["ünïcödé", "漢字 かな", "😀", "Ω\u0301"], 0, [["ünïcödé", "漢字 かな", "😀", "Ω\u0301"]]),
])
def test_later_launch_reaches_secondary_main(app, main_class, arguments, code, received):
    running = app(main_class, hold=main_class == VOID)
    running.start_first("first")
    later = running.later(*arguments)
    assert (later.code, later.out, later.err) == (code, "", "")
    if received:
        running.wait_until(lambda: running.secondary_calls(), "secondaryMain call")
    assert running.secondary_calls() == received
    assert running.stop() == [3]
    assert running.calls()[0] == ("main", ["first"])


@pytest.mark.parametrize("main_class", [VOID, INT])
def test_an_exception_from_secondary_main_is_printed_after_the_answer(app, main_class):
    running = app(main_class)
    first = running.start_first()
    # Void: 0 was posted before the call; int: what the VM's call gives back when it throws.
    assert running.later("throw").code == 0
    errors_file = Path(first.err_path)
    running.wait_until(lambda: errors_file.read_text("utf-8").endswith("\n"), "the printed exception")
    assert running.stop() == [3]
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
    assert running.stop()[0] == 3


def test_without_secondary_main_the_later_launch_ends_with_the_first_instances_code(app):
    running = app(NONE)
    first = running.start_first()
    later = running.start("x")
    time.sleep(0.5)
    assert later.poll() is None, "the later launch ended while the first instance runs"
    assert running.stop() == [3, 3]
    errors = Path(first.err_path).read_text("utf-8")
    assert "java.lang.NoSuchMethodError: secondaryMain" in errors, errors
    assert running.secondary_calls() == []


def test_launch_before_main_starts_is_held_until_then(app):
    running = app(VOID, delay=1500)
    running.start_first("first", wait_for_main=False)
    assert running.calls() == []
    later = running.later("early")
    assert later.code == 0
    running.wait_until(lambda: running.secondary_calls(), "secondaryMain call")
    assert running.calls() == [("main", ["first"]), ("secondaryMain", ["early"])]
    assert running.stop() == [3]


@pytest.mark.parametrize("single, app_type", [("Yes", None), ("yes", "service"), ("", None)])
def test_other_settings_give_two_full_instances(app, single, app_type):
    running = app(VOID, single=single, app_type=app_type)
    running.start_first("one")
    running.start("two")
    running.wait_until(lambda: len(running.calls()) == 2, "second main")
    assert sorted(running.calls()) == [("main", ["one"]), ("main", ["two"])]
    assert not running.block.exists()
    assert running.stop() == [3, 3]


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
    assert running.stop() == [3]
    assert not running.block.exists()  # the last holder removes it


def test_later_launch_killed_while_it_holds_the_block_does_not_lock_out_the_next(app):
    running = app(INT, hold=True)
    running.start_first()
    killed = running.start("code=5")
    running.wait_until(lambda: running.secondary_calls(), "secondaryMain call")
    killed.kill()  # it held the argument area, waiting for its answer
    killed.wait()
    running.processes.remove(killed)
    running.hold.touch()
    assert running.later("code=9").code == 9
    assert running.secondary_calls() == [["code=5"], ["code=9"]]
    assert running.stop() == [3]


@pytest.mark.parametrize("round_number", range(3))
def test_fifty_concurrent_later_launches_each_get_their_own_answer(app, round_number):
    running = app(INT)
    running.start_first()
    lists = [[f"code={n}", f"launch {n} of round {round_number}", "ü" * (n % 5 + 1), "漢" * n] for n in range(1, 51)]
    with ThreadPoolExecutor(max_workers=50) as pool:
        codes = list(pool.map(lambda arguments: running.later(*arguments).code, lists))
    assert codes == list(range(1, 51))
    forwarded = running.secondary_calls()
    assert sorted(forwarded) == sorted(lists)
    assert running.stop() == [3]


def send_reply_as(uid, block, thread_id, value):
    """Posts an instance message to a thread's queue from a process running as `uid`."""
    message_id = struct.unpack_from("<I", block.read_bytes(), 8)[0]
    child = os.fork()
    if child == 0:
        try:
            os.setuid(uid)
            with socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM) as sender:
                # The queue's name carries its owner's user, which is this test's (root).
                sender.sendto(struct.pack("<II", message_id, value), f"\0vesk-thread-0-{thread_id}".encode())
        finally:
            os._exit(0)
    os.waitpid(child, 0)


@pytest.mark.skipif(os.getuid() != 0, reason="needs to send as another user")
def test_a_later_launch_takes_its_answer_from_its_own_user_only(app):
    running = app(NONE)
    running.start_first()
    later = running.start("x")
    running.wait_until(lambda: later.poll() is None and running.block.exists(), "later launch")
    time.sleep(0.5)  # it waits for its answer now
    send_reply_as(65534, running.block, later.pid, 99)  # another user: dropped
    time.sleep(0.5)
    assert later.poll() is None
    send_reply_as(os.getuid(), running.block, later.pid, 42)
    assert later.wait(timeout=RUN_TIMEOUT) == 42
    assert running.stop() == [3, 42]


def test_a_later_launchs_log_says_it_handed_its_arguments_over(app, tmp_path):
    running = app(INT)
    running.start_first("first")
    log = tmp_path / "later.log"
    later = running.scenario.run("a", env={"VESK_LOG": str(log)})
    assert later.code == 7
    lines = log.read_text(encoding="utf-8").splitlines()
    assert ("single instance: the first instance runs; this launch hands it the arguments and waits for its "
            "answer") in lines
    assert not any(line.startswith(("JRE Path", "JVM library")) for line in lines)  # no runtime looked for
    assert lines[-1] == "exit code 7"
    assert running.stop() == [3]
