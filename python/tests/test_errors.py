"""Each kind of failure raises its own exception carrying the library's
text."""

import pytest
import quorlin

X = {"op": "FreeVariable", "name": "x"}
REAL_TWO = {"op": "Constant", "value": 2, "numeric_domain": "REAL"}
REAL_THREE = {"op": "Constant", "value": 3, "numeric_domain": "REAL"}


def kernel(request):
    return lambda ctx: ctx.kernel(request)


def evaluate(bindings):
    return lambda ctx: quorlin.Function.from_ir(X, ctx=ctx).evaluate(bindings, ctx=ctx)


CASES = [
    ("tex not UTF-8", lambda ctx: quorlin.Formula.from_tex(b"x\xff", ctx),
     quorlin.InvalidArgumentError, "QZ_STATUS_INVALID_ARGUMENT"),
    ("function record not UTF-8", lambda ctx: quorlin.Function.from_json(b"{\xfe}", ctx),
     quorlin.InvalidArgumentError, "INVALID_ARGUMENT"),
    ("IR not JSON", lambda ctx: quorlin.Formula.from_ir("{", ctx),
     quorlin.InvalidJsonError, "QZ_STATUS_INVALID_JSON"),
    ("kernel request not JSON", kernel("{"),
     quorlin.InvalidJsonError, "INVALID_JSON: EOF while parsing an object at line 1 column 1"),
    ("kernel request of the wrong shape", kernel({"kernel": "C", "operation": "PROPAGATE_ERROR_GRAPH"}),
     quorlin.InvalidJsonError, "invalid JSON: missing field `expression`"),
    ("evaluation without a value", evaluate({}), quorlin.UnresolvedError, "QZ_STATUS_UNRESOLVED"),
    ("TeX the reader does not read", lambda ctx: ctx.verify_pair(r"a + \sum_{i=0}^{n} i", "a"),
     quorlin.UnsupportedNativeComponentError, "unsupported native component: binder TeX parser"),
    ("TeX read two ways", lambda ctx: ctx.verify_pair("x", "2x"),
     quorlin.InvalidSemanticDocumentError, "invalid semantic document: AMBIGUOUS_FORMULA_PARSE: trailing tokens"),
    ("merge without discharged assumptions",
     kernel({"kernel": "B", "operation": "EGRAPH", "values": [REAL_TWO, REAL_THREE],
             "merges": [{"left": 0, "right": 1, "relation": "EXACT_UNDER_ASSUMPTIONS"}]}),
     quorlin.ConstraintUnresolvedError, "constraint unresolved: exact-under-assumptions requires discharged assumptions"),
    ("inexact merge",
     kernel({"kernel": "B", "operation": "EGRAPH", "values": [REAL_TWO, REAL_THREE],
             "merges": [{"left": 0, "right": 1, "relation": "SAMPLED_AS"}]}),
     quorlin.NonExactMergeError, "non-exact relation cannot merge an exact e-class: SampledAs"),
    ("bit-vector action unknown",
     kernel({"kernel": "A", "operation": "BITVECTOR", "action": "SQUARE",
             "representation": {"width": 8, "signedness": "SIGNED"}}),
     quorlin.InvalidBitVectorOperationError, "invalid bit-vector operation: UNSUPPORTED_BITVECTOR_ACTION:SQUARE"),
    ("foundations without a pack", kernel({"kernel": "D", "operation": "SCIENTIFIC_FOUNDATIONS"}),
     quorlin.InvalidPackError, "invalid pack: foundation pack required"),
]


@pytest.mark.parametrize("name, call, kind, text", CASES, ids=[c[0] for c in CASES])
def test_each_failure_raises_its_kind_with_the_library_text(ctx, name, call, kind, text):
    with pytest.raises(kind) as raised:
        call(ctx)
    error = raised.value
    assert isinstance(error, quorlin.QuorlinError)
    if text is not None:
        assert error.text == text
    # A refusal of TeX adds its hint, when it has one, on a line of its own.
    assert str(error) == (error.text if error.hint is None else f"{error.text}\n{error.hint}")
    assert error.text.startswith(kind.prefix)
    # The context still works after a refusal.
    assert ctx.verify_pair("x + y", "y + x").status is quorlin.Status.EXACT_EQUALITY


def test_the_kind_is_read_from_the_text():
    assert isinstance(quorlin.errors.error_for("PANIC_CONTAINED"), quorlin.PanicContainedError)
    assert type(quorlin.errors.error_for("some text of no kind")) is quorlin.QuorlinError
    error = quorlin.errors.error_for("invalid pack: p")
    assert (type(error), error.detail, error.text) == (quorlin.InvalidPackError, "p", "invalid pack: p")


def test_a_closed_context_refuses_every_call():
    ctx = quorlin.Context()
    ctx.close()
    ctx.close()
    assert ctx.closed
    for call in (lambda: ctx.verify_pair("x", "x"), lambda: ctx.kernel("{}"), lambda: quorlin.Formula.from_tex("x", ctx),
                 lambda: quorlin.Function.from_ir(X, ctx=ctx)):
        with pytest.raises(quorlin.ContextClosedError, match="closed"):
            call()


def test_a_with_block_closes_its_context_and_what_it_made_stays_valid():
    with quorlin.Context() as ctx:
        formula = quorlin.Formula.from_tex("x + 1", ctx)
        result = ctx.verify_pair(formula, "1 + x")
    assert ctx.closed
    assert result.status is quorlin.Status.EXACT_EQUALITY
    # The library's text, and the displays' (integers written as integers).
    assert formula.to_tex() == "x+1.0" and result.implementation.to_tex() == "1.0+x"
    assert repr(result) == "<quorlin.Result EXACT_EQUALITY>"
    assert result._repr_latex_() == r"$x+1 \text{ against } 1+x \text{: } \mathrm{EXACT\_EQUALITY}$"
    assert formula._repr_latex_() == "$x+1$"
    assert repr(formula) == "<quorlin.Formula 'x+1'>"
    formula.close()
    with pytest.raises(ValueError, match="closed"):
        formula.to_tex()
