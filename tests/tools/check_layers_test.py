#!/usr/bin/env python3
"""The layer check on small trees: a tree that keeps every rule passes, and each breach added to
it is found, alone, with the file and line that make it."""

import contextlib
import io
import pathlib
import sys
import tempfile
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import check_layers  # noqa: E402

# Files that keep every rule, each kind of file once: portable code including lower ranks and a
# neighbour of its rank, system code with its system's headers, and tests of each system.
CLEAN_TREE = {
    "src/core/text.h": "#pragma once\n#include <string>\n",
    "src/platform/files.h": '#include "core/text.h"\n',
    "src/platform/win32/files.cpp": '#include "platform/files.h"\n#include <windows.h>\n#include <shlobj.h>\n',
    "src/platform/win32/owned.h": "#include <windows.h>\n",
    "src/platform/posix/files.cpp": '#include "platform/files.h"\n#include <unistd.h>\n#include <sys/stat.h>\n',
    "src/platform/posix/owned.h": "#include <dirent.h>\n",
    "src/config/settings.cpp": '#include "platform/files.h"\n#include "runtime/search.h"\n',
    "src/runtime/search.h": '#include "core/text.h"\n',
    "src/runtime/win32/dialog.cpp": '#include "platform/win32/owned.h"\n#include <commctrl.h>\n',
    "src/tool/win32/entry.cpp": "#include <windows.h>\n#include <fcntl.h>\n#include <io.h>\n",
    "src/tool/tool_main.cpp": '#include "config/settings.h"\n',
    "tests/unit/files_test.cpp": '#include "platform/posix/owned.h"\n#include <sys/wait.h>\n#include "temp.h"\n',
    "tests/tools/ini_read.cpp": '#include "tool/tool_main.h"\n',
    "tests/wine/tools/run.cpp": '#include "../../tools/ini_read.cpp"\n#include <windows.h>\n',
    "tests/standins/jvm/vm.cpp": "#include <windows.h>\n#include <psapi.h>\n",
}

# One file added to (or replacing one of) the clean tree, and what the check must say about it.
BREACHES = {
    "a Windows header in a portable folder": (
        {"src/config/paths.cpp": "#include <string>\n#include <windows.h>\n"},
        "src/config/paths.cpp:2: <windows.h> is a win32 header, included by a portable file",
    ),
    "a Windows header of another name, written in capitals": (
        {"src/config/paths.cpp": "#  include <WinReg.h>\n"},
        "src/config/paths.cpp:1: <WinReg.h> is a win32 header",
    ),
    "a header of the Windows API set": (
        {"src/runtime/search.cpp": "#include <processthreadsapi.h>\n"},
        "src/runtime/search.cpp:1: <processthreadsapi.h> is a win32 header",
    ),
    "a POSIX header in a portable folder": (
        {"src/jvm/load.cpp": "#include <dlfcn.h>\n"},
        "src/jvm/load.cpp:1: <dlfcn.h> is a posix header, included by a portable file",
    ),
    "a system header of POSIX's sys/ in a portable folder": (
        {"src/shared/where.cpp": "#include <sys/types.h>\n"},
        "src/shared/where.cpp:1: <sys/types.h> is a posix header",
    ),
    "a Windows header in a posix folder": (
        {"src/ui/posix/dialog.cpp": "#include <windows.h>\n"},
        "src/ui/posix/dialog.cpp:1: <windows.h> is a win32 header, included by a posix file",
    ),
    "a POSIX header the Windows C runtime lacks, in a win32 folder": (
        {"src/ui/win32/dialog.cpp": "#include <unistd.h>\n"},
        "src/ui/win32/dialog.cpp:1: <unistd.h> is a posix header, included by a win32 file",
    ),
    "a win32/ header included from tool/": (
        {"src/tool/tool_files.cpp": '#include "platform/win32/owned.h"\n'},
        'src/tool/tool_files.cpp:1: "platform/win32/owned.h" is a win32 header, included by a portable file',
    ),
    "a posix/ header included from a win32/ folder": (
        {"src/runtime/win32/dialog.cpp": '#include "platform/posix/owned.h"\n'},
        'src/runtime/win32/dialog.cpp:1: "platform/posix/owned.h" is a posix header, included by a win32 file',
    ),
    "an include from a higher rank": (
        {"src/platform/module.cpp": '#include "config/settings.h"\n'},
        'src/platform/module.cpp:1: platform/ (rank 2) includes "config/settings.h" from config/ (rank 5)',
    ),
    "a folder with no rank": (
        {"src/extras/thing.cpp": "int x;\n"},
        "src/extras/thing.cpp: folder extras/ has no layer",
    ),
    "a cycle between two folders of one rank": (
        {"src/runtime/search.cpp": '#include "config/settings.h"\n'},
        "a cycle among the folders of rank 5: config/, runtime/",
    ),
    "a cycle through three folders of one rank": (
        {
            "src/runtime/search.cpp": '#include "jvm/options.h"\n',
            "src/jvm/options.cpp": '#include "config/settings.h"\n',
        },
        "a cycle among the folders of rank 5: config/, jvm/, runtime/",
    ),
    "a Windows header in a unit test": (
        {"tests/unit/dialog_test.cpp": "#include <windows.h>\n"},
        "tests/unit/dialog_test.cpp:1: <windows.h> is a win32 header, included by a posix file",
    ),
    "a win32/ header in a unit test": (
        {"tests/unit/owned_test.cpp": '#include "platform/win32/owned.h"\n'},
        'tests/unit/owned_test.cpp:1: "platform/win32/owned.h" is a win32 header, included by a posix file',
    ),
    "a POSIX header in a host tool the Windows build includes too": (
        {"tests/tools/ini_read.cpp": "#include <unistd.h>\n"},
        "tests/tools/ini_read.cpp:1: <unistd.h> is a posix header, included by a portable file",
    ),
    "a POSIX header in a Wine suite's tool": (
        {"tests/wine/tools/run.cpp": "#include <windows.h>\n#include <pthread.h>\n"},
        "tests/wine/tools/run.cpp:2: <pthread.h> is a posix header, included by a win32 file",
    ),
    "a posix/ header in a stand-in": (
        {"tests/standins/splash/splash.cpp": '#include "platform/posix/owned.h"\n'},
        '"platform/posix/owned.h" is a posix header, included by a win32 file',
    ),
    "a folder of tests with no system": (
        {"tests/extras/probe.cpp": "int x;\n"},
        "tests/extras/probe.cpp: folder tests/extras/ has no system",
    ),
}


