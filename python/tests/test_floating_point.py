"""How far the user's code can stray from the formula in floating point
(Context.verify_code with ranges=): the bound against errors computed
exactly at random inputs, the stable form against the naive one with the
operation to blame, the obligation a loop in floating point leaves
discharged, the refusals that say why there is no bound, the displays that
show it, and the result without ranges unchanged."""

import ast
import json
import math
import os
import platform
import random
import re
import subprocess
import sys
import textwrap
from fractions import Fraction

import pytest
import quorlin
from conftest import SOURCE_DIR
from quorlin import _floating_point, _functions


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
    # math.log1p calls the C library: its documented 1 ulp.
    assert "log1p within 1 ulp (the GNU C library's documented figure, for Python's math)" in stable.error["assumptions"]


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
    # The addition near 1.7e308 (in the binade of 2^1023) is taken at half
    # an ulp there, 2^970.
    assert wide.error["parameters"]["absolute_bound"] >= 2.0 ** 970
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
        arguments = ", ".join("ab"[:_functions.BY_CALLEE[row.callee].arity])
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


def example_texts(name):
    """The module-level texts an example assigns, read from its syntax tree."""
    tree = ast.parse((SOURCE_DIR / "examples" / name).read_text(encoding="utf-8"))
    return {node.targets[0].id: node.value.value for node in tree.body
            if isinstance(node, ast.Assign) and isinstance(node.value, ast.Constant)
            and isinstance(node.value.value, str)}


def test_the_readme_and_page_examples_finish_within_the_work_budget(ctx):
    # Not a stopwatch: each bound's search converges ("complete") before the
    # work budget ends, so the bound is within 1% of the largest enclosure at
    # a point and no diagnostic is given.
    page = example_texts("how_accurate.py")
    readme = example_texts("verify_code.py")
    variance = {"x": (1000, 1001), "n_x": (2, 1000)}
    calls = [
        (r"\log(1+x)", page["NAIVE"], {"ranges": SMALL}),
        (r"\log(1+x)", page["STABLE"], {"ranges": SMALL}),
        (quorlin.extract(page["TWO_PASS"]).ir, page["TWO_PASS"], {"ranges": variance}),
        (quorlin.extract(page["ONE_PASS"]).ir, page["ONE_PASS"], {"ranges": variance}),
        (readme["PAPER"], readme["NUMPY"], {"readings": ["IMPLICIT_PRODUCT"], "rename": {"n_y": "n"},
                                            "ranges": {"y": (0, 1), "p": (0, 1), "n": (1, 1000)}}),
    ]
    for theory, text, options in calls:
        search = ctx.verify_code(theory, text, **options).error["parameters"]["search"]
        assert search["complete"] is True and "diagnostic" not in search, (text, search)
        assert search["boxes"] >= 1


PLACED = [
    # (code, ranges, an operation to blame, its line and column)
    ("import numpy as np\ndef f(y: np.ndarray, p: np.ndarray):\n    return np.mean((y - p) ** 2)\n",
     {"y": (0, 1), "p": (0, 1), "n_y": (1, 1000)}, "summation", 3, 11),
    (SQUARES, {"x": (0, 1), "n_x": (1, 1000)}, "summation", 4, 8),
    ("import numpy as np\ndef f(x: np.ndarray, y: np.ndarray):\n    return x @ y\n",
     {"x": (0, 1), "y": (0, 1), "n_x": (1, 1000)}, "summation", 3, 11),
    ("import numpy as np\ndef f(x: np.ndarray):\n    return np.sum(x) ** 2\n",
     {"x": (0, 1), "n_x": (1, 1000)}, "summation", 3, 11),
    ("def f(x):\n    return 0.1 * x + 331.4\n", {"x": (0, 1)}, "literal", 2, 21),
]


@pytest.mark.parametrize("text, ranges, operation, line, column", PLACED)
def test_every_contributor_has_the_place_of_the_code_that_wrote_it(ctx, text, ranges, operation, line, column):
    # The parts a construct's reading writes itself (the sum and division of
    # np.mean, a loop's accumulation, the sum of @) and each literal are
    # computed where the code writes them.
    result = ctx.verify_code(quorlin.extract(text).ir, text, ranges=ranges)
    contributors = result.error["parameters"]["contributors"]
    assert all(isinstance(c["line"], int) and isinstance(c["column"], int) for c in contributors), contributors
    first = next(c for c in contributors if c["operation"] == operation)
    assert (first["line"], first["column"]) == (line, column)
    assert first["share"] >= 0.4
    assert " at /" not in repr(result)


