"""The real launcher hosting a VM under Wine: what main receives, how the process ends, what the
user is told when the launch fails, and where the application's output and its uncaught
exceptions go. The VM is the stand-in JVM library playing a Java world scripted per case
(hosting_fixtures.scripted) over real class folders and jars; the expected messages and exit
codes are those the host suite (tests/host) measures against a real JDK, from the tables both
suites share (tests/shared/hosting_cases.py)."""

import os
import subprocess

import pytest

from hosting_fixtures import (APP_CLASS, DESCRIBE_HEADER, FAILED, cases, class_path_piece, empty_class, hexed,
                              hosting, scripted)

__all__ = ["hosting"]  # fixtures used by name

# --- what main receives -------------------------------------------------------------------------


@pytest.mark.parametrize("case", cases.ARGUMENTS)
def test_command_line_arguments_reach_main_unchanged(hosting, case):
    run = hosting.run(hosting.launcher(), args=cases.ARGUMENTS[case])
    assert (run.exit_code, run.boxes) == (0, [])
    # An empty list arrives as an array of length 0: main's record counts the elements.
    assert run.main_arguments == cases.ARGUMENTS[case]


@pytest.mark.parametrize("case", cases.CMD_CASES)
def test_cmd_tokens_follow_the_command_line(hosting, case):
    cmd, command_line, expected = cases.CMD_CASES[case]
    exe = hosting.launcher(application={"Cmd": cmd})
    run = hosting.run(exe, args=command_line, env=cases.CMD_TOKEN)
    assert (run.exit_code, run.boxes) == (0, [])
    assert run.main_arguments == expected


def test_main_class_beyond_ascii_is_looked_up_in_modified_utf8(hosting):
    # A supplementary character has two forms: modified UTF-8 writes each surrogate on its own.
    name = "app/Ünï漢😀"
    cases.write_jar(hosting.folder / "unicode.jar", {name: b""})
    exe = hosting.launcher(main_class=name.replace("/", "."), class_path="\\unicode.jar")
    run = hosting.run(exe)
    assert (run.exit_code, run.boxes) == (0, [])
    # The stand-in finds the class only when the bytes match the modified form exactly.
    assert [call["name"] for call in run.calls("FindClass") if call["name"] != "java/lang/String"] == [name]
    (utf,) = [call["utf"] for call in run.calls("GetStringUTFChars")]
    assert bytes.fromhex(utf) == "app/Ünï漢".encode() + bytes.fromhex("eda0bdedb880")
    assert run.java("main")[0]["class"] == name


def test_launch_runs_on_a_java_thread_and_the_teardown_destroys_the_vm(hosting):
    run = hosting.run(hosting.launcher(), args=["one"])
    assert run.exit_code == 0
    main_thread = run.record("load")["thread"]
    defaults = run.record("JNI_GetDefaultJavaVMInitArgs")
    assert (defaults["version"], defaults["result"]) == (str(0x00010001), "-1")  # asked with a JNI 1.1 record
    creation = run.creation
    assert creation["thread"] != main_thread
    assert (creation["version"], creation["ignoreUnrecognized"], creation["exit_hook"]) == (str(0x00010002), "0", "yes")
    assert (creation["abort_hook"], creation["output_hook"]) == ("yes", "yes")
    # The output hook first, so that the VM speaks through it about every option; the other hooks last.
    assert run.options[0] == "vfprintf" and run.options[-2:] == ["abort", "exit"]
    # main runs on the thread that created the VM; that thread leaves the VM afterwards, and the
    # main thread destroys the VM last, with every UTF-8 form it asked for released.
    (main,) = run.java("main")
    assert main["thread"] == creation["thread"]
    names = [call.name for call in run.calls()]
    assert names[-3:] == ["ExceptionOccurred", "DetachCurrentThread", "DestroyJavaVM"]
    detach, destroy = run.calls()[-2:]
    assert (detach["thread"], detach["result"]) == (creation["thread"], "0")
    assert (destroy["thread"], destroy["result"], destroy["unreleased_utf"]) == (main_thread, "0", "0")


