"""Verifies an implementation whose names are not the theory's, then the same
implementation with its names renamed to the theory's, printing each status,
assumptions and evidence."""
import sys

import quorlin

# The theory: a - b, the rate a less the rate b.
THEORY = "a - b"

# rate_b - rate_a, names taken from code. The library pairs the names that
# only one side uses in the order they first appear in the sides' canonical
# forms, a with rate_b and b with rate_a, and says so in the assumptions.
CODE_NAMES = {"op": "Subtract", "args": [{"op": "FreeVariable", "name": "rate_b"},
                                         {"op": "FreeVariable", "name": "rate_a"}]}

with quorlin.Context() as ctx:
    paired = ctx.verify_pair(THEORY, CODE_NAMES)
    # The caller knows that rate_a is a and rate_b is b, and states it: the
    # implementation is read as b - a, a sign slip.
    stated = ctx.verify_pair(THEORY, CODE_NAMES, rename={"rate_a": "a", "rate_b": "b"})
    for result in (paired, stated):
        print(f"status {result.status:d}")
        print(result.assumptions_json())
        print(result.evidence_json())

expected = [quorlin.Status.EXACT_EQUALITY, quorlin.Status.DIVERGED]
sys.exit(0 if [paired.status, stated.status] == expected else 1)
