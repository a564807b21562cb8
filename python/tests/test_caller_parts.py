"""What a front end adds to a result (Context._with_caller_parts, over
qz_result_with_caller_parts): the library writes it on every road, and the
result it was made from stays as it was."""

import json

import pytest
import quorlin

PAIRED = "FREE_NAMES_PAIRED_BY_ORDER: a=p, b=q"
READING = r"READING IMPLICIT_PRODUCT: 2\pi r read as 2·π·r & 50% of {x_1}"


def reconstruction(ctx):
    """The reconstruction record the kernel answers for a temporary inlined."""
    request = {"original_theory": {"op": "FreeVariable", "name": "x"},
               "temporaries": [{"expression": {"op": "FreeVariable", "name": "x"}, "name": "t"}],
               "result_expression": {"op": "FreeVariable", "name": "t"}}
    return ctx.kernel({"kernel": "F", "operation": "RECONSTRUCT", "request": request})["result"]


def test_assumptions_reach_every_road_after_the_librarys_own(ctx):
    result = ctx.verify_pair("a - b", "p - q")
    before = result.to_json()
    added = ctx._with_caller_parts(result, assumptions=("NAMES_RENAMED_BY_CALLER: p=a", READING))
    expected = [PAIRED, "NAMES_RENAMED_BY_CALLER: p=a", READING]
    assert added.assumptions == added.json["assumptions"] == expected
    assert added.theory_function().inspect()["assumptions"] == expected
    assert added.implementation_function().inspect()["assumptions"] == expected
    bundle = added.audit_bundle(ctx=ctx)
    sealed = ctx.kernel({"kernel": "F", "operation": "AUDIT_BUNDLE", "result": added.json})["result"]
    assert bundle["result"]["assumptions"] == sealed["result"]["assumptions"] == expected
    assert bundle["payload_hash"] == sealed["payload_hash"]
    # The certificate escapes what it prints.
    assert (r"\item READING IMPLICIT\_PRODUCT: 2\textbackslash{}pi r read as 2·π·r \& 50\% of \{x\_1\}" + "\n"
            in added.tex)
    assert added.status is quorlin.Status.EXACT_EQUALITY and added.evidence == result.evidence
    assert repr(added) == f"<quorlin.Result EXACT_EQUALITY ({PAIRED}) (NAMES_RENAMED_BY_CALLER: p=a) ({READING})>"
    # The result given is open and unchanged.
    assert result.to_json() == before and result.assumptions == [PAIRED]


def test_no_parts_give_the_same_result_byte_for_byte(ctx):
    result = ctx.verify_pair("x - y", "y - x")
    same = ctx._with_caller_parts(result)
    assert same.status is result.status
    assert same.to_json() == result.to_json() and same.tex == result.tex
    assert same.audit_bundle_json(ctx=ctx) == result.audit_bundle_json(ctx=ctx)


def test_a_reconstruction_is_carried_once(ctx):
    record = reconstruction(ctx)
    result = ctx.verify_pair("x", "x")
    added = ctx._with_caller_parts(result, reconstruction=record)
    assert added.json["reconstruction"] == record
    assert added.audit_bundle(ctx=ctx)["result"]["reconstruction"] == record
    assert "\\subsection*{Formula--Code--Formula Reconstruction}\n\\textbf{Status:} \\texttt{EXACT}\\\\\n" in added.tex
    # As JSON text too.
    assert ctx._with_caller_parts(result, reconstruction=json.dumps(record)).to_json() == added.to_json()
    with pytest.raises(quorlin.InvalidSemanticDocumentError) as refused:
        ctx._with_caller_parts(added, reconstruction=record)
    assert refused.value.text == "invalid semantic document: caller parts: the result already carries a reconstruction"
    with pytest.raises(quorlin.InvalidSemanticDocumentError, match="missing field `schema_version`"):
        ctx._with_caller_parts(result, reconstruction={"status": "EXACT"})


def test_an_unresolved_reason_only_lowers_the_verdict(ctx):
    for theory, implementation, status in [("x", "x", "EXACT_EQUALITY"), ("x - y", "y - x", "DIVERGED")]:
        result = ctx.verify_pair(theory, implementation)
        assert result.status.name == status
        lowered = ctx._with_caller_parts(result, unresolved_reason="a reading the caller could not confirm")
        assert lowered.status is quorlin.Status.UNRESOLVED
        assert lowered.json["relation"] == "UNRESOLVED"
        assert lowered.diagnostics == result.diagnostics + ["a reading the caller could not confirm"]
        # The evidence, a witness included, stays.
        assert lowered.evidence == result.evidence
        assert "\\item[Status] \\texttt{UNRESOLVED}\n" in lowered.tex
        assert result.status.name == status


@pytest.mark.parametrize("parts", [
    {"assumptions": "NAMES_RENAMED_BY_CALLER: p=a"},
    {"assumptions": [1]},
    {"assumptions": None},
    {"unresolved_reason": 3},
])
def test_parts_of_the_wrong_type_are_refused_before_the_call(ctx, parts):
    result = ctx.verify_pair("x", "x")
    with pytest.raises(TypeError):
        ctx._with_caller_parts(result, **parts)


def test_only_a_result_takes_parts(ctx):
    with pytest.raises(TypeError, match="quorlin.Result"):
        ctx._with_caller_parts(quorlin.Formula.from_tex("x", ctx), assumptions=["a"])
