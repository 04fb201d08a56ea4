#!/usr/bin/env python3
"""Class data sharing benchmark: time from process start to a real Swing application's first
window on the host, with the real JDK, for

  shared   the launcher with "Class Data Sharing=Yes", its archive made by an earlier launch
  first    the same launcher when no archive is there yet (the launch that makes it)
  plain    the same launcher without the setting
  java     `java -cp` with the same options

run in alternation (one of each a round, after a warm-up of each), so drifts of the machine hit
all alike; the figures are medians. The application is jEdit from Debian's package (apt-get
install jedit), started with its own settings folder, no splash and no edit server. The window is
seen from outside, on an Xvfb display of the benchmark's own (bench/window_watch_x11.c); after a
pause in which the application goes on starting, the window is asked to close as a window manager
does, and the time to the process's end is taken too: for "first" it holds the writing of the
archive.

    bench/class_data_sharing.py [--build build/host] [--rounds 8] [--settle 1500] [--jdk JDK_HOME]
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
JEDIT = Path("/usr/share/jedit/jedit.jar")
MAIN_CLASS = "org.gjt.sp.jedit.jEdit"
# jEdit's manifest opens this package to itself; -cp does not read the manifest, so every variant
# is given the same option.
OPENS = "--add-opens=java.desktop/sun.awt=ALL-UNNAMED"


def configured_jdk(build: Path) -> Path:
    for line in (build / "CMakeCache.txt").read_text().splitlines():
        if line.startswith("VESK_JDK_HOME:"):
            return Path(line.split("=", 1)[1])
    sys.exit(f"no VESK_JDK_HOME in {build / 'CMakeCache.txt'}: pass --jdk")


def start_display():
    for number in range(300, 350):
        if Path(f"/tmp/.X{number}-lock").exists():
            continue
        server = subprocess.Popen(["Xvfb", f":{number}", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline and server.poll() is None:
            if Path(f"/tmp/.X11-unix/X{number}").exists():
                return server, f":{number}"
            time.sleep(0.05)
        server.kill()
        server.wait()
    sys.exit("no X display could be started")


def write_launcher(folder: Path, launcher: Path, jdk: Path, sharing: bool) -> Path:
    folder.mkdir(parents=True)
    copy = folder / "jedit"
    shutil.copy2(launcher, copy)
    (folder / "jedit.ini").write_text(
        "[Product Information]\nProduct Name=jEdit bench\n"
        f"[Java Runtime Environment]\nMain Class={MAIN_CLASS}\nJRE Path={jdk}\n"
        f"Virtual Machine Parameters={OPENS}\n" + ("Class Data Sharing=Yes\n" if sharing else "") +
        f"[Class Path]\nClass Path={JEDIT}\n", encoding="utf-8")
    return copy


def timed(watcher, command, environment, settle):
    """(spawn to window, processor time to window, close to exit) in milliseconds."""
    completed = subprocess.run([str(watcher), "--settle", str(settle), "--title", "jEdit", "--", *command],
                               env=environment, capture_output=True, text=True, timeout=300)
    if completed.returncode != 0 or "status=0" not in completed.stdout:
        sys.exit(f"{command[0]} failed: {completed.stdout}{completed.stderr}")
    fields = dict(item.split("=") for item in completed.stdout.split())
    return float(fields["spawn_to_window"]), float(fields["cpu_to_window"]), float(fields["close_to_exit"])


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", type=Path, default=REPOSITORY / "build" / "host")
    parser.add_argument("--rounds", type=int, default=8)
    parser.add_argument("--settle", type=int, default=1500, help="ms the application runs after its window shows")
    parser.add_argument("--jdk", type=Path)
    options = parser.parse_args()
    if not JEDIT.exists():
        sys.exit(f"{JEDIT} is missing: apt-get install jedit")
    build = options.build.resolve()
    jdk = options.jdk or configured_jdk(build)
    launcher, watcher = build / "src" / "vesk", build / "bench" / "window_watch_x11"
    for needed in (launcher, watcher):
        if not needed.exists():
            sys.exit(f"{needed} is missing: build the host tree first")

    server, display = start_display()
    work = Path(tempfile.mkdtemp(prefix="vesk-cds-bench-"))
    try:
        settings = work / "jedit-settings"
        arguments = ["-nosplash", "-noserver", f"-settings={settings}"]
        cache = work / "cache"
        archives = cache / "jEdit bench"
        environment = dict(os.environ, DISPLAY=display, XDG_CACHE_HOME=str(cache))
        shared = write_launcher(work / "shared", launcher, jdk, True)
        plain = write_launcher(work / "plain", launcher, jdk, False)
        commands = {
            "shared": [str(shared), *arguments],
            "first": [str(shared), *arguments],
            "plain": [str(plain), *arguments],
            "java": [str(jdk / "bin" / "java"), OPENS, "-cp", str(JEDIT), MAIN_CLASS, *arguments],
        }
        times = {name: ([], [], []) for name in commands}
        sizes = []
        for round_number in range(options.rounds + 1):  # round 0 is the warm-up
            for name, command in commands.items():
                if name == "first":
                    shutil.rmtree(archives, ignore_errors=True)
                window, processor, close = timed(watcher, command, environment, options.settle)
                if name == "first":
                    sizes += [path.stat().st_size for path in archives.glob("*.part")]
                if round_number > 0:
                    times[name][0].append(window)
                    times[name][1].append(processor)
                    times[name][2].append(close)
            if round_number > 0:
                print(f"round {round_number}: " + "  ".join(f"{name} {times[name][0][-1]:.0f}" for name in commands),
                      flush=True)
        # How many classes come from the archive's top layer: the VM's own class loading log, for a
        # launch of the same command by `java` with the archive the launcher made.
        timed(watcher, commands["shared"], environment, options.settle)
        (archive,) = archives.glob("*.jsa")
        log = work / "class-load.txt"
        timed(watcher, [commands["java"][0], f"-XX:SharedArchiveFile={archive}", f"-Xlog:class+load:file={log}",
                        *commands["java"][1:]], environment, options.settle)
        from_top = sum("shared objects file (top)" in line for line in log.read_text().splitlines())
    finally:
        server.terminate()
        server.wait()
        shutil.rmtree(work, ignore_errors=True)

    median = {name: tuple(statistics.median(values) for values in figures) for name, figures in times.items()}
    print(f"\n{options.rounds} rounds, medians in ms (jEdit {JEDIT}, {jdk}, load average "
          f"{os.getloadavg()[0]:.1f}):")
    print(f"{'':8}{'to window':>12}{'processor':>12}{'close to exit':>16}")
    for name, (window, processor, close) in median.items():
        print(f"{name:8}{window:12.0f}{processor:12.0f}{close:16.0f}")
    for label, index in (("to window", 0), ("processor", 1)):
        print(f"\n{label}: shared / plain {median['shared'][index] / median['plain'][index]:.2f} (archive mapped), "
              f"first / plain {median['first'][index] / median['plain'][index]:.2f} (the launch that makes it), "
              f"plain / java {median['plain'][index] / median['java'][index]:.2f}")
    print(f"per-round shared / plain: median "
          f"{statistics.median(s / p for s, p in zip(times['shared'][0], times['plain'][0])):.2f}")
    print(f"classes from the archive's top layer: {from_top}")
    print(f"writing the archive adds {median['first'][2] - median['plain'][2]:.0f} ms at the first exit; "
          f"archive size {statistics.median(sizes) / 2**20:.1f} MiB")


if __name__ == "__main__":
    main()
