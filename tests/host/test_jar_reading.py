"""Which files the real VM reads as a class path jar, and the stand-in JVM's jar reader beside it.

The Wine suites find application classes through the stand-in's reader (tests/standins/jvm/
zip_directory.cpp), so it must accept exactly the files the real VM accepts: a launcher carrying
its jar, with a signature appended behind the jar's end record, above all. Each case is a file
made from the compiled hello.jar; the real VM runs `java -cp <file> vesk.e2e.Hello`, and the
reader, built for the host (VESK_ZIP_ENTRY_TOOL), is asked for the class's entry. Both must give
the answer the table holds, which was measured on OpenJDK 17."""

import os
import struct
import subprocess
from pathlib import Path

import pytest

from scenarios import RUN_TIMEOUT

CLASS_NAME = "vesk.e2e.Hello"
ENTRY = "vesk/e2e/Hello.class"
END_SIGNATURE = b"PK\x05\x06"
# An executable before the archive: a header that is no zip signature, and its body.
EXECUTABLE = b"MZ" + bytes(range(256)) * 20
# The farthest back from the end of the file that the reader looks for the end record.
SEARCHED_TAIL = 65636


class Jar:
    """hello.jar and its end record, to make damaged or moved copies of."""

    def __init__(self, data):
        self.data = data
        self.end = data.rfind(END_SIGNATURE)
        self.directory_size, self.directory_offset = struct.unpack_from("<II", data, self.end + 12)

    def patched(self, at, form, *values):
        data = bytearray(self.data)
        struct.pack_into(form, data, at, *values)
        return bytes(data)

    def end_field(self, offset, form, *values):
        return self.patched(self.end + offset, form, *values)

    def entries(self):
        """(position, name) of each directory entry."""
        at, found = self.directory_offset, []
        while at < self.end:
            name_length, extra_length, comment_length = struct.unpack_from("<HHH", self.data, at + 28)
            found.append((at, self.data[at + 46:at + 46 + name_length].decode()))
            at += 46 + name_length + extra_length + comment_length
        return found

    def entry_field(self, name, offset, form, value):
        (at,) = [at for at, entry in self.entries() if entry == name]
        return self.patched(at + offset, form, value)

    def local_header_moved(self, name, by):
        (at,) = [at + 42 for at, entry in self.entries() if entry == name]
        return self.patched(at, "<I", struct.unpack_from("<I", self.data, at)[0] + by)

    def counted_from(self, start):
        """The archive with every offset counting from `start` bytes before it (from the start of
        an executable it is appended to, rather than from its own start)."""
        data = bytearray(self.end_field(16, "<I", self.directory_offset + start))
        for at, _ in self.entries():
            (local,) = struct.unpack_from("<I", data, at + 42)
            struct.pack_into("<I", data, at + 42, local + start)
        return bytes(data)

    def directory_padded(self, count):
        """`count` zero bytes more in the directory, after its last entry, and in its size."""
        data = self.data[:self.end] + bytes(count) + self.data[self.end:]
        return Jar(data).end_field(12, "<I", self.directory_size + count)


def stray_end_record(comment_length=0):
    """An end-of-directory signature with an empty directory, as bytes after an archive may hold."""
    return END_SIGNATURE + struct.pack("<HHHHIIH", 0, 0, 0, 0, 0, 0, comment_length)


def tail_of(jar, count):
    """`count` zero bytes after the end record: a signature, say, or padding."""
    return jar.data + bytes(count)


