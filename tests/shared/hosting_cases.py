"""The scenarios both end-to-end suites run, each against its own VM: the host suite (tests/host)
with the machine's real JDK, the hosting suites under Wine (tests/wine) with the stand-in JVM
library. Every row is one launch and one expected outcome, so a row that passes on the host and
fails under Wine shows where the stand-in answers otherwise than HotSpot.

The VM option table was measured on OpenJDK 17 (HotSpot, x86-64 Linux): JNI_CreateJavaVM called
with one option and ignoreUnrecognized false, its result code and what it printed. The host suite
keeps measuring it, through the host launcher, on every run."""

import io
import zipfile
from dataclasses import dataclass
from pathlib import Path

# --- what the launcher and the VM print --------------------------------------------------------

DESCRIBE_HEADER = 'Exception in thread "main" '  # the VM's own line start of ExceptionDescribe
FAILED = 255  # the launcher's -1, as the low 8 bits of an exit status


def missing_main_class(internal_name):
    """The launcher's message when FindClass fails."""
    return f"Could not find the main class {internal_name}.\n"


# The reason texts by JNI_CreateJavaVM result; any other failing code has none.
CREATION_REASONS = {-1: "unknown", -2: "thread detached from VM", -3: "JNI version error",
                    -4: "not enough memory", -5: "VM already created", -6: "invalid arguments", -7: "", 1: ""}


def creation_failed(result):
    """The launcher's message when JNI_CreateJavaVM answers `result`."""
    return f"JNI exception: failed to create the Java VM\nReason: {CREATION_REASONS[result]}.\n"


def creation_failed_box(result, vm_said=""):
    """The box of a failed creation: the message, then, after an empty line, what the VM wrote
    while it was being created. A VM that ends the process meanwhile is reported as JNI_ERR."""
    return creation_failed(result) + ("\n" + vm_said if vm_said else "")


# --- what main receives --------------------------------------------------------------------------

ARGUMENTS = {
    "none": [],
    "cyrillic": ["Привет", "мир"],
    "cjk": ["漢字", "テスト", "한국어"],
    "beyond the basic plane": ["\U0001D11E clef", "😀"],
    "blanks": ["two blanks here", " leading", "trailing "],
    "empty": ["", "between", ""],
    "nosplash": ["-nosplash", "/nosplash", "after"],
    "ordinary signs": ["tab\tinside", "a=b", "100%", "%HOME%"],
}

# "Cmd" of [Application], the command line, and what main receives; VESK_E2E_TOKEN is set to
# "expanded value" for the launch.
CMD_CASES = {
    "after the command line": ('first "with blank"', ["cli"], ["cli", "first", "with blank"]),
    "blank": ("   ", ["cli"], ["cli"]),
    "empty": ("", [], []),
    "empty token dropped": ('a  ""  b', [], ["a", "b"]),
    # References are expanded before the text is split, so a blank in a value splits it too.
    "expanded then split": ('%VESK_E2E_TOKEN% "Ж ж 漢"', ["-nosplash"], ["-nosplash", "expanded", "value", "Ж ж 漢"]),
}
CMD_TOKEN = {"VESK_E2E_TOKEN": "expanded value"}

# --- the application's streams -----------------------------------------------------------------

# What the streams program prints first, and the exception it throws (tests/java/.../Streams.java).
OUT_LINE = "to standard output \u00fc\n"
ERR_LINE = "to standard error \u00df\n"
THROWN = "java.lang.IllegalStateException: broken Ωμέγα 漢 한 😀\n"
CAUSE = "\nCaused by: java.io.IOException: the root cause\n"

# "Output File" below the existing folders "kept" and "kept/old", as path parts, and every folder
# below "kept" after the launch: a folder that cannot be made takes the one just made above it away
# again, folders made further up stay, and a file that cannot be opened leaves its folders.
TOO_LONG = "n" * 300  # longer than any file system allows one name to be
OUTPUT_FOLDER_CASES = {
    "a folder fails two levels down: the one just made goes again, the one above stays":
        (["new1", "new2", TOO_LONG, "out.txt"], ["new1", "old"]),
    "the first new folder fails: nothing is made": ([TOO_LONG, "deeper", "out.txt"], ["old"]),
    "the file fails after its folders were made: they stay":
        (["new1", "new2", TOO_LONG + ".txt"], ["new1", "new1/new2", "old"]),
}

# --- VM options ----------------------------------------------------------------------------------


@dataclass(frozen=True)
class Created:
    """The VM accepts the option: the launch goes on to main."""


@dataclass(frozen=True)
class Refused:
    """JNI_CreateJavaVM fails with `result` after the VM printed its reason."""
    result: int
    stderr: str = ""
    stdout: str = ""


@dataclass(frozen=True)
class EndsProcess:
    """The VM reads the option, then ends the process while it initializes (through its abort
    hook, in which the launcher reports the failure)."""
    code: int
    stdout: str
    stderr: str = ""


