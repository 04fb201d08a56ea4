"""`vesk-pack explain` beside installed launchers under Wine: the runtime it names is the one the
launcher itself then loads (the stand-in JVM library reports which one), and VESK_LOG records the
same decisions during that real launch.

The Windows tool is the x86-64 console build. It explains the launcher the suites run (see
WineHarness.bits) and, as file only, the shipped i686 launcher, whose registry view differs from
the tool's own. The Linux tool explains both Windows launchers from the registry as Wine's reg.exe
exports it, with drive C: mapped to the prefix's drive_c."""

import os
import shutil
import subprocess

import pytest

from discovery_fixtures import (ENDED_AT_LOAD, JAVASOFT_JDK, JAVASOFT_JRE, PRODUCT_CODE, _no_vendor_keys,
                                other_view, scene, standin_image, to_unix, windows_variable)

__all__ = ["scene", "_no_vendor_keys"]  # fixtures used by name


@pytest.fixture(scope="session")
def explain_tool(wine):
    if wine.windows64_build is None:
        pytest.skip("no x86-64 Windows build: the Windows tool is built there")
    tool = wine.windows64_build / "src" / "vesk-pack.exe"
    if not tool.exists():
        pytest.fail(f"{tool} is missing: build the x86-64 Windows tree first")
    return tool


def explain(scene, tool, exe):
    """The explanation's lines and its exit code."""
    result = scene.wine.wine(tool, "explain", scene.win(exe), check=False, timeout=60)
    return result.stdout.decode("utf-8").splitlines(), result.returncode


def decisions(lines, first, last_prefixes):
    """The lines after the one starting with `first`, up to (not including) the first line
    starting with one of `last_prefixes`."""
    start = next(i for i, line in enumerate(lines) if line.startswith(first)) + 1
    end = next((i for i in range(start, len(lines)) if lines[i].startswith(last_prefixes)), len(lines))
    return lines[start:end]


def jre_path_layout(scene):
    scene.runtime("jre6")
    scene.runtime(r"app\jre", marker=True)
    return scene.launcher({"Java Runtime Environment": {"JRE Path": scene.win("jre6")}}, folder="app"), \
        r"jre6\bin\client\jvm.dll"


def both_views_layout(scene):
    # The newer runtime lies only in the other view: the launcher never sees it.
    scene.runtime("jre6")
    scene.runtime("jre7")
    scene.register([(JAVASOFT_JRE, "1.6.0_22", "jre6")])
    scene.register([(JAVASOFT_JRE, "1.7.0", "jre7")], view=other_view(scene.wine))
    return scene.launcher({}, folder="app"), r"jre6\bin\client\jvm.dll"


def private_runtime_layout(scene):
    # A "JRE Path" without a library falls through to the private runtime, which beats the registry.
    scene.runtime("nolib", libraries=())
    scene.runtime(r"app\jre", libraries=("server",), marker=True)
    scene.runtime("reg")
    scene.register([(JAVASOFT_JRE, "1.6.0_22", "reg")])
    return scene.launcher({"Java Runtime Environment": {"JRE Path": scene.win("nolib")}}, folder="app"), \
        r"app\jre\bin\server\jvm.dll"


LAYOUTS = {
    "JRE Path": jre_path_layout,
    "registry runtimes in both views": both_views_layout,
    "private runtime": private_runtime_layout,
}


@pytest.mark.parametrize("layout", LAYOUTS)
def test_explain_names_what_the_launch_loads(scene, explain_tool, layout):
    exe, expected = LAYOUTS[layout](scene)
    lines, code = explain(scene, explain_tool, exe)
    assert code == 0, lines
    assert lines[-1] == f"result: runtime {scene.win(expected)}", lines

    log = scene.folder / "decisions.log"
    outcome = scene.run(exe, end_at_load=True, env={"VESK_LOG": scene.win(log)})
    assert (outcome.loaded_library, outcome.exit_code, outcome.boxes) == (scene.win(expected), ENDED_AT_LOAD, [])
    logged = log.read_text(encoding="utf-8").splitlines()
    # Every decision up to the load, line for line: the explanation reused the launch's own code.
    explained = decisions(lines, "explaining ", ("JVM library the launch would load",))
    assert explained == decisions(logged, "--- launch", ("JVM library loaded", "exit code")), (explained, logged)
    assert explained[0] == f"launcher: {scene.win(exe)}"


