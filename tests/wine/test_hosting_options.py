"""What the hosted VM receives under Wine: the class path built from the INI's pieces, the
"Virtual Machine Parameters" in order with memory shares rewritten, and the stack of the Java
thread that creates the VM. The stand-in JVM library logs the options and measures its creating
thread's stack and the memory figures its process sees; the expectations are the host suite's
(tests/host), in Windows form."""


import pytest

from hosting_fixtures import APP_CLASS, FAILED, cases, default_stack_reserve, hosting, scripted

__all__ = ["hosting"]  # fixtures used by name

MIB = 1024 * 1024


def class_path_of(run):
    (option,) = [o for o in run.options if o.startswith("-Djava.class.path=")]
    return option[len("-Djava.class.path="):]


def lib_folder(folder):
    """lib\\ with two jars (the application's class in one) and a file that is no jar."""
    lib = folder / "lib"
    lib.mkdir(parents=True)
    cases.write_jar(lib / "probes.jar", {APP_CLASS: b""})
    cases.write_jar(lib / "extra.jar", {})
    (lib / "notes.txt").write_text("not a jar")
    return lib


# --- the class path ------------------------------------------------------------------------------

@pytest.mark.parametrize("pieces", [r"C:\nowhere\absent.jar;\lib\*.jar;\gone.jar;\gone\*.jar",
                                    r"C:\nowhere\absent.jar;/lib/*.jar;/gone.jar;/gone/*.jar"],
                         ids=["backslashes", "forward-slashes"])
def test_wildcard_and_absolute_pieces(hosting, pieces):
    lib = lib_folder(hosting.folder)
    # An absolute piece is passed on unchecked; relative pieces that match nothing are dropped.
    # Windows takes either slash, so both spellings give the same entries, spelt with "\".
    exe = hosting.launcher(class_path=pieces)
    run = hosting.run(exe)
    assert (run.exit_code, run.boxes) == (0, [])
    entries = class_path_of(run).split(";")
    assert entries[0] == r"C:\nowhere\absent.jar"
    assert sorted(entries[1:3]) == [hosting.win(lib / "extra.jar"), hosting.win(lib / "probes.jar")]
    assert len(entries) == 3  # no empty last element: the VM would read it as the current folder


def test_a_variable_survives_in_an_absolute_piece_and_drops_a_relative_one(hosting):
    # An absolute piece without "*" is passed on, and the VM's option text is expanded as a whole; a piece
    # that begins with a reference is searched as written, beside the launcher, and matches nothing.
    lib = lib_folder(hosting.folder)
    lib_name = hosting.win(lib).rsplit("\\", 1)[0]
    exe = hosting.launcher(class_path=rf"%VESK_PIECE_ROOT%\lib\probes.jar;{lib_name}\%VESK_PIECE%\probes.jar")
    run = hosting.run(exe, env={"VESK_PIECE": "lib", "VESK_PIECE_ROOT": lib_name})
    assert (run.exit_code, run.boxes) == (0, [])
    assert class_path_of(run) == hosting.win(lib / "probes.jar")


def test_relative_pieces_lie_in_the_launchers_folder(hosting):
    # A folder name with blanks and a letter of the launcher's code page.
    app = hosting.folder / "my app é"
    (app / "jars").mkdir(parents=True)
    cases.write_jar(app / "jars" / "probes.jar", {APP_CLASS: b""})
    (app / "classes").mkdir()
    run = hosting.run(hosting.launcher(class_path=r"\jars\probes.jar;;\classes", folder=app))
    assert (run.exit_code, run.boxes) == (0, [])
    folder = hosting.win(app)
    assert class_path_of(run) == f"{folder}\\jars\\probes.jar;{folder}\\classes"


