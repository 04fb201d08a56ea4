#!/usr/bin/python3
"""Windows startup benchmark under Wine: time from the creation of the process to the call of
JNI_CreateJavaVM, the launcher against a minimal embedder of the same JVM library
(bench/wine_embedder.c: DefWindowProcW, load the library by full path, create the VM, call main).

Both load the stand-in JVM library (tests/standins/jvm), which writes into its log, first thing in
JNI_CreateJavaVM, the system time of the call and the creation time of its process (GetProcessTimes):
their difference is the figure, read inside the process, so the time Wine takes to start the runner
that starts each program is not in it. The programs run in rotation (after a warm-up of each), so
drifts of the machine hit all alike; the figures are medians, with the processor time of each
program's whole run, which moves far less with the machine's load, and the median of the ratios
within each rotation ("paired"), whose runs share the machine's state of the moment. The launcher runs as an
installed application would: a copy beside its INI file, "JRE Path" naming a runtime folder that
holds the stand-in, a jar with the main class.

    bench/wine_startup.py [--build build/host] [--runs 25] [--bits 32 64] [--breakdown]
                          [--prefix PREFIX] [--also NAME=EXE ...]

--bits picks the builds: 32 is the product (build/host/windows, where this machine runs 32-bit
code), 64 the x86-64 build (build/host/windows64). --breakdown also runs each program once with
WINEDEBUG=+timestamp,+pid,+loaddll and prints every library each process loads with the
milliseconds since its own image, marking those the launcher loads and the embedder does not. --also adds
another launcher executable to the rotation (an earlier build, to measure a change before and after
in the same conditions), in the build of its own machine type.

Runs with the Wine suites' harness (tests/wine/harness.py): the build tree's prefix (or --prefix),
an Xvfb display and a persistent wineserver for the run. Use /usr/bin/python3, as for the suites.
"""

import argparse
import ctypes
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

REPOSITORY = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(REPOSITORY / "tests" / "wine"))
sys.path.insert(0, str(REPOSITORY / "tests" / "shared"))

MAIN_CLASS = "app.Main"
VM_PARAMETERS = "-Dstandin.scenario=returns"  # main returns at once (tests/standins/jvm/scenario.h)
TICKS_PER_MS = 10_000  # FILETIME counts 100 ns


class Build:
    """One Windows build tree and the scene its programs run in."""

    def __init__(self, wine, bits, tree, others=()):
        self.wine, self.bits, self.tree = wine, bits, tree
        self.folder = wine.scenario_dir(f"wine-startup-{bits}", under_drive_c=True)
        self.log = self.folder / "standin.log"
        self.library = self.folder / "jre" / "bin" / "client" / "jvm.dll"
        self.library.parent.mkdir(parents=True)
        shutil.copyfile(tree / "standins" / "jvm.dll", self.library)
        import hosting_cases
        hosting_cases.write_jar(self.folder / "app.jar", {"app/Main": b""})
        self.launcher = self.folder / "app.exe"
        shutil.copyfile(tree / "src" / "vesk.exe", self.launcher)
        ini = (f"[Java Runtime Environment]\r\nMain Class={MAIN_CLASS}\r\n"
               f"JRE Path={wine.to_windows(self.folder / 'jre')}\r\n"
               f"Virtual Machine Parameters={VM_PARAMETERS}\r\n\r\n"
               "[Class Path]\r\nClass Path=\\app.jar\r\n")
        (self.folder / "app.ini").write_text(ini, encoding="latin-1", newline="")
        self.commands = {
            "launcher": [wine.to_windows(self.launcher)],
            **{name: [wine.to_windows(self.placed(name, exe))] for name, exe in others},
            "embedder": [wine.to_windows(tree / "bench" / "wine_embedder.exe"), wine.to_windows(self.library),
                         wine.to_windows(self.folder / "app.jar"), MAIN_CLASS, VM_PARAMETERS],
        }

    def placed(self, name, exe):
        """Another launcher, a copy beside the same INI text under its own name."""
        copy = self.folder / f"{name}.exe"
        shutil.copyfile(exe, copy)
        shutil.copyfile(self.folder / "app.ini", copy.with_suffix(".ini"))
        return copy

    def run(self, name, debug=None):
        """(milliseconds from the process's creation to JNI_CreateJavaVM, processor milliseconds of
        the program's whole run); with `debug`, the Wine debug channels of the run and (milliseconds,
        stderr text, Windows pid)."""
        self.log.unlink(missing_ok=True)
        records = self.folder / "runner.txt"
        environment = {**self.wine.env, "VESK_STANDIN_LOG": self.wine.to_windows(self.log)}
        if debug:
            environment["WINEDEBUG"] = debug
        command = [*self.wine.wine_command, str(self.tree / "tools" / "run.exe"),
                   "--records", self.wine.to_windows(records), "--cwd", self.wine.to_windows(self.folder),
                   *self.commands[name]]
        with tempfile.TemporaryFile() as errors:
            subprocess.run(command, env=environment, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                           stderr=errors, timeout=120, check=True)
            errors.seek(0)
            stderr = errors.read().decode("utf-8", "replace")
        processor = reap_orphans()
        runner = dict(line.split(" ", 1) for line in records.read_text().splitlines())
        if runner.get("exit") != "0":
            sys.exit(f"{name} ({self.bits}-bit) failed: {runner}\n{self.log.read_text() if self.log.exists() else ''}")
        creation = creation_record(self.log.read_text(encoding="utf-8"))
        span = (int(creation["called_at"]) - int(creation["process_created_at"])) / TICKS_PER_MS
        return (span, stderr, int(runner["pid"])) if debug else (span, processor)

    def remove(self):
        shutil.rmtree(self.folder, ignore_errors=True)


