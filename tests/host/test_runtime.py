"""Which runtime hosts the application: "JRE Path", or a private runtime beside the launcher."""

import os

import pytest

from scenarios import field


@pytest.mark.parametrize("layout, jre_path, chosen", [
    pytest.param("jre", None, "jre", id="jre-folder"),
    pytest.param("jre", "/nowhere/runtime", "jre", id="jre-folder-after-a-missing-jre-path"),
    pytest.param("jre", "jdk", "jdk", id="jre-path-first"),
    pytest.param("own", None, ".", id="launchers-own-folder"),
])
def test_runtime_is_chosen_from_jre_path_then_beside_the_launcher(scenario, host, layout, jre_path, chosen):
    app = scenario("private")
    if layout == "jre":
        (app.folder / "jre").symlink_to(host.jdk, target_is_directory=True)
    else:
        # The launcher's folder is a runtime folder itself: its lib/ holds libjava.so and the VM.
        (app.folder / "lib").symlink_to(host.jdk / "lib", target_is_directory=True)
    run = app.configure("vesk.e2e.RuntimeHome", jre=jre_path).run()
    assert run.code == 0, run.err
    home = {"jdk": host.jdk, "jre": app.folder / "jre", ".": app.folder}[chosen]
    assert field(run.out, "VESK_JVM_PATH") == str(home / "lib" / "server" / "libjvm.so")
    assert field(run.out, "VESK_JVM_HOME") == str(home)
    assert field(run.out, "java.home") == os.path.realpath(host.jdk)


def test_no_runtime_anywhere_stops_the_launch(scenario):
    run = scenario("alone").configure("vesk.e2e.RuntimeHome", jre=None).run()
    assert run.code == 255
    assert "java.home=" not in run.out
    # What the runtime-not-found dialog would say, then its link, as after Cancel.
    assert run.err == ("The Java Runtime Environment (JRE) was not found. Please  download and install a JRE "
                       "(latest version) from:\nhttps://adoptium.net/\n")
