"""verify_code per call, this checkout beside another: the same paper/code
pairs verified through each checkout's Python package over its own library,
each pair's median time per call, and the ratio of the two.

    python3 bench/python/verify_code_per_call.py OTHER_CHECKOUT [rounds] [turns] [--also CHECKOUT ...]

OTHER_CHECKOUT is a checkout with its library built in build/ (a git
worktree of an earlier commit, say); each checkout named after --also is
timed in the same run and shown beside this one, each against
OTHER_CHECKOUT (a commit before a change, to show what the change did).
Each side runs in a process of its own (the package and library it loads
are its checkout's), in processor time, so the machine's other work counts
little; the sides take turns, and each pair's figure is the least of its
turns' medians. The pairs use only what every version of verify_code takes
(readings=, rename=, functions=).
"""

import json
import statistics
import sys
from pathlib import Path

from per_call import SOURCE_DIR, median_ns, run


MSE = "def mse(y: np.ndarray, p: np.ndarray) -> float:\n    return np.mean((y - p) ** 2)\n"
MEAN_LOOP = "def mean(x):\n    s = 0.0\n    for i in range(len(x)):\n        s += x[i]\n    return s / len(x)\n"
SQUARES = "def f(x):\n    return sum(x[i] ** 2 for i in range(len(x)))\n"
POLYNOMIAL = "def f(a, x, b):\n    return a * x * x + b\n"
SLIP = "def f(a, x, b):\n    return a * x * x - b\n"
STANDARD = "def z(x, mu, sigma):\n    return (x - mu) / sigma\n"
LOGISTIC = "import math\ndef logistic(x):\n    return 1.0 / (1.0 + math.exp(-x))\n"
TEMPORARIES = "def f(x, y):\n    s = x + y\n    d = x - y\n    return s * d\n"

# (name, theory, code, options)
PAIRS = [
    ("mse, numpy", r"\frac{1}{n}\sum_{i=1}^{n} (y_i - p_i)^2", MSE,
     {"readings": ["IMPLICIT_PRODUCT"], "rename": {"n_y": "n"}}),
    ("mean, loop", r"\frac{1}{n}\sum_{i=1}^{n} x_{i}", MEAN_LOOP,
     {"readings": ["IMPLICIT_PRODUCT"], "rename": {"n_x": "n"}}),
    ("sum of squares", r"\sum_{i=1}^{n} x_{i}^{2}", SQUARES, {"rename": {"n_x": "n"}}),
    ("polynomial", "a·x^2 + b", POLYNOMIAL, {}),
    ("polynomial, slip", "a·x^2 + b", SLIP, {}),
    ("z-score", r"\frac{x-μ}{σ}", STANDARD, {}),
    ("logistic", r"\frac{1}{1+\exp(-x)}", LOGISTIC, {}),
    ("temporaries", "x^2 - y^2", TEMPORARIES, {}),
]


def worker(rounds):
    import quorlin
    medians = {}
    with quorlin.Context() as ctx:
        for name, theory, code, options in PAIRS:
            def call():
                ctx.verify_code(theory, code, **options).close()
            medians[name] = median_ns(call, rounds)
    print(json.dumps(medians))


def main():
    if sys.argv[1:2] == ["--worker"]:
        worker(int(sys.argv[2]))
        return
    arguments = sys.argv[1:]
    also = []
    while "--also" in arguments:
        at = arguments.index("--also")
        also.append(Path(arguments[at + 1]).resolve())
        del arguments[at:at + 2]
    other = Path(arguments[0]).resolve()
    rounds = int(arguments[1]) if len(arguments) > 1 else 200
    turns = int(arguments[2]) if len(arguments) > 2 else 3
    checkouts = [other, *also, SOURCE_DIR]
    sides = [{} for _ in checkouts]
    for _ in range(turns):
        for side, checkout in zip(sides, checkouts):
            for name, median in run(__file__, checkout, rounds).items():
                side[name] = min(side.get(name, median), median)
    there, compared = sides[0], sides[1:]
    titles = [f"{'other (ms)':>10}"] + [f"{label + ' (ms)':>10} {'ratio':>6}"
                                        for label in [*(checkout.name[:5] for checkout in also), "this"]]
    print(f"{'pair':<18} " + " ".join(titles))
    for name, *_ in PAIRS:
        cells = [f"{there[name] / 1e6:10.3f}"] + [f"{side[name] / 1e6:10.3f} {side[name] / there[name]:6.2f}"
                                                   for side in compared]
        print(f"{name:<18} " + " ".join(cells))
    middle = statistics.median(there.values())
    cells = [f"{middle / 1e6:10.3f}"] + [f"{statistics.median(side.values()) / 1e6:10.3f} "
                                         f"{statistics.median(side.values()) / middle:6.2f}" for side in compared]
    print(f"{'median of pairs':<18} " + " ".join(cells))
    ratios = [statistics.median(side[name] / there[name] for name, *_ in PAIRS) for side in compared]
    print(f"{'median of ratios':<18} {'':>10} " + " ".join(f"{'':>10} {ratio:6.2f}" for ratio in ratios))


if __name__ == "__main__":
    main()
