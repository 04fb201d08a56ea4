"""Class data sharing on the host with the real JDK: the VM writes the application's archive as it
ends and maps it at the next launch (its own -Xlog:class+load says where each class came from),
the archive follows the class path, launches at the same moment never share a half-written file,
and no broken archive, unusable folder or option the VM cannot share with ever costs the
application its start or its exit code."""

import os
import shutil
import subprocess
import tempfile
import time
import zipfile
from pathlib import Path

import pytest

from scenarios import RUN_TIMEOUT, Result, write_ini, x_display

MAGIC = b"\xa8\xab\x0b\xf0"  # the first bytes of an archive of the application's classes
FROM_ARCHIVE = "vesk.e2e.Sharing source: shared objects file (top)"
FROM_JAR = "vesk.e2e.Sharing source: file:"
# Java 19 and later make, check and renew the archive themselves; the suite uses such a JDK
# where the machine has one.
NEWER_JDK = Path(os.environ.get("VESK_NEWER_JDK_HOME", "/usr/lib/jvm/temurin-25-jdk-amd64"))
NOBODY = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"]


class Sharing:
    """A copy of the launcher named "app" with Class Data Sharing=Yes, its own copy of the probes'
    jar, and a cache root of its own: the archives lie in <cache>/app/."""

    def __init__(self, scenario_factory, host, tmp_path, vm="-Xlog:class+load", jdk=None, application=None,
                 runtime=None):
        self.host = host
        self.scene = scenario_factory("app")
        self.cache = tmp_path / "cache"
        self.folder = self.cache / "app"  # no Product Name: the executable's name; no Product Code
        self.jar = self.scene.folder / "app.jar"
        shutil.copy2(host.probes, self.jar)
        self.traces = tmp_path / "traces"
        self.traces.mkdir()
        self.count = 0
        values = {"Main Class": "vesk.e2e.Sharing", "JRE Path": str(jdk or host.jdk), "Class Data Sharing": "Yes",
                  "Virtual Machine Parameters": vm, **(runtime or {})}
        sections = {"Java Runtime Environment": values, "Class Path": {"Class Path": str(self.jar)}}
        if application:
            sections["Application"] = application
        write_ini(self.scene.ini, sections)

    def environment(self, env=None):
        environment = dict(os.environ, LANG="C.UTF-8", LC_ALL="C.UTF-8", XDG_CACHE_HOME=str(self.cache))
        environment.update(env or {})
        return {name: value for name, value in environment.items() if value is not None}

    def next_trace(self):
        self.count += 1
        return self.traces / f"launch{self.count}.txt"

    def launch(self, *arguments, env=None):
        """Runs the launcher; the result's `trace` holds its VESK_LOG lines."""
        trace = self.next_trace()
        completed = subprocess.run([str(self.scene.launcher), *arguments], cwd=self.scene.folder,
                                   env=self.environment({"VESK_LOG": str(trace), **(env or {})}),
                                   capture_output=True, timeout=RUN_TIMEOUT)
        result = Result(completed.returncode, completed.stdout.decode("utf-8"), completed.stderr.decode("utf-8"))
        result.trace = trace.read_text(encoding="utf-8").splitlines() if trace.exists() else []
        return result

    def start(self, *arguments):
        """Starts the launcher; its output goes to files beside its trace (a pipe nobody reads
        while the test waits would fill and hold the application)."""
        trace = self.next_trace()
        with open(trace.with_suffix(".out"), "wb") as out, open(trace.with_suffix(".err"), "wb") as err:
            return subprocess.Popen([str(self.scene.launcher), *arguments], cwd=self.scene.folder,
                                    env=self.environment({"VESK_LOG": str(trace)}), stdout=out, stderr=err)

    def files(self):
        return sorted(path.name for path in self.folder.iterdir()) if self.folder.is_dir() else []

    def archives(self):
        return [name for name in self.files() if name.endswith(".jsa")]

    def partials(self):
        return [name for name in self.files() if name.endswith(".part")]

    def rebuild_jar(self):
        """The application's jar as an update leaves it: the same classes, written anew."""
        shutil.copyfile(self.host.probes, self.jar)
        later = self.jar.stat().st_mtime + 100
        os.utime(self.jar, (later, later))