# --- how the process ends -----------------------------------------------------------------------

def test_system_exit_code_is_the_process_exit_code(hosting):
    run = hosting.run(hosting.launcher(vm=scripted("exits", exit_code=3)))
    assert (run.exit_code, run.boxes, run.stderr) == (3, [], "")
    (exit_line,) = run.java("exit")
    assert (exit_line["code"], exit_line["hook"]) == ("3", "called")
    assert not run.calls("DestroyJavaVM")  # the VM ended the process: the launcher's code does not run again


def test_process_outlives_main_until_its_last_thread_ends(hosting):
    run = hosting.run(hosting.launcher(vm=scripted(linger_ms=700)))
    assert (run.exit_code, run.boxes) == (0, [])
    kinds = [(line.kind, line.name) for line in run.lines]
    # Main returned and its thread detached long before; the teardown waited for the last thread.
    assert kinds.index(("call", "DetachCurrentThread")) < kinds.index(("java", "thread ended"))
    assert kinds[-2:] == [("java", "thread ended"), ("call", "DestroyJavaVM")]
    assert run.seconds > 0.7


@pytest.mark.parametrize("main_class", ["com.example.Missing", "com.пример.Нет漢"])
def test_missing_main_class_prints_the_exception_then_the_message(hosting, main_class):
    internal = main_class.replace(".", "/")
    run = hosting.run(hosting.launcher(main_class=main_class))
    assert run.boxes == [cases.missing_main_class(internal)]
    assert run.exit_code == FAILED
    assert (run.stdout, run.java("main")) == ("", [])
    assert run.stderr.startswith(f"{DESCRIBE_HEADER}java.lang.NoClassDefFoundError: {internal}\n")
    assert run.calls()[-2].name == "DetachCurrentThread"  # the Java thread leaves the VM on failure too


def test_class_without_a_callable_main_leaves_only_the_vm_error(hosting):
    run = hosting.run(hosting.launcher(vm=scripted(methods={APP_CLASS: ["secondaryMain"]})), args=["x"])
    assert (run.exit_code, run.boxes, run.stdout) == (FAILED, [], "")
    lines = run.stderr.splitlines()
    assert len(lines) == 1, run.stderr
    assert lines[0].startswith(DESCRIBE_HEADER + "java.lang.NoSuchMethodError: ")
    assert APP_CLASS in lines[0] and ".main([Ljava/lang/String;)V" in lines[0]


@pytest.mark.parametrize("result", cases.CREATION_REASONS)
def test_failed_creation_shows_the_reason_of_its_result(hosting, result):
    run = hosting.run(hosting.launcher(vm=scripted(create=result)))
    assert run.boxes == [cases.creation_failed(result)]
    assert (run.exit_code, run.creation["result"], run.java("main")) == (FAILED, str(result), [])
    assert [call.name for call in run.calls()] == []  # without a VM, nothing else is asked of it


@pytest.mark.parametrize("option", cases.VM_OPTIONS)
def test_vm_answers_each_option_as_hotspot_does(hosting, option):
    expected = cases.VM_OPTIONS[option]
    run = hosting.run(hosting.launcher(vm=f"{scripted()} {option}"))
    if isinstance(expected, cases.Created):
        assert (run.exit_code, run.boxes, run.stderr) == (0, [], "")
        assert len(run.java("main")) == 1
    elif isinstance(expected, cases.Refused):
        # The VM's words reach its streams through the launcher's output hook and follow the message.
        assert run.boxes == [cases.creation_failed_box(expected.result, expected.stderr + expected.stdout)]
        assert (run.exit_code, run.stdout, run.stderr) == (FAILED, expected.stdout, expected.stderr)
        assert (run.creation["rejected"], run.creation["result"]) == (option, str(expected.result))
    else:
        # Reported from the VM's abort hook, which then returns: the VM ends the process itself.
        assert run.boxes == [cases.creation_failed_box(-1, expected.stderr + expected.stdout)]
        assert (run.exit_code, run.stdout, run.stderr) == (expected.code, expected.stdout, expected.stderr)
        assert run.java("abort")[0]["hook"] == "called"


