"""The decision trace: VESK_LOG during a real launch, and `vesk-pack explain` beside an installed
launcher, checked against what the real VM then reports."""

import os
import signal
import subprocess
from pathlib import Path

import pytest

from scenarios import RUN_TIMEOUT, field, write_ini


@pytest.fixture(scope="session")
def tool() -> Path:
    value = os.environ.get("VESK_PACK")
    if not value or not Path(value).exists():
        pytest.fail("VESK_PACK is not set or missing: run this suite through ctest (test host.e2e)")
    return Path(value)


def explain(tool, launcher, *arguments, cwd):
    completed = subprocess.run([str(tool), "explain", str(launcher), *arguments], cwd=cwd, capture_output=True,
                               timeout=RUN_TIMEOUT, env=dict(os.environ, LANG="C.UTF-8"))
    return completed.returncode, completed.stdout.decode("utf-8"), completed.stderr.decode("utf-8")


def lines_starting(text, prefix):
    return [line[len(prefix):] for line in text.splitlines() if line.startswith(prefix)]


@pytest.mark.parametrize("main_class, arguments, exit_code", [
    pytest.param("vesk.e2e.ClassPath", [], 0, id="main-returns"),
    pytest.param("vesk.e2e.Exit", ["7"], 7, id="system-exit"),
])
def test_vesk_log_records_the_launchs_decisions(scenario, host, tmp_path, main_class, arguments, exit_code):
    app = scenario("traced")
    (app.folder / "lib").mkdir()
    (app.folder / "lib" / "probes.jar").write_bytes(host.probes.read_bytes())
    write_ini(app.ini, {
        "Java Runtime Environment": {"Main Class": main_class, "JRE Path": str(host.jdk),
                                     "Virtual Machine Parameters": "-Xmx64m"},
        "Java Runtime Environment+": {"Virtual Machine Parameters": "-Dvesk.trace=%VESK_JVM_HOME%"},
        "Class Path": {"Class Path": "lib/*.jar"},
    })
    log = tmp_path / "decisions.log"
    log.write_text("earlier line\n", encoding="utf-8")  # appended to, never replaced
    run = app.run(*arguments, env={"VESK_LOG": str(log)})
    assert run.code == exit_code, run.err

    text = log.read_text(encoding="utf-8")
    assert text.startswith("earlier line\n--- launch\n")
    assert f"INI file: {app.ini}" in text.splitlines()
    assert ("setting [Java Runtime Environment] Main Class = " + main_class + " (from the INI file)") in text
    assert ("setting [Java Runtime Environment] Virtual Machine Parameters = -Xmx64m -Dvesk.trace=%VESK_JVM_HOME% "
            "(from the INI file's append section)") not in text  # the INI's own value wins over its append section
    assert "setting [Java Runtime Environment] Virtual Machine Parameters = -Xmx64m (from the INI file)" in text
    assert "setting [Application] Embedded Jar (not set)" in text
    library = host.jvm_library
    assert f"JRE Path {host.jdk}: taken: {library}" in text
    assert f"JVM library loaded: {library}" in text
    class_path = str(app.folder / "lib" / "probes.jar")
    assert lines_starting(text, "VM option: ") == [f"-Djava.class.path={class_path}", "-Xmx64m"]
    assert lines_starting(text, "argument: ") == arguments
    assert lines_starting(text, "exit code ")[-1].split(" ")[0] == str(exit_code)
    if main_class == "vesk.e2e.ClassPath":
        assert field(run.out, "class.path") == class_path


