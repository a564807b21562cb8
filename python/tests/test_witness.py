"""The witness search as verify_pair shows it: sums diverge at a count and a
sequence, a quadratic formula's slips where its discriminant is positive,
the diagnostic says why no point told a pair apart, and functions compute
the special functions."""

import math
import os
import subprocess
import sys
from fractions import Fraction

import pytest
import quorlin
from conftest import SOURCE_DIR, fenced

NOT_EVALUATED = "canonical forms differ and no point could be evaluated: "


def witness(result):
    assert result.status is quorlin.Status.DIVERGED, result.json
    record = result.evidence[1]
    assert record["kind"] == "POINT_EVALUATION_WITNESS"
    return record


def exact(value):
    return Fraction(value["exact"])


@pytest.mark.parametrize("theory, implementation, values", [
    # Each pair with its two sides computed from the witness's n and x.
    (r"\sum_{i=1}^{n} x_i", r"\sum_{i=0}^{n} x_i",
     lambda n, x: (sum(x[1:n + 1]), sum(x[0:n + 1]))),
    (r"\sum_{i=1}^{n} x_i^2", r"\sum_{i=1}^{n} x_i",
     lambda n, x: (sum(v * v for v in x[1:n + 1]), sum(x[1:n + 1]))),
    (r"\sum_{i=1}^{n} x_i", r"\sum_{i=1}^{n-1} x_i",
     lambda n, x: (sum(x[1:n + 1]), sum(x[1:n]))),
    (r"\sum_{i=1}^{n} \frac{x_i}{n}", r"\sum_{i=1}^{n} \frac{x_i}{n-1}",
     lambda n, x: (sum(x[1:n + 1]) / n, sum(x[1:n + 1]) / (n - 1))),
])
def test_sum_pairs_diverge_with_a_witness_naming_n_and_the_values(ctx, theory, implementation, values):
    record = witness(ctx.verify_pair(theory, implementation))
    point = record["point"]
    n = point["n"]
    assert isinstance(n, int) and set(point) == {"n", "x"}
    x = [Fraction(v) for v in point["x"]]
    expected_theory, expected_implementation = values(n, x)
    assert exact(record["theory_value"]) == expected_theory
    assert exact(record["implementation_value"]) == expected_implementation != expected_theory


@pytest.mark.parametrize("slip", [
    r"\frac{-b + \sqrt{b^2 - 4·a·c}}{a}",
    r"\frac{-b - \sqrt{b^2 - 4·a·c}}{2·a}",
])
def test_quadratic_formula_slips_diverge_where_the_discriminant_is_positive(ctx, slip):
    record = witness(ctx.verify_pair(r"\frac{-b + \sqrt{b^2 - 4·a·c}}{2·a}", slip))
    a, b, c = (record["point"][name] for name in "abc")
    assert b * b - 4 * a * c > 0
    root = (-b + math.sqrt(b * b - 4 * a * c)) / (2 * a)
    assert record["theory_value"]["lower"] <= root + 1e-12 and root - 1e-12 <= record["theory_value"]["upper"]


@pytest.mark.parametrize("theory, implementation, diagnostic", [
    (r"\sin(2·x)", r"2·\sin(x)·\cos(x)", "canonical forms differ and no point evaluated told the formulas apart"),
    (r"\sqrt{-1 - x^2}", "x", NOT_EVALUATED + "a side has no real value at any point tried"),
    (r"\operatorname{erfcx}(x)", "x",
     NOT_EVALUATED + 'the theory holds "erfcx", which the evaluator does not compute'),
    ({"op": "Add", "args": [{"op": "FreeVariable", "name": "x"}]}, "x",
     NOT_EVALUATED + 'the theory holds "Add" written otherwise than the evaluator reads it'),
])
def test_the_diagnostic_says_why_no_point_told_the_pair_apart(ctx, theory, implementation, diagnostic):
    result = ctx.verify_pair(theory, implementation)
    assert result.status is quorlin.Status.UNRESOLVED
    assert result.diagnostics == [diagnostic]


def test_a_sum_or_product_of_many_operands_is_read_left_to_right(ctx):
    x = {"op": "FreeVariable", "name": "x"}
    y = {"op": "FreeVariable", "name": "y"}
    three = {"op": "Add", "args": [x, y, x]}
    assert ctx.verify_pair(r"2·x+y", three).status is quorlin.Status.ALGEBRAIC_EQUALITY
    slip = ctx.verify_pair(r"x+y", three)
    assert slip.status is quorlin.Status.DIVERGED and slip.evidence
    product = {"op": "Multiply", "args": [x, y, x, y]}
    assert ctx.verify_pair(r"x^{2}·y^{2}", product).status is quorlin.Status.ALGEBRAIC_EQUALITY
    assert ctx.verify_pair(r"x^{2}·y", product).status is quorlin.Status.DIVERGED


