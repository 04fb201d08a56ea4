"""The Java thread in the real launcher under Wine: with a "VM Provider" that allows IBM runtimes
it stays in the VM after main returns and the process ends only through System.exit; a launch that
fails before main leaves the VM, so that its destruction, which waits as HotSpot's does for every
attached thread, returns; and when the thread cannot be created with the stack asked for, the
launcher's own thread runs the application."""

import time

import pytest

from app_classes import app_class_file, class_folder
from hosting_fixtures import DESCRIBE_HEADER, FAILED, default_stack_reserve, hosting, scripted, write_ini

__all__ = ["app_class_file", "hosting"]  # fixtures used by name

MIB = 1024 * 1024
SYSTEM_EXIT = 7


def _launcher(hosting, class_file, vm, provider=None, main_class="app.Main"):
    exe = hosting.wine.place_launcher(hosting.folder, "app.exe")
    write_ini(exe.with_suffix(".ini"), {
        "Java Runtime Environment": {"Main Class": main_class, "JRE Path": hosting.win(hosting.runtime),
                                     "Virtual Machine Parameters": vm, "VM Provider": provider},
        "Class Path": {"Class Path": class_folder(hosting.folder, class_file)},
    })
    return exe


def _after_main(hosting):
    """A world whose main leaves a non-daemon thread that ends after 300 ms, and a daemon thread
    that calls System.exit(7) once the file `release` exists. Nothing of the application holds
    the process once the first has ended."""
    release = hosting.folder / "release"
    return scripted(linger_ms=300, exit_code=SYSTEM_EXIT, exit_when_file=hosting.win(release)), release


def _wait_for_line(hosting, launched, kind, name, timeout=30):
    deadline = time.monotonic() + timeout
    while True:
        lines = hosting.lines_so_far()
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
def test_ibm_provider_keeps_the_process_after_main_until_system_exit(hosting, app_class_file, provider):
    # A launcher that let main's thread leave would have ended the process with 0 once the
    # non-daemon thread had ended, long before the file appears.
    vm, release = _after_main(hosting)
    exe = _launcher(hosting, app_class_file, vm, provider)
    hosting.log.unlink(missing_ok=True)
    with hosting.wine.launch(exe, watch=True, env={"VESK_STANDIN_LOG": hosting.win(hosting.log)}) as launched:
        lines = _wait_for_line(hosting, launched, "java", "thread ended")
        kinds = [(line.kind, line.name) for line in lines]
        assert ("java", "main") in kinds
        # After main, the launcher only looked for a pending exception: it neither left the VM
        # nor destroyed it.
        assert kinds[-2:] == [("call", "ExceptionOccurred"), ("java", "thread ended")], kinds
        assert launched.running
        release.write_bytes(b"")
        assert launched.wait() == SYSTEM_EXIT
    lines = hosting.lines_so_far()
    names = [line.name for line in lines if line.kind == "call"]
    assert "DetachCurrentThread" not in names and "DestroyJavaVM" not in names
    (exit_line,) = [line for line in lines if (line.kind, line.name) == ("java", "exit")]
    (main,) = [line for line in lines if (line.kind, line.name) == ("java", "main")]
    # System.exit ran on the daemon thread, through the exit hook the launcher gave the VM.
    assert (exit_line["code"], exit_line["hook"]) == (str(SYSTEM_EXIT), "called")
    assert exit_line["thread"] != main["thread"]
    assert launched.seen_windows == []


@pytest.mark.parametrize("provider", LEAVES_VM)
def test_other_providers_leave_the_vm_and_end_after_the_last_thread(hosting, app_class_file, provider):
    # The same world: the daemon thread waits for a file that never comes and holds nothing.
    vm, _ = _after_main(hosting)
    run = hosting.run(_launcher(hosting, app_class_file, vm, provider))
    assert (run.exit_code, run.boxes) == (0, [])
    kinds = [(line.kind, line.name) for line in run.lines]
    assert kinds.index(("call", "DetachCurrentThread")) < kinds.index(("java", "thread ended"))
    assert kinds[-1] == ("call", "DestroyJavaVM")
    assert run.java("exit") == []


def test_ibm_provider_keeps_the_system_exit_code(hosting, app_class_file):
    run = hosting.run(_launcher(hosting, app_class_file, scripted("exits", exit_code=3), "ibm"))
    assert (run.exit_code, run.boxes) == (3, [])
    assert not run.calls("DetachCurrentThread")


# Launches that fail before main, each with what the user is shown: (main class, VM parameters,
# message boxes, the start of standard error).
FAILS_BEFORE_MAIN = {
    "main class missing": ("app.Missing", scripted(), ["Could not find the main class app/Missing.\n"],
                           DESCRIBE_HEADER + "java.lang.NoClassDefFoundError: app/Missing"),
    "class without main": ("app.Main", scripted(methods={"app/Main": ["secondaryMain"]}), [],
                           DESCRIBE_HEADER + "java.lang.NoSuchMethodError: "),
}


@pytest.mark.parametrize("provider", ["ibm", "any", None])
@pytest.mark.parametrize("case", FAILS_BEFORE_MAIN)
def test_launch_that_fails_before_main_ends_with_its_message_whatever_the_provider(hosting, app_class_file,
                                                                                  provider, case):
    # The Java thread that created the VM ends here, and the teardown destroys the VM: like
    # HotSpot's, the stand-in's destruction waits for every thread still attached, so a thread that
    # ended without leaving the VM keeps this launch from ever ending.
    main_class, vm, boxes, error = FAILS_BEFORE_MAIN[case]
    exe = _launcher(hosting, app_class_file, vm, provider, main_class=main_class)
    run = hosting.run(exe, timeout=20)
    assert (run.exit_code, run.boxes) == (FAILED, boxes)
    assert run.stderr.startswith(error), run.stderr
    assert run.java("main") == []
    destroy = run.calls()[-1]
    assert (destroy.name, destroy["result"]) == ("DestroyJavaVM", "0")


# --- no Java thread: the launcher's own thread runs the application --------------------------------

# Stacks a 32-bit process may not be able to reserve that HotSpot still accepts: -Xss up to 1 GiB,
# or the VM's own default. 1.5 GiB never fits beside the executable and the system's libraries;
# whether 1 GiB does depends on the machine's address-space layout (on some it does), so there the
# Java thread may run after all, with the whole stack asked for.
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
    if vm_default is None and run.creation["thread"] != main_thread:
        # The reservation succeeded here: the Java thread ran with exactly the stack asked for.
        assert int(run.creation["stack_reserve"]) == 1 << 30
        assert run.main_arguments == ["one"]
        return
    assert run.creation["thread"] == main_thread
    # The size asked for had no effect: the thread has the executable's own stack.
    assert int(run.creation["stack_reserve"]) == default_stack_reserve(exe)
    (main,) = run.java("main")
    assert main["thread"] == main_thread
    assert run.main_arguments == ["one"]
    detach, destroy = run.calls()[-2:]
    assert (detach.name, detach["thread"], destroy.name, destroy["thread"]) == (
        "DetachCurrentThread", main_thread, "DestroyJavaVM", main_thread)

