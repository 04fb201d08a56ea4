"""The runtimes of Java 9 and later and of the OpenJDK vendors, found by the real launcher under
the registry keys their installers write (machine and per-user hive) and through JAVA_HOME, once
"Modern Runtime Search" or "Use JAVA_HOME" asks for it; without them nothing of this is searched.

Runtimes are folders of stand-in JVM libraries at bin\\server\\jvm.dll with a "release" file where
a case needs one; the stand-in ends the process as soon as it has logged its path."""

import re
import subprocess

import pytest

from discovery_fixtures import (JAVASOFT_JRE, _no_vendor_keys, other_view, scene, standin_image)
from test_discovery_leaks import assert_nothing_left_open, run_census
from test_explain import explain_on_linux, export_machine_software, launcher_image_of, linux_tool
from test_runtime_discovery import _assert_pair_started_alone, _pair_launcher, assert_loaded, assert_no_runtime

__all__ = ["scene", "_no_vendor_keys", "linux_tool"]  # fixtures used by name

HKLM, HKCU = "HKEY_LOCAL_MACHINE", "HKEY_CURRENT_USER"

# Every key the modern search reads, deleted before and after each case in both hives and views.
MODERN_ROOTS = (r"Software\JavaSoft\JDK", r"Software\JavaSoft\JRE", r"Software\Eclipse Adoptium",
                r"Software\Eclipse Foundation", r"Software\AdoptOpenJDK", r"Software\Semeru",
                r"Software\Microsoft\JDK", r"Software\Microsoft\JRE", r"Software\Azul Systems",
                r"Software\BellSoft", r"Software\SapMachine")

ON = {"Modern Runtime Search": "Yes"}


def _remove_modern_keys(wine):
    text = "".join(f"[-{hive}\\{root}]\n\n" for hive in (HKLM, HKCU) for root in MODERN_ROOTS)
    for view in (32, 64):
        wine.import_registry(text, view)


@pytest.fixture
def modern(scene):
    _remove_modern_keys(scene.wine)
    yield scene
    _remove_modern_keys(scene.wine)


def folder(name):
    """A registry value naming a runtime folder of the scene (Windows path, no trailing backslash)."""
    return ("folder", name, "")


def folder_slash(name):
    """The same with the trailing backslash the vendors' MSI "Path" values carry."""
    return ("folder", name, "\\")


def register(scene, hive, entries, view=None):
    """Writes keys {key path: {value name: value}}; a value is folder(...)/folder_slash(...), an int
    (a DWORD) or a str."""
    lines = []
    for key, values in entries.items():
        lines.append(f"[{hive}\\{key}]")
        for name, value in values.items():
            if isinstance(value, int):
                data = f"dword:{value:08x}"
            else:
                text = scene.win(value[1]) + value[2] if isinstance(value, tuple) else value
                data = '"' + text.replace("\\", "\\\\") + '"'
            lines.append(f'"{name}"={data}')
        lines.append("")
    scene.wine.import_registry("\n".join(lines) + "\n", view or scene.wine.bits)


def runtime(scene, name, release=None, image=None):
    """A runtime of today: only a server VM, and its "release" file when a version is given."""
    home = scene.runtime(name, ["server"], image=image)
    if release is not None:
        (home / "release").write_text(f'IMPLEMENTOR="Vendor"\nJAVA_VERSION="{release}"\n', newline="\r\n")
    return home


def server_library(name):
    return name + r"\bin\server\jvm.dll"


def adoptium(vendor, kind, version, vm, path):
    return {rf"Software\{vendor}\{kind}\{version}\{vm}\MSI": {"Path": path, "JavaHome": 1, "IcedTeaWeb": 0}}