def become_subreaper():
    """Wine starts a program with a double fork, so its Unix process is nobody's child: made a
    subreaper, this process inherits it and, reaping it, learns its processor time."""
    PR_SET_CHILD_SUBREAPER = 36
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_CHILD_SUBREAPER, 1)


def reap_orphans():
    """Processor milliseconds (user and system) of the ended processes this one inherited."""
    total = 0.0
    while True:
        try:
            pid, _, usage = os.wait4(-1, os.WNOHANG)
        except ChildProcessError:
            return total
        if pid == 0:
            return total
        total += (usage.ru_utime + usage.ru_stime) * 1e3


def creation_record(text):
    """The key=value lines of the stand-in's JNI_CreateJavaVM record."""
    record, inside = {}, False
    for line in text.splitlines():
        key, _, value = line.partition("=")
        if key == "event":
            inside = value == "JNI_CreateJavaVM"
        elif inside and key not in record:
            record[key] = value
    if "called_at" not in record:
        sys.exit(f"no JNI_CreateJavaVM record with its times in the stand-in's log:\n{text}")
    return record


LOADED = re.compile(r"^\s*(\d+)\.(\d+):([0-9a-f]+):[0-9a-f]+:trace:loaddll:\S+ Loaded L?\"([^\"]+)\"")


def loads(stderr, pid):
    """(milliseconds, library) of each library Wine reports loaded in the process of this pid."""
    found = []
    for line in stderr.splitlines():
        match = LOADED.match(line)
        if match and int(match.group(3), 16) == pid:
            found.append((int(match.group(1)) * 1000 + int(match.group(2)), match.group(4).replace("\\\\", "\\")))
    return found


