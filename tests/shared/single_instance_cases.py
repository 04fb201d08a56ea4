"""The single-instance scenarios both end-to-end suites run: the host suite (tests/host) with small
Java programs on the machine's real JDK, the Wine suite (tests/wine) with the stand-in JVM
library's scripted secondaryMain. Each suite maps the kinds of secondaryMain below to its own
application; a row that passes on one side and fails on the other shows where the two differ.

The applications of both sides answer alike: the int variant returns the number after "code=" in
its first argument (else 7); a call whose second argument is "hold=<path>" returns only once that
file exists; main runs until the test stops it, then the first instance ends with FIRST_EXIT."""

# The kinds of secondaryMain an application has.
VOID, INT, NONE = "void", "int", "none"

FAILED = 255  # the launcher's -1, as the low 8 bits of an exit status
FIRST_EXIT = 3  # the first instance's exit code once stopped

# A later launch against a running first instance: the kind of secondaryMain, the later launch's
# arguments, its exit code, and the lists secondaryMain receives. The void variant's call is held
# until the application stops: its later launch has ended all the same.
FORWARDING = {
    "void, two arguments": (VOID, ["a", "b c"], 0, [["a", "b c"]]),
    "int, two arguments": (INT, ["a", "b c"], 7, [["a", "b c"]]),
    "no arguments: one empty text": (VOID, [], 0, [[""]]),
    "an empty argument ends the list": (VOID, ["x", "", "y"], 0, [["x"]]),
    "1038 bytes and the final zero: forwarded": (VOID, ["x" * 518], 0, [["x" * 518]]),
    "1040 bytes and the final zero: refused, nothing posted": (VOID, ["x" * 519], FAILED, []),
    "text beyond ASCII": (VOID, ["ünïcödé", "漢字 かな", "😀", "Ω\u0301"], 0, [["ünïcödé", "漢字 かな", "😀", "Ω\u0301"]]),
}

# "Single Instance" and "Application Type" that leave two launches two full instances.
NOT_SINGLE = {
    "capital Yes": ("Yes", None),
    "a service": ("yes", "service"),
    "empty": ("", None),
}

# Exit codes a first instance may end with while a later launch waits for it; the later launch
# ends with the same. 259 is also the status Windows reports for a process that still runs.
FIRST_INSTANCE_EXITS = [FIRST_EXIT, 259]


def concurrent_lists(round_number, count=50):
    """The argument lists of `count` later launches started at once: each asks for its own answer."""
    return [[f"code={n}", f"launch {n} of round {round_number}", "ü" * (n % 5 + 1), "漢" * n]
            for n in range(1, count + 1)]


def held_call(code, hold_file):
    """The arguments of an int call that returns `code` only once `hold_file` exists."""
    return [f"code={code}", f"hold={hold_file}"]
