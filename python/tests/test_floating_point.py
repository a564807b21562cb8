"""How far the user's code can stray from the formula in floating point
(Context.verify_code with ranges=): the bound against errors computed
exactly at random inputs, the stable form against the naive one with the
operation to blame, the obligation a loop in floating point leaves
discharged, the refusals that say why there is no bound, the displays that
show it, and the result without ranges unchanged."""

import json
import math
import os
import random
import re
import subprocess
import sys
import textwrap
from fractions import Fraction

import pytest
import quorlin
from conftest import SOURCE_DIR
from quorlin import _floating_point


def code(text):
    return textwrap.dedent(text).lstrip("\n")


NAIVE = code("""
    import math
    def f(x):
        return math.log(1 + x)
    """)
STABLE = code("""
    import math
    def f(x):
        return math.log1p(x)
    """)
SMALL = {"x": (1e-12, 1e-3)}

SQUARES = code("""
    def f(x):
        s = 0.0
        for i in range(len(x)):
            s += x[i] * x[i]
        return s
    """)


def test_the_stable_form_is_bounded_a_hundred_times_tighter_and_the_addition_is_to_blame(ctx):
    naive = ctx.verify_code(r"\log(1+x)", NAIVE, ranges=SMALL)
    stable = ctx.verify_code(r"\log(1+x)", STABLE, ranges=SMALL)
    assert naive.error["status"] == stable.error["status"] == "INTERVAL_BOUND"
    naive_bound = naive.error["parameters"]["absolute_bound"]
    stable_bound = stable.error["parameters"]["absolute_bound"]
    assert naive_bound >= 100 * stable_bound
    top = naive.error["parameters"]["contributors"][0]
    # `1 + x` at line 3, column 20, as Python's ast counts it.
    assert (top["operation"], top["line"], top["column"]) == ("addition", 3, 20)
    assert top["share"] > 0.9
    # The formula is proven away from 0 on the box, so a relative bound is
    # given: the stable form's is a few units of the last place.
    assert stable.error["parameters"]["relative_bound"] < 1e-15
    assert "log1p within 4 ulp" in " ".join(stable.error["assumptions"])


def test_a_loop_in_floating_point_has_its_obligation_discharged_by_a_bound_that_holds(ctx):
    result = ctx.verify_code(r"\sum_{i=1}^{n} x_{i}^{2}", SQUARES, rename={"n_x": "n"},
                             ranges={"x": (-1.5, 2.0), "n": (1, 60)})
    assert result.status.name in ("EXACT_EQUALITY", "ALGEBRAIC_EQUALITY")
    assert "FLOATING_REDUCTION_ERROR_BOUND" in result.json["reconstruction"]["proof_obligations"]
    parameters = result.error["parameters"]
    assert parameters["discharges"] == ["FLOATING_REDUCTION_ERROR_BOUND"]
    assert any("any summation order" in a for a in result.error["assumptions"])
    bound = parameters["absolute_bound"]
    # The code run in binary64 against the sum computed exactly in rationals,
    # in the code's order and in the reverse order.
    generator = random.Random(123)
    largest = 0.0
    for _ in range(300):
        x = [generator.uniform(-1.5, 2.0) for _ in range(generator.randint(1, 60))]
        exact = sum(Fraction(v) * Fraction(v) for v in x)
        for order in (x, x[::-1]):
            s = 0.0
            for v in order:
                s += v * v
            largest = max(largest, abs(Fraction(s) - exact))
    assert largest <= bound
    assert bound <= 50 * largest


def test_without_ranges_the_result_is_unchanged_and_with_them_only_its_error_is_added(ctx):
    without = ctx.verify_code(r"\log(1+x)", NAIVE)
    assert without.error is None
    with_ranges = ctx.verify_code(r"\log(1+x)", NAIVE, ranges=SMALL)
    written = with_ranges.json
    assert written["error"]["status"] == "INTERVAL_BOUND"
    written["error"] = None
    assert written == without.json