# Each case: runtime folders {name: release version or None}, keys {path: values}, settings
# beyond "Modern Runtime Search", and the runtime whose server library is loaded (None: none).
FAMILY_CASES = {
    "JavaSoft JDK: the folder itself, no jre sub-folder": (
        {"jdk17": None}, {r"Software\JavaSoft\JDK\17.0.2": {"JavaHome": folder("jdk17")}}, {}, "jdk17"),
    "JavaSoft JRE and JDK: the newer one": (
        {"jre11": None, "jdk17": None},
        {r"Software\JavaSoft\JRE\11.0.1": {"JavaHome": folder("jre11")},
         r"Software\JavaSoft\JDK\17": {"JavaHome": folder("jdk17")}}, {}, "jdk17"),
    # "JavaHome" of these keys is a DWORD flag; the folder is "Path", with a trailing backslash.
    "Temurin: Path, not the JavaHome flag": (
        {"temurin17": None}, adoptium("Eclipse Adoptium", "JDK", "17.0.2.8", "hotspot", folder_slash("temurin17")),
        {}, "temurin17"),
    "Temurin Java 8 form within a classic maximum": (
        {"temurin8": None, "temurin17": None},
        {**adoptium("Eclipse Adoptium", "JRE", "8.0.312.7", "hotspot", folder_slash("temurin8")),
         **adoptium("Eclipse Adoptium", "JDK", "17.0.2.8", "hotspot", folder_slash("temurin17"))},
        {"Maximum Version": "1.8"}, "temurin8"),
    "Temurin Java 8 as a preferred version of the classic form": (
        {"temurin8": None, "temurin17": None},
        {**adoptium("Eclipse Adoptium", "JRE", "8.0.312.7", "hotspot", folder_slash("temurin8")),
         **adoptium("Eclipse Adoptium", "JDK", "17.0.2.8", "hotspot", folder_slash("temurin17"))},
        {"Preferred versions": "1.8"}, "temurin8"),
    "Eclipse Foundation": (
        {"ef11": None}, adoptium("Eclipse Foundation", "JDK", "11.0.12.7", "hotspot", folder_slash("ef11")), {},
        "ef11"),
    "AdoptOpenJDK": (
        {"adopt11": None}, adoptium("AdoptOpenJDK", "JRE", "11.0.11.9", "hotspot", folder_slash("adopt11")), {},
        "adopt11"),
    "Microsoft build": (
        {"ms17": None}, adoptium("Microsoft", "JDK", "17.0.1.12", "hotspot", folder_slash("ms17")), {}, "ms17"),
    # OpenJ9 belongs to the "ibm" provider, which the default provider does not search.
    "Semeru OpenJ9 is not searched by default": (
        {"semeru17": None, "jdk11": None},
        {**adoptium("Semeru", "JDK", "17.0.2.8", "openj9", folder_slash("semeru17")),
         r"Software\JavaSoft\JDK\11.0.14": {"JavaHome": folder("jdk11")}}, {}, "jdk11"),
    "Semeru OpenJ9 with the ibm provider": (
        {"semeru17": None, "jdk21": None},
        {**adoptium("Semeru", "JDK", "17.0.2.8", "openj9", folder_slash("semeru17")),
         r"Software\JavaSoft\JDK\21": {"JavaHome": folder("jdk21")}}, {"VM Provider": "ibm"}, "semeru17"),
    "Zulu: versions from the release files": (
        {"zulu17": "17.0.2", "zulu11": "11.0.14"},
        {r"Software\Azul Systems\Zulu\zulu-17-jre": {"InstallationPath": folder("zulu17")},
         r"Software\Azul Systems\Zulu\zulu-11": {"InstallationPath": folder("zulu11")}}, {}, "zulu17"),
    "Zulu: the release file version meets the bounds": (
        {"zulu17": "17.0.2", "zulu11": "11.0.14"},
        {r"Software\Azul Systems\Zulu\zulu-17": {"InstallationPath": folder("zulu17")},
         r"Software\Azul Systems\Zulu\zulu-11": {"InstallationPath": folder("zulu11")}},
        {"Maximum Version": "11"}, "zulu11"),
    "Zulu: favor_JRE prefers the -jre key": (
        {"zulu17": "17.0.2", "zulu11": "11.0.14"},
        {r"Software\Azul Systems\Zulu\zulu-17": {"InstallationPath": folder("zulu17")},
         r"Software\Azul Systems\Zulu\zulu-11-jre": {"InstallationPath": folder("zulu11")}},
        {"JVM Source": "favor_JRE"}, "zulu11"),
    "Liberica: a folder without a release file is passed over": (
        {"liberica17": "17.0.2", "liberica21": None},
        {r"Software\BellSoft\Liberica\jdk-17": {"InstallationPath": folder("liberica17")},
         r"Software\BellSoft\Liberica\jdk-21": {"InstallationPath": folder("liberica21")}}, {}, "liberica17"),
    "SapMachine JRE": (
        {"sap17": None}, {r"Software\SapMachine\JRE\17.0.2": {"JavaHome": folder("sap17")}}, {}, "sap17"),
    "a key whose folder is gone is passed over": (
        {"temurin17": None},
        {**adoptium("Eclipse Adoptium", "JDK", "21.0.1.12", "hotspot", folder_slash("uninstalled21")),
         **adoptium("Eclipse Adoptium", "JDK", "17.0.2.8", "hotspot", folder_slash("temurin17"))}, {}, "temurin17"),
    "a name that is no version: the release file": (
        {"latest": "17.0.5"}, {r"Software\JavaSoft\JDK\latest": {"JavaHome": folder("latest")}},
        {"Minimum Version": "17.0.5"}, "latest"),
    "a name that is no version and no release file": (
        {"latest": None}, {r"Software\JavaSoft\JDK\latest": {"JavaHome": folder("latest")}}, {}, None),
    # One runtime under the vendor's key and under the JavaSoft feature's: one candidate.
    "the same runtime under two keys": (
        {"temurin17": None, "jdk17": None},
        {**adoptium("Eclipse Adoptium", "JDK", "17.0.2.8", "hotspot", folder_slash("temurin17")),
         r"Software\JavaSoft\JDK\17.0.2": {"JavaHome": folder("temurin17")},
         r"Software\JavaSoft\JDK\17.0.1": {"JavaHome": folder("jdk17")}}, {}, "temurin17"),
    "server: a runtime of today has a server VM": (
        {"jdk17": None}, {r"Software\JavaSoft\JDK\17": {"JavaHome": folder("jdk17")}}, {"JVM Type": "server"},
        "jdk17"),
}


