"""verify_pair and verify_code with a function taken arbitrary, per call,
this checkout beside another: the same pairs verified through each
checkout's Python package over its own library, with the function taken
arbitrary and without, each pair's median time per call.

    python3 bench/python/arbitrary_functions_per_call.py OTHER_CHECKOUT [rounds] [turns]

OTHER_CHECKOUT is a checkout with its library built in build/ (a git
worktree of an earlier commit, say). Each side runs in a process of its own,
in processor time; the sides take turns, and each figure is the least of its
turns' medians. With the function taken arbitrary the pair is compared as it
stands and then searched again with values given to the function: where the
comparison's own search ends at its first point, the call searches once.
"""

import json
import statistics
import sys
from pathlib import Path

from per_call import SOURCE_DIR, median_ns, run


SECANT = r"b - \frac{f(b)·(b - a)}{f(b) - f(a)}"
SECANT_SLIP = r"b - \frac{f(a)·(b - a)}{f(b) - f(a)}"
TRAPEZOID = r"\frac{b - a}{2}·(f(a) + f(b))"
TRAPEZOID_SLIP = r"\frac{b - a}{2}·(f(a) + f(a))"
MIDPOINT = r"\sum_{i=0}^{n-1} \frac{b-a}{n}·f(a + (i+\frac{1}{2})·\frac{b-a}{n})"
MIDPOINT_SLIP = r"\sum_{i=1}^{n} \frac{b-a}{n}·f(a + (i+\frac{1}{2})·\frac{b-a}{n})"
D1 = r"\frac{\log(S/K) + (r + s^2/2)·t}{s·\sqrt{t}}"
CALL = rf"S·N({D1}) - K·\exp(-r·t)·N({D1} - s·\sqrt{{t}})"
CALL_SLIP = rf"S·N({D1}) - K·\exp(-r·t)·N({D1})"
MIDPOINT_CODE = ("def midpoint(f, a, b, n):\n    h = (b - a) / n\n"
                 "    return h * sum(f(a + (i + 0.5) * h) for i in range(1, n + 1))\n")

# (name, theory, implementation, the function taken arbitrary); an
# implementation that is code is read with the function as a parameter.
PAIRS = [
    ("secant, slip", SECANT, SECANT_SLIP, "f"),
    ("trapezoid, slip", TRAPEZOID, TRAPEZOID_SLIP, "f"),
    ("midpoint, slip", MIDPOINT, MIDPOINT_SLIP, "f"),
    ("Black-Scholes, slip", CALL, CALL_SLIP, "N"),
    ("f(x+1)·sin 2x", r"f(x + 1)·\sin(2·x)", r"f(1 + x)·2·\sin(x)·\cos(x)", "f"),
    ("midpoint code", MIDPOINT, MIDPOINT_CODE, "f"),
]


def worker(rounds):
    import quorlin
    medians = {}
    with quorlin.Context() as ctx:
        for name, theory, implementation, function in PAIRS:
            for taken in (False, True):
                if implementation.startswith("def "):
                    options = {"functions": [function], "arbitrary": function} if taken else {"functions": [function]}

                    def call():
                        ctx.verify_code(theory, implementation, **options).close()
                else:
                    arbitrary = function if taken else ()

                    def call():
                        ctx.verify_pair(theory, implementation, arbitrary=arbitrary).close()
                medians[f"{name}|{taken}"] = median_ns(call, rounds)
    print(json.dumps(medians))


def main():
    if sys.argv[1:2] == ["--worker"]:
        worker(int(sys.argv[2]))
        return
    other = Path(sys.argv[1]).resolve()
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 200
    turns = int(sys.argv[3]) if len(sys.argv) > 3 else 3
    here, there = {}, {}
    for _ in range(turns):
        for side, checkout in ((there, other), (here, SOURCE_DIR)):
            for key, median in run(__file__, checkout, rounds).items():
                side[key] = min(side.get(key, median), median)
    print(f"{'pair':<20} {'other: plain':>12} {'taken (ms)':>10} {'this: plain':>11} {'taken (ms)':>10} "
          f"{'taken ratio':>11}")
    ratios = []
    for name, *_ in PAIRS:
        plain, taken = f"{name}|False", f"{name}|True"
        ratios.append(here[taken] / there[taken])
        print(f"{name:<20} {there[plain] / 1e6:12.3f} {there[taken] / 1e6:10.3f} {here[plain] / 1e6:11.3f} "
              f"{here[taken] / 1e6:10.3f} {ratios[-1]:11.2f}")
    print(f"{'median of pairs':<20} {'':>12} {'':>10} {'':>11} {'':>10} {statistics.median(ratios):11.2f}")


if __name__ == "__main__":
    main()