def test_a_part_the_bound_does_not_read_is_named_by_its_place_in_the_code(ctx):
    text = "import math\ndef f(x, y):\n    return 2 * math.tan(x) ** y\n"
    result = ctx.verify_code(quorlin.extract(text).ir, text, ranges={"x": (0.5, 1), "y": (1, 2)})
    reason = result.error["parameters"]["reason"]
    assert "at line 3, column 15, which the bound does not read" in reason, reason
    assert " at /" not in reason

def _members_read(function_names):
    """The member names the named functions of _floating_point read from a
    record: the texts they look up with ``.get(...)`` or ``[...]``."""
    import ast
    import inspect
    tree = ast.parse(inspect.getsource(_floating_point))
    names = set()
    for definition in tree.body:
        if not isinstance(definition, ast.FunctionDef) or definition.name not in function_names:
            continue
        for node in ast.walk(definition):
            key = None
            if (isinstance(node, ast.Call) and isinstance(node.func, ast.Attribute) and node.func.attr == "get"
                    and node.args):
                key = node.args[0]
            elif isinstance(node, ast.Subscript):
                key = node.slice
            if isinstance(key, ast.Constant) and isinstance(key.value, str):
                names.add(key.value)
    return names


def test_the_members_the_summary_reads_are_those_the_library_writes(ctx):
    # Every member name summary and _place read stands in a record the
    # library answers: a bound given, its contributors, and a bound refused.
    given = ctx.verify_code(r"\log(1+x)", NAIVE, ranges=SMALL).error
    refused = ctx.verify_code(r"\log(x)", code("""
        import math
        def f(x):
            return math.log(x)
        """), ranges={"x": (0.0, 1.0)}).error
    assert refused["status"] == "BOUND_UNRESOLVED"
    written = set(given) | set(given["parameters"]) | set(refused["parameters"])
    for contributor in given["parameters"]["contributors"]:
        written |= set(contributor)
    read = _members_read({"summary", "_place"})
    assert read, "no member names found in summary"
    assert read <= written, sorted(read - written)
    # And what the summary shows of them.
    shown = _floating_point.summary(given)
    assert shown.startswith("floating-point error <= ") and "mostly the addition at line 3, column 20" in shown
    assert _floating_point.summary(refused) == refused["parameters"]["reason"]


def _accuracy_table():
    """docs/error-claims.md's table of library functions: each function's
    NumPy callees and NumPy's documented ulps."""
    page = open(os.path.join(SOURCE_DIR, "docs", "error-claims.md"), encoding="utf-8").read()
    header = "| function | its callees in Python's math and builtins | the C library's documented ulps |"
    rows = page[page.index(header):].split("\n")[2:]
    table = {}
    for row in rows:
        if not row.startswith("|"):
            break
        cells = [cell.strip() for cell in row.strip("|").split("|")]
        table[cells[0]] = (cells[3], float(cells[4].split()[0]))
    return table


