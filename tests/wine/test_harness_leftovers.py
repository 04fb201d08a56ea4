"""The harness's own rule that a launched process must not outlive its test (conftest): a session
of three tests, run with the suites' conftest, whose launched processes are real programs that
speak the runner's record protocol without Wine."""

import os
import subprocess
import sys
from pathlib import Path
from xml.etree import ElementTree

HERE = Path(__file__).resolve().parent

SESSION = '''
import sys
from harness import Launched


def start(tmp_path, description, seconds):
    # Writes its Windows pid the way run.exe does, its Unix pid for the outer test, then lingers.
    script = (f"import os, time\\n"
              f"open({str(tmp_path / 'runner.txt')!r}, 'w').write('pid 4242\\\\n')\\n"
              f"open({PIDS!r}, 'a').write(f'{{os.getpid()}}\\\\n')\\n"
              f"time.sleep({seconds})\\n")
    return Launched(None, [sys.executable, "-c", script], None, description, tmp_path, 30)


def test_leaves_its_process(tmp_path):
    start(tmp_path, "lingering.exe (lingering.exe --stay)", 300)


def test_waits_for_its_process(tmp_path):
    launched = start(tmp_path, "brief.exe", 0.2)
    launched._process.wait(timeout=30)


def test_fails_and_leaves_its_process(tmp_path):
    start(tmp_path, "abandoned.exe", 300)
    assert False, "failed on its own"
'''


def outcomes(junit_xml):
    """Each test's name and its problems as (kind, message), from pytest's JUnit XML report."""
    return {case.get("name"): [(problem.tag, problem.get("message")) for problem in case
                               if problem.tag in ("failure", "error")]
            for case in ElementTree.parse(junit_xml).iter("testcase")}


def test_a_process_left_running_fails_its_test_and_is_ended(tmp_path):
    pids, report = tmp_path / "pids.txt", tmp_path / "report.xml"
    (tmp_path / "session.py").write_text(f"PIDS = {str(pids)!r}\n{SESSION}", encoding="utf-8")
    run = subprocess.run([sys.executable, "-m", "pytest", "-q", "-p", "no:cacheprovider", "-p", "conftest",
                          f"--junitxml={report}", str(tmp_path / "session.py")], cwd=tmp_path, capture_output=True,
                         text=True, timeout=120, env=dict(os.environ, PYTHONPATH=str(HERE), PYTHONDONTWRITEBYTECODE="1"))
    assert run.returncode == 1, run.stdout

    found = outcomes(report)
    [(kind, message)] = found["test_leaves_its_process"]
    assert (kind, message) == ("error", 'failed on teardown with "still running when the test ended '
                                        '(now ended): lingering.exe (lingering.exe --stay)"')
    assert found["test_waits_for_its_process"] == []
    # A test that failed on its own is reported once, for its own failure.
    [(kind, message)] = found["test_fails_and_leaves_its_process"]
    assert kind == "failure" and "failed on its own" in message, message

    started = [int(pid) for pid in pids.read_text().split()]
    assert len(started) == 3, started
    for pid in started:  # every one ended, the lingering ones included
        assert not Path(f"/proc/{pid}").exists(), f"process {pid} outlived the session"