def test_explain_of_a_private_runtime_the_launcher_cannot_load_says_the_load_would_fail(scene, explain_tool):
    # Taken like any private runtime, and then refused by the loader: explain must not call it the result.
    scene.runtime(r"app\jre", marker=True, image=standin_image(scene.wine, "other"))
    exe = scene.launcher({}, folder="app")
    library = scene.win(r"app\jre\bin\client\jvm.dll")
    lines, code = explain(scene, explain_tool, exe)
    assert (code, lines[-1]) == (1, f"result: the launch would fail to load {library}, built for another machine "
                                    "than the launcher (\"Failed to load Java VM library\", errno = 193)"), lines
    outcome = scene.run(exe, end_at_load=True)
    assert outcome.loaded_library is None
    assert any("Failed to load Java VM library" in box and "errno = 193" in box for box in outcome.boxes), \
        outcome.boxes


def test_explain_reads_jre_path_from_the_per_user_copy(scene, explain_tool):
    scene.runtime("beside")
    scene.runtime("peruser")
    product = scene.unique_product_name()
    exe = scene.launcher({"Product Information": {"Product Name": product},
                          "Java Runtime Environment": {"JRE Path": scene.win("beside")}}, folder="app", name="tool.exe")
    expected = scene.win(r"peruser\bin\client\jvm.dll")
    with scene.per_user_copy(product, "tool.exe", f"[Java Runtime Environment]\nJRE Path={scene.win('peruser')}\n") \
            as copy:
        lines, code = explain(scene, explain_tool, exe)
        outcome = scene.run(exe, end_at_load=True)
    assert code == 0, lines
    assert (f"setting [Java Runtime Environment] JRE Path = {scene.win('peruser')} "
            f"(from the per-user copy {scene.win(copy)})") in lines
    assert lines[-1] == f"result: runtime {expected}"
    assert outcome.loaded_library == expected


def test_explain_finds_nothing_without_showing_or_writing_anything(scene, explain_tool):
    product = scene.unique_product_name()
    exe = scene.launcher({"Product Information": {"Product Name": product}}, folder="app")
    copy_path = rf"{windows_variable(scene.wine, 'APPDATA')}\{product}\{PRODUCT_CODE}\app.ini"
    lines, code = explain(scene, explain_tool, exe)
    assert code == 1
    assert "no runtime found: the launch would show the runtime-not-found dialog" in lines
    # The launch would ask the user and remember the answer in the per-user copy; explain does
    # neither: no window was shown (the tool would still be waiting on it) and no folder was made.
    assert f"per-user copy {copy_path}: none" in lines
    assert not to_unix(scene.wine, copy_path).parent.parent.exists()


# The shipped launcher is i686: the x86-64 tool must open the keys in the 32-bit view, as that
# launcher would, and fall back to the 64-bit view only for a Pair Product. This launcher cannot
# run here, so only the explanation is checked.
PRODUCT_VIEW_CASES = {
    "the 32-bit view first": ({}, "result: runtime {jre32}"),
    "the 64-bit view for the pair product": ({"Pair Product": "{pair}"}, "result: the launch would start the "
                                                                         "Pair Product {pair}"),
}


@pytest.mark.parametrize("case", PRODUCT_VIEW_CASES)
def test_explain_of_the_i686_launcher_uses_its_registry_view(scene, explain_tool, case):
    if not scene.wine.product_exe.exists():
        pytest.fail(f"{scene.wine.product_exe} is missing: build the i686 Windows tree first")
    application, result = PRODUCT_VIEW_CASES[case]
    names = {"jre32": scene.win(r"jre32\bin\client\jvm.dll"), "pair": scene.win(r"app\companion.exe")}
    scene.runtime("jre32", image=standin_image(scene.wine, "x86"))
    scene.runtime("jre64", image=standin_image(scene.wine, "x64"))
    if not application:
        scene.register([(JAVASOFT_JRE, "1.6.0_22", "jre32")], view=32)
    scene.register([(JAVASOFT_JRE, "1.7.0", "jre64")], view=64)
    exe = scene.launcher({"Application": {k: v.format(**names) for k, v in application.items()}}, folder="app")
    exe.write_bytes(scene.wine.product_exe.read_bytes())  # the INI stays; the executable becomes the product

    lines, code = explain(scene, explain_tool, exe)
    assert code == 0, "\n".join(lines)
    assert lines[0].endswith("(i686 (32-bit); registry: 32-bit view)"), lines
    # The keys are named as the launcher itself would name them in its own trace.
    assert r"registry HKLM\Software\JavaSoft\Java Runtime Environment\ (default view): " + (
        "no such key" if application else "searched") in lines
    assert lines[-1] == result.format(**names)