@pytest.mark.parametrize("override", ["Yes", None])
def test_override_working_dir_names_the_launchers_folder(hosting, override):
    # app/Main lies loose beside the launcher, outside the one jar the class path names. With
    # "Override WorkingDir" the current directory is that folder, which the class path's trailing
    # separator once named: the folder itself ends the class path instead. Without it, neither the
    # folder nor the current directory (where the class is planted too) is searched.
    cases.write_jar(hosting.folder / "other.jar", {})
    elsewhere = hosting.folder / "elsewhere"
    for folder in (hosting.folder, elsewhere):
        (folder / "app").mkdir(parents=True)
        (folder / "app" / "Main.class").write_bytes(b"")
    exe = hosting.launcher(class_path=r"\other.jar", application={"Override WorkingDir": override})
    run = hosting.run(exe, cwd=elsewhere)
    jar = hosting.win(hosting.folder / "other.jar")
    if override:
        assert class_path_of(run) == f"{jar};{hosting.win(hosting.folder)}"
        assert (run.exit_code, run.boxes) == (0, [])
        (lookup,) = [call for call in run.calls("FindClass") if call["name"] == APP_CLASS]
        assert lookup["source"] == hosting.win(hosting.folder)
    else:
        assert class_path_of(run) == jar
        assert (run.exit_code, run.boxes) == (FAILED, [cases.missing_main_class(APP_CLASS)])


def test_options_are_written_in_the_launchers_code_page(hosting):
    cases.write_jar(hosting.folder / "app.jar", {APP_CLASS: b""})
    # An absolute piece is passed on unchecked.
    run = hosting.run(hosting.launcher(class_path=r"C:\café\漢字.jar;\app.jar"))
    assert (run.exit_code, run.boxes) == (0, [])
    # Code page 1252 has "é" but no CJK letter: each of those becomes its default character.
    assert class_path_of(run) == rf"C:\café\??.jar;{hosting.win(hosting.folder / 'app.jar')}"


@pytest.mark.parametrize("class_path, with_lib", [("", False), (r"\lib\*.jar", True)])
def test_embedded_jar_is_the_executable_itself(hosting, class_path, with_lib):
    expected = []
    if with_lib:
        lib = hosting.folder / "lib"
        lib.mkdir()
        cases.write_jar(lib / "extra.jar", {})
        expected.append(hosting.win(lib / "extra.jar"))
    exe = hosting.launcher(class_path=class_path, application={"Embedded Jar": "yes"})
    with open(exe, "ab") as executable:  # the application's jar appended to the launcher
        executable.write(cases.jar_bytes({APP_CLASS: b""}))
    run = hosting.run(exe)
    assert (run.exit_code, run.boxes) == (0, [])
    assert class_path_of(run) == ";".join(expected + [hosting.win(exe)])


@pytest.mark.parametrize("class_path, embedded", [("", None), ("", "no"), (r"\gone.jar;\lib\*.jar;;", None)])
def test_empty_class_path_stops_the_launch(hosting, class_path, embedded):
    run = hosting.run(hosting.launcher(class_path=class_path, application={"Embedded Jar": embedded}))
    assert (run.exit_code, run.boxes) == (FAILED, ["Java Class Path was not specified in INI file."])
    # The library was loaded, but no VM was asked for.
    assert [record["event"] for record in run.records] == ["load"]


# --- VM parameters and memory shares --------------------------------------------------------------

def capped(count):
    """A memory figure as the launcher must read it: an unsigned 32-bit byte count, as the system
    caps it for the product's 32-bit process."""
    return min(count, 0xFFFFFFFF)


