"""The time quorlin.extract takes on texts whose reading would grow out of
proportion to them without its bounds: helpers that each call the one before
twice, nested early returns, doubling array temporaries, a helper applied to
its own value, long and out-of-range literals, a top of many lines, and a
sum of many terms written out. Each
row grows its input by ten and prints the text's size, how the reading ended
(READ, or the rule it was refused with), the time Python's own parser takes
on it (ast.parse, which the bound leaves aside) and the time extract takes in
all, each the best of three in processor time.

    python3 bench/python/extract_bounds.py

The library is found as the package finds it (QUORLIN_LIBRARY, else the
checkout's build/).
"""

import ast
import sys
import time
from pathlib import Path

SOURCE_DIR = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(SOURCE_DIR / "python"))

import quorlin  # noqa: E402
from quorlin.errors import ExtractionRefused  # noqa: E402


def doubling_helpers(levels):
    """Helpers of about 2 kB, each calling the one before twice (its terms
    in groups of ten, so that no sum nests deeper than the reader's
    recursion goes)."""
    padding = " + ".join("(" + " + ".join(f"x * {k}" for k in range(group, group + 10)) + ")"
                         for group in range(0, 200, 10))
    helpers = "".join(f"def h{i}(x):\n    return h{i - 1}(x) + h{i - 1}(x) + {padding}\n" for i in range(1, levels + 1))
    return f"def h0(x):\n    return x\n{helpers}def f(x):\n    return h{levels}(x)\n"


def early_returns(levels):
    body = "".join(f"    if x > {2 * k}:\n        if x > {2 * k + 1}:\n            return {k}\n" for k in range(levels))
    return f"def f(x):\n{body}    return x\n"


def array_temporaries(levels):
    body = "".join(f"    d{k} = d{k - 1} * d{k - 1}\n" for k in range(1, levels + 1))
    return f"def f(x: list):\n    d0 = x * 1\n{body}    return np.sum(d{levels})\n"


def applied_to_itself(levels):
    return "def h(a):\n    return a * a\ndef f(x):\n    return " + "h(" * levels + "x" + ")" * levels + "\n"


def literal(digits):
    return f"def f(x):\n    return x + 1.{'3' * digits}\n"


def exponent(digits):
    return f"def f(x):\n    return x + 1e{'9' * digits}\n"


def sum_written_out(terms):
    """x*1.5 + x*2.5 + ...: past 61 terms one node of its terms."""
    return "def f(x):\n    return " + " + ".join(f"x*{k}.5" for k in range(1, terms + 1)) + "\n"


def top_assignments(lines):
    return "C = 1\n" * lines + "def f(x):\n    return x\n"


ROWS = [
    ("doubling helpers", doubling_helpers, (1, 10, 100, 400)),
    ("nested early returns", early_returns, (4, 40, 400)),
    ("doubling array temporaries", array_temporaries, (4, 40, 400)),
    ("a helper applied to its own value", applied_to_itself, (1, 10, 100)),
    ("a decimal literal's digits", literal, (900, 9_000, 90_000, 900_000)),
    ("an exponent's digits", exponent, (1, 2, 3, 9, 90)),
    ("assignments at the top", top_assignments, (1_500, 15_000, 150_000)),
    ("a sum written out", sum_written_out, (10, 100, 1_000)),
]


def best(work, runs=3):
    times = []
    for _ in range(runs):
        start = time.process_time()
        work()
        times.append(time.process_time() - start)
    return min(times)


def outcome(text):
    try:
        quorlin.extract(text, entry="f")
        return "READ"
    except ExtractionRefused as refused:
        return refused.rule


def main():
    quorlin.extract("def f(x):\n    return x\n")
    print(f"{'row':36} {'size':>8} {'ends':>13} {'parse s':>8} {'extract s':>9} {'MB/s':>7}")
    for label, make, sizes in ROWS:
        for size in sizes:
            text = make(size)
            parse = best(lambda: ast.parse(text))
            total = best(lambda: outcome(text))
            print(f"{label + ' ' + str(size):36} {len(text):>8,} {outcome(text):>13} {parse:>8.3f} {total:>9.3f} "
                  f"{len(text) / total / 1e6 if total else float('inf'):>7.2f}")


if __name__ == "__main__":
    main()