INITIALIZATION_FAILED = "Error occurred during initialization of VM\n"
STACK_TOO_SMALL = "\nThe Java thread stack size specified is too small. Specify at least 136k\n"


def _unrecognized(option):
    return Refused(-1, f"Unrecognized option: {option}\n")


def _invalid(what, option, more=""):
    return Refused(-6, f"Invalid {what}: {option}\n{more}")


# Each option as the VM receives it. "P" and "T" memory shares never reach the VM: the launcher
# writes them as sizes in K first.
VM_OPTIONS = {
    # Known options and well-formed sizes.
    "-Xint": Created(), "-Xrs": Created(), "-Xbatch": Created(), "-Xcheck:jni": Created(),
    "-Xlog:disable": Created(), "-Xshare:auto": Created(),
    "-Xmx1g": Created(), "-Xmx64M": Created(), "-Xmx2097152K": Created(), "-Xmx0x40000000": Created(),
    "-Xms0": Created(), "-Xms1024k": Created(), "-Xms16m": Created(),
    "-Xss0": Created(), "-Xss2m": Created(), "-Xss136k": Created(),
    "-Xss139263": Created(),  # counted in whole KiB, rounded up: 136k
    "-XX:+UseSerialGC": Created(), "-XX:-UseSerialGC": Created(),
    "-Dx=y": Created(), "-D": Created(), "-verbose:gc": Created(), "-verbosex": Created(),
    "-ea": Created(), "-da:com.example...": Created(), "-esa": Created(),
    "--add-opens=java.base/java.lang=ALL-UNNAMED": Created(), "--enable-preview": Created(),
    # Unknown options: JNI_ERR.
    "-Xfoo": _unrecognized("-Xfoo"), "-X": _unrecognized("-X"), "-Xint2": _unrecognized("-Xint2"),
    "-Xshare:foo": _unrecognized("-Xshare:foo"), "-XX": _unrecognized("-XX"), "-eax": _unrecognized("-eax"),
    "-server": _unrecognized("-server"), "-version": _unrecognized("-version"), "--foo": _unrecognized("--foo"),
    # Values the VM cannot read: JNI_EINVAL.
    "-Xmx": _invalid("maximum heap size", "-Xmx"), "-Xmx12q": _invalid("maximum heap size", "-Xmx12q"),
    "-Xmx-1": _invalid("maximum heap size", "-Xmx-1"), "-Xmx0": _invalid("maximum heap size", "-Xmx0"),
    "-Xmx12.5m": _invalid("maximum heap size", "-Xmx12.5m"), "-Xmx5kb": _invalid("maximum heap size", "-Xmx5kb"),
    "-Xmx+5m": _invalid("maximum heap size", "-Xmx+5m"),
    "-Xmx18446744073709551616": _invalid("maximum heap size", "-Xmx18446744073709551616"),
    "-Xms": _invalid("initial heap size", "-Xms"), "-Xmsabc": _invalid("initial heap size", "-Xmsabc"),
    "-Xss": _invalid("thread stack size", "-Xss"), "-Xssabc": _invalid("thread stack size", "-Xssabc"),
    "-Xss-1": _invalid("thread stack size", "-Xss-1"),
    "-Xss1025m": _invalid("thread stack size", "-Xss1025m",
                          "The specified size exceeds the maximum representable size.\n"),
    "-Xcheck:foo": Refused(-6, "Unrecognized check option: -Xcheck:foo\n"),
    "-XX:NoSuch": Refused(-6, "Unrecognized VM option 'NoSuch'\n"),
    "-XX:+NoSuchFlagAtAll": Refused(-6, "Unrecognized VM option 'NoSuchFlagAtAll'\n"),
    # Options of Java 8 that Java 17 no longer knows.
    "-XX:MaxPermSize=256m": Refused(-6, "Unrecognized VM option 'MaxPermSize=256m'\n"),
    "-XX:+UseConcMarkSweepGC": Refused(-6, "Unrecognized VM option 'UseConcMarkSweepGC'\n"),
    "-XX:UseSerialGC": Refused(-6, "Missing +/- setting for VM option 'UseSerialGC'\n"),
    # Read, then refused as the VM sets up its threads: JNI_ERR, the reason on standard output.
    "-Xss1k": Refused(-1, stdout=STACK_TOO_SMALL), "-Xss135k": Refused(-1, stdout=STACK_TOO_SMALL),
    "-Xss100": Refused(-1, stdout=STACK_TOO_SMALL),
    # Read, then the VM ends the process with 1 while it initializes (its abort hook is called).
    "-Xmx1k": EndsProcess(1, INITIALIZATION_FAILED + "Too small maximum heap\n"),
    "-Xmx2047k": EndsProcess(1, INITIALIZATION_FAILED + "Too small maximum heap\n"),
    "-Xms10": EndsProcess(1, INITIALIZATION_FAILED + "Too small initial heap\n"),
    "-Xms1023k": EndsProcess(1, INITIALIZATION_FAILED + "Too small initial heap\n"),
    "-javaagent:missing.jar": EndsProcess(1, INITIALIZATION_FAILED + "agent library failed to init: instrument\n",
                                          "Error opening zip file or JAR manifest missing : missing.jar\n"),
    "--add-opens=x": EndsProcess(1, "Error occurred during initialization of boot layer\n"
                                    "java.lang.RuntimeException: Unable to parse --add-opens <module>=<value>: x\n"),
}

