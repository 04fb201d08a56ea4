"""The host cipher against the system's CryptoAPI provider: the same keys and texts must give the
same bytes on both sides, so that a block enciphered by either deciphers on the other."""

import random
import subprocess

import pytest

KEYS = {
    "empty": b"",
    "ascii": b"secret",
    "upgrade code": b"{8F3A2C1B-4D5E-6F70-8192-A3B4C5D6E7F8}",
    # An upgrade code typed with accents reaches the hash as ANSI (code page 1252) bytes.
    "8-bit": "Schl\u00fcssel \u00c4\u00d6\u00dc \u00e9\u00e0".encode("cp1252"),
    "long": bytes(range(32, 127)) * 4,
}

_random = random.Random(20240611)
TEXTS = {
    "empty": b"",
    "one byte": b"\x41",
    "three bytes": b"\x00\xff\x80",
    "odd 17": bytes(range(17)),
    "utf-16 settings": "\ufeff[Java Runtime Environment]\r\nMain Class=gr\u00fc\u00df.\u4e16\u754c\r\n".encode("utf-16-le"),
    "1000 bytes": bytes(_random.randrange(256) for _ in range(1000)),
}

CASES = [(k, t) for k in KEYS for t in TEXTS]


def _hex(data):
    return data.hex() if data else "-"


def _unhex(field):
    return b"" if field == "-" else bytes.fromhex(field)


def _parse(output):
    results = []
    for line in output.decode("ascii").splitlines():
        if line.strip():
            enciphered, deciphered = line.split()
            results.append((enciphered, deciphered))
    return results


@pytest.fixture(scope="module")
def outputs(wine, tmp_path_factory):
    table = tmp_path_factory.mktemp("cipher") / "cases.txt"
    table.write_text("".join(f"{_hex(KEYS[k])} {_hex(TEXTS[t])}\n" for k, t in CASES))

    windows = wine.wine(wine.tool("cipher_check"), wine.to_windows(table))
    host = subprocess.run([str(wine.host_tool("cipher_check")), str(table)],
                          capture_output=True, check=True, timeout=60)
    windows_results, host_results = _parse(windows.stdout), _parse(host.stdout)
    assert len(windows_results) == len(CASES), windows.stderr
    assert len(host_results) == len(CASES), host.stderr
    return dict(zip(CASES, windows_results)), dict(zip(CASES, host_results))


@pytest.mark.parametrize("key,text", CASES, ids=[f"{k}-{t}" for k, t in CASES])
def test_host_and_system_agree(outputs, key, text):
    windows, host = outputs[0][(key, text)], outputs[1][(key, text)]
    plaintext = TEXTS[text]

    assert host[0] == windows[0], "enciphered bytes differ"
    assert host[1] == windows[1], "deciphered bytes differ"
    assert _unhex(windows[1]) == plaintext
    assert len(_unhex(windows[0])) == len(plaintext)
    if plaintext:
        assert _unhex(windows[0]) != plaintext


def test_every_key_gives_its_own_stream(outputs):
    # Agreement alone would also pass if both sides ignored the key.
    windows = outputs[0]
    streams = {windows[(key, "1000 bytes")][0] for key in KEYS}
    assert len(streams) == len(KEYS)
