"""Authenticode signing with osslsigncode, for the suites that check a signed launcher: a
code-signing certificate made for the run, signing, and verifying against that certificate."""

import shutil
import subprocess


def _run(*args):
    return subprocess.run([str(a) for a in args], capture_output=True, text=True, timeout=120)


def tools_missing():
    """The tools this needs that the machine lacks (scripts/setup.sh installs them)."""
    return [tool for tool in ("openssl", "osslsigncode") if shutil.which(tool) is None]


def make_certificate(folder):
    """(key, certificate): PEM files of a self-signed code-signing certificate, valid two days."""
    key, cert = folder / "key.pem", folder / "cert.pem"
    made = _run("openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert,
                "-days", "2", "-subj", "/CN=Vesk test signing", "-addext", "extendedKeyUsage=codeSigning")
    assert made.returncode == 0, made.stderr
    return key, cert


def sign(unsigned, signed, certificate, description):
    """Writes `signed`: `unsigned` with a SHA-256 Authenticode signature appended."""
    key, cert = certificate
    result = _run("osslsigncode", "sign", "-certs", cert, "-key", key, "-h", "sha256", "-n", description,
                  "-in", unsigned, "-out", signed)
    assert result.returncode == 0, result.stdout + result.stderr
    return signed


def verify(signed, certificate):
    """osslsigncode's verification against the run's certificate (its exit code and report)."""
    return _run("osslsigncode", "verify", "-CAfile", certificate[1], "-in", signed)


def assert_verifies(signed, certificate):
    verified = verify(signed, certificate)
    assert verified.returncode == 0, verified.stdout + verified.stderr
    assert "Signature verification: ok" in verified.stdout, verified.stdout
