"""Where the libraries that a JVM library imports by name come from: the runtime's own bin folder
(the launcher puts it on the Path), never the current directory, which is whatever folder the
user started the application from and may hold a planted copy. And the system libraries the
launcher loads only when it needs them: from the system folder, never from a copy beside it or in
the current directory."""

import shutil

import pytest

from discovery_fixtures import FAILED, _no_vendor_keys, scene
from hosting_fixtures import hexed, hosting, scripted
from pictures import make_picture

__all__ = ["scene", "_no_vendor_keys", "hosting"]  # fixtures used by name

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


# The system libraries the launcher loads only when the splash picture is decoded (COM and the OLE
# picture loader), where a bare name would search the launcher's folder and the current folder first.
ON_DEMAND_LIBRARIES = ["ole32.dll", "oleaut32.dll"]


def test_libraries_loaded_for_the_splash_come_from_the_system_folder_only(hosting):
    gate = hosting.folder / "gate"
    picture = make_picture(hosting.folder / "splash.bmp", 300, 200)
    exe = hosting.launcher(vm=f"{scripted()} -Dstandin.returnWhenFile={hexed(hosting.win(gate))}",
                           folder=hosting.folder / "app")
    ini = exe.with_suffix(".ini")
    text = ini.read_bytes()[2:].decode("utf-16-le") + f"[Display]\r\nSplash Screen={hosting.win(picture)}\r\n"
    ini.write_bytes(b"\xff\xfe" + text.encode("utf-16-le"))
    documents = hosting.folder / "documents"  # the current folder a user may start it from
    documents.mkdir()
    planted = hosting.wine.run_build / "standins" / "dependent" / DEPENDENCY  # logs where it was loaded from
    for folder in (exe.parent, documents):
        for name in ON_DEMAND_LIBRARIES:
            shutil.copyfile(planted, folder / name)
    loads = hosting.folder / "planted.log"

    # Wine keeps its own copies of these before any other; told to prefer copies found elsewhere, it
    # searches as Windows does for a library that is not one of its known ones.
    overrides = f"{hosting.wine.env['WINEDLLOVERRIDES']};{','.join(n[:-4] for n in ON_DEMAND_LIBRARIES)}=n,b"
    with hosting.wine.launch(exe, cwd=documents, watch=True, capture_output=True,
                             env={"VESK_STANDIN_LOG": hosting.win(hosting.log),
                                  "VESK_DEPENDENCY_LOG": hosting.win(loads), "WINEDLLOVERRIDES": overrides}) as app:
        (window,) = [w for w in app.windows_once_shown("SplashScreenWindow") if w.class_name == "SplashScreenWindow"]
        # The picture's own size: the system's picture loader decoded it.
        left, top, right, bottom = window.rect
        gate.touch()
        boxes = app.answer_message_boxes()
        code = app.wait()

    assert not loads.exists(), loads.read_text("utf-8")
    assert (right - left, bottom - top) == (300, 200)
    assert (code, boxes) == (0, [])