def sharing_lines(result):
    return [line for line in result.trace if line.startswith("class data sharing: ")]


def vm_options(result):
    return [line.removeprefix("VM option: ") for line in result.trace if line.startswith("VM option: ")]


def vm_messages(text):
    """The lines of the VM's own about the archive: its warnings and errors, and anything that
    speaks of CDS or a shared archive, but the class loading log the suite asks for."""
    return [line for line in text.splitlines() if "[class,load]" not in line and
            ("[warning]" in line or "[error" in line or "cds" in line.lower() or "shared archive" in line)]


def assert_quiet(result):
    """Nothing of the VM's archive messages reaches the user."""
    assert vm_messages(result.out) == [] and vm_messages(result.err) == []


@pytest.fixture
def sharing(scenario, host, tmp_path):
    return lambda **options: Sharing(scenario, host, tmp_path, **options)


@pytest.fixture(scope="module")
def display():
    if not shutil.which("Xvfb"):
        pytest.fail("Xvfb is needed (scripts/setup.sh installs it)")
    yield from x_display(200, 1024, 768)


# --- made at one launch, mapped at the next -----------------------------------------------------

ENDINGS = {"System.exit": (["exit", "3"], 3), "main returns": (["return"], 0), "last window closes": (["window"], 0)}


@pytest.mark.parametrize("ending", ENDINGS)
def test_written_as_the_application_ends_and_mapped_at_the_next_launch(sharing, request, ending):
    arguments, code = ENDINGS[ending]
    env = {"DISPLAY": request.getfixturevalue("display")} if ending == "last window closes" else {}
    app = sharing()
    first = app.launch(*arguments, env=env)
    assert first.code == code, first.err
    assert FROM_JAR in first.out
    if ending == "last window closes":
        assert "window opened" in first.out and "window closed" in first.out
    (partial,) = app.partials()
    assert app.archives() == []
    written = (app.folder / partial).read_bytes()
    assert written.startswith(MAGIC) and len(written) > 4096
    assert any(option.startswith("-XX:ArchiveClassesAtExit=" + str(app.folder / partial)) for option in vm_options(first))

    second = app.launch(*arguments, env=env)
    assert second.code == code, second.err
    assert FROM_ARCHIVE in second.out
    (archive,) = app.archives()
    assert app.files() == [archive]
    assert (app.folder / archive).read_bytes() == written  # renamed into place, not rewritten
    assert f"class data sharing: renamed the finished archive {app.folder}/{partial} to {archive}" in second.trace
    assert f"-XX:SharedArchiveFile={app.folder}/{archive}" in vm_options(second)
    assert_quiet(first)
    assert_quiet(second)


def test_renewed_after_the_jar_changes(sharing):
    app = sharing()
    app.launch("return")
    app.launch("return")
    (old,) = app.archives()
    app.rebuild_jar()
    changed = app.launch("exit", "4")
    assert changed.code == 4
    assert FROM_JAR in changed.out  # the old archive no longer fits: not offered to the VM
    assert old not in app.files() and len(app.partials()) == 1
    renewed = app.launch("exit", "4")
    assert renewed.code == 4 and FROM_ARCHIVE in renewed.out
    (new,) = app.archives()
    assert new != old and app.files() == [new]


