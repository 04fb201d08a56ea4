"""Runtime discovery leaves nothing open: no registry key, file, find handle, file mapping, mapped
view or loaded module, on any of its paths.

tools/discovery_census.exe, copied beside an INI like a launcher, reads the launch settings and
runs the launcher's discovery code in one process many times over. It takes two censuses after a
first round and again after the others, so whatever one round leaves behind shows up once per
round: the system's (every open handle, found by asking the system about each handle value;
every mapped view; every loaded module) and the calls' (its import table is patched to count
every call that opens a key, find, file, mapping, view or module and every call that closes
one). The same tool, told to leak one object of a kind per round, proves that the censuses see
each kind."""

import pytest

from discovery_fixtures import (IBM_JRE, JAVASOFT_JDK, JAVASOFT_JRE, JROCKIT_JDK, JROCKIT_JRE, _no_vendor_keys,
                                scene, standin_image)

__all__ = ["scene", "_no_vendor_keys"]  # fixtures used by name

ROUNDS = 20


def run_census(scene, sections, leak=None):
    exe = scene.launcher(sections, folder="app")
    exe.write_bytes(scene.wine.tool("discovery_census").read_bytes())  # in the launcher's place
    args = [exe, ROUNDS] + (["--leak", leak] if leak else [])
    result = scene.wine.wine(*args, check=False, timeout=120)
    lines = result.stdout.decode("utf-8", "replace").splitlines()
    assert result.returncode == 0, (result.returncode, lines, result.stderr)
    fields = {}
    for line in lines:
        kind, _, rest = line.partition(" ")
        if kind in ("result", "before", "after"):
            fields[kind] = dict(item.split("=", 1) for item in rest.split(" ") if "=" in item)
            if kind == "result":
                fields[kind]["library"] = rest.split(" library=", 1)[1]
    fields["new"] = [line.removeprefix("new ") for line in lines if line.startswith("new ")]
    return fields


def _pair_product(scene):
    return {"Pair Product": scene.win("companion.exe")}


def _runtime_everywhere(scene):
    """Every vendor key with a usable runtime and with subkeys passed over for each reason."""
    scene.runtime("jre", ["client"])
    scene.runtime(r"jdk\jre", ["server"])
    scene.runtime("nolib", [])
    registrations = []
    for key in (JAVASOFT_JDK, JAVASOFT_JRE, JROCKIT_JRE, JROCKIT_JDK, IBM_JRE):
        home = "jdk" if "Development Kit" in key else "jre"
        registrations += [(key, "1.6.0_22", home), (key, "1.6", home, "binary"), (key, "1.5.0", None),
                          (key, "1.5.0_1", "nolib"), (key, "1.7.0", home)]
    scene.register(registrations)
    return {"Java Runtime Environment": {"Maximum Version": "1.6", "VM Provider": "any",
                                         "JVM Type": "favor_server"}}


def _nothing_in_either_view(scene):
    scene.runtime("jre", ["client"])
    for view in (32, 64):
        scene.register([(JAVASOFT_JRE, "1.7.0", "jre"), (JAVASOFT_JRE, "1.5.0", None)], view=view)
    return {"Java Runtime Environment": {"Maximum Version": "1.6"}, "Application": _pair_product(scene)}


def _only_in_the_64_bit_view(scene):
    scene.runtime("jre64", image=standin_image(scene.wine, "x64"))
    scene.register([(JAVASOFT_JRE, "1.6.0_22", "jre64")], view=64)
    return {"Application": _pair_product(scene)}


def _jre_path(architecture, pair=True):
    def build(scene):
        scene.runtime("jre", image=standin_image(scene.wine, architecture))
        return {"Java Runtime Environment": {"JRE Path": scene.win("jre")},
                "Application": _pair_product(scene) if pair else {}}
    return build


def _private_after_empty_jre_path(scene):
    scene.runtime("nolib", [])
    scene.runtime(r"app\jre", ["client"], marker=True)
    return {"Java Runtime Environment": {"JRE Path": scene.win("nolib")}}


# Each path: how to build the scene, then (found, pair product) as discovery reports them, by the
# launcher's bits where they differ (the x86-64 build's own registry view is the 64-bit one).
PATHS = {
    "JRE Path, own library checked for the pair product": (_jre_path("own"), ("1", "0")),
    "JRE Path, other library starts the pair product": (_jre_path("other"), ("1", "1")),
    "empty JRE Path, then the private runtime": (_private_after_empty_jre_path, ("1", "0")),
    "every vendor key, every reason to pass a subkey over": (_runtime_everywhere, ("1", "0")),
    "nothing in either view": (_nothing_in_either_view, ("0", "0")),
    "only in the 64-bit view": (_only_in_the_64_bit_view, {32: ("1", "1"), 64: ("1", "0")}),
}


@pytest.mark.parametrize("path", PATHS)
def test_discovery_path_leaves_nothing_open(scene, path):
    build, expected = PATHS[path]
    census = run_census(scene, build(scene))
    result = census["result"]
    if isinstance(expected, dict):
        expected = expected[scene.wine.bits]
    assert (result["found"], result["pair"]) == expected, result
    assert_nothing_left_open(census)


def assert_nothing_left_open(census):
    assert census["new"] == []
    assert census["after"] == census["before"]
    assert census["before"]["open"] == "0"  # the first round closed all it opened, too


def test_per_user_copy_read_leaves_nothing_open(scene):
    scene.runtime("jre")
    product = scene.unique_product_name()
    with scene.per_user_copy(product, "app.exe", f"[Java Runtime Environment]\nJRE Path={scene.win('jre')}\n"):
        census = run_census(scene, {"Product Information": {"Product Name": product}})
    assert census["result"]["library"] == scene.win(r"jre\bin\client\jvm.dll")
    assert_nothing_left_open(census)


# Each kind of deliberate leak and the part of the system's census it must grow. Wine keeps no
# handle for a find of one exact name (it reads the entry at once), so only the calls' census
# can see that one there.
LEAKS = {"key": "handles", "file": "handles", "find": None, "mapping": "handles", "view": "views",
         "module": "modules"}


@pytest.mark.parametrize("leak", LEAKS)
def test_census_sees_every_kind_of_leak(scene, leak):
    census = run_census(scene, _jre_path("own", pair=False)(scene), leak=leak)
    # A module is loaded once however often it is loaded again.
    per_run = 1 if leak == "module" else ROUNDS

    def grown(field):
        return int(census["after"][field]) - int(census["before"][field])

    assert grown("open") == per_run, census
    assert sum(line.startswith(f"open {leak} ") for line in census["new"]) == per_run, census["new"]
    if LEAKS[leak]:
        assert grown(LEAKS[leak]) == per_run, census