def test_explain_quotes_the_message_the_launch_would_show(scene, explain_tool):
    exe = scene.launcher({"Java Runtime Environment": {"Main Class": None}}, folder="app")
    lines, code = explain(scene, explain_tool, exe)
    assert code == 1
    assert "setting [Java Runtime Environment] Main Class (not set)" in lines
    assert "error message: Main class was not specified in INI file." in lines
    assert lines[-1] == "result: the launch would stop before creating the VM (see above)"
    # The launch itself shows that text in a message box.
    outcome = scene.run(exe)
    assert outcome.boxes == ["Main class was not specified in INI file."], outcome


# --- the Linux tool, with the registry as the customer's machine exports it ------------------------


@pytest.fixture(scope="session")
def linux_tool(wine):
    tool = wine.host_build / "src" / "vesk-pack"
    if not tool.exists():
        pytest.fail(f"{tool} is missing: build the host tree first")
    return tool


def export_machine_software(wine, path):
    """HKLM\\Software as "reg export" writes it on 64-bit Windows (the 64-bit reg.exe, as cmd.exe
    starts it there): the 64-bit view, and the 32-bit view under WOW6432Node."""
    loader = shutil.which("wine64") or "/usr/lib/wine/wine64"
    wine.wine("reg", "export", r"HKLM\Software", wine.to_windows(path), "/y", loader=loader, timeout=180)
    assert path.read_bytes().startswith(b"\xff\xfeW\x00"), "reg export writes UTF-16LE with its byte order mark"


def explain_on_linux(scene, tool, exe, *options):
    # The per-user copy lies where the launcher looks for it: in Wine's APPDATA, through C:.
    env = dict(os.environ, LANG="C.UTF-8", APPDATA=windows_variable(scene.wine, "APPDATA"))
    env.pop("JAVA_HOME", None)
    result = subprocess.run([str(tool), "explain", *map(str, options), "--drive", f"C={scene.wine.drive_c}", str(exe)],
                            capture_output=True, env=env, timeout=120)
    assert result.stderr == b"", result.stderr.decode("utf-8", "replace")
    return result.stdout.decode("utf-8").splitlines(), result.returncode


def launcher_image_of(wine, build):
    if build == "i686":
        if wine.bits != 32:
            pytest.skip(f"this machine cannot run 32-bit code ({wine.no_32bit_reason}): the i686 launcher "
                        "cannot be launched to compare with")
        return wine.product_exe
    if wine.windows64_build is None:
        pytest.skip("no x86-64 Windows build")
    return wine.windows64_build / "src" / "vesk.exe"


# Per launcher: its machine as explain names it, the view it reads, the runtime it takes and the
# registry entries it considers (the i686 one's view also holds a JDK without a runtime).
EXPORT_CASES = {
    "i686": ("i686 (32-bit)", "32-bit view", "jre32",
             [rf"{JAVASOFT_JDK}\1.6.0_30: passed", rf"{JAVASOFT_JRE}\1.6.0_22: found"]),
    "x86-64": ("x86-64", "64-bit view", "jre64", [rf"{JAVASOFT_JRE}\1.7.0: found"]),
}