def test_functions_compute_the_special_functions(ctx):
    x = {"op": "FreeVariable", "name": "x"}
    for name, argument, value in [("log1p", 1e-20, 1e-20), ("expm1", 1e-20, 1e-20), ("erf", 1.0, math.erf(1.0)),
                                  ("erfc", 2.0, math.erfc(2.0)), ("gamma", 5, 24.0), ("lgamma", -2.5, math.lgamma(-2.5))]:
        function = quorlin.Function.from_ir({"op": "FunctionCall", "name": name, "args": [x]}, ctx=ctx)
        assert function.evaluate(x=argument) == pytest.approx(value, rel=1e-15), name
    for name, pole in [("gamma", 0), ("lgamma", -3), ("log1p", -1)]:
        function = quorlin.Function.from_ir({"op": "FunctionCall", "name": name, "args": [x]}, ctx=ctx)
        with pytest.raises(quorlin.UnresolvedError):
            function.evaluate(x=pole)


# ---- Functions taken arbitrary ----------------------------------------------

MIDPOINT = r"\sum_{i=0}^{n-1} \frac{b-a}{n}·f(a + (i+\frac{1}{2})·\frac{b-a}{n})"
MIDPOINT_OFF_BY_ONE = r"\sum_{i=1}^{n} \frac{b-a}{n}·f(a + (i+\frac{1}{2})·\frac{b-a}{n})"
SECANT = r"b - \frac{f(b)·(b - a)}{f(b) - f(a)}"
SECANT_SLIP = r"b - \frac{f(a)·(b - a)}{f(b) - f(a)}"


def given_values(record):
    """The function the witness gives, as a dict from exact argument to
    value; every argument of these pairs is known exactly."""
    values = {}
    for given in record["function_values"]:
        assert given["function"] == "f"
        (argument,) = given["arguments"]
        values[Fraction(argument["exact"])] = Fraction(given["value"])
    return values


def midpoint(f, a, b, n, first, last):
    n = int(n)
    h = (b - a) / n
    return sum(h * f[a + (i + Fraction(1, 2)) * h] for i in range(int(first), int(last) + 1))


def secant(f, a, b, slip):
    return b - (f[a] if slip else f[b]) * (b - a) / (f[b] - f[a])


@pytest.mark.parametrize("theory, implementation, sides", [
    (MIDPOINT, MIDPOINT_OFF_BY_ONE,
     lambda f, p: (midpoint(f, p["a"], p["b"], p["n"], 0, p["n"] - 1), midpoint(f, p["a"], p["b"], p["n"], 1, p["n"]))),
    (SECANT, SECANT_SLIP, lambda f, p: (secant(f, p["a"], p["b"], False), secant(f, p["a"], p["b"], True))),
])
def test_a_slip_calling_a_function_taken_arbitrary_diverges_at_the_values_it_lists(ctx, theory, implementation, sides):
    assert ctx.verify_pair(theory, implementation).status is quorlin.Status.UNRESOLVED
    result = ctx.verify_pair(theory, implementation, arbitrary=("f",))
    record = witness(result)
    # Both sides computed again from the point and the values listed, one
    # value per argument on both sides: the witness holds for that f.
    f = given_values(record)
    # A count (n) is an integer, a variable a double: both exact.
    point = {name: Fraction(value) for name, value in record["point"].items()}
    expected_theory, expected_implementation = sides(f, point)
    assert exact(record["theory_value"]) == expected_theory
    assert exact(record["implementation_value"]) == expected_implementation != expected_theory
    assert result.assumptions == [
        "ARBITRARY_FUNCTION: f taken arbitrary; the witness holds for any f with the values its function_values lists"]
    assert result.diagnostics == []


def test_black_scholes_with_n_taken_arbitrary_diverges_where_d1_stands_for_d2(ctx):
    d1 = r"\frac{\log(S/K) + (r + s^2/2)·t}{s·\sqrt{t}}"
    theory = rf"S·N({d1}) - K·\exp(-r·t)·N({d1} - s·\sqrt{{t}})"
    slip = rf"S·N({d1}) - K·\exp(-r·t)·N({d1})"
    assert ctx.verify_pair(theory, slip).status is quorlin.Status.UNRESOLVED
    record = witness(ctx.verify_pair(theory, slip, arbitrary="N"))
    # d1 and d2 are known only between bounds, which keep them apart; d1 on
    # both sides is one argument with one value.
    arguments = [given["arguments"][0] for given in record["function_values"]]
    assert len(arguments) == 2 and all("exact" not in argument for argument in arguments)
    low, high = sorted(arguments, key=lambda argument: argument["lower"])
    assert low["upper"] < high["lower"]


