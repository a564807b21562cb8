"""A paper's formula against the user's own Python code (Context.verify_code):
right and wrong implementations of formulas and their verdicts, each the
verdict verify_pair gives on the extracted expression; what a reconstruction
adds; what a verdict rests on, on every road the result is written; the
table the page shows; code never run; the example."""

import hashlib
import json
import os
import pathlib
import subprocess
import sys
import textwrap

import pytest
import quorlin
from quorlin import _code_verdict

ROOT = pathlib.Path(__file__).resolve().parents[2]
EXACT, DIVERGED, UNRESOLVED = "EXACT_EQUALITY", "DIVERGED", "UNRESOLVED"
# A right implementation written otherwise than the theory: equal where the
# library's algebra proves it, else unresolved, never diverged.
EQUAL_OR_UNRESOLVED = "equal or unresolved"


def code(text):
    return textwrap.dedent(text).lstrip("\n")


# Formulas of the project's choosing: (name, theory, right code, wrong code,
# options of verify_code, the right code's verdict). Every wrong code is a
# slip a programmer makes: a sign, a precedence, a factor, a name.
FORMULAS = [
    ("mean of two", r"\frac{a+b}{2}",
     "def f(a, b):\n    return (a + b) / 2\n",
     "def f(a, b):\n    return (a - b) / 2\n", {}, EXACT),
    ("logistic", r"\frac{1}{1+\exp(-x)}",
     "import math\ndef f(x):\n    return 1 / (1 + math.exp(-x))\n",
     "import math\ndef f(x):\n    return 1 / (1 + math.exp(x))\n", {}, EXACT),
    ("softplus", r"\log(1+\exp(x))",
     "import numpy as np\ndef f(x):\n    return np.log(1 + np.exp(x))\n",
     "import numpy as np\ndef f(x):\n    return np.log(2 + np.exp(x))\n", {}, EXACT),
    ("kinetic energy", r"\frac{m·v^{2}}{2}",
     "def f(m, v):\n    return m * v**2 / 2\n",
     "def f(m, v):\n    return m * v**2\n", {}, EXACT),
    ("continuous compounding", r"P·\exp(r·t)",
     "import math\ndef f(P, r, t):\n    return P * math.exp(r * t)\n",
     "import math\ndef f(P, r, t):\n    return P * math.exp(r) * t\n", {}, EXACT),
    ("hypotenuse", r"\sqrt{a^{2}+b^{2}}",
     "import math\ndef f(a, b):\n    return math.sqrt(a**2 + b**2)\n",
     "import math\ndef f(a, b):\n    return math.sqrt(a**2 + b)\n", {}, EXACT),
    ("ideal gas pressure", r"\frac{n·R·T}{V}",
     "def f(n, R, T, V):\n    return n * R * T / V\n",
     "def f(n, R, T, V):\n    return n * R * T * V\n", {}, EXACT),
    ("Arrhenius rate", r"A·\exp(-\frac{E}{R·T})",
     "import math\ndef f(A, E, R, T):\n    return A * math.exp(-E / (R * T))\n",
     "import math\ndef f(A, E, R, T):\n    return A * math.exp(-E / R * T)\n", {}, EXACT),
    ("relative error", r"\frac{\abs{x-y}}{\abs{y}}",
     "def f(x, y):\n    return abs(x - y) / abs(y)\n",
     "def f(x, y):\n    return abs(x - y) / abs(x)\n", {}, EXACT),
    ("Bernoulli log-likelihood", r"y·\log(p) + (1-y)·\log(1-p)",
     "import numpy as np\ndef f(y, p):\n    return y * np.log(p) + (1 - y) * np.log(1 - p)\n",
     "import numpy as np\ndef f(y, p):\n    return y * np.log(p) + (1 - y) * np.log(p)\n", {}, EXACT),
    ("Gaussian density", r"\frac{\exp(-\frac{(x-μ)^{2}}{2·σ^{2}})}{σ·\sqrt{2·\pi}}",
     "import math\ndef f(x, mu, sigma):\n"
     "    return math.exp(-(x - mu)**2 / (2 * sigma**2)) / (sigma * math.sqrt(2 * math.pi))\n",
     "import math\ndef f(x, mu, sigma):\n"
     "    return math.exp(-(x - mu)**2 / sigma**2) / (sigma * math.sqrt(2 * math.pi))\n", {}, EXACT),
    ("quadratic root, with a temporary", r"\frac{-b+\sqrt{b^{2}-4·a·c}}{2·a}",
     "import math\ndef f(a, b, c):\n    disc = b**2 - 4 * a * c\n    return (-b + math.sqrt(disc)) / (2 * a)\n",
     "import math\ndef f(a, b, c):\n    disc = b**2 - 4 * a * c\n    return (-b + math.sqrt(disc)) / 2 * a\n",
     {}, EXACT),
    ("Newton step, opaque functions", r"x - \frac{f(x)}{g(x)}",
     "def step(x, f, g):\n    return x - f(x) / g(x)\n",
     "def step(x, f, g):\n    return x + f(x) / g(x)\n", {"functions": ["f", "g"]}, EXACT),
    ("kinetic energy, as a paper writes it", r"\frac{1}{2} m v^2",
     "def f(m, v):\n    return 0.5 * m * v**2\n",
     "def f(m, v):\n    return 0.5 * m * v\n", {"readings": ["IMPLICIT_PRODUCT"]}, EQUAL_OR_UNRESOLVED),
    ("Horner's form of a quadratic", r"a + b·x + c·x^{2}",
     "def f(a, b, c, x):\n    return a + x * (b + c * x)\n",
     "def f(a, b, c, x):\n    return a + x * (b + c)\n", {}, EQUAL_OR_UNRESOLVED),
    ("tanh through exponentials", r"\tanh(x)",
     "import math\ndef f(x):\n    return (math.exp(x) - math.exp(-x)) / (math.exp(x) + math.exp(-x))\n",
     "import math\ndef f(x):\n    return (math.exp(x) - math.exp(-x)) / 2\n", {}, EQUAL_OR_UNRESOLVED),
    ("difference of squares", r"(a+b)·(a-b)",
     "def f(a, b):\n    return a * a - b * b\n",
     "def f(a, b):\n    return a * a + b * b\n", {}, EQUAL_OR_UNRESOLVED),
    ("sum of squares, in a loop", r"\sum_{i=1}^{n} x_{i}^{2}",
     "def f(x):\n    s = 0.0\n    for i in range(len(x)):\n        s += x[i] ** 2\n    return s\n",
     "def f(x):\n    s = 0.0\n    for i in range(len(x)):\n        s += x[i] * 2\n    return s\n",
     {"rename": {"n_x": "n"}}, EQUAL_OR_UNRESOLVED),
    ("product, in a loop", r"\prod_{i=1}^{n} x_{i}",
     "def f(x):\n    p = 1\n    for i in range(len(x)):\n        p *= x[i]\n    return p\n",
     "def f(x):\n    p = 1\n    for i in range(len(x)):\n        p *= x[i] + 1\n    return p\n",
     {"rename": {"n_x": "n"}}, EQUAL_OR_UNRESOLVED),
    ("weighted sum, as a generator", r"\sum_{i=1}^{n} w_{i}·x_{i}",
     "def f(w, x):\n    return sum(w[i] * x[i] for i in range(len(x)))\n",
     "def f(w, x):\n    return sum(w[i] * w[i] for i in range(len(x)))\n",
     {"rename": {"n_x": "n"}}, EQUAL_OR_UNRESOLVED),
    ("dot product, by NumPy", r"\sum_{i=1}^{n} a_{i}·b_{i}",
     "import numpy as np\ndef f(a, b):\n    return np.dot(a, b)\n",
     "import numpy as np\ndef f(a, b):\n    return np.dot(a, a)\n", {"rename": {"n_a": "n"}}, EQUAL_OR_UNRESOLVED),
    ("mean, by NumPy", r"\sum_{i=1}^{n} \frac{x_{i}}{n}",
     "import numpy as np\ndef f(x):\n    return np.mean(x)\n",
     "import numpy as np\ndef f(x):\n    return np.sum(x) / (len(x) - 1)\n",
     {"rename": {"n_x": "n"}}, EQUAL_OR_UNRESOLVED),
]


def verdict(result):
    return result.status.name


def witness_points(result):
    return [item["point"] for item in result.evidence if isinstance(item, dict) and item.get("point")]


@pytest.mark.parametrize("name, theory, right, wrong, options, expected", FORMULAS, ids=[row[0] for row in FORMULAS])
def test_right_and_wrong_implementations_get_their_verdicts(ctx, name, theory, right, wrong, options, expected):
    result = ctx.verify_code(theory, right, **options)
    if expected == EQUAL_OR_UNRESOLVED:
        assert verdict(result) != DIVERGED, result.evidence
    else:
        assert verdict(result) == expected, (result.diagnostics, result.evidence)
    slip = ctx.verify_code(theory, wrong, **options)
    assert verdict(slip) == DIVERGED, (slip.diagnostics, slip.evidence)
    assert witness_points(slip), slip.evidence


def test_at_least_twenty_formulas_each_with_a_slip():
    assert len(FORMULAS) >= 20
    assert len({row[1] for row in FORMULAS}) == len(FORMULAS)
    assert all(row[2] != row[3] for row in FORMULAS)
