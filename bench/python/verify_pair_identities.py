"""qz_verify_pair against SymPy on the identity pairs of bench/identity_pairs.tsv.

    python3 bench/python/verify_pair_identities.py [benchmark program] [repetitions]

Runs the Google Benchmark rows BM_VerifyPairIdentity/<pair> of the benchmark
program (default build/bench/quorlin_bench), then, in the same run, times
SymPy on the same pairs, and prints per pair the ratio SymPy time / Quorlin
time (the goal is 10 or more).

What each side measures, in processor time, the best of the repetitions:
- Quorlin: the whole call a caller makes, both sides read from TeX by
  qz_formula_from_tex, qz_verify_pair, and the formulas and result freed.
- SymPy: both sides read by sympify from the table's SymPy fields, then
  expand() of their difference ("parse+expand"), with SymPy's cache cleared
  first, as a fresh question finds it (with the cache kept, a repeated call
  returns its remembered answer). "expand" is expand() alone on sides already
  read, the cache cleared likewise. "zero" says whether expand() gave 0, that
  is whether SymPy's expand alone proved the pair.

SymPy (Debian python3-sympy) is a peer of this benchmark only, never of the
library.
"""

import json
import re
import subprocess
import sys
import time
from pathlib import Path

import sympy
from sympy.core.cache import clear_cache

SOURCE_DIR = Path(__file__).resolve().parents[2]
PAIRS = SOURCE_DIR / "bench" / "identity_pairs.tsv"
ROW_PREFIX = "BM_VerifyPairIdentity/"
sys.path.insert(0, str(SOURCE_DIR / "python"))

import quorlin  # noqa: E402  (for the status words only)


def read_pairs():
    """The table's pairs: (name, theory TeX, implementation TeX, theory SymPy, implementation SymPy)."""
    pairs = []
    for line in PAIRS.read_text(encoding="utf-8").splitlines():
        if line and not line.startswith("#"):
            pairs.append(tuple(line.split("\t")))
    return pairs


def sympy_names(*texts):
    """sympify's names for the SymPy fields: a name followed by "(" is SymPy's
    function of that name, every other a real symbol (the library reads
    variables as reals)."""
    names = {}
    for text in texts:
        for match in re.finditer(r"[A-Za-z_]\w*", text):
            name = match.group()
            if name not in names and text[match.end():match.end() + 1] != "(":
                names[name] = sympy.Symbol(name, real=True)
    return names


def best_seconds(work, minimum_seconds=0.3, minimum_runs=5):
    """The fastest of repeated runs of work() in processor seconds; work
    returns the seconds it measured itself."""
    best = float("inf")
    spent = 0.0
    runs = 0
    while runs < minimum_runs or spent < minimum_seconds:
        seconds = work()
        best = min(best, seconds)
        spent += seconds
        runs += 1
    return best


def time_sympy(theory, implementation):
    """SymPy's parse+expand and expand-alone seconds for one pair, and whether
    expand gave 0."""
    names = sympy_names(theory, implementation)

    def parse_and_expand():
        clear_cache()
        start = time.process_time()
        sympy.expand(sympy.sympify(theory, locals=names) - sympy.sympify(implementation, locals=names))
        return time.process_time() - start

    left = sympy.sympify(theory, locals=names)
    right = sympy.sympify(implementation, locals=names)

    def expand_alone():
        clear_cache()
        start = time.process_time()
        sympy.expand(left - right)
        return time.process_time() - start

    zero = sympy.expand(left - right) == 0
    return best_seconds(parse_and_expand), best_seconds(expand_alone), zero


def time_quorlin(program, repetitions):
    """Per row name: (best processor seconds of one call, status code)."""
    output = subprocess.run(
        [program, f"--benchmark_filter=^{ROW_PREFIX}", "--benchmark_format=json",
         f"--benchmark_repetitions={repetitions}", "--benchmark_min_time=0.2"],
        capture_output=True, text=True, check=True).stdout
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}
    rows = {}
    for run in json.loads(output)["benchmarks"]:
        if run.get("run_type") != "iteration":
            continue
        if run.get("error_occurred"):
            raise SystemExit(f"{run['name']}: {run.get('error_message')}")
        name = run["run_name"] if "run_name" in run else run["name"]
        seconds = run["cpu_time"] * scale[run["time_unit"]]
        best, status = rows.get(name, (float("inf"), 0))
        rows[name] = (min(best, seconds), int(run.get("status", status)))
    return rows


def status_word(code):
    try:
        return str(quorlin.Status(code))
    except ValueError:
        return str(code)


def main():
    program = sys.argv[1] if len(sys.argv) > 1 else str(SOURCE_DIR / "build" / "bench" / "quorlin_bench")
    repetitions = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    quorlin_rows = time_quorlin(program, repetitions)
    print(f"{'pair':20} {'Quorlin':>13} {'status':>14} {'SymPy parse+expand':>19} {'expand':>10} {'zero':>5}"
          f" {'ratio':>8} {'ratio expand':>12}")
    meeting_goal = 0
    pairs = read_pairs()
    for name, _, _, theory, implementation in pairs:
        seconds, status = quorlin_rows[ROW_PREFIX + name]
        parsed, expanded, zero = time_sympy(theory, implementation)
        ratio = parsed / seconds
        meeting_goal += ratio >= 10
        print(f"{name:20} {seconds * 1e6:10.1f} us {status_word(status):>14} {parsed * 1e6:16.1f} us"
              f" {expanded * 1e6:7.1f} us {'yes' if zero else 'no':>5} {ratio:8.2f} {expanded / seconds:12.2f}")
    print(f"SymPy parse+expand / Quorlin >= 10 on {meeting_goal} of {len(pairs)} pairs")


if __name__ == "__main__":
    main()