def _run_case(scene, runtimes, keys, settings, hive):
    for name, release in runtimes.items():
        runtime(scene, name, release)
    register(scene, hive, keys)
    exe = scene.launcher({"Java Runtime Environment": settings}, folder="app")
    return scene.run(exe, end_at_load=True)


@pytest.mark.parametrize("hive", [HKLM, HKCU])
@pytest.mark.parametrize("case", FAMILY_CASES)
def test_family_found_with_the_opt_in(modern, case, hive):
    runtimes, keys, settings, expected = FAMILY_CASES[case]
    outcome = _run_case(modern, runtimes, keys, {**ON, **settings}, hive)
    if expected is None:
        assert_no_runtime(outcome)
    else:
        assert_loaded(modern, outcome, server_library(expected))


@pytest.mark.parametrize("case", ["JavaSoft JDK: the folder itself, no jre sub-folder",
                                  "Temurin: Path, not the JavaHome flag", "Zulu: versions from the release files",
                                  "SapMachine JRE", "Semeru OpenJ9 with the ibm provider"])
def test_without_the_opt_in_nothing_is_found(modern, case):
    runtimes, keys, settings, _ = FAMILY_CASES[case]
    assert_no_runtime(_run_case(modern, runtimes, keys, {"Modern Runtime Search": "no", **settings}, HKLM))


