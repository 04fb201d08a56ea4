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


@pytest.hookimpl(hookwrapper=True)
def pytest_runtest_makereport(item, call):
    report = (yield).get_result()
    if report.when == "call":
        item.vesk_failed = report.failed


@pytest.fixture(autouse=True)
def _no_process_outlives_its_test(request):
    """A launched process still running when its test ends is that test's fault: it is ended, so
    that the tests after it start clean, and the test fails naming it. A test must wait for what
    it starts (Launched.wait, answer_message_boxes) or end it itself (`with`, Launched.kill).
    After a test that failed already, what it left is part of that failure and is ended quietly."""
    yield
    left = kill_leftovers()
    if left and not getattr(request.node, "vesk_failed", False):
        pytest.fail("still running when the test ended (now ended): " + "; ".join(left), pytrace=False)