def test_a_refused_option_is_reported_in_the_vms_words_in_the_trace_and_the_error_file(hosting):
    option = "-XX:MaxPermSize=256m"
    said = cases.VM_OPTIONS[option].stderr
    err_file = hosting.folder / "logs" / "err.txt"
    trace = hosting.folder / "decisions.txt"
    exe = hosting.launcher(vm=f"{scripted()} {option}", application={"Error File": hosting.win(err_file)})
    run = hosting.run(exe, env={"VESK_LOG": hosting.win(trace)})
    box = cases.creation_failed_box(-6, said)
    assert (run.exit_code, run.boxes, run.stderr) == (FAILED, [box], said)
    # Java would open the file only once the VM exists: the launcher writes the VM's words there.
    assert err_file.read_bytes() == said.encode("ascii")
    assert f"error message: {box}" in trace.read_text(encoding="utf-8")


def test_what_the_vm_writes_after_creation_reaches_standard_error_in_its_place(hosting):
    # The VM's own line (as HotSpot's logging writes it, through the output hook) as main begins,
    # then main's line on System.err, then the VM's header of the exception main throws, then its trace.
    vm_line = "[0.012s][info][gc] Using Serial\n"
    run = hosting.run(hosting.launcher(vm=scripted("throws", err=ERR_LINE, vm_err=vm_line, trace=TRACE)))
    assert (run.exit_code, run.boxes, run.stdout) == (0, [], "")
    assert run.stderr == vm_line + ERR_LINE + DESCRIBE_HEADER + TRACE


@pytest.mark.parametrize("case", cases.CLASS_PATH_CASES)
def test_main_class_is_found_only_along_the_class_path(hosting, case):
    layout, pieces, found_in = (getattr(cases.CLASS_PATH_CASES[case], name)
                                for name in ("layout", "pieces", "found_in"))
    main_class = cases.MAIN_CLASS.replace("/", ".")
    embedded = "yes" if cases.EMBEDDED in layout else None
    exe = hosting.launcher(main_class=main_class, class_path=";".join(map(class_path_piece, pieces)),
                           application={"Embedded Jar": embedded})
    cases.write_class_path_layout(hosting.folder, layout, empty_class, exe)
    run = hosting.run(exe)
    (lookup,) = [call for call in run.calls("FindClass") if call["name"] == cases.MAIN_CLASS]
    if found_in is None:
        assert (run.exit_code, run.boxes) == (FAILED, [cases.missing_main_class(cases.MAIN_CLASS)])
        assert run.stderr.startswith(f"{DESCRIBE_HEADER}java.lang.NoClassDefFoundError: {cases.MAIN_CLASS}\n")
        assert lookup["result"] == "null"
    else:
        assert (run.exit_code, run.boxes, run.stderr) == (0, [], "")
        source = exe if found_in == cases.EMBEDDED else hosting.folder / found_in
        assert lookup["source"] == hosting.win(source)


# --- output, error and uncaught exceptions --------------------------------------------------------

OUT_LINE, ERR_LINE = cases.OUT_LINE, cases.ERR_LINE
TRACE = cases.THROWN + "\tat app.Main.fail(Main.java:12)\n\tat app.Main.main(Main.java:5)" + cases.CAUSE + "\t... 2 more\n"


def test_output_files_are_created_in_new_folders_and_truncated_on_each_launch(hosting):
    out_file = hosting.folder / "logs" / "a" / "b" / "out.txt"
    err_file = hosting.folder / "other" / "c" / "err.txt"
    exe = hosting.launcher(vm=scripted(out=OUT_LINE, err=ERR_LINE), application={
        "Output File": hosting.win(out_file), "Error File": r"%VESK_E2E_LOGS%\c\err.txt"})
    environment = {"VESK_E2E_LOGS": hosting.win(hosting.folder / "other")}

    first = hosting.run(exe, env=environment)
    assert (first.exit_code, first.boxes, first.stdout, first.stderr) == (0, [], "", "")
    assert out_file.read_text(encoding="utf-8") == OUT_LINE
    assert err_file.read_text(encoding="utf-8") == ERR_LINE

    for path in (out_file, err_file):
        path.write_text("stale\n" * 1000)
    second = hosting.run(exe, env=environment)
    assert second.exit_code == 0
    assert out_file.read_text(encoding="utf-8") == OUT_LINE
    assert err_file.read_text(encoding="utf-8") == ERR_LINE


