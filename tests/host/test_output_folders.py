"""The folders that "Output File" creates when a later step fails, on the real JVM: a folder that
cannot be created takes the folder just made above it away again, folders made further up stay,
and a file that cannot be opened after its folders were made leaves them all in place. In every
case the VM reports the failed open and the launch goes on."""

import os
import subprocess

import pytest

from scenarios import cases

DESCRIBE_HEADER = cases.DESCRIBE_HEADER + "java.io.FileNotFoundException: "
CASES = cases.OUTPUT_FOLDER_CASES


def _folders_below(root):
    return sorted(str(path.relative_to(root)) for path in root.rglob("*") if path.is_dir())


@pytest.mark.parametrize("case", CASES)
def test_output_file_failure_after_creating_folders(host, tmp_path, case):
    components, folders = CASES[case]
    kept = tmp_path / "logs" / "kept"
    (kept / "old").mkdir(parents=True)
    launcher = tmp_path / "folders"
    launcher.write_bytes(host.launcher.read_bytes())
    launcher.chmod(0o755)
    output = kept.joinpath(*components)
    (tmp_path / "folders.ini").write_text(
        "[Java Runtime Environment]\nMain Class=vesk.e2e.Streams\n"
        f"JRE Path={host.jdk}\n[Class Path]\nClass Path={host.probes}\n"
        f"[Application]\nOutput File={output}\n", encoding="utf-8")

    run = subprocess.run([str(launcher)], cwd=tmp_path, capture_output=True, timeout=60,
                         env=dict(os.environ, LC_ALL="C.UTF-8"))
    out, err = run.stdout.decode("utf-8"), run.stderr.decode("utf-8")
    assert (run.returncode, out) == (0, cases.OUT_LINE)
    assert err.startswith(DESCRIBE_HEADER) and err.endswith(cases.ERR_LINE), err
    assert _folders_below(kept) == folders
