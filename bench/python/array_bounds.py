"""The floating-point bound of array code over the largest error seen: for
each case of python/tests/test_array_bounds.py (log-sum-exp, softmax,
variances, dot, norm, cosine similarity, z-score, Welch's t, Cohen's d), the
bound verify_code(..., ranges=...) gives, the largest |NumPy's result - the
formula| (mpmath at 200 bits) over the test's arrays (random, sorted,
alternating, all equal, at the ends; lengths 1 to 1000) drawn with several
seeds, and their ratio:

    python3 bench/python/array_bounds.py [seeds]

The library is found as the package finds it (QUORLIN_LIBRARY, else the
checkout's build/).
"""

import sys
from pathlib import Path

SOURCE_DIR = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(SOURCE_DIR / "python"))
sys.path.insert(0, str(SOURCE_DIR / "python" / "tests"))

import quorlin  # noqa: E402
from test_array_bounds import CASES, bound_of, worst_seen  # noqa: E402


def main() -> None:
    seeds = int(sys.argv[1]) if len(sys.argv) > 1 else 5
    ctx = quorlin.Context()
    print(f"{'case':32} {'bound':>10} {'seen':>10} {'bound/seen':>10}")
    for name, code, ranges, exact in CASES:
        error = bound_of(ctx, code, ranges)
        if error["status"] != "INTERVAL_BOUND":
            print(f"{name:32} no bound: {error['parameters'].get('reason')}")
            continue
        bound = error["parameters"]["absolute_bound"]
        seen = max(worst_seen(code, ranges, exact, seed) for seed in range(seeds))
        ratio = f"{bound / seen:10.3g}" if seen > 0 else f"{'exact':>10}"
        print(f"{name:32} {bound:10.3g} {seen:10.3g} {ratio}")


if __name__ == "__main__":
    main()
