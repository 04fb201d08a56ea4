"""Where the libraries that a JVM library imports by name come from: the runtime's own bin folder
(the launcher puts it on the Path), never the current directory, which is whatever folder the
user started the application from and may hold a planted copy."""

import shutil

import pytest

from discovery_fixtures import FAILED, _no_vendor_keys, scene

__all__ = ["scene", "_no_vendor_keys"]  # fixtures used by name

DEPENDENCY = "runtime_dependency.dll"


def dependent_runtime(scene, with_dependency):
    """A runtime whose bin\\client\\jvm.dll imports runtime_dependency.dll, which lies in its bin
    folder when asked; a folder "downloads" holding a planted copy of that library."""
    built = scene.wine.run_build / "standins" / "dependent"
    home = scene.runtime("jre", ["client"], image=built / "jvm.dll")
    if with_dependency:
        shutil.copyfile(built / DEPENDENCY, home / "bin" / DEPENDENCY)
    planted = scene.path("downloads")
    planted.mkdir()
    shutil.copyfile(built / DEPENDENCY, planted / DEPENDENCY)
    return home, planted


@pytest.mark.parametrize("with_dependency", [True, False], ids=["in bin", "only planted"])
def test_planted_dependency_in_the_current_directory_is_never_loaded(scene, with_dependency):
    home, planted = dependent_runtime(scene, with_dependency)
    exe = scene.launcher({"Java Runtime Environment": {"JRE Path": scene.win("jre")}}, folder="app")
    loads = scene.path("dependency.log")

    outcome = scene.run(exe, cwd=planted, env={"VESK_DEPENDENCY_LOG": scene.win(loads)})

    loaded_from = loads.read_text("utf-8").splitlines() if loads.exists() else []
    assert scene.win(planted / DEPENDENCY) not in loaded_from
    if with_dependency:
        # The runtime's copy was found through the Path and the library went on to refuse the VM.
        assert loaded_from == [scene.win(home / "bin" / DEPENDENCY)]
        assert outcome.boxes == ["JNI exception: failed to create the Java VM\nReason: unknown.\n"]
    else:
        # Nowhere else to find it: the library cannot be loaded (126, a module was not found).
        assert loaded_from == []
        library = scene.win(home / "bin" / "client" / "jvm.dll")
        assert outcome.boxes == [f"Failed to load Java VM library: {library} (errno = 126).\n"]
    assert outcome.exit_code == FAILED