def test_no_bound_where_the_verdict_does_not_show_the_code_computing_the_formula(ctx):
    slip = ctx.verify_code(r"\log(1+x)", NAIVE.replace("1 + x", "2 + x"), ranges=SMALL)
    assert slip.status.name == "DIVERGED"
    assert slip.error["status"] == "BOUND_UNRESOLVED"
    assert "the verdict is DIVERGED" in slip.error["parameters"]["reason"]


@pytest.mark.parametrize("text, ranges, reason", [
    ("def f(x):\n    return 1 / (x - 1)\n", {"x": (0, 2)}, "the division at line 2, column 11 may divide by zero"),
    ("import math\ndef f(x):\n    return math.exp(x)\n", {"x": (0, 1000)}, "the exp at line 3, column 11 may"),
    ("import math\ndef f(a, b):\n    return math.hypot(a, b)\n", {"a": (1, 2), "b": (1, 2)},
     "the code calls math.hypot, read as sqrt(a**2 + b**2)"),
    ("def f(x, g):\n    return g(x) + 1\n", {"x": (1, 2)},
     "the code calls an opaque function (line 2: g read as an opaque function)"),
])
def test_refusals_say_why_and_where(ctx, text, ranges, reason):
    functions = ["g"] if "g)" in text else []
    theory = quorlin.extract(text, functions=functions).ir
    result = ctx.verify_code(theory, text, functions=functions, ranges=ranges)
    assert result.error["status"] == "BOUND_UNRESOLVED"
    assert reason in result.error["parameters"]["reason"]
    assert reason in repr(result)


def test_ranges_that_are_no_box_are_refused(ctx):
    with pytest.raises(TypeError, match=r"ranges\['x'\] must be \(lower, upper\)"):
        ctx.verify_code(r"\log(1+x)", NAIVE, ranges={"x": 1})
    with pytest.raises(TypeError, match=r"ranges\['x'\] must be \(lower, upper\)"):
        ctx.verify_code(r"\log(1+x)", NAIVE, ranges={"x": (True, 1)})
    with pytest.raises(ValueError, match="must be finite"):
        ctx.verify_code(r"\log(1+x)", NAIVE, ranges={"x": (0, math.inf)})
    with pytest.raises(ValueError, match="ranges names 'y', which the code does not read; the names accepted: x$"):
        ctx.verify_code(r"\log(1+x)", NAIVE, ranges={"x": (0, 1), "y": (0, 1)})


def named_box(reason):
    """The sub-box a reason names, each name in [lower, upper], as floats;
    an end printed null (an overflowed midpoint) fails the float reading."""
    box = {}
    for name, lower, upper in re.findall(r"(\w+) in \[([^,\]]+), ([^\]]+)\]", reason):
        low, high = float(lower), float(upper)
        assert math.isfinite(low) and math.isfinite(high) and low <= high, reason
        box[name] = (low, high)
    return box


