"""Each library handle has exactly one Python owner: a copy of an immutable
object is the object itself, a Context is never copied, nothing is pickled
and no object is made from a number a caller passes. A handle is never freed
while a call or a read uses it: closed inside a call on the same thread (by a
mapping's items(), a finalizer, a signal handler) or on another thread, it is
freed when the use ends, and later uses raise."""

import copy
import gc
import json
import pickle
import re
import signal
import threading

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
                                          "verify_pair(), verify(), verify_code(), audit_ir() and "
                                          "audit_project_ir() make one",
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


# -- a close while the handle is in use ------------------------------------

X = {"op": "FreeVariable", "name": "x"}
HASH_OF_X = {"kernel": "B", "operation": "SEMANTIC_HASH", "expression": X}


class Reentrant(dict):
    """A mapping whose items() first runs ``during``: code that runs on the
    calling thread while a call is under way, as a finalizer, a gc callback
    or a signal handler may."""

    def __init__(self, value, during):
        super().__init__(value)
        self.during = during

    def items(self):
        self.during()
        return super().items()


class ClosesOnCollection:
    """Closes an object when collected; kept alive by a cycle until the
    collector runs."""

    def __init__(self, owner):
        self.owner = owner
        self.cycle = self

    def __del__(self):
        self.owner.close()


def collect_closing(owner):
    """A garbage cycle whose finalizer closes ``owner``, collected now."""
    ClosesOnCollection(owner)
    gc.collect()


def signal_closing(owner):
    """A signal whose handler closes ``owner``, raised now."""
    previous = signal.signal(signal.SIGUSR1, lambda number, frame: owner.close())
    try:
        signal.raise_signal(signal.SIGUSR1)
    finally:
        signal.signal(signal.SIGUSR1, previous)


# How code inside a call closes an object: directly, by a finalizer the
# collector runs, by a signal handler.
CLOSERS = {
    "close": lambda owner: owner.close(),
    "finalizer": collect_closing,
    "signal handler": signal_closing,
}

# A call whose JSON argument's items() closes the context mid-call: the call
# answers, and the context is closed from then on.
CONTEXT_CALLS = {
    "kernel_json": (lambda ctx, during: ctx.kernel_json(Reentrant(HASH_OF_X, during)),
                    lambda answer: json.loads(answer)["result"]["semantic_hash"]),
    "verify_pair": (lambda ctx, during: ctx.verify_pair(Reentrant(X, during), "x"),
                    lambda answer: answer.status.name),
    "verify": (lambda ctx, during: ctx.verify(Reentrant(X, during)), lambda answer: answer.status.name),
    "Formula.from_ir": (lambda ctx, during: quorlin.Formula.from_ir(Reentrant(X, during), ctx),
                        lambda answer: answer.to_tex()),
    "audit_ir": (lambda ctx, during: ctx.audit_ir(Reentrant(X, during)), lambda answer: answer.status.name),
}


def expected_context_answer(call):
    with quorlin.Context() as fresh:
        run, read = CONTEXT_CALLS[call]
        return read(run(fresh, lambda: None))


@pytest.mark.parametrize("closer", CLOSERS)
@pytest.mark.parametrize("call", CONTEXT_CALLS)
def test_a_context_closed_inside_its_own_call_is_freed_when_the_call_returns(call, closer):
    run, read = CONTEXT_CALLS[call]
    ctx = quorlin.Context()
    answer = run(ctx, lambda: CLOSERS[closer](ctx))
    assert ctx.closed
    assert read(answer) == expected_context_answer(call)
    with pytest.raises(quorlin.ContextClosedError):
        ctx.kernel_json(HASH_OF_X)
    ctx.close()


def test_a_call_made_inside_a_call_after_the_close_is_refused():
    ctx = quorlin.Context()

    def close_then_call():
        ctx.close()
        ctx.kernel_json(HASH_OF_X)

    with pytest.raises(quorlin.ContextClosedError, match="this Context is closed"):
        ctx.kernel_json(Reentrant(HASH_OF_X, close_then_call))
    assert ctx.closed


def test_a_context_closed_inside_a_call_in_its_with_block_stays_closed():
    with quorlin.Context() as ctx:
        result = ctx.verify_pair(Reentrant(X, ctx.close), "x")
        assert ctx.closed
    assert result.status is quorlin.Status.EXACT_EQUALITY


