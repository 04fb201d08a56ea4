"""The runtime named by JAVA_HOME, taken when "Use JAVA_HOME" asks for it: the real JDK hosts the
application, and its version comes from the JDK's own "release" file."""

import os
import re

import pytest

from scenarios import field, write_ini


def _release_version(jdk):
    text = (jdk / "release").read_text(encoding="utf-8")
    return re.search(r'^JAVA_VERSION="([^"]+)"', text, re.MULTILINE).group(1)


def _configure(app, host, runtime_settings):
    write_ini(app.ini, {
        "Java Runtime Environment": {"Main Class": "vesk.e2e.RuntimeHome", **runtime_settings},
        "Class Path": {"Class Path": str(host.probes)},
    })


def test_java_home_hosts_the_application(scenario, host):
    app = scenario("javahome")
    _configure(app, host, {"Use JAVA_HOME": "Yes", "Maximum Version": "any"})
    run = app.run(env={"JAVA_HOME": str(host.jdk)})
    assert run.code == 0, run.err
    assert field(run.out, "VESK_JVM_PATH") == str(host.jdk / "lib" / "server" / "libjvm.so")
    assert field(run.out, "java.home") == os.path.realpath(host.jdk)


@pytest.mark.parametrize("settings, env, starts", [
    pytest.param({"Maximum Version": "any"}, "jdk", False, id="not-asked-for"),
    pytest.param({"Use JAVA_HOME": "Yes", "Maximum Version": "any"}, None, False, id="variable-not-set"),
    pytest.param({"Use JAVA_HOME": "Yes", "Maximum Version": "any"}, "/nowhere/jdk", False, id="folder-gone"),
    # The bounds meet the version of the JDK's release file, not a guess from its folder's name.
    pytest.param({"Use JAVA_HOME": "Yes", "Minimum Version": "{version}", "Maximum Version": "{version}"}, "jdk",
                 True, id="bounds-of-exactly-the-release-version"),
    pytest.param({"Use JAVA_HOME": "Yes", "Minimum Version": "{next}", "Maximum Version": "any"}, "jdk", False,
                 id="minimum-above-the-release-version"),
    pytest.param({"Use JAVA_HOME": "Yes", "Maximum Version": "11"}, "jdk", False, id="maximum-below"),
])
def test_java_home_rules(scenario, host, settings, env, starts):
    version = _release_version(host.jdk)
    numbers = [int(n) for n in re.findall(r"\d+", version)][:4]
    numbers[-1] += 1
    values = {k: v.format(version=version, next=".".join(map(str, numbers))) for k, v in settings.items()}
    app = scenario("javahome")
    _configure(app, host, values)
    environment = {"JAVA_HOME": str(host.jdk) if env == "jdk" else env or ""}
    run = app.run(env=environment)
    if starts:
        assert run.code == 0, run.err
        assert field(run.out, "java.home") == os.path.realpath(host.jdk)
    else:
        assert run.code == 255, run.out
        assert "java.home=" not in run.out
