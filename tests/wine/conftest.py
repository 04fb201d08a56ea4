import warnings

import pytest

from harness import WineHarness, kill_leftovers


@pytest.fixture(scope="session")
def wine():
    harness = WineHarness()
    try:
        harness.start()
    except BaseException:
        harness.stop()  # the display and the server it may have started
        raise
    if harness.bits != 32:
        warnings.warn(f"this machine cannot run 32-bit code ({harness.no_32bit_reason}): the Wine suites run "
                      f"the x86-64 build in {harness.run_build}")
    yield harness
    harness.stop()


@pytest.fixture(autouse=True)
def _no_process_outlives_its_test():
    # A test that failed half-way may leave a dialog open: end what it started, nothing else.
    yield
    kill_leftovers()
