#!/usr/bin/env python3
"""Checks the include rules of the layers (docs/DEVELOPING.md, "Layers") over src/ and tests/.

1. Ranks. Each folder of src/ has a rank; a file includes "folder/..." from folders of its own
   rank or lower. A folder missing from the table fails, so that a new folder is placed in the
   order when it is made.
2. No cycle among the folders of one rank: the subsystems beside each other may use one another
   one way only.
3. Systems. A file whose path has a folder named win32/ or posix/ is built for that system only
   (the build takes such files from the folder named after the system it builds for); every other
   file is portable. A header of one operating system (<windows.h>, <unistd.h>, <sys/stat.h>...)
   is included only by a file of that system, and a quoted ".../win32/..." or ".../posix/..."
   header only by a file of the same system.
4. tests/ is held to the same system rules, each of its folders of C and C++ sources being of a
   system as a whole (TEST_FOLDERS), and may include from every folder of src/: the tests sit
   above every rank. A folder of tests/ with C or C++ sources missing from that table fails.

Usage: check_layers.py [repository root], by default the repository this script is in.
"""

import pathlib
import re
import sys

# The layers, lowest first; docs/DEVELOPING.md's "Layers" table explains them.
LAYER_RANKS = {
    "core": 0,
    "resources": 1,
    "platform": 2,
    "shared": 3,
    "ui": 4,
    "config": 5,
    "runtime": 5,
    "jvm": 5,
    "splash": 5,
    "instance": 6,
    "pack": 6,
    "launcher": 7,
    "tool": 8,
}

WINDOWS = "win32"
POSIX = "posix"
PORTABLE = "portable"

# The system of each folder of tests/ that holds C or C++ sources (the longest matching prefix
# wins). The unit tests, the fuzz targets and the benchmarks' host programs are built only by the
# host build, which is POSIX; the tools of tests/tools are built there and, included by the Wine
# tools of the same name, by the Windows build too, so they stay portable; the Wine suites' tools
# and the stand-in libraries are Windows programs. (One stand-in source, the jar reader
# standins/jvm/zip_directory.cpp, is also built on the host: a Windows header there fails the
# host build itself.)
TEST_FOLDERS = {
    "unit": POSIX,
    "fuzz": POSIX,
    "tools": PORTABLE,
    "wine/tools": WINDOWS,
    "standins": WINDOWS,
}

SOURCE_SUFFIXES = {".c", ".cpp", ".h", ".rc", ".def", ".in"}
TEST_SOURCE_SUFFIXES = {".c", ".cpp", ".h"}

QUOTED = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
ANGLED = re.compile(r"^\s*#\s*include\s+<([^>]+)>")

# Headers of the Windows API and of its C runtime. The API set's own headers (fileapi.h,
# processthreadsapi.h...) end in "api".
WINDOWS_HEADER = re.compile(
    r"^(?:windows|windowsx|win[a-z0-9_]*|shlobj|shlobj_core|shellapi|shlwapi|shobjidl|shtypes|commctrl|commdlg"
    r"|richedit|olectl|ole2|oleauto|objbase|objidl|ocidl|unknwn|psapi|tlhelp32|dbghelp|imagehlp|iphlpapi"
    r"|ws2tcpip|mswsock|bcrypt|ncrypt|sddl|aclapi|accctrl|lmcons|userenv|wtsapi32|uxtheme|versionhelpers"
    r"|knownfolders|mmsystem|gdiplus|tchar|io|direct|conio|process|ntdef|ntstatus|[a-z0-9_]+api[0-9]*)\.h$",
    re.IGNORECASE,
)
# Headers of POSIX and of the Linux system.
POSIX_HEADER = re.compile(
    r"^(?:(?:unistd|dlfcn|pthread|fcntl|pwd|grp|dirent|spawn|semaphore|poll|fnmatch|glob|elf|termios|syslog|netdb"
    r"|sched|strings|libgen|regex|iconv|langinfo|ftw|utime|wordexp|aio|mqueue|ucontext|execinfo)\.h"
    r"|(?:sys|netinet|arpa|linux|asm)/.+\.h)$"
)
# The POSIX-named headers that the Windows C runtime has too: a Windows file may use them.
WINDOWS_RUNTIME_HEADERS = {"fcntl.h", "sys/stat.h", "sys/types.h", "sys/timeb.h", "sys/utime.h"}


def header_system(header):
    """The system a header of angle brackets belongs to, or None for a portable one."""
    if WINDOWS_HEADER.match(header):
        return WINDOWS
    if POSIX_HEADER.match(header):
        return POSIX
    return None


def path_system(parts):
    """WINDOWS or POSIX for a path with a win32/ or posix/ folder, else PORTABLE."""
    folders = parts[:-1]
    if WINDOWS in folders:
        return WINDOWS
    if POSIX in folders:
        return POSIX
    return PORTABLE


