"""Verifies Python code against a paper's formula, reading the code without
running it: a NumPy function that computes the formula, a slip caught at a
point where the values differ, and code the reader refuses, saying why."""
import json
import sys

import quorlin

# The mean squared error as a paper writes it. The library's reader refuses
# what it could read two ways (1/n and the sum side by side); the caller
# names the convention the paper uses, and the verdict says it rests on it.
PAPER = r"\frac{1}{n}\sum_{i=1}^{n} (y_i - p_i)^2"
READINGS = ["IMPLICIT_PRODUCT"]

# The code is text here, but a function object reads the same: it is read
# as a syntax tree, never imported, called or evaluated.
NUMPY = '''
import numpy as np

def mse(y: np.ndarray, p: np.ndarray) -> float:
    return np.mean((y - p) ** 2)
'''

# A slip: the error doubled, not squared.
SLIP = '''
def mse(y, p):
    total = 0.0
    for i in range(len(y)):
        total += (y[i] - p[i]) * 2
    return total / len(y)
'''

# Code the reader does not guess about: it changes its argument.
MUTATES = '''
def mse(y, p):
    y[0] = 0.0
    return (y[1] - p[1]) ** 2
'''

with quorlin.Context() as ctx:
    statuses = []
    for code in (NUMPY, SLIP):
        # The code's length len(y) is the free name n_y; the paper calls it n.
        result = ctx.verify_code(PAPER, code, readings=READINGS, rename={"n_y": "n"})
        statuses.append(result.status)
        print(result.status)
        # What the verdict rests on: the readings, the code read (its digest
        # and its formula), the decisions taken reading it and how the code
        # computes that formula.
        for assumption in result.assumptions:
            print(" ", assumption)
        # A slip's witness: a point where the values differ, and the same
        # point as the code takes it (its arrays indexed from 0): mse on
        # these values returns the code's value there.
        for item in result.evidence:
            if "point" in item:
                print("  witness", json.dumps(item["point"], sort_keys=True))
                print("  as the code takes it", json.dumps(item["code_arguments"], sort_keys=True))
    try:
        ctx.verify_code(PAPER, MUTATES, readings=READINGS)
    except quorlin.ExtractionRefused as refused:
        print("refused", refused.rule, "-", refused)

expected = [quorlin.Status.EXACT_EQUALITY, quorlin.Status.DIVERGED]
sys.exit(0 if statuses == expected else 1)
