"""vesk-pack check's table of removed VM options against the real JDK: for each option, what
check says of the runtime "JRE Path" names (its version read from the JDK's own release file)
agrees with what that runtime does when the launcher hands it the option."""

import os
import subprocess

import pytest

from scenarios import RUN_TIMEOUT, cases

# Options of each kind the table holds, removed by Java 9 to 16, and two the JDK still takes; a
# module option as the java command takes it in two pieces, which the VM refuses, and joined.
OPTIONS = ["-XX:MaxPermSize=256m", "-XX:+UseConcMarkSweepGC", "-XX:CMSInitiatingOccupancyFraction=70",
           "-XX:+UseParNewGC", "-XX:ParallelCMSThreads=2", "-XX:+AggressiveOpts", "-XX:-UseSplitVerifier",
           "-XX:+PrintGCDateStamps", "-XX:+UseFastAccessorMethods", "-XX:+UseParallelOldGC", "-Xincgc",
           "-Xbootclasspath/p:patch.jar", "-Djava.ext.dirs=lib", "-XX:+UseBiasedLocking", "-Xmx64m",
           "--add-opens java.base/java.lang=ALL-UNNAMED", "--add-opens=java.base/java.lang=ALL-UNNAMED"]
PREFIX = "Virtual Machine Parameters: "


def check(launcher):
    tool = os.environ.get("VESK_PACK")
    if not tool:
        pytest.fail("VESK_PACK is not set: run this suite through ctest (test host.e2e)")
    return subprocess.run([tool, "check", str(launcher)], capture_output=True, text=True, timeout=RUN_TIMEOUT)


@pytest.mark.parametrize("option", OPTIONS)
def test_check_foretells_what_the_runtime_does_with_the_option(scenario, option):
    app = scenario("refused")
    app.configure("vesk.e2e.Hello", class_path=str(app.host.jars / "hello.jar"), vm=option)
    run = app.run()
    checked = check(app.launcher)
    found = [line for line in checked.stdout.splitlines() if PREFIX + option + ": " in line]
    said = run.out + run.err
    if run.code == cases.FAILED:
        # Refused: an error that quotes the VM's own words.
        assert checked.returncode == 1 and len(found) == 1, checked.stdout
        assert ": error: " in found[0]
        words = found[0].split(" refuse it (\"", 1)[1].split("\")", 1)[0]
        assert words in said, (words, said)
    elif "Ignoring option" in said:
        assert len(found) == 1 and ": warning: " in found[0] and " ignore" in found[0], checked.stdout
    else:
        # Taken, with a deprecation warning at most: check has nothing to say of it.
        assert run.code == 0, said
        assert (checked.returncode, found) == (0, []), checked.stdout
