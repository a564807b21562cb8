"""Threads: eight threads, each with a context of its own, give the answers
one thread gives; formulas and results are shared between them; a context
used by two threads at once raises instead of being corrupted."""

import threading

import pytest
import quorlin

from conftest import SOURCE_DIR

PAIRS = [
    ("x + y", "y + x"),
    (r"\frac{a+b}{2}", r"\frac{b+a}{2}"),
    (r"\frac{a+b}{2}", r"\frac{b-a}{2}"),
    ("x - y", "y - x"),
    (r"\sin(x)^2", r"\sin(x)·\sin(x)"),
    ("x + x", "2·x"),
]
REQUESTS = [seed.read_bytes() for seed in sorted((SOURCE_DIR / "fuzz" / "corpus" / "kernel_request").iterdir())[:40]]
X = {"op": "FreeVariable", "name": "x"}


def answers(ctx, shared):
    """Every answer of one round of work on ``ctx``: verifications from TeX
    and from shared formulas, kernel requests and a function."""
    found = []
    for theory, implementation in PAIRS:
        found.append(ctx.verify_pair(theory, implementation).to_json())
    for theory, implementation in shared["formulas"]:
        found.append(ctx.verify_pair(theory, implementation).to_json())
    found.append(shared["result"].to_json())
    for request in REQUESTS:
        try:
            found.append(ctx.kernel_json(request))
        except quorlin.QuorlinError as error:
            found.append(type(error).__name__ + ": " + error.text)
    function = quorlin.Function.from_ir({"op": "Multiply", "args": [X, X]}, ctx=ctx)
    found.append(function.evaluate({"x": 3}, ctx))
    found.append(shared["function"].substitute({"x": 2}, ctx).evaluate(ctx=ctx))
    return found


def test_eight_threads_with_a_context_each_answer_as_one_thread():
    with quorlin.Context() as ctx:
        shared = {
            "formulas": [(quorlin.Formula.from_tex(a, ctx), quorlin.Formula.from_tex(b, ctx)) for a, b in PAIRS],
            "result": ctx.verify_pair("a·b", "b·a"),
            "function": quorlin.Function.from_ir({"op": "Add", "args": [X, X]}, ctx=ctx),
        }
        expected = answers(ctx, shared)
    rounds = 5
    outcomes = [None] * 8
    start = threading.Barrier(8)

    def work(index):
        try:
            start.wait()
            with quorlin.Context() as own:
                outcomes[index] = [answers(own, shared) for _ in range(rounds)]
        except BaseException as error:  # reported by the main thread
            outcomes[index] = error

    threads = [threading.Thread(target=work, args=(i,)) for i in range(8)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    for outcome in outcomes:
        assert outcome == [expected] * rounds


def test_a_context_inside_another_threads_with_block_raises():
    ctx = quorlin.Context()
    entered, leave = threading.Event(), threading.Event()

    def owner():
        with ctx:
            entered.set()
            leave.wait()

    thread = threading.Thread(target=owner)
    thread.start()
    entered.wait()
    try:
        for call in (lambda: ctx.verify_pair("x", "x"), lambda: ctx.kernel("{}"), ctx.__enter__, ctx.close):
            with pytest.raises(quorlin.ContextBusyError, match="another thread"):
                call()
    finally:
        leave.set()
        thread.join()
    assert ctx.closed


def test_one_context_called_from_two_threads_at_once_raises_and_stays_sound():
    # A call long enough that the other thread's calls meet it.
    long_formula = "+".join(f"\\sin(\\mathrm{{v{i}}})" for i in range(60))
    ctx = quorlin.Context()
    expected = ctx.verify_pair(long_formula, long_formula).to_json()
    busy = []
    wrong = []
    stop = threading.Event()

    def hammer():
        while not stop.is_set():
            try:
                if ctx.verify_pair(long_formula, long_formula).to_json() != expected:
                    wrong.append(1)
            except quorlin.ContextBusyError:
                busy.append(1)

    threads = [threading.Thread(target=hammer) for _ in range(2)]
    for thread in threads:
        thread.start()
    try:
        for _ in range(20000):
            if busy:
                break
            try:
                ctx.kernel_json('{"kernel":"B","operation":"SEMANTIC_HASH","expression":{"op":"FreeVariable","name":"x"}}')
            except quorlin.ContextBusyError:
                busy.append(1)
    finally:
        stop.set()
        for thread in threads:
            thread.join()
    assert busy, "two threads never met on one context"
    assert not wrong
    assert ctx.verify_pair(long_formula, long_formula).to_json() == expected
    ctx.close()
