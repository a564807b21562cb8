"""The witness search as verify_pair shows it: sums diverge at a count and a
sequence, a quadratic formula's slips where its discriminant is positive,
the diagnostic says why no point told a pair apart, and functions compute
the special functions."""

import math
from fractions import Fraction

import pytest
import quorlin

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
    ({"op": "Add", "args": [{"op": "FreeVariable", "name": "x"}] * 3}, "x",
     NOT_EVALUATED + 'the theory holds "Add" written otherwise than the evaluator reads it'),
])
def test_the_diagnostic_says_why_no_point_told_the_pair_apart(ctx, theory, implementation, diagnostic):
    result = ctx.verify_pair(theory, implementation)
    assert result.status is quorlin.Status.UNRESOLVED
    assert result.diagnostics == [diagnostic]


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
