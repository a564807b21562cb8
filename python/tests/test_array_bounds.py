"""The floating-point bound of array code, judged against the error NumPy's
run of the code makes, measured exactly (mpmath at 200 bits) on random
arrays and on the structured ones that bring out errors random arrays hide:
sorted, alternating in sign, all equal, at the range's ends. Every length
tried lies within the stated length range, which the bound covers whole."""

import math
import random

import pytest
import quorlin

np = pytest.importorskip("numpy")
mpmath = pytest.importorskip("mpmath")


def numpy(signature, body):
    return f"import numpy as np\n\n\ndef f({signature}):\n    return {body}\n"


def _mean(v):
    return mpmath.fsum(v) / len(v)


def _variance(v):
    m = _mean(v)
    return mpmath.fsum((e - m) ** 2 for e in v) / len(v)


def _lse(x, **_):
    return mpmath.log(mpmath.fsum(mpmath.exp(e) for e in x))


def _softmax(x, i):
    return mpmath.exp(x[i]) / mpmath.fsum(mpmath.exp(e) for e in x)


UNIT = {"n_x": (1, 1000)}
BOTH = {"n_x": (1, 1000), "n_y": (1, 1000)}

# name, code, ranges, the formula over the reals. A range of a scalar the
# cases call with: its ends and a point between are tried.
CASES = [
    ("log-sum-exp", numpy("x", "np.log(np.sum(np.exp(x)))"), {"x": (-20, 20), **UNIT}, _lse),
    ("log-sum-exp at 15", numpy("x", "np.log(np.sum(np.exp(x)))"), {"x": (-15, 15), **UNIT}, _lse),
    ("log-sum-exp, shifted", "import numpy as np\n\n\ndef f(x):\n    m = np.max(x)\n"
     "    return m + np.log(np.sum(np.exp(x - m)))\n", {"x": (-20, 20), **UNIT}, _lse),
    # A loop adds left to right, which the bound, for any order, covers.
    ("log-sum-exp, a loop", "import math\n\n\ndef f(x):\n    s = 0.0\n    for v in x:\n        s += math.exp(v)\n"
     "    return math.log(s)\n", {"x": (-20, 20), **UNIT}, _lse),
    ("softmax", numpy("x, i", "np.exp(x[i]) / np.sum(np.exp(x))"), {"x": (-20, 20), **UNIT}, _softmax),
    ("softmax, shifted", "import numpy as np\n\n\ndef f(x, i):\n    m = np.max(x)\n"
     "    return np.exp(x[i] - m) / np.sum(np.exp(x - m))\n", {"x": (-20, 20), **UNIT}, _softmax),
    ("mean", numpy("x", "np.mean(x)"), {"x": (-1, 1), **UNIT}, lambda x: _mean(x)),
    ("two-pass variance", numpy("x", "np.mean((x - np.mean(x)) ** 2)"), {"x": (-1, 1), **UNIT},
     lambda x: _variance(x)),
    ("np.var", numpy("x", "np.var(x)"), {"x": (-1, 1), **UNIT}, lambda x: _variance(x)),
    ("one-pass variance", numpy("x", "np.mean(x ** 2) - np.mean(x) ** 2"), {"x": (-1, 1), **UNIT},
     lambda x: _variance(x)),
    ("dot", numpy("x, y", "np.dot(x, y)"), {"x": (-1, 1), "y": (-1, 1), **UNIT},
     lambda x, y: mpmath.fsum(a * b for a, b in zip(x, y))),
    ("norm", numpy("x", "np.sqrt(np.sum(x ** 2))"), {"x": (0.5, 1), **UNIT},
     lambda x: mpmath.sqrt(mpmath.fsum(e * e for e in x))),
    # The sum of squares may be 0 at [-1, 1]: its square root is bounded
    # where each square is one multiplication, never below 0.
    ("norm at 0", numpy("x", "np.sqrt(np.dot(x, x))"), {"x": (-1, 1), **UNIT},
     lambda x: mpmath.sqrt(mpmath.fsum(e * e for e in x))),
    ("cosine similarity", numpy("x, y", "np.dot(x, y) / (np.sqrt(np.sum(x ** 2)) * np.sqrt(np.sum(y ** 2)))"),
     {"x": (0.5, 1), "y": (0.5, 1), **UNIT},
     lambda x, y: mpmath.fsum(a * b for a, b in zip(x, y)) /
     (mpmath.sqrt(mpmath.fsum(a * a for a in x)) * mpmath.sqrt(mpmath.fsum(b * b for b in y)))),
    ("z-score, sigma given", numpy("x, i, sigma", "(x[i] - np.mean(x)) / sigma"),
     {"x": (-1, 1), "σ": (0.5, 2), **UNIT}, lambda x, i, sigma: (x[i] - _mean(x)) / sigma),
    ("Welch's t, deviations given",
     numpy("x, y, sx, sy", "(np.mean(x) - np.mean(y)) / np.sqrt(sx ** 2 / len(x) + sy ** 2 / len(y))"),
     {"x": (-1, 1), "y": (-1, 1), "sx": (0.5, 2), "sy": (0.5, 2), **BOTH},
     lambda x, y, sx, sy: (_mean(x) - _mean(y)) / mpmath.sqrt(sx ** 2 / len(x) + sy ** 2 / len(y))),
    ("Cohen's d, deviation given", numpy("x, y, s", "(np.mean(x) - np.mean(y)) / s"),
     {"x": (-1, 1), "y": (-1, 1), "s": (0.5, 2), **BOTH}, lambda x, y, s: (_mean(x) - _mean(y)) / s),
]

