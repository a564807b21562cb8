"""Each library handle has exactly one Python owner: a copy of an immutable
object is the object itself, a Context is never copied, nothing is pickled
and no object is made from a number a caller passes."""

import copy
import pickle
import re

import pytest
import quorlin

KINDS = ["Formula", "Result", "SemanticObject", "Function", "Context"]


def make(kind, ctx, tex="x+1"):
    """A new object of the kind, read from ``tex`` where it holds a formula."""
    if kind == "Formula":
        return quorlin.Formula.from_tex(tex, ctx)
    if kind == "Result":
        return ctx.verify_pair(tex, tex)
    if kind == "SemanticObject":
        return ctx.verify_pair(tex, tex).theory
    if kind == "Function":
        return ctx.verify_pair(tex, tex).theory_function()
    return quorlin.Context()


def tex_of(kind, owner):
    """The TeX the object answers: its own, or its theory's for a result."""
    return owner.theory.to_tex() if kind == "Result" else owner.to_tex()


OPERATIONS = {
    "copy.copy": copy.copy,
    "copy.deepcopy": copy.deepcopy,
    "pickle.dumps": pickle.dumps,
    "raw-handle constructor": lambda owner: type(owner)(12345),
}

# What each refusal says. A copy or deep copy of the four immutable kinds is
# the object itself; every other pair is refused with a TypeError.
REFUSALS = {
    ("Context", "copy.copy"): "a quorlin.Context cannot be copied: it belongs to one thread at a time; "
                              "make a new Context() instead",
    ("Context", "copy.deepcopy"): "a quorlin.Context cannot be copied",
    ("Formula", "pickle.dumps"): "a quorlin.Formula cannot be pickled: it is a handle into this process's library; "
                                 "keep formula.ir, its expression IR, and read it back with Formula.from_ir()",
    ("Result", "pickle.dumps"): "a quorlin.Result cannot be pickled: it is a handle into this process's library; "
                                "keep result.to_json(), the whole result as JSON text",
    ("SemanticObject", "pickle.dumps"): "keep its ir (Formula.from_ir reads it back) or its to_json() text",
    ("Function", "pickle.dumps"): "keep function.to_json(), its record, and read it back with Function.from_json()",
    ("Context", "pickle.dumps"): "a quorlin.Context cannot be pickled: it keeps only working memory and the last "
                                 "error; make a new Context() where it is needed",
    ("Formula", "raw-handle constructor"): "quorlin.Formula is not made by calling the class: "
                                           "use Formula.from_tex() or Formula.from_ir()",
    ("Result", "raw-handle constructor"): "quorlin.Result is not made by calling the class: a Context's "
                                          "verify_pair(), verify(), audit_ir() and audit_project_ir() make one",
    ("SemanticObject", "raw-handle constructor"): "a result gives its sides as Result.theory and Result.implementation",
    ("Function", "raw-handle constructor"): "use Function.from_ir() or Function.from_json()",
    ("Context", "raw-handle constructor"): "takes 1 positional argument but 2 were given",
}


@pytest.mark.parametrize("operation", OPERATIONS)
@pytest.mark.parametrize("kind", KINDS)
def test_copies_are_the_object_itself_and_the_rest_is_refused(kind, operation, ctx):
    owner = make(kind, ctx)
    refusal = REFUSALS.get((kind, operation))
    if refusal is None:
        assert OPERATIONS[operation](owner) is owner
        assert tex_of(kind, owner) == "x+1.0"
        return
    protocols = range(pickle.HIGHEST_PROTOCOL + 1) if operation == "pickle.dumps" else [None]
    for protocol in protocols:
        with pytest.raises(TypeError, match=re.escape(refusal)):
            if protocol is None:
                OPERATIONS[operation](owner)
            else:
                pickle.dumps(owner, protocol)
    if kind == "Context":
        # The refused copy took nothing from it: its guard and handle serve on.
        assert owner.verify_pair("x", "x").status is quorlin.Status.EXACT_EQUALITY
        owner.close()
    else:
        assert tex_of(kind, owner) == "x+1.0"


@pytest.mark.parametrize("kind", KINDS[:-1])
def test_a_later_object_keeps_its_handle_when_copies_of_a_closed_one_close(kind, ctx):
    first = make(kind, ctx, "x+1")
    copies = [copy.copy(first), copy.deepcopy(first)]
    first.close()
    later = make(kind, ctx, "y+2")  # may take the memory the first one held
    for closed in copies:
        closed.close()
        with pytest.raises(ValueError, match="is closed"):
            tex_of(kind, closed)
    again = make(kind, ctx, "z+3")  # and this one too, were it freed again
    assert tex_of(kind, later) == "y+2.0"
    assert tex_of(kind, again) == "z+3.0"
    if kind == "Formula":
        assert ctx.verify_pair(later, "y+2").status is quorlin.Status.EXACT_EQUALITY


def test_a_handle_of_a_live_object_makes_no_second_owner(ctx):
    formula = quorlin.Formula.from_tex("x+1", ctx)
    for kind in ("Formula", "Result", "SemanticObject", "Function"):
        with pytest.raises(TypeError, match="is not made by calling the class"):
            getattr(quorlin, kind)(formula._handle)
    with pytest.raises(TypeError, match="is not made by calling the class"):
        quorlin.Formula()
    assert formula.to_tex() == "x+1.0"


def test_what_a_pickle_refusal_names_reads_back(ctx):
    formula = quorlin.Formula.from_tex(r"\frac{a+b}{2}", ctx)
    assert quorlin.Formula.from_ir(formula.ir, ctx).semantic_hash == formula.semantic_hash
    result = ctx.verify_pair(formula, r"\frac{b+a}{2}")
    assert quorlin.Formula.from_ir(result.theory.ir, ctx).semantic_hash == formula.semantic_hash
    assert result.json["status"] == "EXACT_EQUALITY"
    function = result.theory_function()
    assert quorlin.Function.from_json(function.to_json(), ctx).to_json() == function.to_json()
