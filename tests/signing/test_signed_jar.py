"""Signing a branded launcher with osslsigncode: the signature verifies, and a jar embedded by
vesk-pack still opens as a jar after the signature was appended behind it (with the real VM)."""

import os
import subprocess
import sys
import zipfile
from pathlib import Path

import pytest

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "shared"))
import code_signing  # noqa: E402


def _paths():
    paths = {}
    for variable in ("VESK_PACK_TOOL", "VESK_WINDOWS_BUILD", "VESK_WINDOWS64_BUILD", "VESK_E2E_JARS", "VESK_JDK_HOME"):
        value = os.environ.get(variable)
        if not value:
            pytest.fail(f"{variable} is not set: run this suite through ctest (test pack.signing)")
        paths[variable] = Path(value)
    return paths


PATHS = _paths()
LAUNCHERS = {
    "i686": PATHS["VESK_WINDOWS_BUILD"] / "src" / "vesk.exe",
    "x86-64": PATHS["VESK_WINDOWS64_BUILD"] / "src" / "vesk.exe",
}


def _run(*args, **kwargs):
    return subprocess.run([str(a) for a in args], capture_output=True, text=True, **kwargs)


@pytest.fixture(scope="module")
def certificate(tmp_path_factory):
    """A code-signing certificate made for this run only, with its key."""
    return code_signing.make_certificate(tmp_path_factory.mktemp("certificate"))


def _java_runs_hello(class_path):
    java = PATHS["VESK_JDK_HOME"] / "bin" / "java"
    result = _run(java, "-cp", class_path, "vesk.e2e.Hello")
    return result.returncode == 0 and result.stdout.startswith("main="), result.stdout + result.stderr


@pytest.mark.parametrize("build", LAUNCHERS)
def test_signed_launcher_verifies_and_its_jar_still_opens(build, certificate, tmp_path):
    built, signed = tmp_path / "Acme-unsigned.exe", tmp_path / "Acme.exe"
    result = _run(PATHS["VESK_PACK_TOOL"], "build", LAUNCHERS[build], built, "--jar", PATHS["VESK_E2E_JARS"] / "hello.jar",
                  "--product-name", "Acme Planner", "--file-version", "2.1.0.0")
    assert result.returncode == 0, result.stderr

    # The header checksum that build wrote is the one the signing tool computes itself (it names
    # both, and warns, only when they differ).
    checked = _run("osslsigncode", "verify", "-in", built)
    assert "PE checksum" in checked.stdout, checked.stdout
    assert "invalid PE checksum" not in checked.stdout and "Calculated PE checksum" not in checked.stdout, checked.stdout

    code_signing.sign(built, signed, certificate, "Acme Planner")
    assert signed.stat().st_size > built.stat().st_size
    code_signing.assert_verifies(signed, certificate)

    # The signature now lies behind the jar's end record; the VM and other zip readers still
    # find the directory and the classes through it.
    ok, output = _java_runs_hello(signed)
    assert ok, output
    with zipfile.ZipFile(signed) as archive:
        assert "vesk/e2e/Hello.class" in archive.namelist()
        assert archive.testzip() is None

    # Tampering with the embedded jar after signing breaks the signature: the jar is covered.
    tampered = tmp_path / "tampered.exe"
    data = bytearray(signed.read_bytes())
    at = data.find(b"vesk/e2e/Hello.class")
    data[at] ^= 0x20
    tampered.write_bytes(data)
    assert code_signing.verify(tampered, certificate).returncode != 0
