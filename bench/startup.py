#!/usr/bin/env python3
"""Startup benchmark: time from launch to the first line of main and to exit, the host launcher
against a minimal embedder of the same JVM (bench/minimal_embedder.c: load the library, create the
VM with the class path, call main, destroy the VM) and against `java -cp` with the same jar.

The hello program prints System.nanoTime() first thing in main. On Linux that clock is
CLOCK_MONOTONIC, the one time.monotonic_ns() reads here, so "launch to main" is the program's
reading minus the moment just before the process was started. The two commands run alternately
(after a warm-up of each), so drifts of the machine hit both alike; the figures are medians.

    bench/startup.py [--build build/host] [--runs 20] [--jdk JDK_HOME]

The build folder must hold a built host tree (src/vesk, bench/minimal_embedder and
tests/java/hello.jar); the JDK defaults
to the one the build was configured with (VESK_JDK_HOME).
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

REPOSITORY = Path(__file__).resolve().parent.parent
MAIN_CLASS = "vesk.e2e.Hello"


def configured_jdk(build: Path) -> Path:
    for line in (build / "CMakeCache.txt").read_text().splitlines():
        if line.startswith("VESK_JDK_HOME:"):
            return Path(line.split("=", 1)[1])
    sys.exit(f"no VESK_JDK_HOME in {build / 'CMakeCache.txt'}: pass --jdk")


def timed(command, cwd):
    """(launch to main, launch to exit, processor time) in milliseconds. The processor time (user
    and system, all threads) hardly moves with the machine's load, where the spans do."""
    with tempfile.TemporaryFile() as output:
        start = time.monotonic_ns()
        process = subprocess.Popen(command, cwd=cwd, stdout=output, stderr=subprocess.STDOUT)
        _, status, usage = os.wait4(process.pid, 0)  # reaped here, so the usage is this process's own
        end = time.monotonic_ns()
        output.seek(0)
        text = output.read().decode("utf-8", "replace")
    code = os.waitstatus_to_exitcode(status)
    if code != 0 or not text.startswith("main="):
        sys.exit(f"{command[0]} failed ({code}):\n{text}")
    main = int(text.split("\n", 1)[0].split("=", 1)[1])
    return (main - start) / 1e6, (end - start) / 1e6, (usage.ru_utime + usage.ru_stime) * 1e3


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", type=Path, default=REPOSITORY / "build" / "host")
    parser.add_argument("--runs", type=int, default=20)
    parser.add_argument("--jdk", type=Path)
    options = parser.parse_args()
    build = options.build.resolve()
    jdk = options.jdk or configured_jdk(build)

    with tempfile.TemporaryDirectory(prefix="vesk-bench-") as folder:
        folder = Path(folder)
        shutil.copy(build / "tests" / "java" / "hello.jar", folder / "hello.jar")
        shutil.copy(build / "src" / "vesk", folder / "hello")
        (folder / "hello.ini").write_text(
            "[Java Runtime Environment]\n"
            f"Main Class={MAIN_CLASS}\n"
            f"JRE Path={jdk}\n"
            "[Class Path]\n"
            "Class Path=hello.jar\n")
        commands = {
            "launcher": [str(folder / "hello")],
            "embedder": [str(build / "bench" / "minimal_embedder"), str(jdk / "lib" / "server" / "libjvm.so"),
                         str(folder / "hello.jar"), MAIN_CLASS],
            "java -cp": [str(jdk / "bin" / "java"), "-cp", str(folder / "hello.jar"), MAIN_CLASS],
        }
        samples = {name: [] for name in commands}
        for name, command in commands.items():  # warm-up: page cache, CDS archive
            timed(command, folder)
            timed(command, folder)
        for run in range(options.runs):
            order = list(commands)[run % len(commands):] + list(commands)[:run % len(commands)]
            for name in order:
                samples[name].append(timed(commands[name], folder))

    medians = {}
    print(f"{options.runs} runs each, alternating; JDK {jdk}")
    print(f"{'':10} {'launch to main':>16} {'launch to exit':>16} {'processor time':>16}")
    for name, values in samples.items():
        medians[name] = [statistics.median(value[i] for value in values) for i in range(3)]
        print(f"{name:10}" + "".join(f" {median:13.1f} ms" for median in medians[name]))
    for floor in ("embedder", "java -cp"):
        ratios = [launcher / other for launcher, other in zip(medians["launcher"], medians[floor])]
        print(f"{'ratio':10}" + "".join(f" {ratio:16.3f}" for ratio in ratios) + f"   (launcher / {floor})")


if __name__ == "__main__":
    main()