def test_boxes_near_the_largest_double_are_finite_and_a_domain_is_left_only_where_its_edge_is_reached(ctx):
    # Ends of opposite signs near the largest double: the range's width
    # passes it; every midpoint stays finite, and the sum is bounded.
    wide = ctx.verify_code("x + y", "def f(x, y):\n    return x + y\n", ranges={"x": (-1.7e308, 1.7e308), "y": (1, 2)})
    assert wide.error["status"] == "INTERVAL_BOUND"
    assert wide.error["parameters"]["absolute_bound"] >= 1.7e308 * 2.0 ** -53
    overflow = ctx.verify_code("x - y", "def f(x, y):\n    return x - y\n",
                               ranges={"x": (-1.7e308, 1.7e308), "y": (-1.7e308, 1.7e308)})
    reason = overflow.error["parameters"]["reason"]
    assert "the subtraction at line 2, column 11 may overflow on the box" in reason
    box = named_box(reason)
    (x_low, x_high), (y_low, y_high) = box["x"], box["y"]
    assert x_high / 2 - y_low / 2 > sys.float_info.max / 2 or x_low / 2 - y_high / 2 < -sys.float_info.max / 2
    # log(1 + x) far from 0 never nears the edge of log's domain: bounded
    # over 616 decades and near the largest double, within a few ulps of
    # log(1e308) = 709.2.
    for ranges in ({"x": (1e-308, 1e308)}, {"x": (1e300, 1e308)}):
        error = ctx.verify_code(r"\log(1+x)", NAIVE, ranges=ranges).error
        assert error["status"] == "INTERVAL_BOUND", error["parameters"]
        assert 709.2 * 2.0 ** -53 <= error["parameters"]["absolute_bound"] < 1e-11
    # Where a box is named as leaving it, 1 + x reaches 0 on it (as computed,
    # within 2^-53 of 1 + x, where the reason says so).
    for ranges in ({"x": (-2, 1)}, {"x": (-1.7e308, 1e308)}):
        reason = ctx.verify_code(r"\log(1+x)", NAIVE, ranges=ranges).error["parameters"]["reason"]
        assert "the log at line 3, column 11 may leave its domain on the box" in reason
        low, high = named_box(reason)["x"]
        slack = 2.0 ** -53 * (1 + abs(high)) if "(its operand as computed)" in reason else 0.0
        assert 1 + low - slack <= 0, reason


def test_a_length_past_two_to_the_53_is_refused_for_that_reason(ctx):
    with pytest.raises(quorlin.QuorlinError, match=r"the length `n` must not pass 2\^53"):
        ctx.verify_code(r"\sum_{i=1}^{n} x_{i}^{2}", SQUARES, rename={"n_x": "n"},
                        ranges={"x": (-1.5, 2.0), "n": (1, 2 ** 60)})
    with pytest.raises(quorlin.QuorlinError, match="the length `n` must range over non-negative integers"):
        ctx.verify_code(r"\sum_{i=1}^{n} x_{i}^{2}", SQUARES, rename={"n_x": "n"},
                        ranges={"x": (-1.5, 2.0), "n": (-5, -1)})


ZSCORE = "def z(x, mu, sigma):\n    return (x - mu) / sigma\n"
SWAPPED = "def f(a, b):\n    return a - 2 * b\n"

# (theory, code, rename, ranges, what the call does): the names a range may
# be given by, the code's as read (σ, n_x), the theory's after rename or as
# the verdict paired them, a name rename renamed, each with one meaning.
NAMED_RANGES = [
    (r"\sum_{i=1}^{n} x_{i}^{2}", SQUARES, {"n_x": "n"}, {"x": (-1, 1), "n": (1, 8)}, "bound"),
    (r"\sum_{i=1}^{n} x_{i}^{2}", SQUARES, {"n_x": "n"}, {"x": (-1, 1), "n_x": (1, 8)}, "bound"),
    (r"\sum_{i=1}^{n} x_{i}^{2}", SQUARES, None, {"x": (-1, 1), "n": (1, 8)}, "bound"),
    (r"\sum_{i=1}^{n} x_{i}^{2}", SQUARES, None, {"x": (-1, 1), "n_x": (1.0, 8.0)}, "bound"),
    (r"\frac{x-μ}{s}", ZSCORE, None, {"x": (0, 1), "μ": (0, 1), "s": (1, 2)}, "bound"),
    (r"\frac{x-μ}{s}", ZSCORE, None, {"x": (0, 1), "μ": (0, 1), "σ": (1, 2)}, "bound"),
    (r"\frac{x-μ}{s}", ZSCORE, None, {"x": (0, 1), "μ": (0, 1), "sigma": (1, 2)},
     "ranges names 'sigma', which the code does not read; the names accepted: s, x, μ, σ"),
    (r"\frac{x-μ}{s}", ZSCORE, None, {"x": (0, 1), "μ": (0, 1), "s": (1, 2), "σ": (1, 2)},
     "ranges names 's' and 'σ', both σ: give one range"),
    # a and b swapped by rename: the code's a is the theory's b, so "a"
    # names two of the code's names.
    ("b - 2·a", SWAPPED, {"a": "b", "b": "a"}, {"a": (0, 1), "b": (0, 1)},
     "ranges names 'a', which stands for a and b: name one; the names accepted: a, b"),
    (r"\sum_{i=1}^{n} x_{i}^{2}", SQUARES, {"n_x": "n"}, {"x": (-1, 1), "n": (1.5, 10.0)},
     "ranges\\['n'\\]: 1.5 is not an integer, and the length n ranges over integers"),
    (r"\sum_{i=1}^{n} x_{i}^{2}", SQUARES, None, {"x": (-1, 1), "n": (1, 9.5)},
     "ranges\\['n'\\]: 9.5 is not an integer, and the length n_x ranges over integers"),
]