def test_two_first_launches_at_once_leave_one_sound_archive(sharing, tmp_path):
    app = sharing()
    gate = tmp_path / "gate"
    launches = [app.start("wait", str(gate)) for _ in range(2)]
    try:
        deadline = time.monotonic() + RUN_TIMEOUT
        while len(app.partials()) < 2 and time.monotonic() < deadline:
            time.sleep(0.05)
        assert len(app.partials()) == 2, app.files()  # each writes under a name of its own
        gate.touch()
        assert [launch.wait(timeout=RUN_TIMEOUT) for launch in launches] == [0, 0]
    finally:
        for launch in launches:
            launch.kill()
            launch.wait()
    written = [(app.folder / name).read_bytes() for name in app.partials()]
    assert all(data.startswith(MAGIC) for data in written)
    after = app.launch("exit", "5")
    assert after.code == 5 and FROM_ARCHIVE in after.out
    (archive,) = app.archives()
    assert app.files() == [archive]
    assert (app.folder / archive).read_bytes() in written  # one of the two, whole


# --- nothing broken reaches the VM ----------------------------------------------------------------

def cut_short(path):
    data = path.read_bytes()
    path.chmod(0o600)
    path.write_bytes(data[: len(data) // 2])


def overwritten(path):
    size = path.stat().st_size
    path.chmod(0o600)
    path.write_bytes(os.urandom(size))


DAMAGES = {"cut short": cut_short, "overwritten with garbage": overwritten}


@pytest.mark.parametrize("damage", DAMAGES)
def test_a_damaged_archive_is_replaced_and_the_application_runs(sharing, damage):
    # The real VM dies (SIGBUS) on an archive cut short that it is told to map: the launcher
    # never offers it one.
    app = sharing()
    app.launch("return")
    app.launch("return")
    (archive,) = app.archives()
    DAMAGES[damage](app.folder / archive)
    damaged = app.launch("exit", "3")
    assert damaged.code == 3 and FROM_JAR in damaged.out
    assert_quiet(damaged)
    assert archive not in app.files() and len(app.partials()) == 1
    assert f"class data sharing: removed {app.folder}/{archive}" in damaged.trace
    again = app.launch("exit", "3")
    assert again.code == 3 and FROM_ARCHIVE in again.out


def test_an_archive_of_another_class_path_at_the_name_is_replaced(sharing):
    app = sharing()
    app.launch("return")
    app.launch("return")
    (old,) = app.archives()
    foreign = (app.folder / old).read_bytes()
    app.rebuild_jar()
    app.launch("return")
    app.launch("return")
    (current,) = app.archives()
    # The archive made for the jar before its update, under the current archive's name: the VM
    # would refuse it at every launch.
    (app.folder / current).chmod(0o600)
    (app.folder / current).write_bytes(foreign)
    run = app.launch("exit", "6")
    assert run.code == 6 and FROM_JAR in run.out
    assert_quiet(run)
    assert current not in app.files() and len(app.partials()) == 1


def old_class_jar(host, jar):
    """The probes' jar with vesk/e2e/SharingOld as a Java 5 class file (major version 49): the
    VM's archive cannot hold it, and the VM says so as it writes the archive."""
    with zipfile.ZipFile(host.probes) as source, zipfile.ZipFile(jar, "w") as target:
        for item in source.infolist():
            data = source.read(item)
            if item.filename == "vesk/e2e/SharingOld.class":
                data = data[:6] + (49).to_bytes(2, "big") + data[8:]
            target.writestr(item, data)


def test_the_vms_messages_about_the_archive_reach_neither_console_nor_error_file(sharing, host, tmp_path):
    error_file = tmp_path / "logs" / "err.txt"
    app = sharing(vm=None, application={"Error File": str(error_file)})
    old_class_jar(host, app.jar)
    run = app.launch("exit", "7", "class=vesk.e2e.SharingOld")
    assert run.code == 7 and "loaded vesk.e2e.SharingOld" in run.out
    assert_quiet(run)
    assert vm_messages(error_file.read_text(encoding="utf-8")) == []
    assert app.partials()  # the archive was written all the same
    # The same jar, dumped by the VM without the launcher, gives the message the launch keeps quiet.
    plain = subprocess.run([str(host.jdk / "bin" / "java"), f"-XX:ArchiveClassesAtExit={tmp_path / 'plain.jsa'}",
                            "-cp", str(app.jar), "vesk.e2e.Sharing", "return", "class=vesk.e2e.SharingOld"],
                           capture_output=True, timeout=RUN_TIMEOUT, text=True)
    assert "Pre JDK 6 class not supported by CDS" in plain.stdout
    assert vm_messages(plain.stdout)  # which the check above would have seen


# --- attempts that leave no archive ---------------------------------------------------------------

def test_a_vm_that_never_starts_with_the_option_is_not_given_it_again(sharing):
    # The VM given -XX:ArchiveClassesAtExit fails to start where it cannot load the runtime's base
    # archive, and ends the process (exit code 1) before the launcher can say anything: the
    # partial file it never wrote stays empty. Here a VM option of the vendor's that the VM refuses
    # stands for such a cause.
    app = sharing(vm="-Xmx0")
    failed = app.launch("exit", "3")
    assert failed.code == 255 and "Invalid maximum heap size" in failed.err
    (partial,) = app.partials()
    assert (app.folder / partial).stat().st_size == 0
    after = app.launch("exit", "3")
    assert after.code == 255
    assert any(line.startswith("class data sharing: nothing added: earlier launches given "
                               "-XX:ArchiveClassesAtExit") for line in after.trace), after.trace
    assert not any("ArchiveClassesAtExit" in option for option in vm_options(after))
    (failures,) = [name for name in app.files() if name.endswith(".failed")]
    assert app.files() == [failures]


def test_an_application_killed_before_it_ends_is_tried_again(sharing, tmp_path):
    app = sharing()
    running = app.start("wait", str(tmp_path / "never"))
    try:
        deadline = time.monotonic() + RUN_TIMEOUT
        while time.monotonic() < deadline and not (app.partials() and
                                                    (app.folder / app.partials()[0]).stat().st_size > 0):
            time.sleep(0.05)
        (partial,) = app.partials()
        assert b"the VM started" in (app.folder / partial).read_bytes()
    finally:
        running.kill()
        running.wait()
    again = app.launch("exit", "3")
    assert again.code == 3
    assert any(line.startswith("class data sharing: an earlier launch left no archive") for line in again.trace)
    assert partial not in app.files() and len(app.partials()) == 1
    assert FROM_ARCHIVE in app.launch("exit", "3").out
    assert len(app.files()) == 1  # the count of failed attempts goes once an archive is made


# --- where the launch goes without an archive -----------------------------------------------------

def folder_of_file(app):
    app.cache.mkdir()
    app.folder.write_text("not a folder")


def folder_of_another_user(app):
    app.folder.mkdir(parents=True)
    os.chown(app.folder, 65534, 65534)


UNUSABLE = {
    "a file in the folder's place": (folder_of_file, {}, "is not a folder"),
    "a folder of another user": (folder_of_another_user, {}, "belongs to another user"),
    "no cache root": (None, {"XDG_CACHE_HOME": None, "HOME": None}, "neither XDG_CACHE_HOME nor HOME"),
    "a cache root that is not a full path": (None, {"XDG_CACHE_HOME": "cache", "HOME": "home"},
                                             "neither XDG_CACHE_HOME nor HOME"),
}


@pytest.mark.parametrize("case", UNUSABLE)
def test_no_usable_cache_folder_leaves_the_launch_as_it_was(sharing, case):
    if case == "a folder of another user" and os.getuid() != 0:
        pytest.skip("gives a folder to another user")
    prepare, env, reason = UNUSABLE[case]
    app = sharing()
    if prepare:
        prepare(app)
    run = app.launch("exit", "3", env=env)
    assert run.code == 3 and FROM_JAR in run.out
    (line,) = sharing_lines(run)[1:]
    assert line.startswith("class data sharing: nothing added: no cache folder: ") and reason in line, line
    assert not any("Shared" in option or "ArchiveClasses" in option for option in vm_options(run))


@pytest.mark.skipif(os.getuid() != 0, reason="runs the launcher as another user")
def test_a_read_only_cache_folder_leaves_the_launch_as_it_was(host):
    # The VM that cannot write its archive as it ends exits with 1 in place of the application's
    # code: the launch asks for none. Run as nobody, for whom permissions hold.
    base = Path(tempfile.mkdtemp(prefix="vesk-sharing-", dir="/tmp"))
    try:
        base.chmod(0o755)
        launcher = base / "app"
        shutil.copy2(host.launcher, launcher)
        shutil.copy2(host.probes, base / "app.jar")
        write_ini(base / "app.ini", {
            "Java Runtime Environment": {"Main Class": "vesk.e2e.Sharing", "JRE Path": str(host.jdk),
                                         "Class Data Sharing": "Yes"},
            "Class Path": {"Class Path": str(base / "app.jar")}})
        cache = base / "cache"
        (cache / "app").mkdir(parents=True)
        for folder in (cache, cache / "app"):
            os.chown(folder, 65534, 65534)
        (cache / "app").chmod(0o500)
        trace = base / "trace.txt"
        trace.touch()
        os.chown(trace, 65534, 65534)
        run = subprocess.run([*NOBODY, str(launcher), "exit", "3"], cwd=base, capture_output=True, text=True,
                             timeout=RUN_TIMEOUT, env=dict(os.environ, XDG_CACHE_HOME=str(cache), VESK_LOG=str(trace)))
        assert run.returncode == 3, run.stderr
        assert "parts=3" in run.stdout
        lines = trace.read_text(encoding="utf-8").splitlines()
        assert f"class data sharing: nothing added: no new file can be made in {cache}/app/" in lines
        assert list((cache / "app").iterdir()) == []
    finally:
        shutil.rmtree(base, ignore_errors=True)


REFUSALS = {
    "a folder on the class path": ({"Override WorkingDir": "Yes"}, None, {}, "the class path holds the folder"),
    "the vendor's -Xshare": ({}, "-Xshare:off", {}, "the VM parameters name -Xshare:off"),
    "a module patched": ({}, "--patch-module=java.base=/nonexistent", {}, "the VM parameters name --patch-module"),
    "JAVA_TOOL_OPTIONS": ({}, None, {"JAVA_TOOL_OPTIONS": "-XX:SharedArchiveFile=/tmp/x.jsa"},
                          "JAVA_TOOL_OPTIONS name -XX:SharedArchiveFile=/tmp/x.jsa"),
}


@pytest.mark.parametrize("case", REFUSALS)
def test_nothing_is_added_where_sharing_is_decided_or_cannot_be(sharing, case):
    application, vm, env, reason = REFUSALS[case]
    app = sharing(vm=vm, application=application)
    run = app.launch("exit", "3", env=env)
    assert run.code == 3 and "parts=3" in run.out
    (line,) = sharing_lines(run)[1:]
    assert line.startswith("class data sharing: nothing added: ") and reason in line, line
    assert app.files() == []


def test_a_runtime_too_old_or_without_a_base_archive_gets_nothing(sharing, host, tmp_path):
    # A copy of the runtime's files, its version and its base archive changed: links to the rest.
    runtime = tmp_path / "runtime"
    for item in host.jdk.iterdir():
        (runtime / item.name).parent.mkdir(parents=True, exist_ok=True)
        if item.name not in ("lib", "release"):
            (runtime / item.name).symlink_to(item)
    (runtime / "lib").mkdir()
    for item in (host.jdk / "lib").iterdir():
        if item.name != "server":
            (runtime / "lib" / item.name).symlink_to(item)
    (runtime / "lib" / "server").mkdir()
    (runtime / "lib" / "server" / "libjvm.so").symlink_to(host.jvm_library)
    release = (host.jdk / "release").read_text()
    (runtime / "release").write_text(release)
    app = sharing(jdk=runtime)
    run = app.launch("exit", "3")
    assert run.code == 3
    assert sharing_lines(run)[-1] == (f"class data sharing: nothing added: the runtime has no base archive "
                                      f"{runtime}/lib/server/classes.jsa, which the VM needs to map or write one "
                                      f"of the application's classes")
    (runtime / "lib" / "server" / "classes.jsa").symlink_to(host.jvm_library.parent / "classes.jsa")
    (runtime / "release").write_text(release.replace('JAVA_VERSION="17', 'JAVA_VERSION="12'))
    run = app.launch("exit", "3")
    assert run.code == 3
    assert sharing_lines(run) == ["class data sharing: nothing added: Java 12 keeps no archive of an application's "
                                  "classes (Java 13 and later do)"]
    assert app.files() == []


def test_a_later_instance_touches_no_archive(sharing, tmp_path):
    app = sharing(application={"Single Instance": "yes"})
    gate = tmp_path / "gate"
    first = app.start("wait", str(gate))
    try:
        deadline = time.monotonic() + RUN_TIMEOUT
        while not app.partials() and time.monotonic() < deadline:
            time.sleep(0.05)
        before = {name: (app.folder / name).stat().st_mtime_ns for name in app.files()}
        assert len(before) == 1
        later = app.start("return")
        time.sleep(1)
        gate.touch()
        assert first.wait(timeout=RUN_TIMEOUT) == 0
        later.wait(timeout=RUN_TIMEOUT)
    finally:
        first.kill()
        first.wait()
    later_trace = (app.traces / "launch2.txt").read_text(encoding="utf-8")
    assert "single instance: the first instance runs" in later_trace
    assert "class data sharing:" not in later_trace
    (partial,) = before
    assert app.files() == [partial]  # the first instance's, written as it ended
    assert (app.folder / partial).read_bytes().startswith(MAGIC)


# --- Java 19 and later ----------------------------------------------------------------------------

@pytest.mark.skipif(not (NEWER_JDK / "lib" / "server" / "classes.jsa").exists(), reason="no JDK 19 or later here")
def test_java_19_and_later_keep_the_archive_themselves(sharing):
    app = sharing(jdk=NEWER_JDK)
    first = app.launch("exit", "3")
    assert first.code == 3 and FROM_JAR in first.out
    assert "-XX:+AutoCreateSharedArchive" in vm_options(first)
    (archive,) = app.files()
    assert archive.endswith(".jsa") and (app.folder / archive).read_bytes().startswith(MAGIC)
    second = app.launch("exit", "3")
    assert second.code == 3 and FROM_ARCHIVE in second.out
    # Garbage at its name: that VM would never replace it, so the launch removes it first.
    (app.folder / archive).write_bytes(os.urandom(50000))
    third = app.launch("exit", "3")
    assert third.code == 3 and FROM_JAR in third.out
    assert_quiet(third)
    assert (app.folder / archive).read_bytes().startswith(MAGIC)
    assert FROM_ARCHIVE in app.launch("exit", "3").out


# --- explain --------------------------------------------------------------------------------------

def test_explain_says_what_a_launch_would_add_and_changes_nothing(sharing, tmp_path):
    app = sharing()
    app.launch("return")
    (partial,) = app.partials()
    tool = os.environ["VESK_PACK"]
    explained = subprocess.run([tool, "explain", str(app.scene.launcher)], capture_output=True, text=True,
                               timeout=RUN_TIMEOUT, env=app.environment())
    assert explained.returncode == 0, explained.stderr
    lines = explained.stdout.splitlines()
    assert "class data sharing: the runtime is Java 17" in "\n".join(lines)
    renamed = [line for line in lines if line.startswith("class data sharing: the launch would rename ")]
    assert renamed and partial in renamed[0]
    assert any(line.startswith("VM option: -XX:SharedArchiveFile=") for line in lines)
    assert app.partials() == [partial] and app.archives() == []
