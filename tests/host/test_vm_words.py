"""The VM's own words on the real JDK: what it says while it is being created follows the
launcher's message into the decision trace and the "Error File" (and reaches standard error as
the VM wrote it), and what it says afterwards keeps its stream and its place among the
application's own output."""

import re

import pytest

from scenarios import cases

REFUSED = "Unrecognized VM option 'MaxPermSize=256m'\n"


def configure(scenario, main_class, vm, tmp_path):
    err_file = tmp_path / "logs" / "err.txt"
    app = scenario("words").configure(main_class, vm=vm, application={"Error File": str(err_file)})
    return app, err_file


def test_a_refused_option_is_reported_in_the_vms_words(scenario, tmp_path):
    # An option of Java 8 that Java 17 refuses.
    app, err_file = configure(scenario, "vesk.e2e.Hello", "-XX:MaxPermSize=256m", tmp_path)
    log = tmp_path / "decisions.log"
    run = app.run(env={"VESK_LOG": str(log)})
    assert (run.code, run.out) == (cases.FAILED, "")
    # Standard error, the host's message box, has the VM's line as the VM wrote it, then the message.
    assert run.err == REFUSED + cases.creation_failed(-6)
    # The error file is opened from Java only once the VM exists: the launcher writes it instead.
    assert err_file.read_text(encoding="utf-8") == REFUSED
    assert f"error message: {cases.creation_failed(-6)}\n{REFUSED}" in log.read_text(encoding="utf-8")


def test_a_vm_that_ends_the_process_while_it_is_created_is_reported_before_it_ends(scenario, tmp_path):
    # HotSpot does not return from a creation whose heap is too small: it reports on its standard
    # output, calls the abort hook and ends the process with 1.
    app, err_file = configure(scenario, "vesk.e2e.Hello", "-Xmx1k", tmp_path)
    log = tmp_path / "decisions.log"
    run = app.run(env={"VESK_LOG": str(log)})
    said = cases.INITIALIZATION_FAILED + "Too small maximum heap\n"
    assert (run.code, run.out, run.err) == (1, said, cases.creation_failed(-1))
    assert err_file.read_text(encoding="utf-8") == said
    text = log.read_text(encoding="utf-8")
    assert "the VM ended the process while it was being created" in text
    assert f"error message: {cases.creation_failed(-1)}\n{said}" in text


GC_LINE = re.compile(r"\[[\d.]+s\]\[info\]\[gc\] ")


@pytest.mark.parametrize("stream", ["stderr", "stdout"])
def test_what_the_vm_writes_after_creation_keeps_its_stream_and_place(scenario, stream):
    # Unified logging writes through the output hook, naming the C runtime's stream it chose.
    run = scenario("collect").configure("vesk.e2e.Collect", vm=f"-Xlog:gc:{stream}").run()
    assert run.code == 0, run.err
    logged = run.err if stream == "stderr" else run.out
    other = run.out if stream == "stderr" else run.err
    lines = logged.splitlines()
    gc_lines = [line for line in lines if GC_LINE.match(line)]
    assert any("Using " in line for line in gc_lines), logged  # during the creation
    assert any("Pause Full (System.gc())" in line for line in gc_lines), logged  # afterwards
    if stream == "stderr":
        # The collection's report comes between the application's two lines, as they happened.
        application = [line for line in lines if not GC_LINE.match(line)]
        assert application == ["before the collection", "after the collection"]
        pause = next(i for i, line in enumerate(lines) if "Pause Full" in line)
        assert lines.index("before the collection") < pause < lines.index("after the collection")
        assert other == ""
    else:
        assert other == "before the collection\nafter the collection\n"