@pytest.mark.parametrize("build", EXPORT_CASES)
def test_linux_explain_with_an_exported_registry_names_what_the_launch_loads(scene, linux_tool, build):
    image = launcher_image_of(scene.wine, build)
    machine, view, home, considered = EXPORT_CASES[build]
    scene.runtime("jre32", image=standin_image(scene.wine, "x86"))
    scene.runtime("jre64", image=standin_image(scene.wine, "x64"))
    scene.runtime("jdk32")
    scene.register([(JAVASOFT_JRE, "1.6.0_22", "jre32"), (JAVASOFT_JDK, "1.6.0_30", "jdk32")], view=32)
    scene.register([(JAVASOFT_JRE, "1.7.0", "jre64")], view=64)
    exported = scene.folder / "software.reg"
    export_machine_software(scene.wine, exported)
    exe = scene.launcher({}, folder="app")
    exe.write_bytes(image.read_bytes())  # the INI stays; the executable becomes the one under test
    expected = scene.win(rf"{home}\bin\client\jvm.dll")

    lines, code = explain_on_linux(scene, linux_tool, exe, "--registry", exported)
    assert code == 0, "\n".join(lines)
    assert f"explaining {scene.win(exe)} ({machine}; registry: {view})" in lines, "\n".join(lines)
    assert lines[-1] == f"result: runtime {expected}", "\n".join(lines)
    explained = decisions(lines, "explaining ", ("JVM library the launch would load",))
    assert [line.partition(": ")[0] + ": " + line.partition(": ")[2].split(" ")[0]
            for line in explained if line.startswith("  candidate HKLM")] == \
        [rf"  candidate HKLM\{entry}" for entry in considered]

    log = scene.folder / "decisions.log"
    outcome = scene.run(exe, end_at_load=True, env={"VESK_LOG": scene.win(log)})
    assert (outcome.loaded_library, outcome.exit_code, outcome.boxes) == (expected, ENDED_AT_LOAD, [])
    logged = log.read_text(encoding="utf-8").splitlines()
    # Every decision up to the load, line for line: the settings, the registry keys of that view,
    # the folders checked through C: and the ranking are the launch's own.
    assert explained == decisions(logged, "--- launch", ("JVM library loaded", "exit code")), \
        "\n".join(explained) + "\n---\n" + "\n".join(logged)


@pytest.mark.parametrize("build", ["i686", "x86-64"])
def test_memory_shares_are_explained_by_the_launchers_bitness_whatever_the_tool(scene, explain_tool, linux_tool,
                                                                                 build):
    # A share depends on the customer's machine: explain says so, and works it out by the explained
    # launcher's rules (a 32-bit one reads at most 2 GB), so the Linux tool and the x86-64 Windows tool agree.
    image = scene.wine.product_exe if build == "i686" else launcher_image_of(scene.wine, build)
    scene.runtime("jre", image=standin_image(scene.wine, "x86" if build == "i686" else "x64"))
    exe = scene.launcher({"Java Runtime Environment": {
        "JRE Path": scene.win("jre"), "Virtual Machine Parameters": "-Xmx50:256:4096P -Xms10T"}}, folder="app")
    exe.write_bytes(image.read_bytes())

    def shares(lines):
        return [line for line in lines if line.startswith(("memory share ", "VM option: -Xm"))]

    windows, _ = explain(scene, explain_tool, exe)
    linux, _ = explain_on_linux(scene, linux_tool, exe)
    assert shares(windows) == shares(linux), "\n".join(windows + linux)
    xmx_rule, xms_rule, xmx, xms = shares(linux)
    assert xmx_rule.startswith("memory share -Xmx50:256:4096P: depends on the customer's machine: 50% of its "
                               "physical memory, at least 256 MB, at most 4096 MB")
    assert xms_rule.startswith("memory share -Xms10T: depends on the customer's machine: 10% of the address space")
    size_kb = int(xmx.removeprefix("VM option: -Xmx").removesuffix("K"))
    if build == "i686":
        assert "(this 32-bit launcher reads at most 2 GB of it)" in xmx_rule
        assert 256 * 1024 <= size_kb <= 0x7FFFFFFF // 1024 // 2
    else:
        total_kb = os.sysconf("SC_PHYS_PAGES") * os.sysconf("SC_PAGE_SIZE") // 1024
        assert size_kb == max(256 * 1024, min(4096 * 1024, int(total_kb * 0.5)))
