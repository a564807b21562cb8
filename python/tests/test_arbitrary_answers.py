"""verify_pair and verify_code with a function taken arbitrary, answer by
answer: a proof that stands, slips DIVERGED at values given to the function,
and pairs left UNRESOLVED with the diagnostic of the comparison and the one
of the search with values given, pinned by their content (status, hashes,
assumptions, diagnostics, evidence and TeX), beside the same pairs compared
with nothing taken arbitrary."""

import json

import pytest
import quorlin

MIDPOINT = r"\sum_{i=0}^{n-1} \frac{b-a}{n}·f(a + (i+\frac{1}{2})·\frac{b-a}{n})"
MIDPOINT_OFF_BY_ONE = r"\sum_{i=1}^{n} \frac{b-a}{n}·f(a + (i+\frac{1}{2})·\frac{b-a}{n})"
SECANT = r"b - \frac{f(b)·(b - a)}{f(b) - f(a)}"
SECANT_SLIP = r"b - \frac{f(a)·(b - a)}{f(b) - f(a)}"
COMPARISON = {"kernel_verified": False, "kind": "NATIVE_SEMANTIC_COMPARISON", "level": "FORMALLY_DERIVED"}
TAKEN = "ARBITRARY_FUNCTION: f taken arbitrary; the witness holds for any f with the values its function_values lists"
PARAMETER = ("ARBITRARY_FUNCTION: f is a parameter of the code; the witness holds for any f with the values its "
             "function_values lists")
DIFFER = "canonical forms differ and "
AGREE = "canonical forms agree, the formulas differ as written, and "


def not_evaluated(side, name):
    return f"no point could be evaluated: the {side} holds \"{name}\", which the evaluator does not compute"


def value(exact, lower, upper):
    return {"exact": exact, "lower": lower, "upper": upper}


def given(argument, number):
    """The value f is given at one argument."""
    return {"arguments": [argument], "function": "f", "value": number}


def point_witness(point, function_values, theory_value, implementation_value):
    return {"function_values": function_values, "implementation_value": implementation_value,
            "kind": "POINT_EVALUATION_WITNESS", "point": point, "theory_value": theory_value}


def answer(result):
    """The members of a result its answer consists of."""
    written = json.loads(result.to_json())
    return {key: written[key] for key in
            ("status", "theory_hash", "implementation_hash", "assumptions", "diagnostics", "evidence", "tex")}


SECANT_WITNESS = point_witness(
    {"a": 1.25, "b": 1.5625},
    [given(value("25/16", 1.5625, 1.5625), 2.5625), given(value("5/4", 1.25, 1.25), -2.8125)],
    value("1945/1376", 1.413517441860465, 1.4135174418604652),
    value("2375/1376", 1.726017441860465, 1.7260174418604652))
MIDPOINT_WITNESS = point_witness(
    {"a": 1.25, "b": 1.5625, "n": 3},
    [given(value("125/96", 1.3020833333333333, 1.3020833333333335), -1.3125),
     given(value("45/32", 1.40625, 1.40625), -1.3125),
     given(value("145/96", 1.5104166666666665, 1.5104166666666667), -2.1875),
     given(value("155/96", 1.6145833333333333, 1.6145833333333335), -0.5625)],
    value("-385/768", -0.5013020833333334, -0.5013020833333333),
    value("-325/768", -0.42317708333333337, -0.4231770833333333))

