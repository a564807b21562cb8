"""Pairs proven equal by exact algebra, from Python: the status, its relation,
the conditions listed, the identities named, and the same verdict in the
certificate and the audit bundle; pairs told apart or left unresolved."""

import pytest

import quorlin

S = quorlin.Status

X = {"op": "FreeVariable", "name": "x"}


def branches(then, otherwise):
    """`then if x >= 0 else otherwise`, as the code reader writes it."""
    return {"op": "IfThenElse", "condition": {"op": "Compare", "comparison": "GreaterEqual",
                                              "args": [X, {"op": "Constant", "value": 0}]},
            "then": then, "else": otherwise}


def power(base, exponent):
    return {"op": "Power", "args": [base, exponent]}


N = {"op": "FreeVariable", "name": "n"}
R = {"op": "FreeVariable", "name": "r"}
I = {"op": "BoundVariable", "name": "i"}
MINUS_ONE = {"op": "Constant", "value": -1}


def sum_below_n(body):
    """Σ_{i=0}^{n-1} body."""
    return {"op": "FiniteSum", "bound_index": "i", "body": body,
            "index_domain": {"lower": {"op": "Constant", "value": 0}, "upper_exclusive": N}}


def over(numerator, denominator):
    return {"op": "Divide", "args": [numerator, denominator]}


def minus(left, right):
    return {"op": "Subtract", "args": [left, right]}


ONE = {"op": "Constant", "value": 1}

# Theory, implementation, status, relation, assumptions, identities (None
# when the result holds no algebraic proof).
ROWS = [
    ("x + x", "2·x", S.ALGEBRAIC_EQUALITY, "EXACT_EQUALITY", [], []),
    ("(x+1)^2", "x^2 + 2·x + 1", S.ALGEBRAIC_EQUALITY, "EXACT_EQUALITY", [], ["INTEGER_POWERS"]),
    (r"\exp(a+b)", r"\exp(a)·\exp(b)", S.ALGEBRAIC_EQUALITY, "EXACT_EQUALITY", [], ["EXP_OF_SUM"]),
    (r"\log(\exp(x))", "x", S.ALGEBRAIC_EQUALITY, "EXACT_EQUALITY", [], ["LOG_OF_EXP"]),
    ("0.1·x", r"\frac{x}{10}", S.ALGEBRAIC_EQUALITY, "EXACT_EQUALITY", [], []),
    (r"\frac{x^2-1}{x-1}", "x+1", S.ALGEBRAIC_EQUALITY, "EXACT_UNDER_ASSUMPTIONS", ["CONDITION: x - 1 ≠ 0"],
     ["INTEGER_POWERS"]),
    (r"\exp(\log(x))", "x", S.ALGEBRAIC_EQUALITY, "EXACT_UNDER_ASSUMPTIONS", ["CONDITION: x > 0"], ["EXP_OF_LOG"]),
    (r"\sum_{i=0}^{n-1} (i+1)", r"\sum_{j=1}^{n} j", S.ALGEBRAIC_EQUALITY, "EXACT_EQUALITY", [],
     ["SUM_LINEARITY", "SUM_INDEX_SHIFT"]),
    (r"\sqrt{x^2}", "x", S.DIVERGED, "NOT_EQUAL", [], None),
    (r"\exp(a+b)", r"\exp(a)+\exp(b)", S.DIVERGED, "NOT_EQUAL", [], None),
    ({"op": "Multiply", "args": [{"op": "Constant", "value": 0.1}, {"op": "FreeVariable", "name": "x"}]},
     r"\frac{x}{10}", S.DIVERGED, "NOT_EQUAL", [], None),
    (r"\sin(x)^2+\cos(x)^2", "1", S.ALGEBRAIC_EQUALITY, "EXACT_EQUALITY", [], ["INTEGER_POWERS", "PYTHAGOREAN"]),
    (r"\log(a·b)", r"\log(a)+\log(b)", S.ALGEBRAIC_EQUALITY, "EXACT_UNDER_ASSUMPTIONS",
     ["CONDITION: a > 0", "CONDITION: b > 0"], ["LOG_OF_PRODUCT"]),
    (r"\sin(2·x)", r"2·\sin(x)·\cos(x)", S.UNRESOLVED, "UNRESOLVED", [], None),
    ("x + y", "y + x", S.EXACT_EQUALITY, "EXACT_EQUALITY", [], None),
    # Branch by branch: proven in each cell, or a witness in the branch that slips.
    (r"\abs{x}", branches(X, {"op": "Negate", "args": [X]}), S.ALGEBRAIC_EQUALITY, "EXACT_EQUALITY", [],
     ["BRANCH_CELLS"]),
    (r"\abs{x}", branches(X, X), S.DIVERGED, "NOT_EQUAL", [], None),
    ({"op": "Maximum", "args": [X, {"op": "FreeVariable", "name": "y"}]},
     r"\frac{x+y+\abs{x-y}}{2}", S.ALGEBRAIC_EQUALITY, "EXACT_EQUALITY", [], ["BRANCH_CELLS"]),
    # Geometric sums for a ratio of any sign; a slip in the closed form diverges at an integer n.
    (sum_below_n(power(R, I)), over(minus(power(R, N), ONE), minus(R, ONE)), S.ALGEBRAIC_EQUALITY,
     "EXACT_UNDER_ASSUMPTIONS", ["CONDITION: r - 1 ≠ 0", "CONDITION: n ≥ 0"], ["INTEGER_POWERS", "SUM_CLOSED_FORM"]),
    (sum_below_n(power(MINUS_ONE, I)), over(minus(ONE, power(MINUS_ONE, N)), {"op": "Constant", "value": 2}),
     S.ALGEBRAIC_EQUALITY, "EXACT_UNDER_ASSUMPTIONS", ["CONDITION: n ≥ 0"], ["INTEGER_POWERS", "SUM_CLOSED_FORM"]),
    (sum_below_n(power(MINUS_ONE, I)), over(minus(power(MINUS_ONE, N), ONE), {"op": "Constant", "value": 2}),
     S.DIVERGED, "NOT_EQUAL", [], None),
]


