"""What the VM receives from "Virtual Machine Parameters", and the Java thread's stack."""

import os
import re
import subprocess

import pytest

from scenarios import RUN_TIMEOUT, field, fields

KIB = 1024


def total_physical_memory() -> int:
    return os.sysconf("SC_PHYS_PAGES") * os.sysconf("SC_PAGE_SIZE")


def memory_share(percentage: int, lower_mb: int = 0, upper_mb: int = 0) -> str:
    """The size the launcher must write for a share of physical memory, in the VM's "K" form."""
    size_kb = int(float(total_physical_memory() // KIB) * (percentage * 0.01))
    if upper_mb and size_kb > upper_mb * KIB:
        size_kb = upper_mb * KIB
    if lower_mb * KIB > size_kb:
        size_kb = lower_mb * KIB
    return f"{size_kb}K"


def test_parameters_reach_the_vm_in_order_rewritten_and_expanded(scenario):
    parameters = ('  -Xmx25P "-Dvesk.quoted=a b"  -Dvesk.home=%VESK_E2E_HOME% -Xms1:64:128p'
                  ' -Dvesk.literal="say""hi" -Xss2m')
    run = (scenario("vmargs").configure("vesk.e2e.VmArguments", vm=parameters)
           .run(env={"VESK_E2E_HOME": "/home of vesk"}))
    assert run.code == 0, run.err
    assert fields(run.out, "option") == [
        # The VM's output hook first, so that it speaks through it about every other option.
        "vfprintf",
        "-Xmx" + memory_share(25),
        "-Dvesk.quoted=a b",
        "-Dvesk.home=/home of vesk",
        "-Xms" + memory_share(1, 64, 128),
        '-Dvesk.literal=say"hi"',  # a doubled closing quote keeps one quote
        "-Xss2m",
        # The launcher's two hooks always come last.
        "abort",
        "exit",
    ]


def vm_default_stack_kb(host) -> int:
    flags = subprocess.run([str(host.jdk / "bin" / "java"), "-XX:+PrintFlagsFinal", "-version"],
                           capture_output=True, text=True, timeout=RUN_TIMEOUT).stdout
    return int(re.search(r"\bThreadStackSize\s*=\s*(\d+)", flags).group(1))


def test_java_thread_stack_follows_xss_and_defaults_to_the_vms_size(scenario, host):
    # Interpreted frames all have one size, so the recursion depth main reaches grows linearly with
    # its thread's stack. Two known sizes calibrate the line; the others are read off it.
    def depth(parameters):
        run = scenario("stack").configure("vesk.e2e.StackDepth", vm="-Xint " + parameters).run()
        assert run.code == 0, run.err
        return int(field(run.out, "depth"))

    low, high = depth("-Xss512k"), depth("-Xss4m")
    assert high > low

    def stack_kb(measured):
        return 512 + (measured - low) * (4096 - 512) / (high - low)

    assert stack_kb(depth("-Xss2m")) == pytest.approx(2048, abs=16)
    assert stack_kb(depth("-Xss1m -Xss3m")) == pytest.approx(3072, abs=16)  # the last -Xss decides
    # Without -Xss the thread gets the VM's own default, not the system's (8 MiB here, typically).
    assert stack_kb(depth("")) == pytest.approx(vm_default_stack_kb(host), abs=16)