# An object closed while a call uses its handle, by code run on the same
# thread inside that call: (make the object, call using it with ``during``
# run inside, what the answer reads as).
OWNER_CALLS = {
    "Formula, theory of verify_pair": (
        lambda ctx: quorlin.Formula.from_tex("x", ctx),
        lambda ctx, formula, during: ctx.verify_pair(formula, Reentrant(X, during)),
        lambda answer: answer.status.name, "EXACT_EQUALITY"),
    "Result, sealed as a bundle": (
        lambda ctx: ctx.verify_pair("x", "x"),
        lambda ctx, result, during: result.audit_bundle(Reentrant({"tool": "pytest"}, during), ctx=ctx),
        lambda answer: answer["result"]["status"], "EXACT_EQUALITY"),
    "Function, evaluated": (
        lambda ctx: quorlin.Function.from_ir(X, ctx=ctx),
        lambda ctx, function, during: function.evaluate(Reentrant({"x": 3}, during), ctx),
        lambda answer: answer, 3.0),
    "Function, substituted": (
        lambda ctx: quorlin.Function.from_ir(X, ctx=ctx),
        lambda ctx, function, during: function.substitute(Reentrant({"x": 3}, during), ctx),
        lambda answer: answer.evaluate(), 3.0),
}


@pytest.mark.parametrize("closer", CLOSERS)
@pytest.mark.parametrize("call", OWNER_CALLS)
def test_an_object_closed_inside_a_call_using_it_is_freed_when_the_call_returns(call, closer, ctx):
    make, run, read, expected = OWNER_CALLS[call]
    owner = make(ctx)
    assert read(run(ctx, owner, lambda: CLOSERS[closer](owner))) == expected
    with pytest.raises(ValueError, match="is closed"):
        run(ctx, owner, lambda: None)


def test_a_formula_closed_before_the_call_reaches_it_is_refused(ctx):
    implementation = quorlin.Formula.from_tex("x", ctx)
    with pytest.raises(ValueError, match="this Formula is closed"):
        ctx.verify_pair(Reentrant(X, implementation.close), implementation)
    assert ctx.verify_pair("x", "x").status is quorlin.Status.EXACT_EQUALITY


def test_an_argument_whose_last_other_reference_goes_mid_call_lives_to_the_end(ctx):
    held = [quorlin.Formula.from_tex("x", ctx)]

    def drop():
        held.clear()
        gc.collect()

    assert ctx.verify_pair(held[0], Reentrant(X, drop)).status is quorlin.Status.EXACT_EQUALITY
    assert not held


def close_on_another_thread(owner):
    """Closes ``owner`` on a thread of its own and waits for the close."""
    closer = threading.Thread(target=owner.close)
    closer.start()
    closer.join()


@pytest.mark.parametrize("call", OWNER_CALLS)
def test_a_close_on_another_thread_during_a_call_using_the_object_waits_for_it(call, ctx):
    make, run, read, expected = OWNER_CALLS[call]
    owner = make(ctx)
    assert read(run(ctx, owner, lambda: close_on_another_thread(owner))) == expected
    with pytest.raises(ValueError, match="is closed"):
        run(ctx, owner, lambda: None)


# Each kind of object read over and over: (make one, read it).
READS = {
    "Result.tex": (lambda ctx: ctx.verify_pair(LONG, LONG), lambda result: result.tex),
    "Result.to_json": (lambda ctx: ctx.verify_pair(LONG, LONG), lambda result: result.to_json()),
    "SemanticObject.to_tex": (lambda ctx: ctx.verify_pair(LONG, LONG).theory, lambda side: side.to_tex()),
    "Formula.to_json": (lambda ctx: quorlin.Formula.from_tex(LONG, ctx), lambda formula: formula.to_json()),
    "Function.to_json": (lambda ctx: ctx.verify_pair(LONG, LONG).theory_function(),
                         lambda function: function.to_json()),
}
LONG = "+".join(f"\\sin(\\mathrm{{v{i}}})" for i in range(40))


@pytest.mark.parametrize("read", READS)
def test_a_close_racing_a_read_on_another_thread_never_frees_under_it(read, ctx):
    make, reader = READS[read]
    owner = make(ctx)
    expected = reader(owner)
    read_once = threading.Event()
    outcome = {"answers": 0, "wrong": 0}

    def read_until_closed():
        try:
            while True:
                if reader(owner) != expected:
                    outcome["wrong"] += 1
                outcome["answers"] += 1
                read_once.set()
        except ValueError as error:
            outcome["closed"] = str(error)
        finally:
            read_once.set()

    thread = threading.Thread(target=read_until_closed)
    thread.start()
    read_once.wait()
    owner.close()
    thread.join()
    assert outcome["answers"] >= 1 and outcome["wrong"] == 0
    assert outcome["closed"].endswith("is closed")
    with pytest.raises(ValueError, match="is closed"):
        reader(owner)
