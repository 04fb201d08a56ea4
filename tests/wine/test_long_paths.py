"""A launcher whose paths are longer than the classic 260 characters, under Wine: the executable's
own path, the INI beside it, and its per-user copy under APPDATA are all read in full, so the
runtime named only in the per-user copy is found and main runs.

Such an executable cannot be started with CreateProcessW (Wine answers error 2, with or without
the "\\?\" prefix, as Windows refuses long application names), so our runner cannot start it: it
is started straight by the wine loader, which gives the low 8 bits of its exit code."""

import shutil

import pytest

from app_classes import app_class_file, class_folder
from discovery_fixtures import to_unix, windows_variable
from hosting_fixtures import Hosted, hosting, parse_log, scripted, write_ini

__all__ = ["app_class_file", "hosting"]  # fixtures used by name

CLASSIC_LIMIT = 260
PRODUCT_CODE = "{6C0A9E55-0000-4000-8000-0000000A7E55}"


def _long_folder(base, length):
    """A folder below base whose Windows path is longer than `length`, made of 60-character names."""
    folder, index = base, 0
    while len(str(folder)) <= length + 60:
        folder = folder / f"{index:02d}-{'long folder name ' * 4}"[:60]
        index += 1
    folder.mkdir(parents=True)
    return folder


@pytest.fixture
def product_name(hosting):
    """A product name that makes the per-user folder's path exceed the classic limit; the per-user
    folder is removed afterwards."""
    appdata = to_unix(hosting.wine, windows_variable(hosting.wine, "APPDATA"))
    name = f"Long Paths {hosting.folder.name} " + "p" * 200
    yield name, appdata / name
    shutil.rmtree(appdata / name, ignore_errors=True)


def test_launcher_beyond_the_classic_path_limit_reads_all_its_settings(hosting, app_class_file, product_name):
    name, per_user_folder = product_name
    folder = _long_folder(hosting.folder, CLASSIC_LIMIT)
    exe = hosting.wine.place_launcher(folder, "app.exe")
    assert len(hosting.win(exe)) > CLASSIC_LIMIT
    write_ini(exe.with_suffix(".ini"), {
        "Product Information": {"Product Name": name, "Product Code": PRODUCT_CODE},
        # No "JRE Path" here, no private runtime and no registered one: only the per-user copy
        # names the runtime.
        "Java Runtime Environment": {"Main Class": "app.Main", "Virtual Machine Parameters": scripted()},
        "Class Path": {"Class Path": class_folder(folder, app_class_file)},
    })
    per_user_copy = per_user_folder / PRODUCT_CODE / "app.ini"
    per_user_copy.parent.mkdir(parents=True)
    write_ini(per_user_copy, {"Java Runtime Environment": {"JRE Path": hosting.win(hosting.runtime)}})
    assert len(hosting.win(per_user_copy)) > CLASSIC_LIMIT

    # A message box would hold the launch until the time-out.
    started = hosting.wine.wine(exe, "arg", env={"VESK_STANDIN_LOG": hosting.win(hosting.log)}, check=False)
    records, lines = parse_log(hosting.log.read_text(encoding="utf-8"))
    run = Hosted(started.returncode, [], records, lines, "", "")
    assert run.exit_code == 0
    assert run.record("load")["module"] == hosting.win(hosting.runtime / "bin" / "client" / "jvm.dll")
    assert run.options[1] == f"-Djava.class.path={hosting.win(folder / 'classes')}"
    assert run.main_arguments == ["arg"]