# The code's names of scalars the ranges give by the theory's name.
SCALAR_RANGES = {"sigma": "σ"}
ARRAYS = ("x", "y")
LENGTHS = (1, 2, 7, 100, 1000)


def _arrays(lower, upper, n, rng):
    """The arrays tried for one range and length: random, sorted, alternating
    between the range's halves (in sign where it holds 0), all equal, at the
    ends, all at either end."""
    uniform = [rng.uniform(lower, upper) for _ in range(n)]
    middle = (lower + upper) / 2
    alternating = [rng.uniform(middle, upper) if i % 2 == 0 else rng.uniform(lower, middle) for i in range(n)]
    return {
        "random": uniform,
        "sorted": sorted(uniform),
        "alternating": alternating,
        "equal": [rng.uniform(lower, upper)] * n,
        "ends": [rng.choice((lower, upper)) for _ in range(n)],
        "upper": [float(upper)] * n,
        "lower": [float(lower)] * n,
    }


def _calls(ranges, signature, rng):
    """The arguments the code is called with: each array pattern at each
    length, with each scalar at its ends and a point within."""
    names = [name.strip() for name in signature.split(",")]
    arrays = [name for name in names if name in ARRAYS]
    for n in LENGTHS:
        for pattern in ("random", "sorted", "alternating", "equal", "ends", "upper", "lower"):
            values = {name: np.array(_arrays(*ranges[name], n, rng)[pattern]) for name in arrays}
            for scalar_pick in range(3):
                call = {}
                for name in names:
                    if name in values:
                        call[name] = values[name]
                    elif name == "i":
                        call[name] = (0, n - 1, int(np.argmax(values["x"])))[scalar_pick]
                    else:
                        lower, upper = ranges[SCALAR_RANGES.get(name, name)]
                        call[name] = (float(lower), float(upper), rng.uniform(lower, upper))[scalar_pick]
                yield call
                if not any(name not in values for name in names):
                    break


def worst_seen(code, ranges, exact, seed=0):
    """The largest |NumPy's result - the formula| over the calls tried."""
    scope = {}
    exec(compile(code, "<case>", "exec"), scope)
    signature = code.split("def f(")[1].split(")")[0]
    mpmath.mp.prec = 200
    worst = 0.0
    for call in _calls(ranges, signature, random.Random(seed)):
        computed = float(scope["f"](**call))
        exact_args = {name: [mpmath.mpf(float(e)) for e in value] if isinstance(value, np.ndarray) else
                      (value if name == "i" else mpmath.mpf(value)) for name, value in call.items()}
        error = abs(mpmath.mpf(computed) - exact(**exact_args))
        worst = max(worst, float(error))
    return worst


def bound_of(ctx, code, ranges):
    result = ctx.verify_code(quorlin.extract(code).ir, code, ranges=ranges)
    return result.error


@pytest.mark.parametrize("code, ranges, exact", [case[1:] for case in CASES], ids=[case[0] for case in CASES])
def test_array_code_is_bounded_and_the_bound_holds_for_every_array_tried(ctx, code, ranges, exact):
    error = bound_of(ctx, code, ranges)
    assert error["status"] == "INTERVAL_BOUND", error["parameters"].get("reason")
    bound = error["parameters"]["absolute_bound"]
    seen = worst_seen(code, ranges, exact)
    assert seen <= bound, (seen, bound)
    assert math.isfinite(bound) and bound > 0


def test_a_term_over_its_own_sum_is_read_within_zero_and_one_only_where_it_is_one_of_the_terms(ctx):
    softmax = numpy("x, i", "np.exp(x[i]) / np.sum(np.exp(x))")
    ranges = {"x": (-20, 20), "n_x": (1, 1000)}
    tight = bound_of(ctx, softmax, ranges)["parameters"]["absolute_bound"]
    assert tight < 1e-12
    # Shifted by the largest element, which every term reads alike.
    shifted = next(case[1] for case in CASES if case[0] == "softmax, shifted")
    assert bound_of(ctx, shifted, ranges)["parameters"]["absolute_bound"] < 1e-12
    # Over another array's sum, or a sum of other terms, the quotient is no
    # such ratio: its value reaches e^40, and so may its error.
    for other, box in ((numpy("x, y, i", "np.exp(x[i]) / np.sum(np.exp(y))"),
                        {"x": (-20, 20), "y": (-20, 20), "n_y": (1, 1000)}),
                       (numpy("x, i", "np.exp(2 * x[i]) / np.sum(np.exp(x))"), ranges)):
        error = bound_of(ctx, other, box)
        if error["status"] == "INTERVAL_BOUND":
            assert error["parameters"]["absolute_bound"] > 1e3 * tight, other