# (why, theory, implementation, the answer with f taken arbitrary, the
# diagnostic of the pair compared with nothing taken arbitrary: None where
# that answer is the same)
PAIRS = [
    ("proven", "2·f(x)", "f(x) + f(x)", {
        "status": "ALGEBRAIC_EQUALITY",
        "theory_hash": "fffd264395251737929fff5ca7ec998363c48a7660657aa85062f945c5ccb6b1",
        "implementation_hash": "fa27db9c594263892b150b9a83f216856564871eed73d4f45bb08dc6b1045d84",
        "assumptions": [],
        "diagnostics": [],
        "evidence": [COMPARISON, {"identities": [], "kind": "ALGEBRAIC_NORMAL_FORM"}],
        "tex": r"\operatorname{f}(x)+\operatorname{f}(x)"}, None),
    ("a slip in a secant step", SECANT, SECANT_SLIP, {
        "status": "DIVERGED",
        "theory_hash": "37a06aa4a046eb9341b72448fd640a27a9075073f36465b4c391ce3eb51c3ce8",
        "implementation_hash": "7c27b159e2929f1f1b3f3507b6bb76ff0b86a961b4f468ea87caee740746c497",
        "assumptions": [TAKEN],
        "diagnostics": [],
        "evidence": [COMPARISON, SECANT_WITNESS],
        "tex": r"b-\frac{\operatorname{f}(a)·\left(b-a\right)}{\operatorname{f}(b)-\operatorname{f}(a)}"},
     DIFFER + not_evaluated("theory", "f")),
    ("a midpoint rule off by one", MIDPOINT, MIDPOINT_OFF_BY_ONE, {
        "status": "DIVERGED",
        "theory_hash": "35d0bbdbd3688795fd93f8ab1db516be23c05f31842301046b143043b054ce96",
        "implementation_hash": "7f1aa9fb3aa6a1463777c492ffe09e1371827a3c2da3345c819afe00aa04cabc",
        "assumptions": [TAKEN],
        "diagnostics": [],
        "evidence": [COMPARISON, MIDPOINT_WITNESS],
        "tex": r"\sum_{i=1.0}^{n+1.0-1} \frac{b-a}{n}·\operatorname{f}(a+\left(i+\frac{1.0}{2.0}\right)·\frac{b-a}{n})"},
     DIFFER + not_evaluated("theory", "f")),
    ("equal for every f, unproven", r"f(x + 1)·\sin(2·x)", r"f(1 + x)·2·\sin(x)·\cos(x)", {
        "status": "UNRESOLVED",
        "theory_hash": "7f73b5450c7b5926703447a0395e350c24a79e0c608e4a810656cfd59ac1c063",
        "implementation_hash": "a1dfcec6738af184b4e5afb56f26cf0686ddec8e0ef4b7a096f2972dff668156",
        "assumptions": [],
        "diagnostics": [DIFFER + not_evaluated("theory", "f"),
                        "f taken arbitrary: " + DIFFER + "no point evaluated told the formulas apart"],
        "evidence": [COMPARISON],
        "tex": r"\operatorname{f}(1.0+x)·2.0·\sin(x)·\cos(x)"},
     DIFFER + not_evaluated("theory", "f")),
    ("the implementation alone calls f", "x", "f(x)", {
        "status": "DIVERGED",
        "theory_hash": "97b3376ce5999b7575704659069a6c83d34a837209cc8a54e261b3da277a390d",
        "implementation_hash": "ad4ed84ef9014357da1b081943611c2a3ee0048773e74c1f43cf1fb0d543abaa",
        "assumptions": [TAKEN],
        "diagnostics": [],
        "evidence": [COMPARISON, point_witness({"x": 1.25}, [given(value("5/4", 1.25, 1.25), -2.8125)],
                                               value("5/4", 1.25, 1.25), value("-45/16", -2.8125, -2.8125))],
        "tex": r"\operatorname{f}(x)"},
     DIFFER + not_evaluated("implementation", "f")),
    ("g left opaque", "f(x) + g(y)", "f(y) + g(x)", {
        "status": "UNRESOLVED",
        "theory_hash": "b1b4110bdc4f4590abe800429976da878a93c0fa935f6aae0d9ccc19ab031817",
        "implementation_hash": "b1b4110bdc4f4590abe800429976da878a93c0fa935f6aae0d9ccc19ab031817",
        "assumptions": [],
        "diagnostics": [AGREE + not_evaluated("theory", "f"), "f taken arbitrary: " + AGREE + not_evaluated("theory", "g")],
        "evidence": [COMPARISON],
        "tex": r"\operatorname{f}(y)+\operatorname{g}(x)"},
     AGREE + not_evaluated("theory", "f")),
]


@pytest.mark.parametrize("why, theory, implementation, taken, plain", PAIRS, ids=[row[0] for row in PAIRS])
def test_a_pair_with_f_taken_arbitrary_answers_as_pinned(ctx, why, theory, implementation, taken, plain):
    assert answer(ctx.verify_pair(theory, implementation, arbitrary="f")) == taken
    # Compared with nothing taken arbitrary: the comparison's own answer,
    # UNRESOLVED with its one diagnostic where f's values made the verdict.
    expected = taken if plain is None else {**taken, "status": "UNRESOLVED", "assumptions": [],
                                            "diagnostics": [plain], "evidence": [COMPARISON]}
    assert answer(ctx.verify_pair(theory, implementation)) == expected


MIDPOINT_CODE = """\
def midpoint(f, a, b, n):
    h = (b - a) / n
    return h * sum(f(a + (i + 0.5) * h) for i in range(1, n + 1))
"""
READ_AS = (r"\frac{b-a}{n}·\left(\sum_{i=1}^{n} \operatorname{f}(a+\left(i+0.5\right)·\frac{b-a}{n})\right)")
MIDPOINT_CODE_ASSUMPTIONS = [
    "EXTRACTED: source sha256 c869c9be6980fc481ac5c350a530acc080a0ea544268f0dd1849169baa41b430, function midpoint, "
    "read as " + READ_AS,
    "EXTRACTION OPAQUE_FUNCTION: line 3: f read as an opaque function",
    "RECONSTRUCTION ALGORITHMIC_REALIZATION_RECONSTRUCTED: the code computes the extracted formula in floating point: "
    "the verdict holds over the reals (assumptions: recorded accumulation order; obligations: "
    "FLOATING_REDUCTION_ERROR_BOUND; relations: ALGORITHMICALLY_REALIZED_BY)"]


@pytest.mark.parametrize("options, first", [({"functions": ["f"]}, PARAMETER),
                                            ({"functions": ["f"], "arbitrary": "f"}, TAKEN)])
def test_code_calling_f_answers_as_pinned(ctx, options, first):
    assert answer(ctx.verify_code(MIDPOINT, MIDPOINT_CODE, **options)) == {
        "status": "DIVERGED",
        "theory_hash": "35d0bbdbd3688795fd93f8ab1db516be23c05f31842301046b143043b054ce96",
        "implementation_hash": "a4953bad5e98a679b062bc13dc8c3460cfe6ad8db77049ac63850cc98f143a19",
        "assumptions": [first] + MIDPOINT_CODE_ASSUMPTIONS,
        "diagnostics": [],
        "evidence": [COMPARISON, MIDPOINT_WITNESS],
        "tex": r"\frac{b-a}{n}·\left(\sum_{i=1}^{n+1-1} \operatorname{f}(a+\left(i+0.5\right)·\frac{b-a}{n})\right)"}
    slip = ctx.verify_code("f(a) + b", "def g(f, a, b):\n    return f(a) - b\n", **options)
    assert (slip.status, slip.diagnostics, slip.assumptions[0], slip.evidence[1]) == (
        quorlin.Status.DIVERGED, [], first,
        point_witness({"a": 1.25, "b": 1.5625}, [given(value("5/4", 1.25, 1.25), -2.8125)],
                      value("-5/4", -1.25, -1.25), value("-35/8", -4.375, -4.375)))
