"""What the per-call benches share: a call's median processor time, and
one run of a bench's worker in a subprocess over another checkout's
library and package."""

import json
import os
import statistics
import subprocess
import sys
import time
from pathlib import Path

SOURCE_DIR = Path(__file__).resolve().parents[2]


def median_ns(call, rounds):
    """The median processor time of ``call`` over ``rounds`` calls, in
    nanoseconds, after a tenth as many to warm up."""
    for _ in range(max(1, rounds // 10)):
        call()
    times = []
    for _ in range(rounds):
        start = time.process_time_ns()
        call()
        times.append(time.process_time_ns() - start)
    return statistics.median(times)


def run(script, checkout, rounds):
    """The medians ``script --worker rounds`` prints as JSON, run over the
    library built in ``checkout/build`` and the package in
    ``checkout/python``."""
    environment = dict(os.environ, QUORLIN_LIBRARY=str(checkout / "build" / "libquorlin.so"),
                       PYTHONPATH=str(checkout / "python"))
    done = subprocess.run([sys.executable, script, "--worker", str(rounds)], env=environment, capture_output=True,
                          text=True, check=True)
    return json.loads(done.stdout)