def test_numpy_errs_here_by_no_more_than_the_figure_the_bound_takes_for_it():
    # Each function's NumPy figure against the largest error NumPy's own
    # loop shows over a sample, measured against a 200-bit reference in ulps
    # of the exact result's binade.
    np = pytest.importorskip("numpy")
    mpmath = pytest.importorskip("mpmath")
    mpmath.mp.prec = 200
    rng = random.Random(131)

    def spread(low, high):
        return lambda: rng.uniform(low, high) * (1.0 if rng.random() < 0.5 else 2.0 ** -40)

    def decades(low, high):
        return lambda: math.exp(rng.uniform(math.log(low), math.log(high)))

    functions = {
        "abs": (np.abs, abs, spread(-1e300, 1e300)),
        "sqrt": (np.sqrt, mpmath.sqrt, decades(1e-300, 1e300)),
        "exp": (np.exp, mpmath.exp, spread(-700, 700)),
        "log": (np.log, mpmath.log, decades(1e-300, 1e300)),
        "sin": (np.sin, mpmath.sin, spread(-1e4, 1e4)),
        "cos": (np.cos, mpmath.cos, spread(-1e4, 1e4)),
        "sinh": (np.sinh, mpmath.sinh, spread(-700, 700)),
        "cosh": (np.cosh, mpmath.cosh, spread(-700, 700)),
        "tanh": (np.tanh, mpmath.tanh, spread(-20, 20)),
        "log1p": (np.log1p, mpmath.log1p, decades(1e-300, 1e300)),
        "expm1": (np.expm1, mpmath.expm1, spread(-700, 700)),
    }

    def ulps(computed, exact):
        if exact == 0:
            return abs(computed) / 2.0 ** -1074
        _, exponent = mpmath.frexp(exact)
        unit = mpmath.ldexp(1, max(int(exponent) - 53, -1074))
        return float(abs(mpmath.mpf(computed) - exact) / unit)

    table = _accuracy_table()
    assert set(table) == set(functions) | {"pow"}
    for name, (callees, figure) in table.items():
        assert f"numpy." in callees, name
        if name == "pow":
            bases = np.array([rng.uniform(0.0, 100.0) for _ in range(2000)])
            powers = np.array([rng.uniform(-60.0, 60.0) for _ in range(2000)])
            computed = np.power(bases, powers)
            exact = [mpmath.power(mpmath.mpf(b), mpmath.mpf(p)) for b, p in zip(bases, powers)]
        else:
            numpy_function, reference, draw = functions[name]
            points = np.array([draw() for _ in range(2000)])
            computed = numpy_function(points)
            exact = [reference(mpmath.mpf(float(x))) for x in points]
        largest = max(ulps(float(c), e) for c, e in zip(computed, exact))
        assert largest <= figure, (name, largest)


@pytest.mark.parametrize("text, assumption", [
    ("import math\ndef f(x):\n    return math.log1p(x)\n",
     "log1p within 1 ulp (the GNU C library's documented figure, for Python's math)"),
    ("import numpy as np\ndef f(x):\n    return np.log1p(x)\n",
     "log1p within 4 ulp (NumPy's documented figure, for its own loops)"),
    ("import math\ndef f(x):\n    return math.pow(x, 2.5)\n",
     "pow within 1 ulp (the GNU C library's documented figure, for Python's math)"),
    ("import numpy as np\ndef f(x):\n    return np.power(x, 2.5)\n",
     "pow within 4 ulp (NumPy's documented figure, for its own loops)"),
    ("def f(x):\n    return x ** 2.5\n",
     "pow within 1 ulp (the GNU C library's documented figure, for Python's math)"),
])
def test_the_accuracy_taken_is_that_of_the_library_the_code_calls(ctx, text, assumption):
    if platform.libc_ver()[0] != "glibc":
        pytest.skip("the C library's figures are the GNU C library's")
    theory = r"\log(1+x)" if "log1p" in text else r"x^{2.5}"
    result = ctx.verify_code(theory, text, ranges={"x": (1e-3, 2.0)})
    assert result.error["status"] == "INTERVAL_BOUND"
    assert assumption in result.error["assumptions"], result.error["assumptions"]


def test_math_log1p_is_bounded_at_the_c_librarys_figure_and_holds():
    mpmath = pytest.importorskip("mpmath")
    mpmath.mp.prec = 200
    ctx = quorlin.Context()
    math_bound = ctx.verify_code(r"\log(1+x)", STABLE, ranges=SMALL).error["parameters"]["absolute_bound"]
    numpy_bound = ctx.verify_code(r"\log(1+x)", STABLE.replace("import math", "import numpy as np")
                                  .replace("math.log1p", "np.log1p"), ranges=SMALL).error["parameters"]["absolute_bound"]
    # NumPy's 4 ulps against the C library's 1.
    assert numpy_bound > 3 * math_bound
    rng = random.Random(1)
    seen = 0.0
    for _ in range(3000):
        x = math.exp(rng.uniform(math.log(1e-12), math.log(1e-3)))
        seen = max(seen, abs(float(mpmath.mpf(math.log1p(x)) - mpmath.log1p(mpmath.mpf(x)))))
    assert seen <= math_bound


SIGMOID = code("""
    import math
    def f(x):
        if x >= 0:
            return 1 / (1 + math.exp(-x))
        z = math.exp(x)
        return z / (1 + z)
    """)


