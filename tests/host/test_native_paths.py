"""Where the application's native libraries and programs are looked for on Linux: what the Linux
VM and the system search themselves, never the current folder (no ".", no empty element) nor the
program folders of PATH."""

import pytest

from scenarios import field, write_ini


def configure(app, host, library_path=None, system_path=None):
    write_ini(app.ini, {
        "Java Runtime Environment": {"Main Class": "vesk.e2e.NativePaths", "JRE Path": str(host.jdk),
                                     "Library Path": library_path, "System Path": system_path},
        "Class Path": {"Class Path": str(host.probes)},
    })


def paths(run):
    assert run.code == 0, run.err
    return field(run.out, "java.library.path").split(":"), field(run.out, "PATH").split(":")


def is_subsequence(part, whole):
    rest = iter(whole)
    return all(element in rest for element in part)


@pytest.mark.parametrize("old_path, loader_path", [
    ("{programs}::/usr/bin:", "{loader}::"),  # empty elements inside and at the end
    ("", ""),                                 # both set but empty
    (":{programs}", None),                    # no LD_LIBRARY_PATH at all
])
def test_library_path_is_the_configured_folders_then_what_the_linux_vm_searches(
        scenario, host, tmp_path, old_path, loader_path):
    programs, loader, native = tmp_path / "programs", tmp_path / "loader", tmp_path / "native"
    app = scenario("native")
    environment = {"PATH": old_path.format(programs=programs),
                   "LD_LIBRARY_PATH": None if loader_path is None else loader_path.format(loader=loader)}

    # The same VM without the option and without LD_LIBRARY_PATH: its own default, which the
    # launcher must keep.
    configure(app, host)
    vm_default, _ = paths(app.run(env=dict(environment, LD_LIBRARY_PATH=None)))
    assert vm_default and "" not in vm_default and "." not in vm_default

    configure(app, host, library_path=f"{native}:", system_path=f"{tmp_path / 'tools'}::")
    library, path = paths(app.run(env=environment))
    loader_folders = [str(loader)] if loader_path else []
    assert library[:2 + len(loader_folders)] == [str(native), f"{app.folder}/", *loader_folders]
    assert library[-1] == f"{host.jdk}/lib"
    assert is_subsequence(vm_default, library), (vm_default, library)
    # Nothing stands for the current folder, and PATH's program folders are no library folders.
    assert "" not in library and "." not in library
    assert str(programs) not in library and "/usr/bin" not in library

    # PATH: "System Path", the old PATH and the runtime's folder, without an empty element.
    old_folders = [folder for folder in environment["PATH"].split(":") if folder]
    assert path == [str(tmp_path / "tools"), *old_folders, f"{host.jdk}/lib"]