def findings(files):
    with tempfile.TemporaryDirectory() as folder:
        root = pathlib.Path(folder)
        for name, text in files.items():
            path = root / name
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(text, encoding="utf-8")
        return check_layers.violations(root)


class LayerCheck(unittest.TestCase):
    def test_a_tree_that_keeps_the_rules_passes(self):
        self.assertEqual(findings(CLEAN_TREE), [])

    def test_each_breach_is_found_alone(self):
        for name, (files, expected) in BREACHES.items():
            with self.subTest(name):
                found = [entry for entry in findings({**CLEAN_TREE, **files}) if not entry.startswith(" ")]
                self.assertEqual(len(found), 1, found)
                self.assertIn(expected, found[0])

    def test_a_cycle_names_an_include_of_each_step(self):
        found = findings({**CLEAN_TREE, "src/runtime/search.cpp": '#include "config/settings.h"\n'})
        self.assertIn('  config/ -> runtime/: src/config/settings.cpp:2 includes "runtime/search.h"', found)
        self.assertIn('  runtime/ -> config/: src/runtime/search.cpp:1 includes "config/settings.h"', found)

    def test_the_command_fails_on_a_breach_and_passes_without(self):
        with tempfile.TemporaryDirectory() as folder:
            root = pathlib.Path(folder)
            for name, text in CLEAN_TREE.items():
                (root / name).parent.mkdir(parents=True, exist_ok=True)
                (root / name).write_text(text, encoding="utf-8")
            sys.argv = ["check_layers.py", str(root)]
            with contextlib.redirect_stdout(io.StringIO()) as output:
                self.assertEqual(check_layers.main(), 0)
            self.assertEqual(output.getvalue(), "")
            (root / "src/config/paths.cpp").write_text("#include <windows.h>\n", encoding="utf-8")
            with contextlib.redirect_stdout(io.StringIO()) as output:
                self.assertEqual(check_layers.main(), 1)
            self.assertIn("src/config/paths.cpp:1: <windows.h>", output.getvalue())


if __name__ == "__main__":
    unittest.main()
