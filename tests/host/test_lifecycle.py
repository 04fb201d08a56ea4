"""How the process ends: the application's exit code, its last thread, and the launch failures."""

import pytest

from scenarios import jvm_creation_result

# The reason texts by JNI_CreateJavaVM result code.
CREATION_REASONS = {-1: "unknown", -2: "thread detached from VM", -3: "JNI version error",
                    -4: "not enough memory", -5: "VM already created", -6: "invalid arguments"}


def test_system_exit_code_is_the_process_exit_code(scenario):
    run = scenario("exits").configure("vesk.e2e.Exit").run("3")
    assert (run.code, run.err) == (3, "")


def test_process_outlives_main_until_its_last_thread_ends(scenario, tmp_path):
    marker = tmp_path / "marker.txt"
    run = scenario("linger").configure("vesk.e2e.Linger").run(str(marker))
    assert (run.code, run.out, run.err) == (0, "main returns\n", "")
    # The thread joined the main thread first: the file was written after main had returned.
    assert marker.read_text() == "after main\n"


@pytest.mark.parametrize("main_class", ["com.example.Missing", "com.пример.Нет漢"])
def test_missing_main_class_prints_the_exception_then_the_message(scenario, main_class):
    internal = main_class.replace(".", "/")
    run = scenario("missing").configure(main_class).run()
    assert run.code == 255
    assert run.out == ""
    assert run.err.startswith(f'Exception in thread "main" java.lang.NoClassDefFoundError: {internal}\n')
    assert run.err.endswith(f"\nCould not find the main class {internal}.\n")


def test_class_without_a_callable_main_leaves_only_the_vm_error(scenario):
    # NoMain has main(String), not main(String[]).
    run = scenario("nomain").configure("vesk.e2e.NoMain").run("x")
    assert run.code == 255
    assert run.out == ""
    lines = run.err.splitlines()
    assert len(lines) == 1, run.err
    assert lines[0].startswith('Exception in thread "main" java.lang.NoSuchMethodError: ')
    assert "vesk/e2e/NoMain" in lines[0] and ".main([Ljava/lang/String;)V" in lines[0]


@pytest.mark.parametrize("option", ["-XX:+NoSuchFlagAtAll", "-Xnonsense"])
def test_rejected_vm_parameter_reports_the_reason_of_the_vm_result(scenario, host, option):
    code = jvm_creation_result(host, [option])
    assert code in CREATION_REASONS, f"the VM answered {option} with {code}"
    run = scenario("rejects").configure("vesk.e2e.Arguments", vm=option).run()
    assert run.code == 255
    assert run.out == ""
    assert run.err.endswith(f"JNI exception: failed to create the Java VM\nReason: {CREATION_REASONS[code]}.\n")


def test_vm_that_ends_the_process_during_initialization_keeps_its_code(scenario):
    # The VM's exit hook returns at once, so the VM itself ends the process: no launcher message.
    run = scenario("tiny").configure("vesk.e2e.Arguments", vm="-Xmx1k").run()
    # HotSpot writes this report on standard output.
    assert (run.code, run.err) == (1, "")
    assert run.out == "Error occurred during initialization of VM\nToo small maximum heap\n"
