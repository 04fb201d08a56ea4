"""How long the Java thread and the process live after main on the real JVM: a "VM Provider" that
allows IBM runtimes keeps main's thread attached after main returns, so the process ends only
through System.exit; any other provider lets the thread leave the VM and the process end. A launch
that fails before main ends with its message whatever the provider."""

import os
import subprocess
import time

import pytest

# main starts a daemon thread and returns. The thread waits until main's thread has no Java frame
# left (main has returned), says so in the file of the first argument, waits until the file of
# the second exists, writes whether main's thread is still attached (alive) to the third and
# ends the process with System.exit(7). Being a daemon, it holds nothing open by itself.
AFTER_MAIN = """
package vesk.paths;

import java.nio.file.Files;
import java.nio.file.Path;

public final class AfterMain {
    public static void main(String[] args) {
        Path returned = Path.of(args[0]), release = Path.of(args[1]), report = Path.of(args[2]);
        Thread main = Thread.currentThread();
        Thread watcher = new Thread(() -> {
            try {
                while (main.getStackTrace().length > 0)
                    Thread.sleep(5);
                Files.writeString(returned, "returned\\n");
                while (!Files.exists(release))
                    Thread.sleep(5);
                Files.writeString(report, "attached=" + main.isAlive() + "\\n");
                System.exit(7);
            } catch (Exception e) {
                e.printStackTrace();
            }
        }, "after-main");
        watcher.setDaemon(true);
        watcher.start();
    }
}

final class NoMain {
    public static void main(String arg) {}
}
"""

# Providers whose row allows or favours IBM runtimes, and others (empty or unknown texts keep
# the JavaSoft-only defaults).
KEEPS_THREAD = ["ibm", "IBM", "favor_ibm", "favor_sun", "favor_jrockit", "any"]
LEAVES_VM = [None, "jrockit", "sun"]
TIMEOUT = 60


@pytest.fixture(scope="session")
def after_main_classes(host, tmp_path_factory):
    """A class folder holding vesk/paths/AfterMain.class, compiled by the JDK under test."""
    source_dir = tmp_path_factory.mktemp("after-main-source")
    source = source_dir / "AfterMain.java"
    source.write_text(AFTER_MAIN, encoding="utf-8")
    classes = tmp_path_factory.mktemp("after-main-classes")
    subprocess.run([str(host.jdk / "bin" / "javac"), "--release", "17", "-d", str(classes), str(source)],
                   check=True, capture_output=True, timeout=TIMEOUT)
    return classes


def _launcher(host, folder, classes, provider, main_class="vesk.paths.AfterMain"):
    launcher = folder / "lifetime"
    launcher.write_bytes(host.launcher.read_bytes())
    launcher.chmod(0o755)
    runtime = {"Main Class": main_class, "JRE Path": str(host.jdk), "VM Provider": provider}
    text = "[Java Runtime Environment]\n" + "".join(f"{k}={v}\n" for k, v in runtime.items() if v is not None)
    text += f"[Class Path]\nClass Path={classes}\n"
    (folder / "lifetime.ini").write_text(text, encoding="utf-8")
    return launcher


def _start(launcher, folder):
    files = [folder / name for name in ("returned.txt", "release.txt", "report.txt")]
    process = subprocess.Popen([str(launcher), *map(str, files)], cwd=folder, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, env=dict(os.environ, LC_ALL="C.UTF-8"))
    return process, files


def _wait_for_file(path, process):
    deadline = time.monotonic() + TIMEOUT
    while not path.exists():
        assert process.poll() is None, f"the launcher ended ({process.returncode}) before {path.name} was written"
        assert time.monotonic() < deadline, f"no {path.name} within {TIMEOUT} s"
        time.sleep(0.01)


@pytest.mark.parametrize("provider", KEEPS_THREAD)
def test_ibm_provider_keeps_main_thread_attached_until_system_exit(host, after_main_classes, tmp_path, provider):
    process, (returned, release, report) = _start(_launcher(host, tmp_path, after_main_classes, provider), tmp_path)
    try:
        _wait_for_file(returned, process)
        # main has returned and no other thread holds the VM open: only the kept thread does.
        assert process.poll() is None
        release.write_text("")
        out, err = process.communicate(timeout=TIMEOUT)
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()
    assert (process.returncode, out, err) == (7, b"", b"")
    assert report.read_text() == "attached=true\n"


@pytest.mark.parametrize("provider", LEAVES_VM)
def test_other_providers_leave_the_vm_and_end_after_main(host, after_main_classes, tmp_path, provider):
    process, (returned, release, report) = _start(_launcher(host, tmp_path, after_main_classes, provider), tmp_path)
    try:
        # Nothing is released: the process ends by itself once main's thread has left the VM.
        out, err = process.communicate(timeout=TIMEOUT)
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()
    assert (process.returncode, out, err) == (0, b"", b"")
    assert not report.exists()


# Failures before main, and the last line each leaves on standard error.
FAILURES = {
    "main class missing": ("vesk.paths.Missing", "Could not find the main class vesk/paths/Missing.\n"),
    "no main taking a String[]": ("vesk.paths.NoMain", ".main([Ljava/lang/String;)V\n"),
}


@pytest.mark.parametrize("provider", ["ibm", "any", None])
@pytest.mark.parametrize("failure", FAILURES)
def test_launch_that_fails_before_main_ends_whatever_the_provider(host, after_main_classes, tmp_path, provider,
                                                                  failure):
    main_class, last_words = FAILURES[failure]
    launcher = _launcher(host, tmp_path, after_main_classes, provider, main_class)
    # The Java thread ends here; were it still attached, the VM's destruction would wait for it
    # for good (the run's time-out ends the launcher then).
    run = subprocess.run([str(launcher)], cwd=tmp_path, capture_output=True, timeout=TIMEOUT,
                         env=dict(os.environ, LC_ALL="C.UTF-8"))
    assert (run.returncode, run.stdout) == (255, b"")
    assert run.stderr.decode("utf-8").endswith(last_words)
