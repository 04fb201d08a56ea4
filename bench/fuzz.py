#!/usr/bin/env python3
"""Runs every libFuzzer target of a fuzz build for a given number of executions or seconds and
reports, per target, the executions, their rate, the coverage features reached, the peak memory,
the corpus it grew and what it found.

    bench/fuzz.py [--build build/fuzz] [--runs 1000000] [--seconds S] [--corpus DIR] [target ...]

Each target starts from, and grows, its own corpus folder (<corpus>/<target>, by default under
<build>/fuzz-corpus), so a later run goes on where this one stopped. The corpora are not kept in
the repository: a million executions grow them to about 2,000 files and 700 KB. Findings (crash-, leak-, timeout-, oom- files) are written to
<build>/fuzz-findings/<target>/; the script exits with 1 when any target found something."""

import argparse
import re
import subprocess
import sys
import time
from pathlib import Path

REPOSITORY = Path(__file__).resolve().parent.parent
FINDING_PREFIXES = ("crash-", "leak-", "timeout-", "oom-", "slow-unit-")


def targets_of(build: Path):
    folder = build / "tests" / "fuzz"
    return sorted(p.name.removeprefix("fuzz_") for p in folder.glob("fuzz_*") if p.is_file() and p.stat().st_mode & 0o111)


def final_stats(text: str) -> dict:
    return {m.group(1): int(m.group(2)) for m in re.finditer(r"^stat::(\w+):\s+(\d+)", text, re.MULTILINE)}


def features_reached(text: str) -> int:
    """The "ft:" count of libFuzzer's last status line."""
    counts = re.findall(r"^#\d+\s+\w+\s+cov: \d+ ft: (\d+)", text, re.MULTILINE)
    return int(counts[-1]) if counts else 0


def run_target(build: Path, target: str, corpus: Path, runs: int, seconds: int) -> dict:
    corpus.mkdir(parents=True, exist_ok=True)
    findings = build / "fuzz-findings" / target
    findings.mkdir(parents=True, exist_ok=True)
    before = {p.name for p in findings.iterdir()}
    command = [str(build / "tests" / "fuzz" / f"fuzz_{target}"), f"-runs={runs}", "-print_final_stats=1",
               "-rss_limit_mb=1024", "-timeout=20", f"-artifact_prefix={findings}/", str(corpus)]
    if seconds:
        command.insert(1, f"-max_total_time={seconds}")
    started = time.monotonic()
    completed = subprocess.run(command, capture_output=True, text=True, errors="replace")
    elapsed = time.monotonic() - started
    stats = final_stats(completed.stderr)
    found = sorted(p.name for p in findings.iterdir() if p.name not in before and p.name.startswith(FINDING_PREFIXES))
    return {
        "target": target,
        "executions": stats.get("number_of_executed_units", 0),
        "per_second": stats.get("average_exec_per_sec", 0),
        "seconds": elapsed,
        "new_units": stats.get("new_units_added", 0),
        "features": features_reached(completed.stderr),
        "peak_rss_mb": stats.get("peak_rss_mb", 0),
        "corpus_files": sum(1 for _ in corpus.iterdir()),
        "corpus_bytes": sum(p.stat().st_size for p in corpus.iterdir()),
        "findings": found,
        "exit_code": completed.returncode,
        "tail": completed.stderr[-2000:] if completed.returncode != 0 else "",
    }


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", type=Path, default=REPOSITORY / "build" / "fuzz")
    parser.add_argument("--runs", type=int, default=1_000_000, help="executions per target (-1: no limit)")
    parser.add_argument("--seconds", type=int, default=0, help="time limit per target (0: none)")
    parser.add_argument("--corpus", type=Path, help="corpus folders (default: <build>/fuzz-corpus)")
    parser.add_argument("targets", nargs="*")
    arguments = parser.parse_args()

    available = targets_of(arguments.build)
    if not available:
        print(f"no fuzz targets in {arguments.build}: cmake --preset fuzz && cmake --build --preset fuzz",
              file=sys.stderr)
        return 2
    chosen = arguments.targets or available
    unknown = sorted(set(chosen) - set(available))
    if unknown:
        print(f"unknown targets {unknown}; built: {available}", file=sys.stderr)
        return 2

    print(f"{'target':<20} {'executions':>12} {'per s':>8} {'seconds':>8} {'features':>8} {'rss MB':>6} {'new':>6} "
          f"{'corpus':>16}  findings")
    any_found = False
    for target in chosen:
        corpus = (arguments.corpus or arguments.build / "fuzz-corpus") / target
        r = run_target(arguments.build, target, corpus, arguments.runs, arguments.seconds)
        corpus = f"{r['corpus_files']} / {r['corpus_bytes'] // 1024} KiB"
        found = ", ".join(r["findings"]) or ("none" if r["exit_code"] == 0 else f"exit {r['exit_code']}")
        print(f"{target:<20} {r['executions']:>12,} {r['per_second']:>8,} {r['seconds']:>8.0f} {r['features']:>8,} "
              f"{r['peak_rss_mb']:>6} {r['new_units']:>6} {corpus:>16}  {found}", flush=True)
        if r["findings"] or r["exit_code"] != 0:
            any_found = True
            print(r["tail"], file=sys.stderr)
    return 1 if any_found else 0


if __name__ == "__main__":
    sys.exit(main())