@pytest.mark.parametrize("theory, implementation, status", [
    ("f(x) + f(y)", "f(y) + f(x)", quorlin.Status.EXACT_EQUALITY),
    ("2·f(x)", "f(x) + f(x)", quorlin.Status.ALGEBRAIC_EQUALITY),
    (MIDPOINT, r"\sum_{i=0}^{n-1} \frac{b-a}{n}·f(a + \frac{(2·i+1)·(b-a)}{2·n})", quorlin.Status.ALGEBRAIC_EQUALITY),
])
def test_a_pair_proven_equal_stands_byte_for_byte(ctx, theory, implementation, status):
    plain = ctx.verify_pair(theory, implementation)
    taken = ctx.verify_pair(theory, implementation, arbitrary=["f"])
    assert plain.status is taken.status is status
    assert taken.to_json() == plain.to_json()


def test_values_are_shared_by_the_sides_so_a_pair_equal_for_every_f_is_never_diverged(ctx):
    # sin 2x against 2 sin x cos x: the algebra leaves them unproven, and f
    # takes one value at x + 1 and 1 + x, and at sin 2x however written.
    for theory, implementation in [(r"f(x + 1)·\sin(2·x)", r"f(1 + x)·2·\sin(x)·\cos(x)"),
                                   (r"f(\sin(2·x))", r"f(2·\sin(x)·\cos(x))")]:
        plain = ctx.verify_pair(theory, implementation)
        taken = ctx.verify_pair(theory, implementation, arbitrary="f")
        assert plain.status is taken.status is quorlin.Status.UNRESOLVED
        assert taken.diagnostics == plain.diagnostics + [
            "f taken arbitrary: canonical forms differ and no point evaluated told the formulas apart"]
        assert taken.evidence == plain.evidence and taken.assumptions == plain.assumptions


@pytest.mark.parametrize("theory, implementation, names, text", [
    (r"\operatorname{factorial}(k)", r"k·\operatorname{factorial}(k-1)", ["factorial"],
     "arbitrary function `factorial` has a meaning of its own and is never given values"),
    (r"\operatorname{sinc}(x)", r"\frac{\sin(x)}{x}", ["sinc"],
     "arbitrary function `sinc` has a meaning of its own and is never given values"),
    (r"\operatorname{digamma}(x)", "x", ["digamma"],
     "arbitrary function `digamma` has a meaning of its own and is never given values"),
    (SECANT, SECANT_SLIP, ["f", "f"], "arbitrary function `f` is named twice"),
    (SECANT, SECANT_SLIP, [""], "an arbitrary function's name is empty"),
    (SECANT, SECANT_SLIP, ["g"], "arbitrary function `g` is called by neither side"),
])
def test_names_that_cannot_be_taken_arbitrary_are_refused(ctx, theory, implementation, names, text):
    with pytest.raises(quorlin.InvalidSemanticDocumentError) as refused:
        ctx.verify_pair(theory, implementation, arbitrary=names)
    assert refused.value.text == "invalid semantic document: caller parts: " + text


@pytest.mark.parametrize("arbitrary", [[1], b"f", {"f": 1}, None])
def test_arbitrary_must_name_functions_as_text(ctx, arbitrary):
    with pytest.raises(TypeError, match="arbitrary must name functions"):
        ctx.verify_pair(SECANT, SECANT_SLIP, arbitrary=arbitrary)


def test_the_pages_example_of_a_function_left_arbitrary_prints_what_the_page_shows(tmp_path):
    page = (SOURCE_DIR / "docs" / "python.md").read_text(encoding="utf-8")
    section = page[page.index("\n## Functions left arbitrary\n"):]
    section = section[:section.index("\n## ", 1)]
    script = tmp_path / "midpoint.py"
    script.write_text(fenced(section, "python"), encoding="utf-8")
    environment = dict(os.environ, PYTHONPATH=str(SOURCE_DIR / "python"))
    printed = subprocess.run([sys.executable, str(script)], capture_output=True, env=environment)
    assert printed.returncode == 0, printed.stderr.decode()
    assert printed.stdout.decode() == fenced(section, "text")