def test_classic_keys_rank_with_the_modern_ones(modern):
    runtime(modern, "jre8")
    runtime(modern, "temurin11")
    modern.register([(JAVASOFT_JRE, "1.8.0_312", "jre8")])
    register(modern, HKLM, adoptium("Eclipse Adoptium", "JDK", "11.0.13.8", "hotspot", folder_slash("temurin11")))
    exe = modern.launcher({"Java Runtime Environment": ON}, folder="app")
    assert_loaded(modern, modern.run(exe, end_at_load=True), server_library("temurin11"))

    off = modern.launcher({"Java Runtime Environment": {}}, folder="off")
    assert_loaded(modern, modern.run(off, end_at_load=True), server_library("jre8"))


def test_the_other_view_is_not_searched_without_a_pair_product(modern):
    runtime(modern, "temurin17")
    register(modern, HKLM, adoptium("Eclipse Adoptium", "JDK", "17.0.2.8", "hotspot", folder_slash("temurin17")),
             view=other_view(modern.wine))
    exe = modern.launcher({"Java Runtime Environment": ON}, folder="app")
    assert_no_runtime(modern.run(exe, end_at_load=True))


def test_a_runtime_in_the_64_bit_view_goes_to_the_pair_product(modern):
    runtime(modern, "temurin17", image=standin_image(modern.wine, "x64"))
    register(modern, HKLM, adoptium("Eclipse Adoptium", "JDK", "17.0.2.8", "hotspot", folder_slash("temurin17")),
             view=64)
    exe, pair = _pair_launcher(modern, ON, {"Pair Return Code": "Yes"})
    outcome = modern.run(exe, pair_exit=7, end_at_load=True)
    if modern.wine.bits == 32:
        _assert_pair_started_alone(modern, outcome.records, outcome.pair_lines, pair)
        assert (outcome.exit_code, outcome.boxes) == (7, [])
    else:
        # The 64-bit view is the x86-64 build's own.
        assert_loaded(modern, outcome, server_library("temurin17"))
        assert outcome.pair_lines == []


def test_modern_search_leaves_nothing_open(modern):
    """Every family in both hives, with keys passed over for each reason, run many times over by
    the discovery census: no key, release file or find handle stays open."""
    runtime(modern, "temurin17")
    runtime(modern, "zulu17", "17.0.2")
    runtime(modern, "liberica21")
    for hive in (HKLM, HKCU):
        register(modern, hive, {
            **adoptium("Eclipse Adoptium", "JDK", "17.0.2.8", "hotspot", folder_slash("temurin17")),
            **adoptium("Semeru", "JDK", "21.0.1.12", "openj9", folder_slash("gone21")),
            r"Software\JavaSoft\JDK\17": {"JavaHome": folder("temurin17")},
            r"Software\Azul Systems\Zulu\zulu-17": {"InstallationPath": folder("zulu17")},
            r"Software\BellSoft\Liberica\jdk-21": {"InstallationPath": folder("liberica21")},
            r"Software\SapMachine\JDK\latest": {"JavaHome": folder("liberica21")},
        })
    census = run_census(modern, {"Java Runtime Environment": {**ON, "Maximum Version": "any", "VM Provider": "any"}})
    assert census["result"]["found"] == "1", census
    assert census["result"]["library"] == modern.win(server_library("temurin17"))
    assert_nothing_left_open(census)


# --- JAVA_HOME --------------------------------------------------------------------------------------

def test_java_home_is_used_only_when_asked_for(modern):
    runtime(modern, "home17", "17.0.2")
    env = {"JAVA_HOME": modern.win("home17")}
    exe = modern.launcher({"Java Runtime Environment": {"Use JAVA_HOME": "Yes"}}, folder="app")
    assert_loaded(modern, modern.run(exe, env=env, end_at_load=True), server_library("home17"))

    off = modern.launcher({"Java Runtime Environment": {}}, folder="off")
    assert_no_runtime(modern.run(off, env=env, end_at_load=True))


