""""Output File" and "Error File", and the exception that leaves main."""

import pytest

from scenarios import cases

OUT_LINE, ERR_LINE = cases.OUT_LINE, cases.ERR_LINE
DESCRIBE_HEADER = cases.DESCRIBE_HEADER  # written by the VM itself on its standard error
DIALOG_START = "\n--- uncaught exception ---\n"  # on a line of its own after the VM's header
DIALOG_END = "--- end of uncaught exception ---\n"


def dialog_text(err: str) -> str:
    """What the exception dialog would show; the host writes it between two marker lines."""
    start = err.index(DIALOG_START) + len(DIALOG_START)
    return err[start:err.index(DIALOG_END, start)]


def test_output_files_are_created_in_new_folders_and_truncated_on_each_launch(scenario, tmp_path):
    out_file = tmp_path / "logs" / "a" / "b" / "out.txt"
    err_file = tmp_path / "other" / "c" / "err.txt"
    streams = scenario("streams").configure("vesk.e2e.Streams", application={
        "Output File": str(out_file),
        "Error File": "%VESK_E2E_LOGS%/c/err.txt"})
    environment = {"VESK_E2E_LOGS": str(tmp_path / "other")}

    first = streams.run(env=environment)
    assert (first.code, first.out, first.err) == (0, "", "")
    assert out_file.read_text(encoding="utf-8") == OUT_LINE
    assert err_file.read_text(encoding="utf-8") == ERR_LINE

    for path in (out_file, err_file):
        path.write_text("stale\n" * 1000)
    second = streams.run(env=environment)
    assert second.code == 0
    assert out_file.read_text(encoding="utf-8") == OUT_LINE
    assert err_file.read_text(encoding="utf-8") == ERR_LINE


def test_failed_output_file_is_reported_and_the_launch_goes_on(scenario, tmp_path):
    (tmp_path / "blocker").write_text("a file where a folder should be")
    err_file = tmp_path / "err.txt"
    run = scenario("blocked").configure("vesk.e2e.Streams", application={
        "Output File": str(tmp_path / "blocker" / "out.txt"),
        "Error File": str(err_file)}).run()
    assert run.code == 0
    assert run.out == OUT_LINE
    # The error stream is redirected only afterwards, so the report lands on the launcher's own.
    assert run.err.startswith(DESCRIBE_HEADER + "java.io.FileNotFoundException: ")
    assert err_file.read_text(encoding="utf-8") == ERR_LINE


def test_uncaught_exception_goes_to_the_error_file_without_failure_check(scenario, tmp_path):
    err_file = tmp_path / "err.txt"
    run = scenario("throws").configure("vesk.e2e.Streams", application={"Error File": str(err_file)}).run("throw")
    assert run.code == 0
    assert run.err == DESCRIBE_HEADER
    trace = err_file.read_text(encoding="utf-8")
    assert trace.startswith(ERR_LINE + cases.THROWN + "\tat vesk.e2e.Streams.fail(")
    assert cases.CAUSE in trace


@pytest.mark.parametrize("failure_check", ["yes", "YES"])
def test_failure_check_shows_what_print_stack_trace_prints(scenario, tmp_path, failure_check):
    err_file = tmp_path / "err.txt"
    run = scenario("checked").configure("vesk.e2e.Streams", application={
        "Error File": str(err_file), "Failure Check": failure_check}).run("throw")
    assert run.code == 0  # the host goes on as after Ignore
    shown = dialog_text(run.err)
    assert shown.startswith(cases.THROWN)
    assert cases.CAUSE in shown
    # The printed exception (ExceptionDescribe through System.err) is the same text.
    assert err_file.read_text(encoding="utf-8") == ERR_LINE + shown
    assert run.err == DESCRIBE_HEADER + DIALOG_START + shown + DIALOG_END


def test_failure_check_without_error_file_prints_then_shows(scenario):
    run = scenario("console").configure("vesk.e2e.Streams", application={"Failure Check": "Yes"}).run("throw")
    assert run.code == 0
    assert run.out == OUT_LINE
    shown = dialog_text(run.err)
    assert shown.startswith("java.lang.IllegalStateException: ")
    assert run.err == ERR_LINE + DESCRIBE_HEADER + shown + DIALOG_START + shown + DIALOG_END


def test_failure_check_off_shows_nothing(scenario):
    run = scenario("unchecked").configure("vesk.e2e.Streams", application={"Failure Check": "no"}).run("throw")
    assert run.code == 0
    assert DIALOG_START not in run.err
    assert run.err.startswith(ERR_LINE + DESCRIBE_HEADER + "java.lang.IllegalStateException: ")


def test_exception_of_a_failed_launch_lands_in_the_error_file(scenario, tmp_path):
    err_file = tmp_path / "err.txt"
    run = scenario("lost").configure("com.example.Missing", application={"Error File": str(err_file)}).run()
    assert run.code == 255
    assert run.err == DESCRIBE_HEADER + cases.missing_main_class("com/example/Missing")
    assert err_file.read_text(encoding="utf-8").startswith("java.lang.NoClassDefFoundError: com/example/Missing\n")
