"""The runtime's native splash screen on the host: the JDK's own splash library draws the
picture on a real (virtual) X display, and the application reaches it through
java.awt.SplashScreen."""

import os
import shutil
import subprocess
import sys
from pathlib import Path

import pytest

from scenarios import RUN_TIMEOUT, field, fields, x_display

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "shared"))
from pictures import differing_pixels, make_picture, screen_region  # noqa: E402

SCREEN = (1280, 1024)
PICTURE = (300, 200)
CENTRED = ((SCREEN[0] - PICTURE[0]) // 2, (SCREEN[1] - PICTURE[1]) // 2)
SPLASH_RECT = (CENTRED[0], CENTRED[1], CENTRED[0] + PICTURE[0], CENTRED[1] + PICTURE[1])


@pytest.fixture(scope="module")
def display():
    if not shutil.which("Xvfb") or not shutil.which("import"):
        pytest.fail("Xvfb and ImageMagick are needed (scripts/setup.sh installs them)")
    yield from x_display(150, *SCREEN)


def splash_scenario(scenario, tmp_path, prefer_native="yes", picture="splash.gif"):
    image = make_picture(tmp_path / picture, *PICTURE)
    run = scenario("splash").configure("vesk.e2e.Splash")
    with open(run.ini, "a", encoding="utf-8") as ini:
        ini.write(f"[Display]\nSplash Screen={image}\n")
        if prefer_native is not None:
            ini.write(f"Preffer Native Splash Screen={prefer_native}\n")
    return run, image


class Running:
    """The launcher started with a gate file: main reports what it sees and waits for the gate."""

    def __init__(self, run, display, gate, *arguments):
        environment = dict(os.environ, LANG="C.UTF-8", LC_ALL="C.UTF-8", DISPLAY=display)
        self.process = subprocess.Popen([str(run.launcher), str(gate), *arguments], cwd=run.folder, env=environment,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.gate = gate
        self.seen = []
        for line in self.process.stdout:
            self.seen.append(line.rstrip("\n"))
            if line == "ready\n":
                break

    def release(self):
        """Opens the gate and returns (exit code, all output, errors)."""
        self.gate.touch()
        out, err = self.process.communicate(timeout=RUN_TIMEOUT)
        return self.process.returncode, "\n".join(self.seen) + "\n" + out, err

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.communicate()


@pytest.mark.parametrize("prefer_native", ["yes", "YES", "Yes"])
def test_application_sees_the_native_splash_showing_the_picture(scenario, display, tmp_path, prefer_native):
    run, image = splash_scenario(scenario, tmp_path, prefer_native)
    running = Running(run, display, tmp_path / "gate", "close")
    try:
        assert field("\n".join(running.seen), "splash") == f"{PICTURE[0]}x{PICTURE[1]}+{CENTRED[0]}+{CENTRED[1]}"
        assert field("\n".join(running.seen), "image").endswith(str(image)), running.seen
        assert field("\n".join(running.seen), "visible") == "true"
        shown = screen_region(display, SPLASH_RECT, tmp_path / "shown.png")
        assert differing_pixels(shown, image) == 0
        code, out, err = running.release()
    finally:
        running.kill()
    assert (code, err) == (0, "")
    assert field(out, "after close") == "none"
    # Closed by the application: the screen no longer shows the picture.
    after = screen_region(display, SPLASH_RECT, tmp_path / "after.png")
    assert differing_pixels(after, image) > PICTURE[0] * PICTURE[1] // 2


def test_native_splash_is_gone_when_the_application_ends(scenario, display, tmp_path):
    run, image = splash_scenario(scenario, tmp_path)
    running = Running(run, display, tmp_path / "gate")
    try:
        assert field("\n".join(running.seen), "visible") == "true"
        code, out, err = running.release()
    finally:
        running.kill()
    assert (code, err) == (0, "")
    after = screen_region(display, SPLASH_RECT, tmp_path / "after.png")
    assert differing_pixels(after, image) > PICTURE[0] * PICTURE[1] // 2


# No native splash: suppressed by an argument, not preferred (the host has no window of its own),
# or preferred with "true", which does not count.
@pytest.mark.parametrize("prefer_native, argument", [("yes", "-nosplash"), ("yes", "/nosplash"), (None, None),
                                                     ("true", None)])
def test_application_sees_no_splash_without_the_native_one(scenario, display, tmp_path, prefer_native, argument):
    run, _ = splash_scenario(scenario, tmp_path, prefer_native)
    (tmp_path / "gate").touch()
    arguments = [str(tmp_path / "gate")] + ([argument] if argument else [])
    environment = dict(os.environ, LANG="C.UTF-8", LC_ALL="C.UTF-8", DISPLAY=display)
    completed = subprocess.run([str(run.launcher), *arguments], cwd=run.folder, env=environment,
                               capture_output=True, text=True, timeout=RUN_TIMEOUT)
    assert (completed.returncode, completed.stderr) == (0, "")
    assert fields(completed.stdout, "splash") == ["none"]