@pytest.mark.parametrize("text, ranges, exact, edges", [
    ("def f(x, y):\n    return x ** y\n", {"x": (0.5, 4.0), "y": (-3.0, 3.0)}, lambda m, x, y: m.power(x, y), []),
    ("import math\ndef f(x, y):\n    return math.pow(x, y)\n", {"x": (0.5, 4.0), "y": (-3.0, 3.0)},
     lambda m, x, y: m.power(x, y), []),
    ("import numpy as np\ndef f(x, y):\n    return np.power(x, y)\n", {"x": (0.5, 4.0), "y": (-3.0, 3.0)},
     lambda m, x, y: m.power(x, y), []),
    ("def f(x):\n    return x ** 0.3\n", {"x": (1e-3, 1e3)}, lambda m, x: m.power(x, m.mpf(3) / 10), []),
    ("def f(P, r, n, t):\n    return P * (1 + r / n) ** (n * t)\n",
     {"P": (1.0, 1e6), "r": (0.001, 0.2), "n": (1.0, 365.0), "t": (1.0, 30.0)},
     lambda m, P, r, n, t: P * m.power(1 + r / n, n * t), []),
    ("def f(x, y):\n    return max(x * y, x + y)\n", {"x": (0.5, 4.0), "y": (0.5, 4.0)},
     lambda m, x, y: max(x * y, x + y), [lambda x: x / (x - 1)]),
    ("def f(x, y):\n    return abs(x - y)\n", {"x": (-2.0, 2.0), "y": (-2.0, 2.0)},
     lambda m, x, y: abs(x - y), [lambda x: x]),
    ("def f(x, y):\n    if x * y > 1:\n        return x * y - 1\n    else:\n        return 1 - x * y\n",
     {"x": (0.5, 2.0), "y": (0.5, 2.0)}, lambda m, x, y: abs(x * y - 1), [lambda x: 1 / x]),
    ("import numpy as np\ndef f(x, y):\n    return np.clip(x * y, 0.25, 1.0)\n", {"x": (0.5, 2.0), "y": (0.5, 2.0)},
     lambda m, x, y: min(max(x * y, m.mpf(0.25)), 1), [lambda x: 0.25 / x, lambda x: 1 / x]),
    (SIGMOID, {"x": (-20.0, 20.0)}, lambda m, x: 1 / (1 + m.exp(-x)), []),
])
def test_powers_with_a_variable_exponent_and_branches_are_bounded_and_the_bound_holds(ctx, text, ranges, exact, edges):
    mpmath = pytest.importorskip("mpmath")
    mpmath.mp.prec = 200
    result = ctx.verify_code(quorlin.extract(text).ir, text, ranges=ranges)
    assert result.error["status"] == "INTERVAL_BOUND", result.error["parameters"]
    bound = result.error["parameters"]["absolute_bound"]
    if "if " in text or "max(" in text or "clip(" in text:
        assert result.error["parameters"]["branches"]
    # pow at the figure of the library the code calls.
    if "np.power" in text:
        assert "pow within 4 ulp (NumPy's documented figure, for its own loops)" in result.error["assumptions"]
    elif ("**" in text or "math.pow" in text) and platform.libc_ver()[0] == "glibc":
        assert "pow within 1 ulp (the GNU C library's documented figure, for Python's math)" in \
            result.error["assumptions"]
    scope = {}
    exec(compile(text, "<code>", "exec"), scope)
    names = list(ranges)
    rng = random.Random(131)
    points = []
    for _ in range(400):
        points.append([rng.uniform(*ranges[name]) for name in names])
    for on_edge in edges:
        for _ in range(100):
            x = rng.uniform(*ranges["x"])
            y = on_edge(x)
            for _ in range(3):
                y = math.nextafter(y, -math.inf)
            for _ in range(7):
                if ranges["y"][0] <= y <= ranges["y"][1]:
                    points.append([x, y])
                y = math.nextafter(y, math.inf)
    points += [[0.0], [5e-324], [-5e-324]] if names == ["x"] and ranges["x"][0] < 0 else []
    for values in points:
        computed = float(scope["f"](*values))
        formula = exact(mpmath, *[mpmath.mpf(v) for v in values])
        assert abs(mpmath.mpf(computed) - formula) <= bound, values


def test_a_power_of_a_base_not_proven_positive_is_refused_saying_where(ctx):
    text = "def f(x, y):\n    return (x - 1) ** y\n"
    result = ctx.verify_code(quorlin.extract(text).ir, text, ranges={"x": (0.5, 2.0), "y": (0.0, 1.0)})
    assert result.error["status"] == "BOUND_UNRESOLVED"
    assert "the power at line 2, column 11 may raise a value not above 0 on the box" in \
        result.error["parameters"]["reason"]