@pytest.mark.parametrize("ending, exit_code", [
    pytest.param("exit", 7, id="system-exit"),
    pytest.param(signal.SIGTERM, 128 + signal.SIGTERM, id="sigterm"),
])
def test_the_last_line_says_how_the_vm_ended_the_process(scenario, tmp_path, ending, exit_code):
    # The VM's exit hook runs for System.exit and for a signal the VM answers: the line may not
    # claim the application asked for the end when something outside it did.
    app = scenario("ended").configure("vesk.e2e.Exit" if ending == "exit" else "vesk.e2e.Wait")
    log = tmp_path / "decisions.log"
    environment = dict(os.environ, LANG="C.UTF-8", VESK_LOG=str(log))
    launched = subprocess.Popen([str(app.launcher), *([str(exit_code)] if ending == "exit" else [])], cwd=app.folder,
                                env=environment, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    try:
        if ending != "exit":
            assert launched.stdout.readline() == b"waiting\n"
            launched.send_signal(ending)
        assert launched.wait(timeout=RUN_TIMEOUT) == exit_code
    finally:
        launched.kill()
        launched.stdout.close()
    assert lines_starting(log.read_text(encoding="utf-8"), "exit code ")[-1] == (
        f"{exit_code} (the VM ends the process: System.exit, Runtime.halt or a signal it answers, such as SIGTERM)")


def test_append_section_extends_and_an_empty_variable_writes_nothing(scenario, host, tmp_path):
    app = scenario("appended")
    write_ini(app.ini, {
        "Java Runtime Environment": {"Main Class": "vesk.e2e.VmArguments", "JRE Path": str(host.jdk)},
        "Java Runtime Environment+": {"Virtual Machine Parameters": "-Dvesk.appended=yes"},
        "Class Path": {"Class Path": str(host.probes)},
    })
    log = tmp_path / "decisions.log"
    assert app.run(env={"VESK_LOG": str(log)}).code == 0
    text = log.read_text(encoding="utf-8")
    assert ("setting [Java Runtime Environment] Virtual Machine Parameters =  -Dvesk.appended=yes "
            "(from the INI file's append section)") in text
    assert "VM option: -Dvesk.appended=yes" in text

    # Without the variable (or with it empty) the launch leaves no file anywhere it could; a log
    # that cannot be opened changes nothing about the launch either.
    before = sorted(p.name for p in app.folder.iterdir())
    for env in ({}, {"VESK_LOG": ""}, {"VESK_LOG": str(tmp_path / "missing-folder" / "log.txt")}):
        run = app.run(env=env)
        assert run.code == 0, (env, run.err)
        assert "vesk.appended=yes" in run.out
    assert sorted(p.name for p in app.folder.iterdir()) == before
    assert not (tmp_path / "missing-folder").exists()
    assert log.read_text(encoding="utf-8") == text


def test_the_log_is_the_users_alone_and_a_planted_link_is_not_followed(scenario, host, tmp_path):
    app = scenario("private-log")
    write_ini(app.ini, {
        "Java Runtime Environment": {"Main Class": "vesk.e2e.VmArguments", "JRE Path": str(host.jdk)},
        "Class Path": {"Class Path": str(host.probes)},
    })
    old_umask = os.umask(0o022)  # a usual umask, which alone would leave the file world-readable
    try:
        log = tmp_path / "decisions.log"
        assert app.run(env={"VESK_LOG": str(log)}).code == 0
        assert (log.stat().st_mode & 0o777) == 0o600
        assert "--- launch" in log.read_text(encoding="utf-8")

        # A link at the log's name, planted to make the launch write into a file of the planter's
        # choosing: the launch goes on, untraced, and the target is untouched.
        target = tmp_path / "victim.txt"
        target.write_text("victim\n", encoding="utf-8")
        planted = tmp_path / "planted.log"
        planted.symlink_to(target)
        run = app.run(env={"VESK_LOG": str(planted)})
        assert run.code == 0, run.err
        assert target.read_text(encoding="utf-8") == "victim\n"
    finally:
        os.umask(old_umask)


@pytest.mark.skipif(os.getuid() != 0, reason="makes a file of another user")
@pytest.mark.parametrize("kind", ["file", "pipe"])
def test_a_log_another_user_planted_is_not_written(scenario, host, tmp_path, kind):
    # Another user made the name first, open to all, as anyone may in the shared temporary folder:
    # the launch goes on, untraced, and writes nothing there (nor waits for a reader of a pipe).
    app = scenario("planted-log")
    write_ini(app.ini, {
        "Java Runtime Environment": {"Main Class": "vesk.e2e.VmArguments", "JRE Path": str(host.jdk)},
        "Class Path": {"Class Path": str(host.probes)},
    })
    planted = tmp_path / "planted.log"
    if kind == "file":
        planted.write_text("planted\n", encoding="utf-8")
    else:
        os.mkfifo(planted)
    planted.chmod(0o666)
    os.chown(planted, 65534, 65534)
    run = app.run(env={"VESK_LOG": str(planted)})
    assert run.code == 0, run.err
    assert "option=exit" in run.out  # the VM ran main
    if kind == "file":
        assert planted.read_text(encoding="utf-8") == "planted\n"


def test_explain_names_the_runtime_and_class_path_the_launch_then_uses(scenario, host, tool, tmp_path):
    # An installed layout: a private runtime beside the launcher and a relative class path.
    app = scenario("installed", folder="install")
    (app.folder / "jre").symlink_to(host.jdk, target_is_directory=True)
    (app.folder / "lib").mkdir()
    (app.folder / "lib" / "probes.jar").write_bytes(host.probes.read_bytes())
    write_ini(app.ini, {
        "Java Runtime Environment": {"Main Class": "vesk.e2e.RuntimeHome", "JRE Path": "/nowhere/runtime",
                                     "Virtual Machine Parameters": "-Dvesk.home=%VESK_JVM_HOME%"},
        "Class Path": {"Class Path": "lib/*.jar"},
    })
    elsewhere = tmp_path / "elsewhere"
    elsewhere.mkdir()
    # Run from another folder with a relative path: everything resolves from the launcher.
    code, out, err = explain(tool, os.path.relpath(app.launcher, elsewhere), "--", "one", cwd=elsewhere)
    assert code == 0, out + err

    private_library = app.folder / "jre" / "lib" / "server" / "libjvm.so"
    assert f"INI file: {app.ini}" in out.splitlines()
    assert "JRE Path /nowhere/runtime: passed over: no JVM library in /nowhere/runtime/" in out
    assert f"private runtime {app.folder}/jre/: taken: {private_library}" in out
    assert f"JVM library the launch would load: {private_library} (not loaded here)" in out
    assert out.splitlines()[-1] == f"result: runtime {private_library}"
    class_path = str(app.folder / "lib" / "probes.jar")
    assert lines_starting(out, "class path: ") == [class_path]
    assert "argument: one" in out.splitlines()

    log = tmp_path / "launch.log"
    run = app.run("one", env={"VESK_LOG": str(log)})
    assert run.code == 0, run.err
    assert field(run.out, "VESK_JVM_PATH") == str(private_library)
    assert field(run.out, "java.home") == os.path.realpath(host.jdk)
    logged = log.read_text(encoding="utf-8")
    assert f"JVM library loaded: {private_library}" in logged
    # The same options and class path in the explanation as in the launch.
    assert lines_starting(out, "VM option: ") == lines_starting(logged, "VM option: ")
    assert lines_starting(out, "VM option: ") == [f"-Djava.class.path={class_path}",
                                                  f"-Dvesk.home={app.folder}/jre"]


def test_dropped_class_path_pieces_are_named_with_where_they_were_looked_for(scenario, host, tool, tmp_path):
    app = scenario("dropping")
    (app.folder / "lib").mkdir()
    (app.folder / "lib" / "probes.jar").write_bytes(host.probes.read_bytes())
    app.configure("vesk.e2e.ClassPath", class_path="gone.jar;lib/*.jar;gone/*.jar;lib/*.zip;/nowhere/absent.jar")
    dropped = [f"gone.jar: dropped: matches nothing at {app.folder}/gone.jar",
               f"gone/*.jar: dropped: matches nothing at {app.folder}/gone/*.jar",
               f"lib/*.zip: dropped: matches nothing at {app.folder}/lib/*.zip"]
    log = tmp_path / "launch.log"
    run = app.run(env={"VESK_LOG": str(log)})
    assert run.code == 0, run.err
    assert run.err == ""  # dropped without a message
    # An absolute piece is passed on unchecked, so it is never dropped.
    assert field(run.out, "class.path") == f"{app.folder}/lib/probes.jar:/nowhere/absent.jar"
    assert lines_starting(log.read_text(encoding="utf-8"), "class path piece ") == dropped

    code, out, err = explain(tool, app.launcher, cwd=tmp_path)
    assert code == 0, out + err
    assert lines_starting(out, "class path piece ") == dropped


def test_explain_of_a_launch_that_would_stop(scenario, tool, tmp_path):
    app = scenario("stuck")
    write_ini(app.ini, {"Java Runtime Environment": {"Main Class": "app.Main"}})
    code, out, err = explain(tool, app.launcher, cwd=tmp_path)
    assert code == 1
    assert "private runtime: none" in out
    assert "no runtime found: the launch would show the runtime-not-found dialog" in out.splitlines()
    assert out.splitlines()[-1] == "result: the launch would stop before creating the VM (see above)"
    assert err == ""  # no dialog text, nothing asked: the tool only reports


@pytest.mark.parametrize("arguments, code, message", [
    pytest.param([], 2, "usage: vesk-pack explain", id="no-launcher"),
    pytest.param(["{missing}"], 1, "no such file", id="missing-launcher"),
    pytest.param(["{text}"], 1, "not an executable image", id="not-an-image"),
    pytest.param(["{text}", "one"], 2, "one: expects one launcher; its arguments go after \"--\"",
                 id="arguments-without-separator"),
    pytest.param(["--registry", "{text}", "{text}"], 1, "notes.txt: line 1: not a registry export",
                 id="not-a-registry-export"),
    pytest.param(["--registry", "{damaged}", "{text}"], 1, "damaged.reg: line 3: value data of none",
                 id="damaged-registry-export"),
    pytest.param(["--registry", "{missing}", "{text}"], 1, "absent: cannot be read", id="missing-registry-export"),
    # Options after the launcher are read as those before it (the vendor's guide writes them there).
    pytest.param(["{text}", "--registry", "{damaged}"], 1, "damaged.reg: line 3: value data of none",
                 id="registry-after-the-launcher"),
    pytest.param(["{text}", "--drive", "C"], 2, "--drive C: give a letter and a folder", id="drive-after-the-launcher"),
    pytest.param(["--registry"], 2, "usage: vesk-pack explain", id="registry-without-file"),
    pytest.param(["--drive", "C", "{text}"], 2, "--drive C: give a letter and a folder", id="drive-without-folder"),
])
def test_explain_refuses_what_it_cannot_explain(tool, tmp_path, arguments, code, message):
    (tmp_path / "notes.txt").write_text("not a program\n")
    (tmp_path / "damaged.reg").write_text('REGEDIT4\n[HKEY_LOCAL_MACHINE\\Software\\JavaSoft]\n"JavaHome"="C:\\\n')
    names = {"missing": str(tmp_path / "absent"), "text": str(tmp_path / "notes.txt"),
             "damaged": str(tmp_path / "damaged.reg")}
    completed = subprocess.run([str(tool), "explain", *(a.format(**names) for a in arguments)],
                               capture_output=True, timeout=RUN_TIMEOUT)
    assert completed.returncode == code
    assert message in completed.stderr.decode("utf-8")
