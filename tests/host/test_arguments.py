"""What main receives: the command-line arguments, then the tokens of "Cmd"."""

import pytest

from scenarios import field, fields


def received(out: str) -> list:
    # The probe writes each argument as the hex of its UTF-16 code units.
    arguments = [bytes.fromhex(text).decode("utf-16-be", "surrogatepass") for text in fields(out, "arg")]
    assert int(field(out, "count")) == len(arguments)
    return arguments


@pytest.mark.parametrize("arguments", [
    pytest.param([], id="none"),
    pytest.param(["Привет", "мир"], id="cyrillic"),
    pytest.param(["漢字", "テスト", "한국어"], id="cjk"),
    pytest.param(["\U0001D11E clef", "😀"], id="beyond-the-basic-plane"),
    pytest.param(["two blanks here", " leading", "trailing "], id="blanks"),
    pytest.param(["", "between", ""], id="empty"),
    pytest.param(["-nosplash", "/nosplash", "after"], id="nosplash"),
    pytest.param(["tab\tinside", "a=b", "100%", "%HOME%"], id="ordinary-signs"),
])
def test_command_line_arguments_reach_main_unchanged(scenario, arguments):
    run = scenario("args").configure("vesk.e2e.Arguments").run(*arguments)
    assert run.code == 0, run.err
    assert received(run.out) == arguments


@pytest.mark.parametrize("cmd, command_line, expected", [
    pytest.param('first "with blank"', ["cli"], ["cli", "first", "with blank"], id="after-the-command-line"),
    pytest.param("   ", ["cli"], ["cli"], id="blank"),
    pytest.param("", [], [], id="empty"),
    pytest.param('a  ""  b', [], ["a", "b"], id="empty-token-dropped"),
    # References are expanded before the text is split, so a blank in a value splits it too.
    pytest.param('%VESK_E2E_TOKEN% "Ж ж 漢"', ["-nosplash"], ["-nosplash", "expanded", "value", "Ж ж 漢"],
                 id="expanded-then-split"),
])
def test_cmd_tokens_follow_the_command_line(scenario, cmd, command_line, expected):
    run = (scenario("cmd").configure("vesk.e2e.Arguments", application={"Cmd": cmd})
           .run(*command_line, env={"VESK_E2E_TOKEN": "expanded value"}))
    assert run.code == 0, run.err
    assert received(run.out) == expected
