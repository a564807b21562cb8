"""Verifies two implementations, written as expression IR, against one
theory written in TeX, prints each status, then sends one kernel request."""
import sys

import quorlin

# The theory, the mean of a and b. The TeX reader writes it as
# Divide(Add(a, b), 2). Variables named differently on the two sides would be
# paired in the order they first appear in the sides' canonical forms, and the
# result's assumptions would list the pairs; the implementations below use the
# theory's names.
THEORY = r"\frac{a+b}{2}"


def variable(name):
    return {"op": "FreeVariable", "name": name}


def half_of(op, left, right):
    return {"op": "Divide", "args": [{"op": op, "args": [left, right]}, {"op": "Constant", "value": 2}]}


# (b + a) / 2: the same formula, its sum's operands in the other order.
MEAN = half_of("Add", variable("b"), variable("a"))
# (b - a) / 2: a slip, which the library shows by a point where the values
# differ.
SLIP = half_of("Subtract", variable("b"), variable("a"))

with quorlin.Context() as ctx:
    theory = quorlin.Formula.from_tex(THEORY, ctx)
    statuses = []
    for implementation in (MEAN, SLIP):
        # The status, then the evidence: the witness point for a DIVERGED pair.
        result = ctx.verify_pair(theory, implementation)
        print(f"status {result.status:d}")
        print(result.evidence_json())
        statuses.append(result.status)
    # A kernel request names its kernel letter and its operation:
    # SEMANTIC_HASH is served under "B".
    print(ctx.kernel_json({"kernel": "B", "operation": "SEMANTIC_HASH", "expression": variable("x")}))

expected = [quorlin.Status.EXACT_EQUALITY, quorlin.Status.DIVERGED]
sys.exit(0 if statuses == expected else 1)