def test_folder_system(parts):
    """The system of a file of tests/ (parts relative to tests/), or None when its folder has none."""
    folder = "/".join(parts[:-1])
    best = None
    for prefix in TEST_FOLDERS:
        if (folder == prefix or folder.startswith(prefix + "/")) and (best is None or len(prefix) > len(best)):
            best = prefix
    return TEST_FOLDERS[best] if best is not None else None


def include_lines(path):
    for number, line in enumerate(path.read_text(encoding="utf-8", errors="replace").splitlines(), 1):
        yield number, line


def system_violations(shown, system, number, line):
    """The system rules (3) for one line of a file of the given system."""
    found = []
    angled = ANGLED.match(line)
    if angled:
        header = angled.group(1)
        needs = header_system(header)
        allowed = needs is None or needs == system or (system == WINDOWS and header in WINDOWS_RUNTIME_HEADERS)
        if not allowed:
            where = "a portable file" if system == PORTABLE else f"a {system} file"
            found.append(f"{shown}:{number}: <{header}> is a {needs} header, included by {where}")
    quoted = QUOTED.match(line)
    if quoted:
        parts = quoted.group(1).split("/")
        needs = path_system(parts)
        if needs != PORTABLE and needs != system:
            where = "a portable file" if system == PORTABLE else f"a {system} file"
            found.append(f'{shown}:{number}: "{quoted.group(1)}" is a {needs} header, included by {where}')
    return found


def source_violations(source_root, edges):
    """Rules 1 and 3 over src/; records the includes between folders of one rank in `edges`."""
    found = []
    for path in sorted(source_root.rglob("*")):
        if not path.is_file() or path.suffix not in SOURCE_SUFFIXES:
            continue
        relative = path.relative_to(source_root)
        shown = f"src/{relative.as_posix()}"
        if len(relative.parts) < 2:
            continue
        folder = relative.parts[0]
        if folder not in LAYER_RANKS:
            found.append(f"{shown}: folder {folder}/ has no layer in {pathlib.Path(__file__).name}")
            continue
        system = path_system(relative.parts)
        for number, line in include_lines(path):
            found += system_violations(shown, system, number, line)
            match = QUOTED.match(line)
            if not match or "/" not in match.group(1):
                continue
            target = match.group(1).split("/")[0]
            if target not in LAYER_RANKS:
                continue  # not one of the source folders: a generated or outside header
            if LAYER_RANKS[target] > LAYER_RANKS[folder]:
                found.append(
                    f'{shown}:{number}: {folder}/ (rank {LAYER_RANKS[folder]}) includes "{match.group(1)}" '
                    f"from {target}/ (rank {LAYER_RANKS[target]})"
                )
            elif LAYER_RANKS[target] == LAYER_RANKS[folder] and target != folder:
                edges.setdefault((folder, target), f'{shown}:{number} includes "{match.group(1)}"')
    return found


def cycle_violations(edges):
    """Rule 2: each group of folders of one rank that reach one another through their includes."""
    reach = {}
    for origin, target in edges:
        reach.setdefault(origin, set()).add(target)
    changed = True
    while changed:
        changed = False
        for origin, targets in reach.items():
            more = set().union(*(reach.get(target, set()) for target in targets)) - targets
            if more:
                targets |= more
                changed = True
    found = []
    placed = set()
    for folder in sorted(reach):
        if folder in placed or folder not in reach[folder]:
            continue
        group = sorted(other for other in reach[folder] if folder in reach.get(other, set()))
        placed.update(group)
        names = ", ".join(f"{member}/" for member in group)
        found.append(f"a cycle among the folders of rank {LAYER_RANKS[folder]}: {names}")
        for origin, target in sorted(edges):
            if origin in group and target in group:
                found.append(f"  {origin}/ -> {target}/: {edges[(origin, target)]}")
    return found


def test_violations(tests_root):
    """Rules 3 and 4 over tests/."""
    found = []
    for path in sorted(tests_root.rglob("*")):
        if not path.is_file() or path.suffix not in TEST_SOURCE_SUFFIXES:
            continue
        relative = path.relative_to(tests_root)
        shown = f"tests/{relative.as_posix()}"
        system = test_folder_system(relative.parts)
        if system is None:
            found.append(f"{shown}: folder tests/{relative.parent.as_posix()}/ has no system in "
                         f"{pathlib.Path(__file__).name}")
            continue
        for number, line in include_lines(path):
            found += system_violations(shown, system, number, line)
    return found


def violations(root):
    """Every breach of the rules in the repository (or fixture tree) at `root`."""
    edges = {}
    found = source_violations(root / "src", edges)
    found += cycle_violations(edges)
    if (root / "tests").is_dir():
        found += test_violations(root / "tests")
    return found


def main():
    root = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parents[2]
    if not (root / "src").is_dir():
        print(f"{root}: no src folder")
        return 2
    found = violations(root)
    for entry in found:
        print(entry)
    if found:
        print(f"{sum(1 for entry in found if not entry.startswith(' '))} breach(es) of the layer rules")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
