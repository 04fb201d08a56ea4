"""Splash pictures made at test time with ImageMagick, and the pixels of a screen region, so that
what a display shows can be compared with a picture pixel for pixel."""

import subprocess
from pathlib import Path


def make_picture(path, width=300, height=200):
    """A picture of a few flat colours with shapes at known places, in the format its suffix names
    (bmp, gif, jpg...). No antialiasing and few colours: a GIF holds it exactly."""
    path = Path(path)
    command = ["convert", "-size", f"{width}x{height}", "xc:#1f4e79", "+antialias",
               "-fill", "#f2c14e", "-draw", f"rectangle 0,0 {width // 3},{height // 4}",
               "-fill", "#e63946", "-draw", f"circle {width * 2 // 3},{height // 2} {width * 2 // 3 + height // 5},{height // 2}",
               "-fill", "#ffffff", "-draw", f"rectangle {width // 10},{height * 3 // 4} {width - 2},{height - 2}",
               "-fill", "#000000", "-draw", f"point {width - 1},{height - 1}"]
    if path.suffix.lower() == ".bmp":
        command += ["-type", "TrueColor", f"BMP3:{path}"]  # a plain 24-bit Windows bitmap
    else:
        command.append(str(path))
    subprocess.run(command, check=True, timeout=60, capture_output=True)
    return path


def rgb_pixels(image):
    """(width, height, bytes): the picture's pixels as 8-bit RGB rows, top row first."""
    size = subprocess.run(["identify", "-format", "%w %h", f"{image}[0]"], check=True, timeout=60,
                          capture_output=True).stdout.split()
    data = subprocess.run(["convert", f"{image}[0]", "-depth", "8", "rgb:-"], check=True, timeout=60,
                          capture_output=True).stdout
    return int(size[0]), int(size[1]), data


def screen_region(display, rect, path):
    """A PNG of the display's rect (left, top, right, bottom)."""
    left, top, right, bottom = rect
    subprocess.run(["import", "-display", display, "-window", "root", "-crop",
                    f"{right - left}x{bottom - top}+{left}+{top}", "+repage", str(path)],
                   check=True, timeout=60, capture_output=True)
    return Path(path)


def differing_pixels(first, second):
    """How many pixels of two pictures of the same size differ; fails when the sizes differ."""
    a, b = rgb_pixels(first), rgb_pixels(second)
    assert a[:2] == b[:2], f"{first} is {a[0]}x{a[1]}, {second} is {b[0]}x{b[1]}"
    return sum(1 for i in range(0, len(a[2]), 3) if a[2][i:i + 3] != b[2][i:i + 3])
