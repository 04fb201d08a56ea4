"""Where the VM finds the main class: only along the class path, in the shared cases that the
hosting suites under Wine hold the stand-in JVM library to."""

import pytest

from scenarios import cases


@pytest.mark.parametrize("case", cases.CLASS_PATH_CASES)
def test_main_class_is_found_only_along_the_class_path(scenario, host, case):
    layout, pieces, found_in = (getattr(cases.CLASS_PATH_CASES[case], name)
                                for name in ("layout", "pieces", "found_in"))
    app = scenario("lookup")
    cases.write_class_path_layout(app.folder, layout, host.class_file, app.launcher)
    class_path = ";".join("/nowhere/absent.jar" if piece == cases.ABSENT else piece for piece in pieces)
    embedded = "yes" if cases.EMBEDDED in layout else None
    run = app.configure(cases.MAIN_CLASS.replace("/", "."), class_path=class_path,
                        application={"Embedded Jar": embedded}).run()
    if found_in is None:
        assert (run.code, run.out) == (cases.FAILED, "")
        assert run.err.startswith(f"{cases.DESCRIBE_HEADER}java.lang.NoClassDefFoundError: {cases.MAIN_CLASS}\n")
        assert run.err.endswith("\n" + cases.missing_main_class(cases.MAIN_CLASS))
    else:
        assert (run.code, run.err) == (0, "")
        assert run.out.startswith("main=")