def test_a_sum_over_part_of_the_array_is_no_sum_of_all_its_terms_whatever_its_count_is_named(ctx):
    # A loop over the first n_x elements, n_x the code's own parameter: x[i]
    # may lie past them, so the quotient reaches the elements' range over
    # the smallest sum, and its error with it, whether the count is named
    # n_x (the name the reader gives an array's length) or m.
    loop = ("def f(x, i, {n}):\n    s = 0.0\n    for j in range({n}):\n        s += x[j]\n"
            "    return x[i] / s\n")
    bounds = [bound_of(ctx, loop.format(n=n), {"x": (1.0, 1000.0), n: (1, 3)})["parameters"]["absolute_bound"]
              for n in ("n_x", "m")]
    assert bounds[0] == bounds[1]
    # x = [1, 1, 999.9], n = 1, i = 2: the quotient 999.9 itself rounds by
    # up to half an ulp of its binade.
    assert bounds[0] >= 2.0 ** -53 * 512
    # The array's length is named apart from the parameter: the product of a
    # sum and an unrelated count is not the sum times the array's length.
    theory = quorlin.extract(numpy("x", "np.sum(x) * len(x)")).ir
    clash = numpy("x, n_x", "np.sum(x) * n_x")
    assert ctx.verify_code(theory, clash).status is quorlin.Status.DIVERGED
    assert "length n_x_2" in " ".join(quorlin.extract(clash).assumptions)


def test_the_means_error_has_no_first_order_weight_in_the_squared_deviations_from_it(ctx):
    ranges = {"x": (-1, 1), "n_x": (1, 1000)}

    def inside_the_mean(body):
        parameters = bound_of(ctx, numpy("x", body), ranges)["parameters"]
        # The mean is the second operand of the deviation squared in the sum.
        return parameters["absolute_bound"], [c for c in parameters["contributors"]
                                              if c["path"].startswith("/args/1/body/args/0/args/1")]

    centered, blamed = inside_the_mean("np.mean((x - np.mean(x)) ** 2)")
    assert blamed == []
    # Half the mean is no mean: the deviations do not sum to 0, and its
    # error weighs to first order.
    _, blamed = inside_the_mean("np.mean((x - np.mean(x) / 2) ** 2)")
    assert blamed and blamed[0]["operation"] == "summation"
    assert centered < 5e-13


def test_an_inner_product_over_the_norms_of_its_own_arrays_is_read_within_minus_one_and_one(ctx):
    ranges = {"x": (0.5, 1), "y": (0.5, 1), "n_x": (1, 1000)}
    cosine = next(case[1] for case in CASES if case[0] == "cosine similarity")
    tight = bound_of(ctx, cosine, ranges)["parameters"]["absolute_bound"]
    assert tight < 3e-13
    # Over the norm of x twice the quotient may reach 4.
    other = numpy("x, y", "np.dot(x, y) / (np.sqrt(np.sum(x ** 2)) * np.sqrt(np.sum(x ** 2)))")
    assert bound_of(ctx, other, ranges)["parameters"]["absolute_bound"] > 2 * tight


@pytest.mark.parametrize("body, lengths, reason", [
    ("np.max(x)", (0, 10), "the maximum at line 5, column 11 may be taken over no elements on the box"),
    ("np.min(x)", (0, 10), "the minimum at line 5, column 11 may be taken over no elements on the box"),
    ("np.max(x)", (1, 10), None),
    ("np.max(np.exp(x))", (1, 10), "a maximum of values other than an array's elements"),
])
def test_the_largest_element_is_an_element_read_exactly_of_a_count_that_holds_one(ctx, body, lengths, reason):
    error = bound_of(ctx, numpy("x", body), {"x": (-1, 1), "n_x": lengths})
    if reason is None:
        assert error["status"] == "INTERVAL_BOUND" and error["parameters"]["absolute_bound"] == 0
    else:
        assert error["status"] == "BOUND_UNRESOLVED" and reason in error["parameters"]["reason"]


def test_where_the_forward_enclosure_gives_the_bound_its_parts_add_up_to_it(ctx):
    parameters = bound_of(ctx, numpy("x", "np.log(np.sum(np.exp(x)))"), {"x": (-20, 20), "n_x": (1, 1000)})["parameters"]
    assert "forward_enclosure" in parameters
    # Each rounding's part: the sum's additions, the log, the exp, and what
    # no single rounding accounts for, adding up to the bound.
    contributors = parameters["contributors"]
    assert [c["operation"] for c in contributors] == ["summation", "log", "exp"]
    assert all(c["line"] == 5 for c in contributors)
    total = sum(c["bound"] for c in contributors) + parameters["higher_order"]
    assert total == pytest.approx(parameters["absolute_bound"], rel=1e-9)
    assert contributors[0]["share"] > 0.8
    # A scalar formula keeps its contributors, which add up with the
    # higher-order part to what was taken.
    scalar = bound_of(ctx, "def f(a, b):\n    return a * b + a\n", {"a": (1, 2), "b": (1, 2)})["parameters"]
    assert "forward_enclosure" not in scalar and scalar["contributors"]
