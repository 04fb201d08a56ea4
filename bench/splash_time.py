#!/usr/bin/python3
"""Splash benchmark: time from starting a program to the first frame of its splash on the screen.

Under Wine, the launcher's own splash window (a BMP, "Splash Screen" set and no splashscreen.dll in
the runtime; the stand-in JVM library holds VM creation, so the splash stays up) against
bench/splash/minimal_splash.c, a program that only loads the same BMP and shows it in a popup
window: the least any program can do; and the same program importing the system libraries the
launcher imports, or only those its splash needs (OLE), which shows what loading them costs. On the host, the launcher's native splash (the JDK's splash
library, "Preffer Native Splash Screen=yes") against `java -splash:` with the same GIF, both
running vesk.e2e.Splash, which waits for a gate that never opens.

Both programs of a pair are timed by the same watcher from outside (bench/splash: on Windows
splash_watch_win32.exe, which starts the program and polls the screen with GetPixel; on the host
splash_watch_x11, which polls the X root window): the frame counts as shown when five points of
the picture, on its four colours, read back from the screen as the picture has them. The programs
run in rotating order (after a warm-up of each), so drifts of the machine hit both alike; the figures are
medians.

    bench/splash_time.py [--build build/host] [--runs 30] [--only wine|host]

The build folder must be a built host tree (it holds the Windows builds and the JDK's jars).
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
sys.path.insert(0, str(REPOSITORY / "tests" / "shared"))
sys.path.insert(0, str(REPOSITORY / "tests" / "wine"))
from pictures import make_picture, rgb_pixels  # noqa: E402

SCREEN = (1280, 1024)
PICTURE = (300, 200)
# Points of the picture (tests/shared/pictures.py), one on each of its colours: background, the
# yellow box, the red disc, the white bar.
PROBES = [(150, 100), (20, 20), (200, 100), (150, 175), (280, 20)]


def probes(picture):
    """--point arguments: each probe's screen position (the picture centred as both programs
    centre it) and its colour in the picture."""
    width, height, data = rgb_pixels(picture)
    left, top = (SCREEN[0] - width) // 2, (SCREEN[1] - height) // 2
    arguments = []
    for x, y in PROBES:
        offset = (y * width + x) * 3
        arguments += ["--point", str(left + x), str(top + y), data[offset:offset + 3].hex()]
    return arguments


def parse(line):
    return {key: float(value) for key, value in (field.split("=") for field in line.split())}


def alternate(measure, names, runs, warm_up=2):
    """{name: [sample...]}: each name measured `runs` times, the order rotating run by run."""
    for name in names:
        for _ in range(warm_up):
            measure(name)
    samples = {name: [] for name in names}
    for run in range(runs):
        shift = run % len(names)  # each program goes first, in the middle and last in turn
        for name in names[shift:] + names[:shift]:
            samples[name].append(measure(name))
    return samples


def report(title, samples, keys, floor):
    print(title)
    print(f"{'':30}" + "".join(f" {key:>18}" for key in keys))
    medians = {}
    for name, values in samples.items():
        medians[name] = [statistics.median(value[key] for value in values) for key in keys]
        print(f"{name:30}" + "".join(f" {median:15.1f} ms" for median in medians[name]))
    for name, values in samples.items():  # the least disturbed run, for a machine under load
        print(f"{name + ', fastest':30}" + "".join(f" {min(value[key] for value in values):15.1f} ms" for key in keys))
    others = [name for name in samples if name != floor]
    for name in others:
        ratios = [a / b for a, b in zip(medians[name], medians[floor])]
        print(f"{'ratio':30}" + "".join(f" {ratio:18.3f}" for ratio in ratios) + f"   ({name} / {floor})")
    print()


def load_average():
    return " ".join(f"{value:.2f}" for value in os.getloadavg())


# --- Windows, under Wine ------------------------------------------------------------------------


def wine_bench(build, runs):
    os.environ.setdefault("VESK_WINDOWS_BUILD", str(build / "windows"))
    os.environ.setdefault("VESK_WINDOWS64_BUILD", str(build / "windows64"))
    os.environ.setdefault("VESK_HOST_BUILD", str(build))
    os.environ.setdefault("VESK_WINE_PREFIX", str(build / "wine-prefix"))
    from harness import WineHarness
    from hosting_fixtures import HostingScene, hexed, scripted

    wine = WineHarness()
    wine.start()
    try:
        scene = HostingScene(wine, "splash-bench")
        picture = make_picture(scene.folder / "splash.bmp", *PICTURE)
        gate = scene.folder / "never"  # VM creation waits for it: the splash stays up
        exe = scene.launcher(vm=f"{scripted()} -Dstandin.createWhenFile={hexed(scene.win(gate))}", name="app.exe")
        ini = exe.with_suffix(".ini")
        text = ini.read_bytes()[2:].decode("utf-16-le") + f"[Display]\r\nSplash Screen={scene.win(picture)}\r\n"
        ini.write_bytes(b"\xff\xfe" + text.encode("utf-16-le"))
        bench = wine.run_build / "bench"
        minimal = scene.folder / "minimal_splash.exe"
        shutil.copyfile(bench / "minimal_splash.exe", minimal)
        with_imports = scene.folder / "minimal_splash_imports.exe"
        shutil.copyfile(bench / "minimal_splash_imports.exe", with_imports)
        with_ole = scene.folder / "minimal_splash_ole.exe"
        shutil.copyfile(bench / "minimal_splash_ole.exe", with_ole)
        watcher = bench / "splash_watch_win32.exe"
        points = probes(picture)
        commands = {
            "launcher (own window)": [*points, "--", scene.win(exe)],
            "minimal program": [*points, "--", scene.win(minimal), scene.win(picture)],
            "minimal + its imports": [*points, "--", scene.win(with_imports), scene.win(picture)],
            "minimal + OLE imports": [*points, "--", scene.win(with_ole), scene.win(picture)],
        }

        def measure(name):
            result = wine.wine(watcher, *commands[name], check=False, timeout=60)
            line = result.stdout.decode("utf-8", "replace").strip()
            if result.returncode != 0:
                sys.exit(f"{name}: {line} {result.stderr.decode('utf-8', 'replace')}")
            return parse(line)

        before = load_average()
        samples = alternate(measure, list(commands), runs)
        print(f"Wine ({wine.bits}-bit build {wine.run_build}), {runs} runs each, alternating; "
              f"load average {before} before, {load_average()} after")
        report("under Wine: the frame on the screen", samples, ["spawn_to_window", "spawn_to_frame", "processor",
                                                               "created_to_frame"], "minimal program")
        shutil.rmtree(scene.folder, ignore_errors=True)
        return samples
    finally:
        wine.stop()


# --- the host, on an X display ------------------------------------------------------------------


def start_display():
    # -noreset: the watcher is the only client, and a server resetting after each run refuses
    # the next one while it does.
    for number in range(200, 260):
        if Path(f"/tmp/.X{number}-lock").exists():
            continue
        server = subprocess.Popen(["Xvfb", f":{number}", "-screen", "0", f"{SCREEN[0]}x{SCREEN[1]}x24",
                                   "-nolisten", "tcp", "-noreset"],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline and server.poll() is None:
            if Path(f"/tmp/.X11-unix/X{number}").exists():
                return server, f":{number}"
            time.sleep(0.05)
        server.kill()
        server.wait()
    sys.exit("no X display could be started")


def configured_jdk(build):
    for line in (build / "CMakeCache.txt").read_text().splitlines():
        if line.startswith("VESK_JDK_HOME:"):
            return Path(line.split("=", 1)[1])
    sys.exit(f"no VESK_JDK_HOME in {build / 'CMakeCache.txt'}")


def host_bench(build, runs):
    jdk = configured_jdk(build)
    server, display = start_display()
    try:
        with tempfile.TemporaryDirectory(prefix="vesk-splash-bench-") as folder:
            folder = Path(folder)
            picture = make_picture(folder / "splash.gif", *PICTURE)
            shutil.copy(build / "tests" / "java" / "probes.jar", folder / "probes.jar")
            shutil.copy(build / "src" / "vesk", folder / "app")
            (folder / "app.ini").write_text(
                "[Java Runtime Environment]\n"
                "Main Class=vesk.e2e.Splash\n"
                f"JRE Path={jdk}\n"
                "[Class Path]\n"
                "Class Path=probes.jar\n"
                "[Display]\n"
                f"Splash Screen={picture}\n"
                "Preffer Native Splash Screen=yes\n")
            gate = str(folder / "never")
            watch = [str(build / "bench" / "splash" / "splash_watch_x11"), "--size", *map(str, PICTURE),
                     *probes(picture), "--"]
            commands = {
                "launcher (native)": [*watch, str(folder / "app"), gate],
                "java -splash:": [*watch, str(jdk / "bin" / "java"), f"-splash:{picture}", "-cp",
                                  str(folder / "probes.jar"), "vesk.e2e.Splash", gate],
            }
            environment = dict(os.environ, DISPLAY=display)

            def measure(name):
                result = subprocess.run(commands[name], cwd=folder, env=environment, capture_output=True,
                                        text=True, timeout=60)
                if result.returncode != 0:
                    sys.exit(f"{name}: {result.stdout} {result.stderr}")
                return parse(result.stdout)

            before = load_average()
            samples = alternate(measure, list(commands), runs)
            print(f"host, JDK {jdk}, {runs} runs each, alternating; "
                  f"load average {before} before, {load_average()} after")
            report("on the host: the frame on the screen", samples, ["spawn_to_window", "spawn_to_frame"],
                   "java -splash:")
            return samples
    finally:
        server.terminate()
        server.wait(timeout=10)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", type=Path, default=REPOSITORY / "build" / "host")
    parser.add_argument("--runs", type=int, default=30)
    parser.add_argument("--only", choices=["wine", "host"])
    options = parser.parse_args()
    build = options.build.resolve()
    if options.only in (None, "wine"):
        wine_bench(build, options.runs)
    if options.only in (None, "host"):
        host_bench(build, options.runs)


if __name__ == "__main__":
    main()
