"""The Python package's overhead: ctx.verify_pair of x + y against y + x,
with the result's JSON written, timed through Python and through C (the
program verify_pair_overhead beside this script, built with the benchmarks
into build/bench/), and the ratio of the two.

    python3 bench/python/verify_pair_overhead.py [C program] [rounds] [runs]

The library is found as the package finds it (QUORLIN_LIBRARY, else the
checkout's build/). Each figure is the best of several runs, in processor
time per round (so the machine's other work counts little), and the two
sides take turns three times.
"""

import subprocess
import sys
import time
from pathlib import Path

SOURCE_DIR = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(SOURCE_DIR / "python"))

import quorlin  # noqa: E402


def best_per_round(work, rounds, runs):
    for _ in range(rounds // 10):
        work()
    best = None
    for _ in range(runs):
        start = time.process_time_ns()
        for _ in range(rounds):
            work()
        per_round = (time.process_time_ns() - start) / rounds
        best = per_round if best is None else min(best, per_round)
    return best


def main():
    program = sys.argv[1] if len(sys.argv) > 1 else str(SOURCE_DIR / "build" / "bench" / "verify_pair_overhead")
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 20000
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 5
    with quorlin.Context() as ctx:
        def as_text():
            return ctx.verify_pair("x + y", "y + x").to_json()

        def as_dict():
            return ctx.verify_pair("x + y", "y + x").json

        assert quorlin.Status.EXACT_EQUALITY == ctx.verify_pair("x + y", "y + x").status
        in_c = text = parsed = float("inf")
        for _ in range(3):
            in_c = min(in_c, float(subprocess.run([program, str(rounds), str(runs)], capture_output=True, text=True,
                                                  check=True).stdout))
            text = min(text, best_per_round(as_text, rounds, runs))
            parsed = min(parsed, best_per_round(as_dict, rounds, runs))
    print(f"C:                                   {in_c / 1000:8.2f} us per verify_pair with its JSON")
    print(f"Python, result.to_json():            {text / 1000:8.2f} us  ratio {text / in_c:.2f}")
    print(f"Python, result.json (parsed to dict): {parsed / 1000:7.2f} us  ratio {parsed / in_c:.2f}")


if __name__ == "__main__":
    main()
