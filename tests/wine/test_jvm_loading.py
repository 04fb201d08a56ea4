"""Loading the chosen JVM library in the real launcher: what the user is told when it cannot be
loaded or lacks an entry point, and, when it loads, the call that creates the VM (the stand-in
refuses it, so the launch ends there)."""

import pytest

from discovery_fixtures import FAILED, _no_vendor_keys, scene, standin_image, windows_variable

__all__ = ["scene", "_no_vendor_keys"]  # fixtures used by name

def _launcher_for(scene, library_image=None, library_bytes=None, settings=None):
    """A launcher whose "JRE Path" names a runtime with the given file as bin\\client\\jvm.dll."""
    home = scene.runtime("jre", ["client"], image=library_image)
    if library_bytes is not None:
        (home / "bin" / "client" / "jvm.dll").write_bytes(library_bytes)
    exe = scene.launcher({"Java Runtime Environment": {"JRE Path": scene.win("jre"), **(settings or {})}},
                         folder="app")
    return exe, scene.win(r"jre\bin\client\jvm.dll")


UNLOADABLE = {
    "a text file": dict(library_bytes=b"This is not a library.\r\n"),
    "an empty file": dict(library_bytes=b""),
    "a library of the other architecture": dict(library_image="other"),
}


@pytest.mark.parametrize("case", UNLOADABLE)
def test_unloadable_library_is_reported_with_the_system_error(scene, case):
    arguments = dict(UNLOADABLE[case])
    if arguments.get("library_image") == "other":
        arguments["library_image"] = standin_image(scene.wine, "other")
    exe, library = _launcher_for(scene, **arguments)

    outcome = scene.run(exe)
    assert outcome.boxes == [f"Failed to load Java VM library: {library} (errno = 193).\n"]
    assert (outcome.records, outcome.exit_code) == ([], FAILED)


def test_library_without_default_init_args_entry(scene):
    exe, library = _launcher_for(scene, library_image=standin_image(scene.wine, without_default_args=True))

    outcome = scene.run(exe)
    # Loaded (its load record is there), but the VM is never asked for.
    assert [r["event"] for r in outcome.records] == ["load"]
    assert outcome.loaded_library == library
    assert outcome.boxes == ["Windows exception: cannot find CreateJavaVM JNI (errno = 127).\n"]
    assert outcome.exit_code == FAILED


@pytest.mark.parametrize("library_path", [r"C:\Native", None])
def test_loaded_library_is_asked_for_a_vm(scene, wine, library_path):
    exe, library = _launcher_for(scene, settings={"Library Path": library_path})

    outcome = scene.run(exe)
    events = [r["event"] for r in outcome.records]
    # Once loaded, the VM is asked for once (its default arguments may be asked for before).
    assert events[0] == "load" and events[-1] == "JNI_CreateJavaVM" and events.count("JNI_CreateJavaVM") == 1, events
    creation = outcome.records[-1]
    options = creation["option"] if isinstance(creation["option"], list) else [creation["option"]]
    assert creation["version"] == str(0x00010002)
    assert int(creation["nOptions"]) == len(options)
    # The VM's output hook comes first, its other hooks last, after every configured option.
    assert options[0] == "vfprintf" and options[-2:] == ["abort", "exit"]
    if library_path:
        old_path = windows_variable(wine, "Path")
        # The current folder comes last: nothing planted beside a document comes before Path.
        assert options[1] == (f"-Djava.library.path={library_path};{scene.win('app')}\\;{old_path};"
                              f"{scene.win('jre')}\\lib;.")
    else:
        assert not any(o.startswith("-Djava.library.path=") for o in options), options
    assert any(o.startswith("-Djava.class.path=") for o in options), options
    # The stand-in refuses: JNI_ERR is reported as an unknown reason.
    assert outcome.boxes == ["JNI exception: failed to create the Java VM\nReason: unknown.\n"]
    assert outcome.exit_code == FAILED
    assert outcome.loaded_library == library
