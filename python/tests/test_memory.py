"""Handles and strings are freed: after a warm-up, 100,000 verifications
grow the process's resident memory by less than 10 MB."""

import os

import quorlin

PAGE = os.sysconf("SC_PAGE_SIZE")


def resident_bytes():
    with open("/proc/self/statm") as statm:
        return int(statm.read().split()[1]) * PAGE


def test_a_hundred_thousand_verifications_keep_resident_memory_flat():
    theory = r"\frac{a+b}{2}"
    slip = {"op": "Divide", "args": [{"op": "Subtract", "args": [{"op": "FreeVariable", "name": "b"},
                                                                 {"op": "FreeVariable", "name": "a"}]},
                                     {"op": "Constant", "value": 2}]}
    with quorlin.Context() as ctx:
        left, right = quorlin.Formula.from_tex("x + y", ctx), quorlin.Formula.from_tex("y + x", ctx)

        def one_round(i):
            # Formulas read from text for the call and freed by it, a result
            # with its sides, strings and (every tenth call) a diverging pair
            # whose evidence holds a witness.
            if i % 10 == 0:
                result = ctx.verify_pair(theory, slip)
                assert result.status is quorlin.Status.DIVERGED
                assert len(result.evidence_json()) > 100
            elif i % 2 == 0:
                result = ctx.verify_pair("x + y", "y + x")
                assert result.status is quorlin.Status.EXACT_EQUALITY
            else:
                result = ctx.verify_pair(left, right)
                assert len(result.to_json()) > 100
                assert result.implementation.semantic_hash

        for i in range(10000):
            one_round(i)
        before = resident_bytes()
        for i in range(100000):
            one_round(i)
        growth = resident_bytes() - before
    print(f"resident memory grew by {growth} bytes over 100000 verifications")
    assert growth < 10 * 1024 * 1024, f"resident memory grew by {growth} bytes"
