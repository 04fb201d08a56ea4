"""Single instance under Wine: the first launch of a launcher runs the application (the stand-in
JVM library); every later launch hands its arguments to it, the stand-in's secondaryMain logs
them, and the later launch ends with the answer. The named objects are looked up by name from
another process (automate.exe instance), not taken from the launcher."""

import json
import subprocess
import time
from concurrent.futures import ThreadPoolExecutor

import pytest

from hosting_fixtures import APP_CLASS, FAILED, hosting, scripted, unhexed
import single_instance_cases as si  # noqa: E402 (found through the path hosting_fixtures adds)

__all__ = ["hosting"]  # fixtures used by name

WAIT = 60
CLASSIC_LIMIT = 260
VOID, INT, NONE = si.VOID, si.INT, si.NONE
# The stand-in's entry points of each kind of secondaryMain.
ENTRY_POINTS = {VOID: ["main", "secondaryMain"], INT: ["main", "secondaryMainInt"], NONE: ["main"]}


class Instances:
    """A single-instance launcher whose first instance runs until the test stops it: main leaves a
    long-lived thread, and System.exit(3) once the stop file exists."""

    def __init__(self, hosting, kind, single="yes", app_type=None, hold=False, create_delay=None,
                 exit_code=si.FIRST_EXIT, folder=None, name="app.exe"):
        self.hosting, self.wine = hosting, hosting.wine
        self.stop_file, self.hold = hosting.folder / "stop", hosting.folder / "hold"
        if not hold:
            self.hold.touch()
        vm = scripted(methods={APP_CLASS: ENTRY_POINTS[kind]}, linger_ms=600000, exit_code=exit_code,
                      exit_when_file=hosting.win(self.stop_file), secondary="code",
                      secondary_hold=hosting.win(self.hold), create_delay=create_delay)
        self.exe = hosting.launcher(vm=vm, application={"Single Instance": single, "Application Type": app_type},
                                    folder=folder, name=name)
        # The launcher's path as the system gives it (in a buffer of 260 units), with every "\"
        # made "_".
        self.name = hosting.win(self.exe).replace("\\", "_")[:259]
        # Our runner cannot start an executable at a path beyond the classic limit: the wine
        # loader does, and gives the low 8 bits of its exit code.
        self.by_loader = len(hosting.win(self.exe)) >= CLASSIC_LIMIT
        self.launched = []

    def start(self, *arguments, keep=True):
        """A launch in the background; stop() waits for those kept."""
        standin_log = {"VESK_STANDIN_LOG": self.hosting.win(self.hosting.log)}
        if self.by_loader:
            launched = subprocess.Popen([*self.wine.wine_command, str(self.exe), *arguments],
                                        env={**self.wine.env, **standin_log}, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        else:
            launched = self.wine.launch(self.exe, args=list(arguments), capture_output=True, env=standin_log)
        if keep:
            self.launched.append(launched)
        return launched

    def start_first(self, *arguments, wait_for_main=True, listening=True):
        mains = len(self.java("main"))
        first = self.start(*arguments)
        if listening:
            self.objects()  # the block exists with its listener
        if wait_for_main:
            self.wait_until(lambda: len(self.java("main")) > mains, "main")
        return first

    def later(self, *arguments):
        with self.start(*arguments, keep=False) as launched:
            return launched.wait(timeout=WAIT)

    def objects(self, timeout_ms=WAIT * 1000):
        """What another process finds under the launcher's names; None when there is no block."""
        result = self.wine.wine(self.wine.tool("automate"), "instance", self.name, timeout_ms,
                                timeout=WAIT + 30, check=False)
        return json.loads(result.stdout) if result.returncode == 0 else None

    def java(self, name):
        return [line for line in self.hosting.lines_so_far() if line.kind == "java" and line.name == name]

    def secondary_calls(self):
        return [[unhexed(a) for a in line.all("arg")] for line in self.java("secondaryMain")]

    def wait_until(self, condition, what):
        deadline = time.monotonic() + WAIT
        while not condition():
            assert time.monotonic() < deadline, f"no {what} within {WAIT} s: {self.hosting.lines_so_far()}"
            time.sleep(0.02)

    def stop(self):
        self.stop_file.touch()
        self.hold.touch()
        return [launched.wait(timeout=WAIT) for launched in self.launched]


@pytest.mark.parametrize("case", si.FORWARDING)
def test_later_launch_reaches_secondary_main(hosting, case):
    kind, arguments, code, received = si.FORWARDING[case]
    code = FAILED if code == si.FAILED else code  # the runner reads the full 32-bit -1
    instances = Instances(hosting, kind, hold=kind == VOID)
    instances.start_first("first")
    assert instances.later(*arguments) == code
    if received:
        instances.wait_until(instances.secondary_calls, "secondaryMain")
    assert instances.secondary_calls() == received
    assert instances.stop() == [si.FIRST_EXIT]
    if received:
        (call,) = instances.java("secondaryMain")
        signature = "([Ljava/lang/String;)" + ("V" if kind == VOID else "I")
        assert (call["class"], call["signature"]) == (APP_CLASS, signature)


def test_named_objects_are_found_by_name_from_another_process(hosting):
    instances = Instances(hosting, VOID)
    first = instances.start_first()
    found = instances.objects()
    assert found["process"] == first.pid
    assert found["message"] == found["registered"] and 0xC000 <= found["message"] <= 0xFFFF
    assert found["listener"] != 0 and found["view_size"] >= 2092
    assert (found["event"], found["signalled"]) == (True, True)  # main has started
    assert instances.stop() == [si.FIRST_EXIT]
    assert instances.objects(timeout_ms=0) is None  # gone with the process that held them


def test_int_answer_waits_for_secondary_main_to_return(hosting):
    instances = Instances(hosting, INT, hold=True)
    instances.start_first()
    later = instances.start("code=42")
    instances.wait_until(instances.secondary_calls, "secondaryMain")
    time.sleep(0.3)
    assert later.running, "the later launch ended before secondaryMain returned"
    instances.hold.touch()
    assert later.wait(timeout=WAIT) == 42
    assert instances.stop()[0] == si.FIRST_EXIT


def test_without_secondary_main_the_later_launch_ends_with_the_first_instances_code(hosting):
    instances = Instances(hosting, NONE)
    first = instances.start_first()
    later = instances.start("x")
    time.sleep(0.5)
    assert later.running, "the later launch ended while the first instance runs"
    # The first instance's worker describes the missing method on its own thread: the instances
    # stop only once it has, or a slow worker would still be on its way when the process ends.
    instances.wait_until(lambda: b"secondaryMain" in first.output("stderr"), "description of the missing method")
    assert instances.stop() == [si.FIRST_EXIT] * 2
    errors = first.output("stderr").decode("utf-8", "replace")
    assert "java.lang.NoSuchMethodError: " in errors and "secondaryMain" in errors, errors
    assert instances.secondary_calls() == []


@pytest.mark.parametrize("exit_code", si.FIRST_INSTANCE_EXITS)
def test_later_launch_ends_with_the_code_of_a_first_instance_that_ends(hosting, exit_code):
    instances = Instances(hosting, NONE, exit_code=exit_code)
    instances.start_first()
    later = instances.start("x")
    time.sleep(0.5)
    assert later.running, "the later launch ended while the first instance runs"
    assert len(instances.java("main")) == 1  # it waits for the first instance's answer
    assert instances.stop() == [exit_code] * 2


def test_a_held_int_call_does_not_hold_up_the_next_later_launch(hosting):
    instances = Instances(hosting, INT)
    instances.start_first()
    released = hosting.win(hosting.folder / "release")
    held = instances.start(*si.held_call(5, released), keep=False)
    instances.wait_until(instances.secondary_calls, "the held call")
    assert instances.later("code=9") == 9
    assert held.running, "the held call's launch ended before its call returned"
    (hosting.folder / "release").touch()
    assert held.wait(timeout=WAIT) == 5
    assert instances.secondary_calls() == [si.held_call(5, released), ["code=9"]]
    assert instances.stop() == [si.FIRST_EXIT]


def test_launch_before_main_starts_is_held_until_then(hosting):
    instances = Instances(hosting, VOID, create_delay=1500)
    instances.start_first("first", wait_for_main=False)
    assert instances.objects()["signalled"] is False
    assert instances.later("early") == 0
    instances.wait_until(instances.secondary_calls, "secondaryMain")
    order = [line.name for line in instances.hosting.lines_so_far() if line.kind == "java"]
    assert order.index("main") < order.index("secondaryMain")
    assert instances.secondary_calls() == [["early"]]
    assert instances.stop() == [si.FIRST_EXIT]


def test_later_launch_killed_while_it_waits_does_not_lock_out_the_next(hosting):
    instances = Instances(hosting, INT, hold=True)
    instances.start_first()
    killed = instances.start("code=5", keep=False)
    instances.wait_until(instances.secondary_calls, "secondaryMain")
    killed.kill()  # waiting for its answer
    instances.hold.touch()
    assert instances.later("code=9") == 9
    assert instances.secondary_calls() == [["code=5"], ["code=9"]]
    assert instances.stop() == [si.FIRST_EXIT]


@pytest.mark.parametrize("case", si.NOT_SINGLE)
def test_other_settings_give_two_full_instances(hosting, case):
    single, app_type = si.NOT_SINGLE[case]
    instances = Instances(hosting, VOID, single=single, app_type=app_type)
    instances.start("one")
    instances.start("two")
    instances.wait_until(lambda: len(instances.java("main")) == 2, "two mains")
    mains = sorted([unhexed(a) for a in line.all("arg")] for line in instances.java("main"))
    assert mains == [["one"], ["two"]]
    assert instances.objects(timeout_ms=0) is None
    assert instances.stop() == [si.FIRST_EXIT] * 2


@pytest.mark.parametrize("round_number", range(3))
def test_fifty_concurrent_later_launches_each_get_their_own_answer(hosting, round_number):
    instances = Instances(hosting, INT)
    instances.start_first()
    lists = si.concurrent_lists(round_number)
    with ThreadPoolExecutor(max_workers=len(lists)) as pool:
        codes = list(pool.map(lambda arguments: instances.later(*arguments), lists))
    assert codes == list(range(1, 51))
    assert sorted(instances.secondary_calls()) == sorted(lists)
    assert instances.stop()[0] == si.FIRST_EXIT


def launcher_place(hosting, length):
    """The folder and name of a launcher whose Windows path is `length` characters long."""
    folder = hosting.folder
    while length - len(hosting.win(folder)) - 1 > 200:
        folder = folder / ("d" * 100)
    name_length = length - len(hosting.win(folder)) - 1
    assert name_length >= 5
    return folder, "a" * (name_length - 4) + ".exe"


# The launcher's path length, and whether later launches reach the first instance. Registered
# message names end at 255 characters: from 256 the first instance cannot register its message and
# gives the block up. Wine takes the event "<name>_upr_evt" beyond 260 characters, where Windows
# refuses kernel object names longer than that (paths of 253 to 255): the same giving up follows
# there. From 260 the system cannot start the executable by its name, and the name is the first
# 259 characters of the path.
PATH_LENGTHS = {
    "everything fits": (252, True),
    "the event's name beyond 260 characters, taken by Wine": (255, True),
    "the message's name is too long": (256, False),
    "beyond the classic path limit": (300, False),
}


@pytest.mark.parametrize("case", PATH_LENGTHS)
def test_single_instance_at_long_executable_paths(hosting, case):
    length, single = PATH_LENGTHS[case]
    folder, name = launcher_place(hosting, length)
    instances = Instances(hosting, VOID, folder=folder, name=name)
    assert len(hosting.win(instances.exe)) == length
    if single:
        instances.start_first("one")
        assert instances.later("two") == 0
        instances.wait_until(instances.secondary_calls, "secondaryMain")
        assert instances.secondary_calls() == [["two"]]
        assert instances.stop() == [si.FIRST_EXIT]
        return
    # No block is left for later launches to find: the second is a first instance too.
    instances.start_first("one", listening=False)
    assert instances.objects(timeout_ms=0) is None
    instances.start_first("two", listening=False)
    mains = sorted([unhexed(a) for a in line.all("arg")] for line in instances.java("main"))
    assert mains == [["one"], ["two"]]
    assert instances.stop() == [si.FIRST_EXIT] * 2