# name: (file made of the jar, whether the real VM runs the class from it)
CASES = {
    "the bare jar": (lambda jar: jar.data, True),
    "an empty file": (lambda jar: b"", False),
    "after an executable, offsets from the jar's start": (lambda jar: EXECUTABLE + jar.data, True),
    "after an executable, offsets from the file's start": (lambda jar: EXECUTABLE + jar.counted_from(len(EXECUTABLE)),
                                                          True),
    # Bytes after the end record: taken once the directory and the first local header check out.
    "bytes after the end record": (lambda jar: tail_of(jar, 8), True),
    "after an executable, with bytes after (a signed launcher)": (lambda jar: EXECUTABLE + tail_of(jar, 1304), True),
    "after an executable, offsets from the file's start, bytes after":
        (lambda jar: EXECUTABLE + jar.counted_from(len(EXECUTABLE)) + bytes(8), False),
    "directory size one too large, bytes after": (lambda jar: jar.end_field(12, "<I", jar.directory_size + 1) + bytes(8),
                                                  False),
    "a comment covering part of the bytes after": (lambda jar: jar.end_field(20, "<H", 4) + bytes(8), True),
    "a comment running past the end": (lambda jar: jar.end_field(20, "<H", 20) + bytes(8), False),
    "a comment running past the end, nothing after": (lambda jar: jar.end_field(20, "<H", 20), False),
    # How far back the reader looks: the end record may begin up to 65,636 bytes before the end.
    "the end record as far back as the reader looks": (lambda jar: tail_of(jar, SEARCHED_TAIL - 22), True),
    "the end record one byte further back": (lambda jar: tail_of(jar, SEARCHED_TAIL - 21), False),
    "after an executable, the end record as far back as the reader looks":
        (lambda jar: EXECUTABLE + tail_of(jar, SEARCHED_TAIL - 22), True),
    "after an executable, the end record one byte further back":
        (lambda jar: EXECUTABLE + tail_of(jar, SEARCHED_TAIL - 21), False),
    # A later end signature is tried first; one that fails the check is passed over, one whose
    # comment ends the file is taken, and its empty directory holds nothing.
    "a stray end signature in the bytes after": (lambda jar: jar.data + bytes(4) + stray_end_record() + bytes(4), True),
    "a stray end record ending the file": (lambda jar: jar.data + bytes(4) + stray_end_record(), False),
    # The directory is read by its size; the record's entry count does not limit it.
    "entry count 0": (lambda jar: jar.end_field(8, "<HH", 0, 0), True),
    "entry count larger than the directory": (lambda jar: jar.end_field(8, "<HH", 9, 9), True),
    "directory longer than its entries": (lambda jar: jar.directory_padded(4), False),
    "directory longer than its entries, bytes after": (lambda jar: jar.directory_padded(4) + bytes(8), False),
    # A damaged entry refuses the whole archive, another entry's as much as the class's own.
    "an entry with an unknown compression method": (lambda jar: jar.entry_field("META-INF/", 10, "<H", 12), False),
    "an encrypted entry": (lambda jar: jar.entry_field("META-INF/", 8, "<H", 1), False),
    # The class is listed, but its data is not where the directory says.
    "the class's local header one byte off": (lambda jar: jar.local_header_moved(ENTRY, 1), False),
}


def _required(variable):
    value = os.environ.get(variable)
    if not value:
        pytest.fail(f"{variable} is not set: run this suite through ctest (test host.e2e)")
    return Path(value)


@pytest.fixture(scope="module")
def hello_jar():
    return Jar((_required("VESK_E2E_JARS") / "hello.jar").read_bytes())


def real_vm_runs_class(file):
    java = _required("VESK_JDK_HOME") / "bin" / "java"
    result = subprocess.run([str(java), "-cp", str(file), CLASS_NAME], capture_output=True, text=True,
                            timeout=RUN_TIMEOUT)
    found = result.returncode == 0 and result.stdout.startswith("main=")
    assert found or "Could not find or load main class " + CLASS_NAME in result.stderr, result.stderr
    return found


def standin_finds_class(file):
    result = subprocess.run([str(_required("VESK_ZIP_ENTRY_TOOL")), str(file), ENTRY], capture_output=True, text=True,
                            timeout=RUN_TIMEOUT)
    assert result.returncode in (0, 1), result.stderr
    return result.returncode == 0


@pytest.mark.parametrize("case", CASES)
def test_the_standin_reads_a_jar_exactly_as_the_real_vm(case, hello_jar, tmp_path):
    make, runs = CASES[case]
    file = tmp_path / "case.exe"
    file.write_bytes(make(hello_jar))
    assert (real_vm_runs_class(file), standin_finds_class(file)) == (runs, runs)