def proof_of(evidence):
    found = [record for record in evidence if record.get("kind") == "ALGEBRAIC_NORMAL_FORM"]
    return found[0]["identities"] if found else None


@pytest.mark.parametrize("theory, implementation, status, relation, assumptions, identities", ROWS)
def test_each_pair_answers_with_its_proof_or_its_witness(ctx, theory, implementation, status, relation,
                                                         assumptions, identities):
    result = ctx.verify_pair(theory, implementation)
    assert result.status is status
    assert result.proven_equal == (status in (S.EXACT_EQUALITY, S.ALGEBRAIC_EQUALITY))
    assert result.json["relation"] == relation
    assert result.assumptions == assumptions
    assert proof_of(result.evidence) == identities
    assert any(record["kind"] == "POINT_EVALUATION_WITNESS" for record in result.evidence) == (status is S.DIVERGED)
    # The certificate and the audit bundle carry the same verdict.
    assert ("ALGEBRAIC\\_EQUALITY" in result.tex) == (status is S.ALGEBRAIC_EQUALITY)
    sealed = ctx.kernel({"kernel": "F", "operation": "AUDIT_BUNDLE", "result": result.json})["result"]
    assert sealed["result"]["status"] == status.name
    assert sealed["result"]["assumptions"] == assumptions
    assert proof_of(sealed["result"]["evidence"]) == identities


def test_the_new_code_is_six_and_formats_as_its_name(ctx):
    status = ctx.verify_pair("a·(b+c)", "a·b+a·c").status
    assert status == 6 and f"{status}" == "ALGEBRAIC_EQUALITY" and f"{status:d}" == "6"


def test_an_alternating_sign_written_by_code_keeps_its_proof(ctx):
    """`pow(-1, n)` and `(-1) ** n` are real at every integer n, which the
    points give n, so the proof stands."""
    theory = {"op": "Multiply", "args": [power(MINUS_ONE, N),
                                         {"op": "Add", "args": [{"op": "FreeVariable", "name": "a"},
                                                                {"op": "FreeVariable", "name": "b"}]}]}
    source = "import math\ndef f(a, b, n):\n    return math.pow(-1, n) * a + (-1) ** n * b\n"
    result = ctx.verify_code(theory, source)
    assert result.status is S.ALGEBRAIC_EQUALITY
    assert not [text for text in result.assumptions if text.startswith("CONDITION")]
