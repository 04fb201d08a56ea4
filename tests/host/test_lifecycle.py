"""How the process ends: the application's exit code, its last thread, and the launch failures."""

import pytest

from scenarios import cases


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
    assert run.err.endswith("\n" + cases.missing_main_class(internal))


def test_class_without_a_callable_main_leaves_only_the_vm_error(scenario):
    # NoMain has main(String), not main(String[]).
    run = scenario("nomain").configure("vesk.e2e.NoMain").run("x")
    assert run.code == 255
    assert run.out == ""
    lines = run.err.splitlines()
    assert len(lines) == 1, run.err
    assert lines[0].startswith('Exception in thread "main" java.lang.NoSuchMethodError: ')
    assert "vesk/e2e/NoMain" in lines[0] and ".main([Ljava/lang/String;)V" in lines[0]


@pytest.mark.parametrize("option", cases.VM_OPTIONS)
def test_vm_answers_each_option_as_the_table_says(scenario, host, option):
    # The table the stand-in JVM library is held to: this VM is what it was measured on.
    expected = cases.VM_OPTIONS[option]
    run = (scenario("option").configure(cases.MAIN_CLASS.replace("/", "."), class_path=str(host.jars / "hello.jar"),
                                        vm=option).run())
    if isinstance(expected, cases.Created):
        assert (run.code, run.err) == (0, "")
        assert "main=" in run.out
    elif isinstance(expected, cases.Refused):
        assert (run.code, run.out, run.err) == (
            cases.FAILED, expected.stdout, expected.stderr + cases.creation_failed(expected.result))
    else:
        # The launcher's message from the VM's abort hook, after what the VM wrote; the VM then
        # ends the process itself.
        assert (run.code, run.out, run.err) == (expected.code, expected.stdout,
                                                expected.stderr + cases.creation_failed(-1))