def test_java_home_ranks_with_the_registered_runtimes(modern):
    runtime(modern, "home11", "11.0.2")
    runtime(modern, "jdk17")
    register(modern, HKLM, {r"Software\JavaSoft\JDK\17.0.1": {"JavaHome": folder("jdk17")}})
    env = {"JAVA_HOME": modern.win("home11") + "\\"}
    exe = modern.launcher({"Java Runtime Environment": {**ON, "Use JAVA_HOME": "Yes"}}, folder="app")
    assert_loaded(modern, modern.run(exe, env=env, end_at_load=True), server_library("jdk17"))

    preferring = modern.launcher({"Java Runtime Environment": {**ON, "Use JAVA_HOME": "Yes",
                                                                "Preferred versions": "11"}}, folder="pref")
    assert_loaded(modern, modern.run(preferring, env=env, end_at_load=True), server_library("home11"))


def test_java_home_without_a_release_file_is_passed_over(modern):
    runtime(modern, "home")
    exe = modern.launcher({"Java Runtime Environment": {"Use JAVA_HOME": "Yes"}}, folder="app")
    assert_no_runtime(modern.run(exe, env={"JAVA_HOME": modern.win("home")}, end_at_load=True))


def test_java_home_of_the_other_architecture_goes_to_the_pair_product(modern):
    runtime(modern, "home", "17.0.2", image=standin_image(modern.wine, "other"))
    env = {"JAVA_HOME": modern.win("home")}
    exe, pair = _pair_launcher(modern, {"Use JAVA_HOME": "Yes"}, {"Pair Return Code": "Yes"})
    outcome = modern.run(exe, pair_exit=7, env=env, end_at_load=True)
    if modern.wine.bits == 32:
        _assert_pair_started_alone(modern, outcome.records, outcome.pair_lines, pair)
        assert (outcome.exit_code, outcome.boxes) == (7, [])
    else:
        # The x86-64 build has no second view to hand a 32-bit runtime to: it is passed over.
        assert_no_runtime(outcome)
        assert outcome.pair_lines == []

    alone = modern.launcher({"Java Runtime Environment": {"Use JAVA_HOME": "Yes"}}, folder="alone")
    assert_no_runtime(modern.run(alone, env=env, end_at_load=True))


def test_checks_advice_for_a_search_that_finds_nothing_finds_todays_runtime(modern, linux_tool):
    """check's fix for "no runtime can be found", applied as it is written, makes explain against
    the customer's exported registry find the runtime an installer of today registered; the
    version bound alone would not."""
    runtime(modern, "temurin17", image=standin_image(modern.wine, "x64"))
    register(modern, HKLM, adoptium("Eclipse Adoptium", "JDK", "17.0.2.8", "hotspot", folder_slash("temurin17")),
             view=64)
    exported = modern.folder / "software.reg"
    export_machine_software(modern.wine, exported)
    image = launcher_image_of(modern.wine, "x86-64").read_bytes()

    def launcher(settings):
        exe = modern.launcher({"Java Runtime Environment": {"Maximum Version": None, **settings}}, folder="app")
        exe.write_bytes(image)
        return exe

    checked = subprocess.run([str(linux_tool), "check", str(launcher({}))], capture_output=True, text=True,
                             timeout=120)
    assert checked.returncode == 1, checked.stdout + checked.stderr
    (finding,) = [line for line in checked.stdout.splitlines() if "no runtime can be found" in line]
    advice = dict(re.findall(r"([A-Z]\w*(?: [A-Z]\w*)*)=(\w+)", finding.partition("; fix: ")[2]))
    assert advice == {"Maximum Version": "any", "Modern Runtime Search": "Yes"}, finding

    lines, code = explain_on_linux(modern, linux_tool, launcher(advice), "--registry", exported)
    assert (code, lines[-1]) == (0, f"result: runtime {modern.win(server_library('temurin17'))}"), "\n".join(lines)
    bound_only, _ = explain_on_linux(modern, linux_tool, launcher({"Maximum Version": "any"}), "--registry", exported)
    assert not bound_only[-1].startswith("result: runtime"), "\n".join(bound_only)
