"""The Java thread in the real launcher under Wine: with a "VM Provider" that allows IBM runtimes
it stays in the VM after main returns and the process ends only from outside or through
System.exit; and when the thread cannot be created with the stack asked for, the launcher's own
thread runs the application."""

import struct
import time

import pytest

from app_classes import app_class_file, class_folder
from hosting_fixtures import FAILED, hosting, parse_log, scripted, write_ini

__all__ = ["app_class_file", "hosting"]  # fixtures used by name

MIB = 1024 * 1024
ENDED_FROM_OUTSIDE = 7


def default_stack_reserve(exe):
    """SizeOfStackReserve of an executable: the stack of its first thread."""
    data = exe.read_bytes()
    optional = struct.unpack_from("<I", data, 0x3C)[0] + 24
    magic = struct.unpack_from("<H", data, optional)[0]
    return struct.unpack_from("<Q" if magic == 0x20B else "<I", data, optional + 72)[0]


def _launcher(hosting, class_file, vm, provider=None, main_class="app.Main"):
    exe = hosting.wine.place_launcher(hosting.folder, "app.exe")
    write_ini(exe.with_suffix(".ini"), {
        "Java Runtime Environment": {"Main Class": main_class, "JRE Path": hosting.win(hosting.runtime),
                                     "Virtual Machine Parameters": vm, "VM Provider": provider},
        "Class Path": {"Class Path": class_folder(hosting.folder, class_file)},
    })
    return exe


def _log_lines(hosting):
    """The lines the stand-in has logged so far; a line still being written is left for later."""
    text = hosting.log.read_bytes().decode("utf-8", "replace") if hosting.log.exists() else ""
    return parse_log(text[:text.rfind("\n") + 1])[1]


def _wait_for_line(hosting, launched, kind, name, timeout=30):
    deadline = time.monotonic() + timeout
    while True:
        lines = _log_lines(hosting)
        if any((line.kind, line.name) == (kind, name) for line in lines):
            return lines
        assert launched.running, f"the launcher ended before {kind}={name}: {[l.name for l in lines]}"
        assert time.monotonic() < deadline, f"no {kind}={name} within {timeout} s"
        time.sleep(0.02)


# --- IBM runtimes: main's thread stays in the VM ------------------------------------------------

# Every provider row that allows or favours IBM runtimes; whatever runtime is used ("JRE Path"
# here), the flag decides.
KEEPS_THREAD = ["ibm", "IBM", "favor_ibm", "favor_sun", "favor_jrockit", "any"]
LEAVES_VM = [None, "jrockit", "sun"]


@pytest.mark.parametrize("provider", KEEPS_THREAD)
def test_ibm_provider_keeps_the_process_after_main_until_ended(hosting, app_class_file, provider):
    # main leaves a thread running for a while: once it has ended, nothing of the application
    # holds the process, and a launcher that detached main's thread would have done so long before.
    exe = _launcher(hosting, app_class_file, scripted(linger_ms=300), provider)
    hosting.log.unlink(missing_ok=True)
    with hosting.wine.launch(exe, watch=True, env={"VESK_STANDIN_LOG": hosting.win(hosting.log)}) as launched:
        lines = _wait_for_line(hosting, launched, "java", "thread ended")
        kinds = [(line.kind, line.name) for line in lines]
        assert ("java", "main") in kinds
        # After main, the launcher only looked for a pending exception: it neither left the VM
        # nor destroyed it.
        assert kinds[-2:] == [("call", "ExceptionOccurred"), ("java", "thread ended")], kinds
        assert launched.running
        ended = hosting.wine.wine(hosting.wine.tool("end_process"), launched.pid, ENDED_FROM_OUTSIDE, check=False)
        assert ended.stdout.strip() == b"ended", ended
        assert launched.wait() == ENDED_FROM_OUTSIDE
    names = [line.name for line in _log_lines(hosting) if line.kind == "call"]
    assert "DetachCurrentThread" not in names and "DestroyJavaVM" not in names
    assert launched.seen_windows == []


@pytest.mark.parametrize("provider", LEAVES_VM)
def test_other_providers_leave_the_vm_and_end_after_the_last_thread(hosting, app_class_file, provider):
    run = hosting.run(_launcher(hosting, app_class_file, scripted(linger_ms=300), provider))
    assert (run.exit_code, run.boxes) == (0, [])
    kinds = [(line.kind, line.name) for line in run.lines]
    assert kinds.index(("call", "DetachCurrentThread")) < kinds.index(("java", "thread ended"))
    assert kinds[-1] == ("call", "DestroyJavaVM")


def test_ibm_provider_keeps_the_system_exit_code(hosting, app_class_file):
    run = hosting.run(_launcher(hosting, app_class_file, scripted("exits", exit_code=3), "ibm"))
    assert (run.exit_code, run.boxes) == (3, [])
    assert not run.calls("DetachCurrentThread")


@pytest.mark.parametrize("provider", ["ibm", "any", None])
def test_launch_that_fails_before_main_leaves_the_vm_whatever_the_provider(hosting, app_class_file, provider):
    # The Java thread ends here, so it must leave the VM first: a real VM's destruction would wait
    # for a thread that ended attached for good.
    run = hosting.run(_launcher(hosting, app_class_file, scripted(), provider, main_class="app.Missing"))
    assert (run.exit_code, run.boxes) == (FAILED, ["Could not find the main class app/Missing.\n"])
    creator = run.creation["thread"]
    detach, destroy = run.calls()[-2:]
    assert (detach.name, detach["thread"], detach["result"]) == ("DetachCurrentThread", creator, "0")
    assert destroy.name == "DestroyJavaVM"


# --- no Java thread: the launcher's own thread runs the application --------------------------------

# Stacks no 32-bit process can reserve (its largest free range is far below 1 GiB) that HotSpot
# still accepts: -Xss up to 1 GiB, or the VM's own default.
UNREACHABLE_STACKS = {
    "-Xss1g": ("-Xss1g", None),
    "the VM's default of 1.5 GiB": ("", 1536 * MIB),
}


@pytest.mark.parametrize("case", UNREACHABLE_STACKS)
def test_thread_without_its_stack_runs_main_on_the_launchers_thread(hosting, app_class_file, case):
    if hosting.wine.bits != 32:
        pytest.skip("a 64-bit process reserves any stack HotSpot accepts: thread creation does not fail")
    parameters, vm_default = UNREACHABLE_STACKS[case]
    exe = _launcher(hosting, app_class_file, f"{scripted()} {parameters}".strip())
    env = {"VESK_STANDIN_JAVA_STACK_SIZE": vm_default} if vm_default else None
    run = hosting.run(exe, args=["one"], env=env)
    assert (run.exit_code, run.boxes) == (0, [])
    main_thread = run.record("load")["thread"]
    assert run.creation["thread"] == main_thread
    # The size asked for had no effect: the thread has the executable's own stack.
    assert int(run.creation["stack_reserve"]) == default_stack_reserve(exe)
    (main,) = run.java("main")
    assert main["thread"] == main_thread
    assert run.main_arguments == ["one"]
    detach, destroy = run.calls()[-2:]
    assert (detach.name, detach["thread"], destroy.name, destroy["thread"]) == (
        "DetachCurrentThread", main_thread, "DestroyJavaVM", main_thread)

