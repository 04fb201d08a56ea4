"""Fixtures of the host end-to-end suite; see scenarios.py for what a scenario is."""

import os
from pathlib import Path

import pytest

from scenarios import Host, Scenario


@pytest.fixture(scope="session")
def host() -> Host:
    paths = {}
    for variable in ("VESK_LAUNCHER", "VESK_E2E_JARS", "VESK_JDK_HOME"):
        value = os.environ.get(variable)
        if not value:
            pytest.fail(f"{variable} is not set: run this suite through ctest (test host.e2e)")
        paths[variable] = Path(value)
    found = Host(paths["VESK_LAUNCHER"], paths["VESK_E2E_JARS"], paths["VESK_JDK_HOME"])
    for needed in (found.launcher, found.probes, found.extra, found.jvm_library):
        if not needed.exists():
            pytest.fail(f"{needed} is missing: build the host tree first")
    return found


@pytest.fixture
def scenario(host, tmp_path):
    """Makes scenario(name, folder=None): the launcher copied as `name` into tmp_path (or a sub-folder)."""
    def make(name, folder=None):
        return Scenario(host, tmp_path / folder if folder else tmp_path, name)
    return make
