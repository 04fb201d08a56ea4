"""What main receives: the command-line arguments, then the tokens of "Cmd"."""

import pytest

from scenarios import cases, field, fields


def received(out: str) -> list:
    # The probe writes each argument as the hex of its UTF-16 code units.
    arguments = [bytes.fromhex(text).decode("utf-16-be", "surrogatepass") for text in fields(out, "arg")]
    assert int(field(out, "count")) == len(arguments)
    return arguments


@pytest.mark.parametrize("case", cases.ARGUMENTS)
def test_command_line_arguments_reach_main_unchanged(scenario, case):
    run = scenario("args").configure("vesk.e2e.Arguments").run(*cases.ARGUMENTS[case])
    assert run.code == 0, run.err
    assert received(run.out) == cases.ARGUMENTS[case]


@pytest.mark.parametrize("case", cases.CMD_CASES)
def test_cmd_tokens_follow_the_command_line(scenario, case):
    cmd, command_line, expected = cases.CMD_CASES[case]
    run = (scenario("cmd").configure("vesk.e2e.Arguments", application={"Cmd": cmd})
           .run(*command_line, env=cases.CMD_TOKEN))
    assert run.code == 0, run.err
    assert received(run.out) == expected
