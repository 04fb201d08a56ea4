import pytest

from harness import WineHarness, kill_leftovers


@pytest.fixture(scope="session")
def wine():
    harness = WineHarness()
    harness.start()
    yield harness
    harness.stop()


@pytest.fixture(autouse=True)
def _no_process_outlives_its_test():
    # A test that failed half-way may leave a dialog open: end what it started, nothing else.
    yield
    kill_leftovers()