@pytest.mark.parametrize("theory, code, rename, ranges, outcome", NAMED_RANGES)
def test_ranges_are_named_as_the_theory_or_the_code_names_them_with_one_meaning(ctx, theory, code, rename, ranges,
                                                                              outcome):
    if outcome != "bound":
        with pytest.raises(ValueError, match=outcome):
            ctx.verify_code(theory, code, rename=rename, ranges=ranges)
        return
    result = ctx.verify_code(theory, code, rename=rename, ranges=ranges)
    assert result.proven_equal and result.error["status"] == "INTERVAL_BOUND", result.error
    # The bound is the one the code's own names give.
    own = {"n": "n_x"} if rename is None else {}
    same = ctx.verify_code(theory, code, rename=rename, ranges={own.get(k, k) if k != "s" else "σ": v
                                                                 for k, v in ranges.items()})
    assert same.error == result.error


# Range ends at the edges of what a double holds: a Python int past the
# largest double is refused naming the end, never sent as JSON the library
# refuses; an int within it, the largest double itself, reads.
RANGE_ENDS = [
    ({"x": (1, 10 ** 400)}, ValueError, r"ranges\['x'\]: the upper end, an integer of 401 digits, is past the "
     r"largest double \(1.7976931348623157e\+308\)"),
    ({"x": (-10 ** 400, 1)}, ValueError, r"ranges\['x'\]: the lower end, an integer of 401 digits"),
    ({"x": (1, int(sys.float_info.max) + 1)}, ValueError, "the upper end, an integer of 309 digits"),
    ({"x": (1, 10 ** 5000)}, ValueError, "the upper end, an integer of 5,001 digits"),
    ({"x": (1, math.inf)}, ValueError, "must be finite"),
    ({"x": (-math.inf, 1)}, ValueError, "must be finite"),
    ({"x": (1, int(sys.float_info.max))}, None, None),
    ({"x": (1, 10 ** 30)}, None, None),
]


@pytest.mark.parametrize("ranges, error, words", RANGE_ENDS)
def test_a_range_end_past_the_largest_double_is_refused_naming_the_end(ctx, ranges, error, words):
    if error is None:
        # Read: the bound is refused for an overflow on the box, not the text.
        result = ctx.verify_code(r"\log(1+x)", NAIVE, ranges=ranges)
        assert result.error["status"] in ("INTERVAL_BOUND", "BOUND_UNRESOLVED")
        return
    with pytest.raises(error, match=words):
        ctx.verify_code(r"\log(1+x)", NAIVE, ranges=ranges)


def _left_to_right_error(terms, x):
    """|the terms added left to right in binary64 - their exact sum| at x,
    each term a (coefficient, power) pair, its coefficient times x to the
    power as Python computes ``c*x**k``."""
    computed = 0.0
    exact = Fraction(0)
    for k, (coefficient, power) in enumerate(terms):
        term = coefficient * x ** power
        computed = term if k == 0 else computed + term
        exact += Fraction(coefficient) * Fraction(x) ** power
    return abs(Fraction(computed) - exact)


