"""The folders that "Output File" creates when a later step fails, on the real JVM: a folder that
cannot be created takes the folder just made above it away again, folders made further up stay,
and a file that cannot be opened after its folders were made leaves them all in place. In every
case the VM reports the failed open and the launch goes on."""

import os
import subprocess

import pytest

OUT_LINE = "to standard output \u00fc\n"
ERR_LINE = "to standard error \u00df\n"
DESCRIBE_HEADER = 'Exception in thread "main" java.io.FileNotFoundException: '
TOO_LONG = "n" * 300  # longer than any file system allows one name to be

# The output file below the existing folders "kept" and "kept/old", and every folder below "kept"
# after the launch.
CASES = {
    "a folder fails two levels down: the one just made goes again, the one above stays":
        (["new1", "new2", TOO_LONG, "out.txt"], ["new1", "old"]),
    "the first new folder fails: nothing is made": ([TOO_LONG, "deeper", "out.txt"], ["old"]),
    "the file fails after its folders were made: they stay":
        (["new1", "new2", TOO_LONG + ".txt"], ["new1", "new1/new2", "old"]),
}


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
    assert (run.returncode, out) == (0, OUT_LINE)
    assert err.startswith(DESCRIBE_HEADER) and err.endswith(ERR_LINE), err
    assert _folders_below(kept) == folders
