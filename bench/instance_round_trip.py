#!/usr/bin/env python3
"""Single-instance round trip: how long a later launch takes, from its start to its exit, while
the first instance of the same launcher runs its application (already in main, secondaryMain
returning void), against a plain start of the same executable that ends at once (its INI names
no "Main Class", so the launch ends after reading it). The two commands run alternately after a
warm-up of each; the figures are medians, and the ratio is later launch / plain start.

    bench/instance_round_trip.py [--build build/host] [--runs 40] [--target host|wine|both]

host: the host launcher (src/vesk) with the real JDK and the test programs of tests/java.
wine: the Windows launcher under Wine with the stand-in JVM library, each launch started with
`wine` as a user's shell would; the timed runs have no display, so the plain start's message box
returns at once. The build folder must hold a built host tree with its Windows builds.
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


def configured(build: Path, key: str) -> str:
    for line in (build / "CMakeCache.txt").read_text().splitlines():
        if line.startswith(key + ":"):
            return line.split("=", 1)[1]
    sys.exit(f"no {key} in {build / 'CMakeCache.txt'}")


def measure(later, plain, runs):
    """Medians in ms of two commands run alternately: each a function that runs one launch."""
    def timed(run):
        start = time.perf_counter_ns()
        run()
        return (time.perf_counter_ns() - start) / 1e6
    for _ in range(3):
        timed(later), timed(plain)
    later_ms, plain_ms = [], []
    for _ in range(runs):
        later_ms.append(timed(later))
        plain_ms.append(timed(plain))
    return statistics.median(later_ms), statistics.median(plain_ms)


def wait_for(condition, what, timeout=60):
    deadline = time.monotonic() + timeout
    while not condition():
        if time.monotonic() > deadline:
            sys.exit(f"no {what} within {timeout} s")
        time.sleep(0.01)


def run_checked(command, expected, **kwargs):
    completed = subprocess.run(command, stdin=subprocess.DEVNULL, capture_output=True, **kwargs)
    if completed.returncode != expected:
        sys.exit(f"{command} ended with {completed.returncode}, not {expected}: {completed.stderr[-500:]!r}")


def bench_host(build: Path, runs: int):
    jdk = configured(build, "VESK_JDK_HOME")
    probes = build / "tests" / "java" / "probes.jar"
    with tempfile.TemporaryDirectory(prefix="vesk-bench-") as scratch:
        folder = Path(scratch)
        log, stop, hold = folder / "calls.log", folder / "stop", folder / "hold"
        hold.touch()
        for name, main_class in (("app", "vesk.e2e.instance.VoidSecondary"), ("plain", None)):
            shutil.copy2(build / "src" / "vesk", folder / name)
            lines = ["[Java Runtime Environment]", f"JRE Path={jdk}",
                     f"Virtual Machine Parameters=-Dvesk.log={log} -Dvesk.stop={stop} -Dvesk.hold={hold}",
                     "[Class Path]", f"Class Path={probes}", "[Application]", "Single Instance=yes"]
            if main_class:
                lines.insert(1, f"Main Class={main_class}")
            (folder / f"{name}.ini").write_text("\n".join(lines) + "\n")
        first = subprocess.Popen([str(folder / "app")], cwd=folder, stdin=subprocess.DEVNULL,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            wait_for(lambda: log.exists() and log.read_text().startswith("main"), "main of the first instance")
            return measure(lambda: run_checked([str(folder / "app"), "document.txt"], 0, cwd=folder),
                           lambda: run_checked([str(folder / "plain"), "document.txt"], 255, cwd=folder), runs)
        finally:
            stop.touch()
            first.wait(timeout=60)


def bench_wine(build: Path, runs: int):
    os.environ.update(VESK_WINDOWS_BUILD=str(build / "windows"), VESK_WINDOWS64_BUILD=str(build / "windows64"),
                      VESK_HOST_BUILD=str(build), VESK_WINE_PREFIX=str(build / "wine-prefix"))
    sys.path.insert(0, str(REPOSITORY / "tests" / "wine"))
    from harness import WineHarness  # noqa: E402
    from hosting_fixtures import HostingScene, scripted  # noqa: E402

    wine = WineHarness()
    wine.start()
    scene = HostingScene(wine, "bench-instance")
    try:
        stop, hold = scene.folder / "stop", scene.folder / "hold"
        hold.touch()
        vm = scripted(methods={"app/Main": ["main", "secondaryMain"]}, linger_ms=600000, exit_code=0,
                      exit_when_file=scene.win(stop), secondary_hold=scene.win(hold))
        app = scene.launcher(vm=vm, application={"Single Instance": "yes"})
        plain = scene.launcher(vm=vm, main_class=None, name="plain.exe", application={"Single Instance": "yes"})
        first = wine.launch(app, env={"VESK_STANDIN_LOG": scene.win(scene.log)})
        wait_for(lambda: scene.log.exists() and "java=main" in scene.log.read_text("utf-8", "replace"),
                 "main of the first instance")
        quiet = {k: v for k, v in wine.env.items() if k != "DISPLAY"}
        command = wine.wine_command
        result = measure(lambda: run_checked([*command, str(app), "document.txt"], 0, env=quiet),
                         lambda: run_checked([*command, str(plain), "document.txt"], 255, env=quiet), runs)
        stop.touch()
        first.wait(timeout=60)
        return result
    finally:
        wine.stop()
        shutil.rmtree(scene.folder, ignore_errors=True)


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", type=Path, default=REPOSITORY / "build" / "host")
    parser.add_argument("--runs", type=int, default=40)
    parser.add_argument("--target", choices=("host", "wine", "both"), default="both")
    options = parser.parse_args()
    targets = ("host", "wine") if options.target == "both" else (options.target,)
    print(f"{'target':6}  {'later launch':>12}  {'plain start':>11}  {'ratio':>5}   ({options.runs} runs each)")
    for target in targets:
        later, plain = (bench_host if target == "host" else bench_wine)(options.build.resolve(), options.runs)
        print(f"{target:6}  {later:9.1f} ms  {plain:8.1f} ms  {later / plain:5.2f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