def test_started_from_a_console_the_console_variant_prints_there(hosting):
    exe = hosting.launcher(vm=scripted(out=OUT_LINE, err=ERR_LINE))
    variant = exe.with_name("variant.exe")
    built = subprocess.run([str(hosting.wine.host_build / "src" / "vesk-pack"), "build", str(exe), str(variant),
                            "--console"], capture_output=True, timeout=60)
    assert built.returncode == 0, built.stderr.decode("utf-8", "replace")
    os.replace(variant, exe)
    # Started from the runner, a console program, without handles of its own: the application's
    # output goes where the runner's own goes (a file the harness keeps). Wine hands a GUI child
    # the same handles, where Windows gives it none, so only the console variant is run here.
    with hosting.wine.launch(exe, env={"VESK_STANDIN_LOG": hosting.win(hosting.log)}) as app:
        assert app.wait(timeout=30) == 0
    assert app.console_output.decode("utf-8") == OUT_LINE


def test_failed_output_file_is_reported_and_the_launch_goes_on(hosting):
    (hosting.folder / "blocker").write_text("a file where a folder should be")
    err_file = hosting.folder / "err.txt"
    exe = hosting.launcher(vm=scripted(out=OUT_LINE, err=ERR_LINE), application={
        "Output File": hosting.win(hosting.folder / "blocker" / "out.txt"), "Error File": hosting.win(err_file)})
    run = hosting.run(exe)
    assert (run.exit_code, run.boxes, run.stdout) == (0, [], OUT_LINE)
    # The error stream is redirected only afterwards, so the report lands on the launcher's own.
    assert run.stderr.startswith(DESCRIBE_HEADER + "java.io.FileNotFoundException: ")
    assert err_file.read_text(encoding="utf-8") == ERR_LINE


@pytest.mark.parametrize("failure_check", [None, "no"])
def test_uncaught_exception_goes_to_the_error_file_and_the_launch_goes_on(hosting, failure_check):
    # With "Failure Check" the exception dialog comes first: test_exception_dialog.
    err_file = hosting.folder / "err.txt"
    exe = hosting.launcher(vm=scripted("throws", trace=TRACE, out=OUT_LINE, err=ERR_LINE), application={
        "Error File": hosting.win(err_file), "Failure Check": failure_check})
    run = hosting.run(exe)
    # main's thread leaves the VM as after a normal return.
    assert (run.exit_code, run.boxes, run.stdout, run.stderr) == (0, [], OUT_LINE, DESCRIBE_HEADER)
    assert err_file.read_text(encoding="utf-8") == ERR_LINE + TRACE
    assert run.calls()[-2].name == "DetachCurrentThread"
    # No stack-trace text is made for a dialog that is not shown.
    assert [call for call in run.calls("CallObjectMethodV") if call["method"] == "toString"] == []


def test_uncaught_exception_without_error_file_goes_to_standard_error(hosting):
    run = hosting.run(hosting.launcher(vm=scripted("throws", trace=TRACE, err=ERR_LINE)))
    assert (run.exit_code, run.boxes) == (0, [])
    assert run.stderr == ERR_LINE + DESCRIBE_HEADER + TRACE


def test_exception_of_a_failed_launch_lands_in_the_error_file(hosting):
    err_file = hosting.folder / "err.txt"
    run = hosting.run(hosting.launcher(main_class="com.example.Missing",
                                       application={"Error File": hosting.win(err_file)}))
    assert (run.exit_code, run.boxes) == (FAILED, [cases.missing_main_class("com/example/Missing")])
    assert run.stderr == DESCRIBE_HEADER
    assert err_file.read_text(encoding="utf-8").startswith("java.lang.NoClassDefFoundError: com/example/Missing\n")