# --- where the application class is found ----------------------------------------------------------

MAIN_CLASS = "vesk/e2e/Hello"  # a class whose main returns at once (tests/java/.../Hello.java)
OTHER_CLASS = "vesk/e2e/extra/Marker"
NOT_A_JAR = None  # in a layout: a file named like a jar that holds text
ABSENT = "<absent>"  # as a piece: an absolute path to nothing
EMBEDDED = "<launcher>"  # in a layout: the launcher itself, a jar appended, with "Embedded Jar"


@dataclass(frozen=True)
class ClassPathCase:
    """Files beside the launcher: a jar ("x.jar") or a folder ("x/") with the classes it holds
    (internal names; NOT_A_JAR for a text file), the "Class Path" pieces ("/"-separated, relative to
    the launcher's folder), and the file or folder from which the VM loads MAIN_CLASS (None: the
    launch fails)."""
    layout: dict
    pieces: tuple
    found_in: str | None


CLASS_PATH_CASES = {
    "jar": ClassPathCase({"app.jar": [MAIN_CLASS]}, ("app.jar",), "app.jar"),
    "folder": ClassPathCase({"classes/": [MAIN_CLASS]}, ("classes",), "classes"),
    "entries in order": ClassPathCase({"first/": [MAIN_CLASS], "lib/second.jar": [MAIN_CLASS, OTHER_CLASS]},
                                      ("lib/second.jar", "first"), "lib/second.jar"),
    "after an entry without it": ClassPathCase({"lib/other.jar": [OTHER_CLASS], "classes/": [MAIN_CLASS]},
                                               ("lib/other.jar", "classes"), "classes"),
    "wildcard": ClassPathCase({"lib/app.jar": [MAIN_CLASS], "lib/notes.txt": NOT_A_JAR}, ("lib/*.jar",),
                              "lib/app.jar"),
    "embedded in the launcher": ClassPathCase({EMBEDDED: [MAIN_CLASS]}, (), EMBEDDED),
    "embedded after the pieces": ClassPathCase({EMBEDDED: [MAIN_CLASS], "lib/other.jar": [OTHER_CLASS]},
                                               ("lib/*.jar",), EMBEDDED),
    "after a file that is no jar": ClassPathCase({"broken.jar": NOT_A_JAR, "app.jar": [MAIN_CLASS]},
                                                 ("broken.jar", "app.jar"), "app.jar"),
    "folder one level too deep": ClassPathCase({"classes/": [MAIN_CLASS]}, ("classes/vesk",), None),
    "jar beside, not named": ClassPathCase({"app.jar": [MAIN_CLASS], "other.jar": [OTHER_CLASS]},
                                           ("other.jar",), None),
    "folder holding the jar": ClassPathCase({"lib/app.jar": [MAIN_CLASS]}, ("lib",), None),
    "absent jar": ClassPathCase({"app.jar": [MAIN_CLASS]}, (ABSENT,), None),
    "class in another package": ClassPathCase({"app.jar": ["other/Hello"]}, ("app.jar",), None),
    "name in another case": ClassPathCase({"app.jar": ["vesk/e2e/hello"]}, ("app.jar",), None),
}


def write_class_path_layout(folder, layout, class_bytes, launcher):
    """Writes a case's layout into `folder` beside `launcher`; class_bytes(internal_name) gives
    each class file."""
    for name, classes in layout.items():
        if name == EMBEDDED:
            # Java's zip reader finds the archive from the end of the file, past the executable.
            with open(launcher, "ab") as executable:
                executable.write(jar_bytes({class_name: class_bytes(class_name) for class_name in classes}))
            continue
        target = Path(folder) / name
        target.parent.mkdir(parents=True, exist_ok=True)
        if classes is NOT_A_JAR:
            target.write_text("no zip archive")
        elif name.endswith("/"):
            for class_name in classes:
                class_file = target / f"{class_name}.class"
                class_file.parent.mkdir(parents=True, exist_ok=True)
                class_file.write_bytes(class_bytes(class_name))
        else:
            write_jar(target, {class_name: class_bytes(class_name) for class_name in classes})


def jar_bytes(classes):
    """A jar of {internal name: class file bytes}."""
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w") as jar:
        for class_name, data in classes.items():
            jar.writestr(f"{class_name}.class", data)
    return buffer.getvalue()


def write_jar(path, classes):
    Path(path).write_bytes(jar_bytes(classes))