# Sums of many terms written out, which the reader writes as one node: the
# bound is of the code's own left-to-right order, at least the error seen at
# points of the box.
MANY_TERMS = [
    ("200 terms", " + ".join(f"x*{k}.5" for k in range(1, 201)), r"\sum_{k=1}^{200} (k+0.5)·x", (),
     [(k + 0.5, 1) for k in range(1, 201)], (1.0, 2.0)),
    ("a degree-80 polynomial", " + ".join(f"x**{k}" for k in range(81)), r"\frac{x^{81}-1}{x-1}", (),
     [(1, k) for k in range(81)], (1.5, 2.0)),
]


@pytest.mark.parametrize("source, theory, readings, terms, box", [row[1:] for row in MANY_TERMS],
                         ids=[row[0] for row in MANY_TERMS])
def test_a_sum_of_many_terms_is_bounded_as_the_code_adds_it(ctx, source, theory, readings, terms, box):
    result = ctx.verify_code(theory, f"def f(x):\n    return {source}\n", readings=readings, ranges={"x": box})
    assert result.status == quorlin.Status.ALGEBRAIC_EQUALITY
    assert result.error["status"] == "INTERVAL_BOUND", result.error
    bound = Fraction(result.error["parameters"]["absolute_bound"])
    randomness = random.Random(128)
    points = [box[0], box[1]] + [randomness.uniform(*box) for _ in range(200)]
    seen = [_left_to_right_error(terms, x) for x in points]
    assert max(seen) > 0
    assert all(error <= bound for error in seen)


def test_the_bound_is_shown_in_repr_notebook_certificate_and_audit_bundle(ctx):
    result = ctx.verify_code(r"\log(1+x)", NAIVE, ranges=SMALL)
    shown = _floating_point.summary(result.error)
    assert shown.startswith("floating-point error <= 1.1")
    assert "mostly the addition at line 3, column 20" in repr(result)
    assert "floating-point error ≤" in result._repr_latex_()
    assert '"absolute_bound"' in result.tex and "INTERVAL_BOUND" in result.tex
    assert json.dumps(result.audit_bundle()).count('"absolute_bound"') >= 1


def test_the_table_of_calls_not_computed_as_read_names_calls_the_extraction_reads(ctx):
    for row in _floating_point.NOT_AS_COMPUTED:
        module, name = row.callee.rsplit(".", 1)
        alias = "np" if module == "numpy" else module
        arguments = "a, b" if name == "hypot" else "a"
        text = f"import {module}{' as np' if module == 'numpy' else ''}\ndef f(a, b):\n    return {alias}.{name}({arguments})\n"
        reason = _floating_point.not_as_computed(quorlin.extract(text, _places=True).ir)
        assert reason is not None and f"calls {row.callee}," in reason, row
        # The formula compared never carries the places.
        assert "source_span" not in json.dumps(quorlin.extract(text).ir)


def fenced(section, info):
    start = section.index(f"```{info}\n") + len(f"```{info}\n")
    return section[start:section.index("```\n", start)]


def test_the_example_is_quoted_whole_and_prints_what_the_page_shows():
    page = (SOURCE_DIR / "docs" / "python.md").read_text(encoding="utf-8")
    section = page[page.index("\n## How accurate is my code\n"):]
    section = section[:section.index("\n## ", 1)]
    example = SOURCE_DIR / "examples" / "how_accurate.py"
    assert fenced(section, "python") == example.read_text(encoding="utf-8")
    environment = dict(os.environ, PYTHONPATH=str(SOURCE_DIR / "python"))
    printed = subprocess.run([sys.executable, str(example)], capture_output=True, env=environment)
    assert printed.returncode == 0, printed.stderr.decode()
    assert printed.stdout.decode() == fenced(section, "text")
