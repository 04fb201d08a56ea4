"""The folders that "Output File" creates when a later step fails, in the real launcher under
Wine: a folder that cannot be created takes the folder just made above it away again, folders
made further up stay, and a file that cannot be opened after its folders were made leaves them
all in place. In every case the failed open is reported on the VM's standard error and the
launch goes on (the host suite runs the same cases on the real JVM)."""

import pytest

from app_classes import app_class_file, class_folder
from hosting_fixtures import DESCRIBE_HEADER, cases, hosting, scripted

__all__ = ["app_class_file", "hosting"]  # fixtures used by name

OUT_LINE, ERR_LINE = cases.OUT_LINE, cases.ERR_LINE
CASES = {
    **cases.OUTPUT_FOLDER_CASES,
    # Windows alone refuses this name.
    "an invalid name fails: the folder made for it goes again": (["new1", "new2", "bad|name", "out.txt"],
                                                                 ["new1", "old"]),
}


def _folders_below(root):
    return sorted(path.relative_to(root).as_posix() for path in root.rglob("*") if path.is_dir())


@pytest.mark.parametrize("case", CASES)
def test_output_file_failure_after_creating_folders(hosting, app_class_file, case):
    components, folders = CASES[case]
    kept = hosting.folder / "logs" / "kept"
    (kept / "old").mkdir(parents=True)
    output = hosting.win(kept) + "\\" + "\\".join(components)
    exe = hosting.launcher(vm=scripted(out=OUT_LINE, err=ERR_LINE), application={"Output File": output},
                           class_path=class_folder(hosting.folder, app_class_file))

    run = hosting.run(exe)
    assert (run.exit_code, run.boxes, run.stdout) == (0, [], OUT_LINE)
    assert run.stderr.startswith(DESCRIBE_HEADER + "java.io.FileNotFoundException: ") and run.stderr.endswith(
        ERR_LINE), run.stderr
    assert _folders_below(kept) == folders
