"""Single instance under Wine: the first launch of a launcher runs the application (the stand-in
JVM library); every later launch hands its arguments to it, the stand-in's secondaryMain logs
them, and the later launch ends with the answer. The named objects are looked up by name from
another process (automate.exe instance), not taken from the launcher."""

import json
import time
from concurrent.futures import ThreadPoolExecutor

import pytest

from hosting_fixtures import APP_CLASS, FAILED, hosting, scripted, unhexed

__all__ = ["hosting"]  # fixtures used by name

WAIT = 60
VOID, INT, NONE = ["main", "secondaryMain"], ["main", "secondaryMainInt"], ["main"]


class Instances:
    """A single-instance launcher whose first instance runs until the test stops it: main leaves a
    long-lived thread, and System.exit(3) once the stop file exists."""

    def __init__(self, hosting, entry_points, single="yes", app_type=None, hold=False, create_delay=None):
        self.hosting, self.wine = hosting, hosting.wine
        self.stop_file, self.hold = hosting.folder / "stop", hosting.folder / "hold"
        if not hold:
            self.hold.touch()
        vm = scripted(methods={APP_CLASS: entry_points}, linger_ms=600000, exit_code=3,
                      exit_when_file=hosting.win(self.stop_file), secondary="code",
                      secondary_hold=hosting.win(self.hold), create_delay=create_delay)
        self.exe = hosting.launcher(vm=vm, application={"Single Instance": single, "Application Type": app_type})
        # The launcher's path as the system gives it, with every "\" made "_".
        self.name = hosting.win(self.exe).replace("\\", "_")
        self.launched = []

    def start(self, *arguments, keep=True):
        """A launch in the background; stop() waits for those kept."""
        launched = self.wine.launch(self.exe, args=list(arguments), capture_output=True,
                                    env={"VESK_STANDIN_LOG": self.hosting.win(self.hosting.log)})
        if keep:
            self.launched.append(launched)
        return launched

    def start_first(self, *arguments, wait_for_main=True):
        first = self.start(*arguments)
        self.objects()  # the block exists with its listener
        if wait_for_main:
            self.wait_until(lambda: self.java("main"), "main")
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


@pytest.mark.parametrize("entry_points, arguments, code, received", [
    # The void variant's secondaryMain is held until the application stops: its later launch has
    # ended all the same.
    (VOID, ["a", "b c"], 0, [["a", "b c"]]),
    (INT, ["a", "b c"], 7, [["a", "b c"]]),
    (VOID, [], 0, [[""]]),
    (VOID, ["x", "", "y"], 0, [["x"]]),
    (VOID, ["x" * 518], 0, [["x" * 518]]),
    (VOID, ["x" * 519], FAILED, []),
    (VOID, ["ünïcödé", "漢字 かな", "😀", "Ω\u0301"], 0, [["ünïcödé", "漢字 かな", "😀", "Ω\u0301"]]),
])
def test_later_launch_reaches_secondary_main(hosting, entry_points, arguments, code, received):
    instances = Instances(hosting, entry_points, hold=entry_points == VOID)
    instances.start_first("first")
    assert instances.later(*arguments) == code
    if received:
        instances.wait_until(instances.secondary_calls, "secondaryMain")
    assert instances.secondary_calls() == received
    assert instances.stop() == [3]
    if received:
        (call,) = instances.java("secondaryMain")
        signature = "([Ljava/lang/String;)" + ("V" if entry_points == VOID else "I")
        assert (call["class"], call["signature"]) == (APP_CLASS, signature)


def test_named_objects_are_found_by_name_from_another_process(hosting):
    instances = Instances(hosting, VOID)
    first = instances.start_first()
    found = instances.objects()
    assert found["process"] == first.pid
    assert found["message"] == found["registered"] and 0xC000 <= found["message"] <= 0xFFFF
    assert found["listener"] != 0 and found["view_size"] >= 2092
    assert (found["event"], found["signalled"]) == (True, True)  # main has started
    assert instances.stop() == [3]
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
    assert instances.stop()[0] == 3


def test_without_secondary_main_the_later_launch_ends_with_the_first_instances_code(hosting):
    instances = Instances(hosting, NONE)
    first = instances.start_first()
    later = instances.start("x")
    time.sleep(0.5)
    assert later.running, "the later launch ended while the first instance runs"
    # The first instance's worker describes the missing method on its own thread: the instances
    # stop only once it has, or a slow worker would still be on its way when the process ends.
    instances.wait_until(lambda: b"secondaryMain" in first.output("stderr"), "description of the missing method")
    assert instances.stop() == [3, 3]
    errors = first.output("stderr").decode("utf-8", "replace")
    assert "java.lang.NoSuchMethodError: " in errors and "secondaryMain" in errors, errors
    assert instances.secondary_calls() == []


def test_launch_before_main_starts_is_held_until_then(hosting):
    instances = Instances(hosting, VOID, create_delay=1500)
    instances.start_first("first", wait_for_main=False)
    assert instances.objects()["signalled"] is False
    assert instances.later("early") == 0
    instances.wait_until(instances.secondary_calls, "secondaryMain")
    order = [line.name for line in instances.hosting.lines_so_far() if line.kind == "java"]
    assert order.index("main") < order.index("secondaryMain")
    assert instances.secondary_calls() == [["early"]]
    assert instances.stop() == [3]


def test_later_launch_killed_while_it_holds_the_block_does_not_lock_out_the_next(hosting):
    instances = Instances(hosting, INT, hold=True)
    instances.start_first()
    killed = instances.start("code=5", keep=False)
    instances.wait_until(instances.secondary_calls, "secondaryMain")
    killed.kill()  # it held the argument area, waiting for its answer
    instances.hold.touch()
    assert instances.later("code=9") == 9
    assert instances.secondary_calls() == [["code=5"], ["code=9"]]
    assert instances.stop() == [3]


@pytest.mark.parametrize("single, app_type", [("Yes", None), ("yes", "service")])
def test_other_settings_give_two_full_instances(hosting, single, app_type):
    instances = Instances(hosting, VOID, single=single, app_type=app_type)
    instances.start("one")
    instances.start("two")
    instances.wait_until(lambda: len(instances.java("main")) == 2, "two mains")
    mains = sorted([unhexed(a) for a in line.all("arg")] for line in instances.java("main"))
    assert mains == [["one"], ["two"]]
    assert instances.objects(timeout_ms=0) is None
    assert instances.stop() == [3, 3]


@pytest.mark.parametrize("round_number", range(3))
def test_fifty_concurrent_later_launches_each_get_their_own_answer(hosting, round_number):
    instances = Instances(hosting, INT)
    instances.start_first()
    lists = [[f"code={n}", f"launch {n} of round {round_number}", "ü" * (n % 5 + 1), "漢" * n] for n in range(1, 51)]
    with ThreadPoolExecutor(max_workers=50) as pool:
        codes = list(pool.map(lambda arguments: instances.later(*arguments), lists))
    assert codes == list(range(1, 51))
    assert sorted(instances.secondary_calls()) == sorted(lists)
    assert instances.stop()[0] == 3
