"""How far code can stray from its formula in floating point: the naive and
the stable form of log(1 + x), and the sample variance computed in two passes
and in one, each with a sound bound of its rounding error over the ranges of
its inputs and the operation that contributes most."""
import quorlin

NAIVE = """
import math
def f(x):
    return math.log(1 + x)
"""
STABLE = """
import math
def f(x):
    return math.log1p(x)
"""
TWO_PASS = """
import numpy as np
def variance(x):
    n = len(x)
    mean = np.sum(x) / n
    return np.sum((x - mean) ** 2) / (n - 1)
"""
ONE_PASS = """
import numpy as np
def variance(x):
    n = len(x)
    return (np.sum(x * x) - np.sum(x) ** 2 / n) / (n - 1)
"""
WELFORD = """
def variance(x):
    mean, m2 = 0.0, 0.0
    for k in range(len(x)):
        d = x[k] - mean
        mean += d / (k + 1)
        m2 += d * (x[k] - mean)
    return m2 / (len(x) - 1)
"""


def show(name, result):
    bound = result.error["parameters"]
    if "absolute_bound" not in bound:
        print(f"{name}: {result.status.name}, {bound['reason']}")
        return
    top = bound["contributors"][0]
    print(f"{name}: {result.status.name}, |error| <= {bound['absolute_bound']:.3g}, "
          f"{top['share']:.0%} from the {top['operation']} at line {top['line']}, column {top['column']}")


with quorlin.Context() as ctx:
    # log(1 + x) for small x: the addition rounds 1 + x, and the logarithm
    # magnifies that rounding; log1p never forms 1 + x.
    for name, code in (("log(1 + x)", NAIVE), ("log1p(x)", STABLE)):
        show(name, ctx.verify_code(r"\log(1+x)", code, ranges={"x": (1e-12, 1e-3)}))
    # The sample variance of n values in [1000, 1001], each form against its
    # own formula, read from the code (the TeX reader reads no sum inside
    # another sum's body). The one-pass form subtracts two sums near 10^6·n.
    data = {"x": (1000, 1001), "n_x": (2, 1000)}
    for name, code in (("two-pass variance", TWO_PASS), ("one-pass variance", ONE_PASS)):
        show(name, ctx.verify_code(quorlin.extract(code).ir, code, ranges=data))
    # Welford's update reads the mean it updates: no formula is read from it,
    # so there is no verdict and no bound.
    try:
        quorlin.extract(WELFORD)
    except quorlin.ExtractionRefused as refusal:
        print(f"Welford's variance: refused {refusal.rule} - {refusal}")