def memory_share(base, percentage, lower_mb=0, upper_mb=0, view=capped):
    size_kb = int(float(view(base) // 1024) * (percentage * 0.01))
    if upper_mb and size_kb > upper_mb * 1024:
        size_kb = upper_mb * 1024
    if lower_mb * 1024 > size_kb:
        size_kb = lower_mb * 1024
    return f"{size_kb}K"


def memory_seen(run, wine):
    """The total and available memory as the launcher under test reads them, and the view of them its
    shares take: the i686 launcher the classic 32-bit counts, the x86-64 one the full figures."""
    suffix, view = ("", capped) if wine.bits == 32 else ("_full", lambda count: count)
    return int(run.creation["total_phys" + suffix]), int(run.creation["avail_virtual" + suffix]), view


def test_parameters_reach_the_vm_in_order_rewritten_and_expanded(hosting, wine):
    parameters = ('  -Xms1:64:128p "-Dvesk.quoted=a b"  -Dvesk.home=%VESK_E2E_HOME% -Dvesk.literal="say""hi"'
                  ' -Xss2m -XX:+UseSerialGC')
    run = hosting.run(hosting.launcher(vm=f"{scripted()} {parameters}"), env={"VESK_E2E_HOME": r"C:\home of vesk"})
    assert (run.exit_code, run.boxes) == (0, [])
    total, _, view = memory_seen(run, wine)
    options = run.options
    assert options[0] == "vfprintf"  # the VM's output hook first: it speaks through it about the rest
    assert options[1].startswith("-Djava.class.path=")
    standin_options = scripted().split(" ")
    assert options[2:2 + len(standin_options)] == standin_options
    assert options[2 + len(standin_options):] == [
        "-Xms" + memory_share(total, 1, 64, 128, view=view),  # one bound or the other, by the build
        "-Dvesk.quoted=a b",
        r"-Dvesk.home=C:\home of vesk",
        '-Dvesk.literal=say"hi"',  # a doubled closing quote keeps one quote
        "-Xss2m",
        "-XX:+UseSerialGC",
        # The launcher's two hooks always come last.
        "abort",
        "exit",
    ]


SHARES = [("-Xmx25P", 25, 0, 0), ("-Xmx50:256:768P", 50, 256, 768), ("-Xms10:128p", 10, 128, 0),
          ("-Xmx50:4096:1024P", 50, 4096, 1024), ("-Xmx30T", 30, 0, 0)]


def shares_match(received, total, available, view):
    for (token, percentage, lower, upper), option in zip(SHARES, received):
        name = token[:4]
        if token.lower().endswith("p"):
            if option != name + memory_share(total, percentage, lower, upper, view):
                return False
        else:
            # Available address space moves a little between the launcher's look and the VM's.
            size_kb = int(option[len(name):-1])
            if abs(size_kb - int(memory_share(available, percentage, view=view)[:-1])) > 64 * 1024:
                return False
    return True


def test_memory_shares_follow_the_memory_the_process_sees(hosting, wine):
    # The i686 launcher reads the classic 32-bit counts; the x86-64 one the full figures, so that half
    # of a machine's memory above 4 GB is not half of 4 GB.
    run = hosting.run(hosting.launcher(vm=f"{scripted()} {' '.join(token for token, *_ in SHARES)}"))
    assert (run.exit_code, run.boxes) == (0, [])
    total, available, view = memory_seen(run, wine)
    received = run.options[-2 - len(SHARES):-2]
    assert all(option.endswith("K") for option in received), received
    if shares_match(received, total, available, view):
        return
    pytest.fail(f"memory shares {received} for total {total}, available {available}")


# --- the Java thread's stack -----------------------------------------------------------------------

@pytest.mark.parametrize("parameters, vm_default, expected", [
    pytest.param("", 5 * MIB, 5 * MIB, id="the VM's default"),
    # 2 MiB is also the executable's own size: the VM's larger default shows that -Xss is used.
    pytest.param("-Xss2m", 5 * MIB, 2 * MIB, id="Xss2m over the VM's default"),
    pytest.param("-Xss3m", None, 3 * MIB, id="Xss3m"),
    pytest.param("-Xss1m -Xss6m", None, 6 * MIB, id="the last Xss decides"),
    pytest.param("-Xss6144k", None, 6 * MIB, id="in KB"),
    pytest.param("", 0, None, id="no default: the executable's"),
])
def test_java_thread_stack_follows_xss_and_defaults_to_the_vms_size(hosting, parameters, vm_default, expected):
    exe = hosting.launcher(vm=f"{scripted()} {parameters}")
    env = {"VESK_STANDIN_JAVA_STACK_SIZE": vm_default} if vm_default is not None else None
    run = hosting.run(exe, env=env)
    assert (run.exit_code, run.boxes) == (0, [])
    # The defaults are asked for only when no -Xss names a size.
    assert [r["event"] for r in run.records].count("JNI_GetDefaultJavaVMInitArgs") == (0 if parameters else 1)
    executable_default = default_stack_reserve(exe)
    # A thread never gets less than the executable's own reservation; sizes above it are whole MiB here.
    assert int(run.creation["stack_reserve"]) == max(expected or 0, executable_default)
