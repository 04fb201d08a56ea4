#!/usr/bin/env python3
"""Single-instance round trip: how long a later launch takes, from its start to its exit, while
the first instance of the same launcher runs its application (already in main, secondaryMain
returning void), against a plain start of the same executable that ends at once. The two commands
run alternately after a warm-up of each; the figures are medians, and the ratio is later launch /
plain start.

    bench/instance_round_trip.py [--build build/host] [--runs 40] [--target host|wine|both]
                                 [--plain no-main-class|no-runtime]

The plain start's INI names no "Main Class" (the launch ends with message 210 after reading the
settings: on the host a line on standard error, under Wine a message box that returns at once
without a display), or it names a "JRE Path" that does not exist and no single instance (the
launch reads every setting, finds no runtime and ends with -1 without a message).

host: the host launcher (src/vesk) with the real JDK and the test programs of tests/java.
wine: the Windows launcher under Wine with the stand-in JVM library, each launch started with
`wine` as a user's shell would; the timed runs have no display, so the plain start's message box
returns at once. The build folder must hold a built host tree with its Windows builds.
"""

import argparse
import os
import resource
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
    """Figures of two commands run alternately, each a function that runs one launch: the median
    wall time of each in ms, the median of the ratios of the pairs run back to back (on a machine
    busy with other work the steadier figure), and the median processor time (user and system) of
    each process in ms, which leaves out the time a later launch waits for the first instance."""
    def timed(run):
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        start = time.perf_counter_ns()
        run()
        wall = (time.perf_counter_ns() - start) / 1e6
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
        cpu = (after.ru_utime - before.ru_utime + after.ru_stime - before.ru_stime) * 1000
        return wall, cpu
    for _ in range(3):
        timed(later), timed(plain)
    later_runs, plain_runs = [], []
    for _ in range(runs):
        later_runs.append(timed(later))
        plain_runs.append(timed(plain))
    median = lambda values: statistics.median(values)  # noqa: E731
    return {"later": median(w for w, _ in later_runs), "plain": median(w for w, _ in plain_runs),
            "paired": median(a[0] / b[0] for a, b in zip(later_runs, plain_runs)),
            "later_cpu": median(c for _, c in later_runs), "plain_cpu": median(c for _, c in plain_runs)}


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


def plain_settings(kind, runtime_key, lines):
    """The plain start's INI lines, from the later launch's."""
    if kind == "no-main-class":
        return [line for line in lines if not line.startswith("Main Class=")]
    return [f"{runtime_key}=/nonexistent/jre" if line.startswith(runtime_key + "=") else
            "Single Instance=no" if line.startswith("Single Instance=") else line for line in lines]


def bench_host(build: Path, runs: int, plain_kind: str):
    jdk = configured(build, "VESK_JDK_HOME")
    probes = build / "tests" / "java" / "probes.jar"
    with tempfile.TemporaryDirectory(prefix="vesk-bench-") as scratch:
        folder = Path(scratch)
        log, stop, hold = folder / "calls.log", folder / "stop", folder / "hold"
        hold.touch()
        lines = ["[Java Runtime Environment]", "Main Class=vesk.e2e.instance.VoidSecondary", f"JRE Path={jdk}",
                 f"Virtual Machine Parameters=-Dvesk.log={log} -Dvesk.stop={stop} -Dvesk.hold={hold}",
                 "[Class Path]", f"Class Path={probes}", "[Application]", "Single Instance=yes"]
        for name, settings in (("app", lines), ("plain", plain_settings(plain_kind, "JRE Path", lines))):
            shutil.copy2(build / "src" / "vesk", folder / name)
            (folder / f"{name}.ini").write_text("\n".join(settings) + "\n")
        first = subprocess.Popen([str(folder / "app")], cwd=folder, stdin=subprocess.DEVNULL,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            wait_for(lambda: log.exists() and log.read_text().startswith("main"), "main of the first instance")
            return measure(lambda: run_checked([str(folder / "app"), "document.txt"], 0, cwd=folder),
                           lambda: run_checked([str(folder / "plain"), "document.txt"], 255, cwd=folder), runs)
        finally:
            stop.touch()
            first.wait(timeout=60)


def bench_wine(build: Path, runs: int, plain_kind: str):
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
        if plain_kind == "no-main-class":
            plain = scene.launcher(vm=vm, main_class=None, name="plain.exe", application={"Single Instance": "yes"})
        else:
            plain = scene.launcher(vm=vm, name="plain.exe", runtime=r"C:\nonexistent\jre",
                                   application={"Single Instance": "no"})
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
    parser.add_argument("--plain", choices=("no-main-class", "no-runtime"), default="no-main-class")
    options = parser.parse_args()
    targets = ("host", "wine") if options.target == "both" else (options.target,)
    print(f"{'target':6}  {'later launch':>12}  {'plain start':>11}  {'ratio':>5}  {'paired ratio':>12}"
          f"  {'processor time, later / plain':>30}   ({options.runs} runs each, plain start: {options.plain})")
    for target in targets:
        f = (bench_host if target == "host" else bench_wine)(options.build.resolve(), options.runs, options.plain)
        print(f"{target:6}  {f['later']:9.1f} ms  {f['plain']:8.1f} ms  {f['later'] / f['plain']:5.2f}  "
              f"{f['paired']:12.2f}  {f['later_cpu']:9.1f} ms / {f['plain_cpu']:.1f} ms")
    return 0


if __name__ == "__main__":
    sys.exit(main())