def breakdown(build):
    print(f"\n{build.bits}-bit: libraries loaded (WINEDEBUG=+timestamp,+pid,+loaddll: tracing slows each load)")
    seen = {}
    for name in ("embedder", "launcher"):
        span, stderr, pid = build.run(name, debug="+timestamp,+pid,+loaddll")
        seen[name] = loads(stderr, pid)
        print(f"  {name}: {len(seen[name])} libraries, JNI_CreateJavaVM at {span:.1f} ms after creation")
    known = {Path(library.lower()).name for _, library in seen["embedder"][1:]}
    for name, found in seen.items():
        # The time after the last library before the JVM library's is the program's own work up to
        # loading it (for the launcher: its settings, the runtime's discovery, the environment).
        print(f"  {name}, ms since its own image was loaded" + (" (* not loaded by the embedder):" if
                                                                  name == "launcher" else ":"))
        start = previous = found[0][0] if found else 0
        for index, (moment, library) in enumerate(found):
            extra = "*" if index > 0 and Path(library.lower()).name not in known else " "
            print(f"    {moment - start:5d} (+{moment - previous:3d}) {extra} {library}")
            previous = moment


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", type=Path, default=REPOSITORY / "build" / "host")
    parser.add_argument("--runs", type=int, default=25)
    parser.add_argument("--bits", type=int, nargs="+", choices=(32, 64), default=[32, 64])
    parser.add_argument("--breakdown", action="store_true")
    parser.add_argument("--prefix", type=Path, help="the Wine prefix (default: the build's wine-prefix, which the "
                        "Wine suites use: run either, not both at once)")
    parser.add_argument("--also", action="append", default=[], metavar="NAME=EXE",
                        help="another launcher executable to measure in the same rotation")
    options = parser.parse_args()
    build = options.build.resolve()
    os.environ.update(VESK_WINDOWS_BUILD=str(build / "windows"), VESK_WINDOWS64_BUILD=str(build / "windows64"),
                      VESK_HOST_BUILD=str(build), VESK_WINE_PREFIX=str((options.prefix or build / "wine-prefix").resolve()))
    import harness

    wine = harness.WineHarness()
    wine.start()
    become_subreaper()  # after the start: Wine's own background processes stay with their parents
    try:
        trees = {32: build / "windows", 64: build / "windows64"}
        for bits in options.bits:
            if bits == 32 and wine.bits != 32:
                print(f"32-bit: not measured, this machine cannot run 32-bit code ({wine.no_32bit_reason})")
                continue
            others = [(name, Path(exe)) for name, exe in (also.split("=", 1) for also in options.also)
                      if machine_bits(Path(exe)) == bits]
            scene = Build(wine, bits, trees[bits], others)
            try:
                measure(scene, options)
                if options.breakdown:
                    breakdown(scene)
            finally:
                scene.remove()
    finally:
        wine.stop()


def machine_bits(exe):
    """32 or 64: the machine an executable is built for, from its PE header."""
    data = exe.read_bytes()
    machine = int.from_bytes(data[int.from_bytes(data[0x3C:0x40], "little") + 4:][:2], "little")
    return {0x14C: 32, 0x8664: 64}[machine]


def measure(scene, options):
    samples = {name: [] for name in scene.commands}
    for name in scene.commands:  # warm-up: the page cache, the server's view of the files
        scene.run(name)
        scene.run(name)
    reap_orphans()
    started = time.monotonic()
    for run in range(options.runs):
        names = list(scene.commands)
        order = names[run % len(names):] + names[:run % len(names)]  # each takes each place in turn
        for name in order:
            samples[name].append(scene.run(name))
    load = os.getloadavg()[0]
    print(f"{scene.bits}-bit build ({scene.tree}): {options.runs} runs each, alternating, "
          f"{time.monotonic() - started:.0f} s, load average {load:.1f} at the end")
    print(f"{'':10} {'creation to JNI_CreateJavaVM':>44}   {'processor time':>14}")
    print(f"{'':10} {'median':>10} {'lower quartile':>15} {'upper quartile':>15}   {'median, whole run':>17}")
    medians, processor = {}, {}
    for name, values in samples.items():
        spans = [span for span, _ in values]
        quartiles = statistics.quantiles(spans, n=4)
        medians[name] = statistics.median(spans)
        processor[name] = statistics.median(cpu for _, cpu in values)
        print(f"{name:10} {medians[name]:7.1f} ms {quartiles[0]:12.1f} ms {quartiles[2]:12.1f} ms"
              f"   {processor[name]:14.1f} ms")
    for name in medians:
        if name != "embedder":
            print(f"{'ratio':10} {medians[name] / medians['embedder']:10.3f}{'':36}"
                  f"{processor[name] / processor['embedder']:10.3f}      ({name} / embedder)")
    # Runs of one rotation share the machine's state of the moment: the ratio within each rotation
    # drifts far less than the spans do when the machine's speed changes during a set.
    for name in medians:
        if name != "embedder":
            paired = [mine[0] / theirs[0] for mine, theirs in zip(samples[name], samples["embedder"])]
            quartiles = statistics.quantiles(paired, n=4)
            print(f"{'paired':10} {statistics.median(paired):10.3f} {quartiles[0]:15.3f} {quartiles[2]:15.3f}"
                  f"   ({name} / embedder, run by run)")


if __name__ == "__main__":
    main()
