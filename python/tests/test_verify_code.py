"""A paper's formula against the user's own Python code (Context.verify_code):
right and wrong implementations of formulas and their verdicts, each the
verdict verify_pair gives on the extracted expression; what a reconstruction
adds; what a verdict rests on, on every road the result is written; the
table the page shows; refusals; code never run."""

import hashlib
import math
import re
import textwrap
from fractions import Fraction

import pytest
import conftest
import quorlin
from conftest import table_on_page
from quorlin import _code_verdict

EXACT, DIVERGED = "EXACT_EQUALITY", "DIVERGED"
# A right implementation written otherwise than the theory is proven equal
# where the library's algebra proves it, else unresolved, never diverged.
ALGEBRAIC, UNRESOLVED = "ALGEBRAIC_EQUALITY", "UNRESOLVED"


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
    ("Arrhenius rate", r"A·\exp(\frac{-E}{R·T})",
     "import math\ndef f(A, E, R, T):\n    return A * math.exp(-E / (R * T))\n",
     "import math\ndef f(A, E, R, T):\n    return A * math.exp(-E / R * T)\n", {}, EXACT),
    ("relative error", r"\frac{\abs{x-y}}{\abs{y}}",
     "def f(x, y):\n    return abs(x - y) / abs(y)\n",
     "def f(x, y):\n    return abs(x - y) / abs(x)\n", {}, EXACT),
    ("Bernoulli log-likelihood", r"y·\log(p) + (1-y)·\log(1-p)",
     "import numpy as np\ndef f(y, p):\n    return y * np.log(p) + (1 - y) * np.log(1 - p)\n",
     "import numpy as np\ndef f(y, p):\n    return y * np.log(p) + (1 - y) * np.log(p)\n", {}, EXACT),
    ("Gaussian density", r"\frac{\exp(\frac{-(x-μ)^{2}}{2·σ^{2}})}{σ·\sqrt{2·\pi}}",
     "import math\ndef f(x, mu, sigma):\n"
     "    return math.exp(-(x - mu)**2 / (2 * sigma**2)) / (sigma * math.sqrt(2 * math.pi))\n",
     "import math\ndef f(x, mu, sigma):\n"
     "    return math.exp(-(x - mu)**2 / sigma**2) / (sigma * math.sqrt(2 * math.pi))\n", {}, EXACT),
    ("quadratic root, with a temporary", r"\frac{-b+\sqrt{b^{2}-4·a·c}}{2·a}",
     "import math\ndef f(a, b, c):\n    disc = b**2 - 4 * a * c\n    return (-b + math.sqrt(disc)) / (2 * a)\n",
     "import math\ndef f(a, b, c):\n    disc = b**2 - 4 * a * c\n    return (-b + math.sqrt(disc)) / 2 * a\n",
     {}, EXACT),
    ("kinetic energy, as a paper writes it", r"\frac{1}{2} m v^2",
     "def f(m, v):\n    return 0.5 * m * v**2\n",
     "def f(m, v):\n    return 0.5 * m * v\n", {"readings": ["IMPLICIT_PRODUCT"]}, ALGEBRAIC),
    ("Horner's form of a quadratic", r"a + b·x + c·x^{2}",
     "def f(a, b, c, x):\n    return a + x * (b + c * x)\n",
     "def f(a, b, c, x):\n    return a + x * (b + c)\n", {}, ALGEBRAIC),
    ("tanh through exponentials", r"\tanh(x)",
     "import math\ndef f(x):\n    return (math.exp(x) - math.exp(-x)) / (math.exp(x) + math.exp(-x))\n",
     "import math\ndef f(x):\n    return (math.exp(x) - math.exp(-x)) / 2\n", {}, ALGEBRAIC),
    ("log of a quotient, as a difference", r"\log(\frac{a}{b})",
     "import math\ndef f(a, b):\n    return math.log(a) - math.log(b)\n",
     "import math\ndef f(a, b):\n    return math.log(a) + math.log(b)\n", {}, ALGEBRAIC),
    ("a product of square roots, as one root", r"\sqrt{a}·\sqrt{b}",
     "import math\ndef f(a, b):\n    return math.sqrt(a * b)\n",
     "import math\ndef f(a, b):\n    return math.sqrt(a + b)\n", {}, ALGEBRAIC),
    ("triangular number, in closed form", r"\sum_{i=1}^{n} i",
     "def f(n):\n    return n * (n + 1) / 2\n",
     "def f(n):\n    return n * (n - 1) / 2\n", {}, ALGEBRAIC),
    ("difference of squares", r"(a+b)·(a-b)",
     "def f(a, b):\n    return a * a - b * b\n",
     "def f(a, b):\n    return a * a + b * b\n", {}, ALGEBRAIC),
    ("sum of squares, in a loop", r"\sum_{i=1}^{n} x_{i}^{2}",
     "def f(x):\n    s = 0.0\n    for i in range(len(x)):\n        s += x[i] ** 2\n    return s\n",
     "def f(x):\n    s = 0.0\n    for i in range(len(x)):\n        s += x[i] * 2\n    return s\n",
     {"rename": {"n_x": "n"}}, EXACT),
    ("product, in a loop", r"\prod_{i=1}^{n} x_{i}",
     "def f(x):\n    p = 1\n    for i in range(len(x)):\n        p *= x[i]\n    return p\n",
     "def f(x):\n    p = 1\n    for i in range(len(x)):\n        p *= x[i] + 1\n    return p\n",
     {"rename": {"n_x": "n"}}, EXACT),
    ("weighted sum, as a generator", r"\sum_{i=1}^{n} w_{i}·x_{i}",
     "def f(w, x):\n    return sum(w[i] * x[i] for i in range(len(x)))\n",
     "def f(w, x):\n    return sum(w[i] * w[i] for i in range(len(x)))\n",
     {"rename": {"n_x": "n"}}, EXACT),
    ("dot product, by NumPy", r"\sum_{i=1}^{n} a_{i}·b_{i}",
     "import numpy as np\ndef f(a, b):\n    return np.dot(a, b)\n",
     "import numpy as np\ndef f(a, b):\n    return np.dot(a, a)\n", {"rename": {"n_a": "n"}}, EXACT),
    ("mean, by NumPy", r"\sum_{i=1}^{n} \frac{x_{i}}{n}",
     "import numpy as np\ndef f(x):\n    return np.mean(x)\n",
     "import numpy as np\ndef f(x):\n    return np.sum(x) / (len(x) - 1)\n",
     {"rename": {"n_x": "n"}}, ALGEBRAIC),
    ("dot product, in a zip loop", r"\sum_{i=1}^{n} w_{i}·x_{i}",
     "def f(w, x):\n    s = 0.0\n    for wi, xi in zip(w, x):\n        s += wi * xi\n    return s\n",
     "def f(w, x):\n    s = 0.0\n    for wi, xi in zip(w, x):\n        s += wi + xi\n    return s\n",
     {"rename": {"n_w": "n"}}, EXACT),
    ("sum of squares, through a helper", r"a^{2}+b^{2}",
     "def square(t):\n    return t * t\n\ndef f(a, b):\n    return square(a) + square(b)\n",
     "def square(t):\n    return t * t\n\ndef f(a, b):\n    return square(a) + b\n", {"entry": "f"}, ALGEBRAIC),
    ("absolute value, by an early return", r"\abs{x}",
     "def f(x):\n    if x > 0:\n        return x\n    return -x\n",
     "def f(x):\n    if x > 0:\n        return x\n    return x\n", {}, ALGEBRAIC),
    # Code compared branch by branch; each slip is in one branch alone.
    ("stable sigmoid, by branches", r"\frac{1}{1+e^{-x}}",
     "import math\ndef f(x):\n    if x >= 0:\n        return 1 / (1 + math.exp(-x))\n"
     "    else:\n        return math.exp(x) / (1 + math.exp(x))\n",
     "import math\ndef f(x):\n    if x >= 0:\n        return 1 / (1 + math.exp(-x))\n"
     "    else:\n        return math.exp(-x) / (1 + math.exp(-x))\n", {"readings": ["E_IS_EXP"]}, ALGEBRAIC),
    ("stable softplus, by max and abs", r"\log(1+e^{x})",
     "import math\ndef f(x):\n    return max(x, 0) + math.log1p(math.exp(-abs(x)))\n",
     "import math\ndef f(x):\n    return max(x, 0) + math.log1p(math.exp(abs(x)))\n", {"readings": ["E_IS_EXP"]},
     ALGEBRAIC),
    ("hypot, by max and min scaling", r"\sqrt{x^{2}+y^{2}}",
     "import math\ndef f(x, y):\n    a = max(abs(x), abs(y))\n    b = min(abs(x), abs(y))\n"
     "    return a * math.sqrt(1 + (b / a) ** 2)\n",
     "import math\ndef f(x, y):\n    a = max(abs(x), abs(y))\n    b = min(abs(x), abs(y))\n"
     "    return a * math.sqrt(1 + b / a)\n", {}, ALGEBRAIC),
    ("mean, by an array's methods", r"\sum_{i=1}^{n} \frac{x_{i}}{n}",
     "import numpy as np\ndef f(x: np.ndarray):\n    return x.sum() / x.size\n",
     "import numpy as np\ndef f(x: np.ndarray):\n    return x.sum() / (x.size + 1)\n",
     {"rename": {"n_x": "n"}}, ALGEBRAIC),
    # Sums of many terms written out, read as one node of their terms (a
    # chain of binary nodes would nest past what a formula holds).
    ("a sum of 200 terms written out", r"\sum_{k=1}^{200} (k+0.5)·x",
     "def f(x):\n    return " + " + ".join(f"x*{k}.5" for k in range(1, 201)) + "\n",
     "def f(x):\n    return " + " + ".join(f"x*{k}.5" if k != 150 else "x*15.5" for k in range(1, 201)) + "\n",
     {}, ALGEBRAIC),
    ("a degree-80 polynomial written out", r"\frac{x^{81}-1}{x-1}",
     "def f(x):\n    return 1 + x + " + " + ".join(f"x**{k}" for k in range(2, 81)) + "\n",
     "def f(x):\n    return 1 + x + " + " + ".join(f"x**{k}" if k != 70 else "x*70" for k in range(2, 81)) + "\n",
     {}, ALGEBRAIC),
]


def verdict(result):
    return result.status.name


def witness_points(result):
    return [item["point"] for item in result.evidence if isinstance(item, dict) and item.get("point")]


@pytest.mark.parametrize("name, theory, right, wrong, options, expected", FORMULAS, ids=[row[0] for row in FORMULAS])
def test_right_and_wrong_implementations_get_their_verdicts(ctx, name, theory, right, wrong, options, expected):
    result = ctx.verify_code(theory, right, **options)
    assert verdict(result) == expected, (result.diagnostics, result.evidence)
    assert result.proven_equal == (expected != UNRESOLVED)
    slip = ctx.verify_code(theory, wrong, **options)
    assert verdict(slip) == DIVERGED, (slip.diagnostics, slip.evidence)
    assert witness_points(slip), slip.evidence


def test_code_with_branches_is_proven_cell_by_cell_and_a_slip_diverges_in_its_branch(ctx):
    rows = {row[0]: row for row in FORMULAS}
    _, theory, right, wrong, options, _ = rows["stable sigmoid, by branches"]
    proof = [item for item in ctx.verify_code(theory, right, **options).evidence
             if item.get("kind") == "ALGEBRAIC_NORMAL_FORM"][0]
    assert [cell["conditions"] for cell in proof["cells"]] == [["x ≥ 0"], ["x < 0"]]
    # The slip is in the branch for x < 0, and so is the witness.
    assert [point["x"] < 0 for point in witness_points(ctx.verify_code(theory, wrong, **options))] == [True]
    # hypot by scaling divides by max(|x|, |y|), which is 0 at x = y = 0:
    # each cell whose divisor may be 0 states it.
    _, theory, right, wrong, options, _ = rows["hypot, by max and min scaling"]
    result = ctx.verify_code(theory, right, **options)
    assert result.json["relation"] == "EXACT_UNDER_ASSUMPTIONS"
    assert [text for text in result.assumptions if text.startswith("CONDITION")] == [
        "CONDITION: x ≠ 0 where x ≥ 0, y ≥ 0, x - y ≥ 0", "CONDITION: y ≠ 0 where x ≥ 0, y ≥ 0, x - y < 0",
        "CONDITION: x ≠ 0 where x ≥ 0, y < 0, x + y ≥ 0", "CONDITION: y ≠ 0 where x < 0, y ≥ 0, x + y > 0"]


# ---- A schedule of rows, clip and edges: every cell and every edge is tried.

# 10 % to 10,000, 20 % to 40,000, 30 % above.
TAX = (r"\begin{cases} 0.1 x & \text{if } x \le 10000 \\ 1000 + 0.2 (x - 10000) & \text{if } x \le 40000 \\ "
       r"7000 + 0.3 (x - 40000) & \text{otherwise} \end{cases}")
TAX_READINGS = ["CASES", "IMPLICIT_PRODUCT"]


def tax(x):
    """The schedule, exactly, as the paper writes it."""
    x = Fraction(x)
    if x <= 10000:
        return Fraction(1, 10) * x
    if x <= 40000:
        return 1000 + Fraction(2, 10) * (x - 10000)
    return 7000 + Fraction(3, 10) * (x - 40000)


ELIF = code("""
    def tax(x):
        if x <= 10000:
            return 0.1 * x
        elif x <= 40000:
            return 1000 + 0.2 * (x - 10000)
        else:
            return 7000 + 0.3 * (x - 40000)
    """)
NESTED = code("""
    def tax(x):
        if x <= 40000:
            if x <= 10000:
                return 0.1 * x
            return 1000 + 0.2 * (x - 10000)
        return 7000 + 0.3 * (x - 40000)
    """)
FROM_THE_TOP = code("""
    def tax(x):
        if x > 40000:
            return 7000 + 0.3 * (x - 40000)
        if x > 10000:
            return 1000 + 0.2 * (x - 10000)
        return 0.1 * x
    """)

CLIP = r"\begin{cases} -4 & x < -4 \\ x & -4 \le x \le 0 \\ 0 & x > 0 \end{cases}"
CLIP_CLOSED = r"\begin{cases} -4 & x \le -4 \\ x & -4 < x < 0 \\ 0 & x \ge 0 \end{cases}"


def clip(x):
    return min(max(Fraction(x), -4), 0)


STEP = r"\begin{cases} 1 & x < 0 \\ 2 & \text{otherwise} \end{cases}"


def step(x):
    return 1 if x < 0 else 2


# (why, theory, readings, the paper's value exactly, code): each proven.
PROVEN = [
    ("if/elif/else", TAX, TAX_READINGS, ELIF),
    ("nested ifs", TAX, TAX_READINGS, NESTED),
    ("the rows from the top", TAX, TAX_READINGS, FROM_THE_TOP),
    ("< at an edge where the rows meet", TAX, TAX_READINGS, ELIF.replace("x <= 10000", "x < 10000")),
    ("clip", CLIP, ["CASES"], "def f(x):\n    return min(max(x, -4), 0)\n"),
    ("clip, ≤ and ≥ edges", CLIP_CLOSED, ["CASES"], "def f(x):\n    return min(max(x, -4), 0)\n"),
]

# (why, theory, readings, the paper's value, code with a slip, where the
# witness must lie): each DIVERGED.
SLIPS = [
    ("the first row", TAX, TAX_READINGS, tax, ELIF.replace("0.1 * x", "0.15 * x"), lambda x: x <= 10000),
    ("the middle row", TAX, TAX_READINGS, tax, ELIF.replace("1000 + 0.2", "1000 + 0.25"),
     lambda x: 10000 < x <= 40000),
    ("the last row", TAX, TAX_READINGS, tax, ELIF.replace("7000 + 0.3", "7000 + 0.35"), lambda x: x > 40000),
    ("the last row, nested", TAX, TAX_READINGS, tax, NESTED.replace("7000 + 0.3", "7000 + 0.35"),
     lambda x: x > 40000),
    ("a rate of the middle row, nested", TAX, TAX_READINGS, tax, NESTED.replace("0.2 * (x", "0.02 * (x"),
     lambda x: 10000 < x <= 40000),
    ("x <= 0 for x < 0", STEP, ["CASES"], step, "def f(x):\n    if x <= 0:\n        return 1\n    return 2\n",
     lambda x: x == 0),
    ("x <= y for x < y", r"\begin{cases} 1 & x < y \\ 2 & \text{otherwise} \end{cases}", ["CASES"],
     lambda x, y: 1 if x < y else 2, "def f(x, y):\n    return 1 if x <= y else 2\n", lambda x, y: x == y),
    ("clip's upper bound", CLIP, ["CASES"], clip, "def f(x):\n    return min(max(x, -4), 1)\n", lambda x: 0 < x),
    ("clip's lower bound", CLIP_CLOSED, ["CASES"], clip, "def f(x):\n    return min(max(x, -5), 0)\n",
     lambda x: x < -4),
]


def run_on(source, point):
    """The user's own function at the witness's point, as a test runs it."""
    space = {}
    exec(source, space)  # the test's own replay of the code; the library never runs it
    function = next(value for name, value in space.items() if callable(value) and not name.startswith("__"))
    return function(**point)


def within_witness(written, value):
    if "exact" in written:
        return Fraction(written["exact"]) == Fraction(value)
    return written["lower"] <= value <= written["upper"]


@pytest.mark.parametrize("why, theory, readings, source", PROVEN, ids=[case[0] for case in PROVEN])
def test_a_schedule_of_three_rows_is_proven_against_the_code_that_writes_it(ctx, why, theory, readings, source):
    result = ctx.verify_code(theory, source, readings=readings)
    assert result.proven_equal, (why, result.status, result.diagnostics)


@pytest.mark.parametrize("why, theory, readings, paper, source, where", SLIPS, ids=[case[0] for case in SLIPS])
def test_a_slip_in_any_row_or_at_an_edge_diverges_where_it_shows(ctx, why, theory, readings, paper, source, where):
    result = ctx.verify_code(theory, source, readings=readings)
    assert result.status is quorlin.Status.DIVERGED, (why, result.diagnostics)
    witness = result.evidence[-1]
    point = witness["point"]
    assert where(**point), (why, point)
    # The witness holds for what each side wrote: the paper's value exactly,
    # the code's as it runs on the printed point.
    assert within_witness(witness["theory_value"], paper(**point)), (why, witness)
    assert within_witness(witness["implementation_value"], run_on(source, point)), (why, witness)


def test_the_stable_sigmoid_and_softplus_are_the_relations_docs_expressions_md_names(ctx):
    # The page names their status after "are", with nothing listed.
    text = " ".join((conftest.SOURCE_DIR / "docs" / "expressions.md").read_text(encoding="utf-8").split())
    claim = re.search(r"So the stable sigmoid, and the stable softplus .*?, are \"([A-Z_]+)\" relations with "
                      r"nothing listed", text)
    assert claim is not None
    rows = {row[0]: row for row in FORMULAS}
    for name in ("stable sigmoid, by branches", "stable softplus, by max and abs"):
        _, theory, right, _, options, _ = rows[name]
        result = ctx.verify_code(theory, right, **options)
        assert verdict(result) == claim.group(1), name
        assert [text for text in result.assumptions if not text.startswith(("EXTRACTED", "READING"))] == [], name


def test_at_least_twenty_formulas_each_with_a_slip():
    assert len(FORMULAS) >= 20
    assert len({row[0] for row in FORMULAS}) == len({row[2] for row in FORMULAS}) == len(FORMULAS)
    assert all(row[2] != row[3] for row in FORMULAS)


# -- the verdict is verify_pair's on the extracted formula ------------------------

def read_theory(theory, options):
    readings = options.get("readings")
    if readings:
        return quorlin.read_paper(theory, readings=readings, functions=options.get("functions", ()))
    return theory


@pytest.mark.parametrize("name, theory, right, wrong, options, expected", FORMULAS, ids=[row[0] for row in FORMULAS])
def test_each_verdict_is_verify_pairs_on_the_extracted_formula_with_what_it_rests_on(
        ctx, name, theory, right, wrong, options, expected):
    for source in (right, wrong):
        result = ctx.verify_code(theory, source, **options)
        extraction = quorlin.extract(source, functions=options.get("functions", ()), entry=options.get("entry"))
        pair = ctx.verify_pair(read_theory(theory, options), extraction.ir, rename=options.get("rename"))
        record = result.json["reconstruction"]
        # The status and everything the library said stand as verify_pair
        # gave them: no row here holds code that cannot be read safely.
        assert result.status is pair.status
        for member in ("relation", "theory", "implementation", "diagnostics", "error", "range"):
            assert result.json[member] == pair.json[member], member
        # The evidence too, a witness over arrays showing besides them as the
        # code takes them ("code_arguments", which test_code_arguments runs).
        evidence = result.json["evidence"]
        for item in evidence:
            over_arrays = any(isinstance(value, list) for value in item.get("point", {}).values())
            assert ("code_arguments" in item) is over_arrays
        assert [{k: v for k, v in item.items() if k != "code_arguments"} for item in evidence] == \
            pair.json["evidence"]
        # Then what the verdict rests on, after verify_pair's own.
        mine = pair.assumptions
        assert result.assumptions[:len(mine)] == mine
        extracted = (f"EXTRACTED: source sha256 {hashlib.sha256(source.encode()).hexdigest()}, function "
                     f"{extraction.entry}, read as {pair.implementation._shown_tex()}")
        rest = result.assumptions[len(mine):]
        assert rest[:1 + len(extraction.assumptions)] == [extracted, *extraction.assumptions]
        qualifications = rest[1 + len(extraction.assumptions):]
        if extraction.request is None:
            assert record is None and qualifications == []
            continue
        # The reconstruction relates the code to the theory the verdict read.
        assert record["original_theory"] == pair.json["theory"]["ir"]
        if "rename" not in options:
            assert record == ctx.kernel(extraction.reconstruct_request(pair.json["theory"]["ir"]))["result"]
        if record["status"] == "EXACT":
            assert qualifications == []
        else:
            assert len(qualifications) == 1 and qualifications[0].startswith(f"RECONSTRUCTION {record['status']}: ")


def test_a_loop_in_floating_point_qualifies_the_verdict_on_every_road(ctx):
    source = code("""
        def total_square(x):
            s = 0.0
            for i in range(len(x)):
                s += x[i] ** 2
            return s
    """)
    result = ctx.verify_code(r"\sum_{i=1}^{n} x_{i}^{2}", source, rename={"n_x": "n"})
    assert result.status is quorlin.Status.EXACT_EQUALITY
    qualified = ("RECONSTRUCTION ALGORITHMIC_REALIZATION_RECONSTRUCTED: the code computes the extracted formula in "
                 "floating point: the verdict holds over the reals (obligations: FLOATING_REDUCTION_ERROR_BOUND; "
                 "relations: ALGORITHMICALLY_REALIZED_BY)")
    digest = hashlib.sha256(source.encode()).hexdigest()
    extracted = f"EXTRACTED: source sha256 {digest}, function total_square, read as \\sum_{{i=1}}^{{n}} x_{{i}}^2"
    decisions = quorlin.extract(source).assumptions
    expected = ["NAMES_RENAMED_BY_CALLER: n_x=n", extracted, *decisions, qualified]
    assert any("INDEX_CONVENTION" in decision for decision in decisions)
    record = result.json["reconstruction"]
    assert record["status"] == "ALGORITHMIC_REALIZATION_RECONSTRUCTED"
    assert record["algorithm_reconstruction"]["op"] == "Fold"
    # JSON, the function views, the audit bundle and the kernel's bundle of the JSON.
    assert result.assumptions == result.json["assumptions"] == expected
    assert result.implementation_function().inspect()["assumptions"] == expected
    bundle = result.audit_bundle(ctx=ctx)
    sealed = ctx.kernel({"kernel": "F", "operation": "AUDIT_BUNDLE", "result": result.json})["result"]
    assert bundle["result"]["assumptions"] == sealed["result"]["assumptions"] == expected
    assert bundle["result"]["reconstruction"] == sealed["result"]["reconstruction"] == record
    assert bundle["payload_hash"] == sealed["payload_hash"]
    # The certificate: the implementation, the reconstruction and each entry, escaped.
    tex = result.tex
    assert "\\subsection*{Reconstructed Implementation Mathematics}\n\\[\n\\sum_{i=1}^{n+1-1} x_{i}^2\n\\]" in tex
    assert "\\textbf{Status:} \\texttt{ALGORITHMICREALIZATIONRECONSTRUCTED}" in tex
    assert (f"\\item EXTRACTED: source sha256 {digest}, function total\\_square, read as \\textbackslash{{}}sum\\_"
            "\\{i=1\\}\\textasciicircum{}\\{n\\} x\\_\\{i\\}\\textasciicircum{}2\n") in tex
    assert "\\item EXTRACTION INDEX\\_CONVENTION: line 3: for i in range(len(x)) read with i from 1" in tex
    # repr: the status and each entry, the extracted one whole.
    assert repr(result).startswith(f"<quorlin.Result EXACT_EQUALITY (NAMES_RENAMED_BY_CALLER: n_x=n) ({extracted}) ")
    # The notebook: both sides, the function, the digest and the decisions' rules.
    latex = result._repr_latex_()
    assert (f"\\text{{, extracted from }} \\mathtt{{total\\_square}} \\text{{, source sha256 }} \\mathtt{{{digest}}}"
            " \\text{, decisions: } \\mathrm{LENGTH},\\ \\mathrm{INDEX\\_CONVENTION}") in latex
    assert latex.startswith("$") and latex.endswith("$") and " \\text{ against } \\sum_{i=1}^{n} x_{i}^2" in latex


def test_a_function_object_is_read_from_its_source_and_a_slip_keeps_its_witness(ctx):
    import inspect

    def logistic(x):
        return 1 / (1 + math.exp(x))

    result = ctx.verify_code(r"\frac{1}{1+\exp(-x)}", logistic)
    assert result.status is quorlin.Status.DIVERGED
    point = witness_points(result)[0]
    # The point holds for the code: its value there is not the theory's.
    x = point["x"]
    assert abs(1 / (1 + math.exp(x)) - 1 / (1 + math.exp(-x))) > 1e-9
    digest = hashlib.sha256(inspect.getsource(logistic).encode()).hexdigest()
    assert result.assumptions[0].startswith(f"EXTRACTED: source sha256 {digest}, function logistic, read as ")


# -- readings and opaque functions ------------------------------------------------

def test_readings_of_the_theory_are_its_assumptions_once(ctx):
    source = "def f(m, v):\n    return m * v**2 / 2\n"
    paper = quorlin.read_paper(r"\frac{1}{2} m v^2", readings=["IMPLICIT_PRODUCT"])
    entries = paper.assumptions
    assert entries
    for theory, options in [(r"\frac{1}{2} m v^2", {"readings": ["IMPLICIT_PRODUCT"]}), (paper, {})]:
        result = ctx.verify_code(theory, source, **options)
        readings = [a for a in result.assumptions if a.startswith("READING ")]
        assert readings == entries
        # Readings first, then the code.
        assert result.assumptions.index(entries[-1]) < next(
            i for i, a in enumerate(result.assumptions) if a.startswith("EXTRACTED: "))
    for theory in (paper, {"op": "FreeVariable", "name": "m"}, paper.formula):
        with pytest.raises(ValueError, match="readings apply to a theory written as TeX"):
            ctx.verify_code(theory, source, readings=["IMPLICIT_PRODUCT"])


def test_functions_stated_are_opaque_on_both_sides(ctx):
    right = "def step(x, f, g):\n    return x - f(x) / g(x)\n"
    wrong = "def step(x, f, g):\n    return x + f(x) / g(x)\n"
    theory = r"x - \frac{f(x)}{g(x)}"
    assert ctx.verify_code(theory, right, functions=["f", "g"]).status is quorlin.Status.EXACT_EQUALITY
    # No value of an opaque function the code does not receive is known, so the slip is never called equal and no
    # witness is made up; received as parameters, f and g are any functions passed, and the slip is DIVERGED.
    outside = "def step(x):\n    return x + f(x) / g(x)\n"
    assert ctx.verify_code(theory, outside, functions=["f", "g"]).status is quorlin.Status.UNRESOLVED
    assert ctx.verify_code(theory, wrong, functions=["f", "g"]).status is quorlin.Status.DIVERGED
    paper = ctx.verify_code(r"x - \frac{f(x)}{g(x)}", right, readings=["IMPLICIT_PRODUCT"], functions=["f", "g"])
    assert paper.status is quorlin.Status.EXACT_EQUALITY
    # Unnamed, the parameters the theory calls by their names are read as opaque functions, and so recorded; where
    # the theory calls no function of their names, the code's refusal and its advice stand.
    read = ctx.verify_code(theory, right)
    assert read.status is quorlin.Status.EXACT_EQUALITY
    assert "EXTRACTION FUNCTIONS_FROM_THEORY: line 1: f, g are called in the formula: read as opaque functions" \
        in read.assumptions
    assert ctx.verify_code(theory, wrong).status is quorlin.Status.DIVERGED
    # A paper read with its functions stated calls them as well.
    paper_read = quorlin.read_paper(theory, functions=["f", "g"], ctx=ctx)
    assert ctx.verify_code(paper_read, right).status is quorlin.Status.EXACT_EQUALITY
    assert ctx.verify_code(paper_read, wrong).status is quorlin.Status.DIVERGED
    # Opaque as functions= makes them: no library documents their accuracy.
    bounded = ctx.verify_code(theory, right, ranges={"x": (1, 2)})
    assert bounded.error["parameters"]["reason"].startswith("no floating-point error bound: the code calls an opaque "
                                                            "function (line 1: f, g are called in the formula")
    with pytest.raises(quorlin.ExtractionRefused) as refused:
        ctx.verify_code(r"x - \frac{h(x)}{k(x)}", right)
    assert refused.value.rule == "UNKNOWN_CALL" and "functions=" in str(refused.value)


def test_a_function_taken_arbitrary_or_received_as_a_parameter_is_given_values(ctx):
    theory = r"\sum_{i=0}^{n-1} \frac{b-a}{n}·f(a + (i+\frac{1}{2})·\frac{b-a}{n})"
    right = code("""
        def midpoint(f, a, b, n):
            h = (b - a) / n
            return h * sum(f(a + (i + 0.5) * h) for i in range(n))
        """)
    off_by_one = right.replace("range(n)", "range(1, n + 1)")
    # Named in functions= alone, f is a parameter of the code: arbitrary by nature, and the slip is DIVERGED.
    parameter = ctx.verify_code(theory, off_by_one, functions=["f"])
    assert parameter.status is quorlin.Status.DIVERGED
    assert parameter.assumptions[0].startswith("ARBITRARY_FUNCTION: f is a parameter of the code")
    slip = ctx.verify_code(theory, off_by_one, functions=["f"], arbitrary=["f"])
    assert slip.status is quorlin.Status.DIVERGED
    assert slip.evidence[1]["function_values"] and slip.assumptions[0].startswith("ARBITRARY_FUNCTION: f taken")
    # The right code's proof stands as it was, whatever is taken arbitrary.
    proven = ctx.verify_code(theory, right, functions=["f"])
    assert proven.status is quorlin.Status.ALGEBRAIC_EQUALITY
    assert ctx.verify_code(theory, right, functions=["f"], arbitrary="f").to_json() == proven.to_json()


# ---- Functions the code receives as parameters are arbitrary.

NEWTON = r"x_{n+1} = x_n - \frac{f(x_n)}{f'(x_n)}"
NEWTON_READINGS = ["DEFINITION_RHS", "SUBSCRIPT_NAME", "PRIME_NAME"]
MIDPOINT = r"\sum_{i=0}^{n-1} \frac{b-a}{n}·f(a + (i+\frac{1}{2})·\frac{b-a}{n})"


NEWTON_CODE = "def newton(x_n, f, fprime):\n    return x_n - f(x_n) / fprime(x_n)\n"
MIDPOINT_CODE = code("""
    def midpoint(f, a, b, n):
        h = (b - a) / n
        return h * sum(f(a + (i + 0.5) * h) for i in range(n))
    """)

# (why, theory, readings, functions=, right code, slip)
PARAMETER_CASES = [
    ("Newton's step", NEWTON, NEWTON_READINGS, ["f", "fprime"], NEWTON_CODE, NEWTON_CODE.replace("x_n - f", "x_n + f")),
    ("Newton's step, the derivative's slip", NEWTON, NEWTON_READINGS, ["f", "fprime"], NEWTON_CODE,
     NEWTON_CODE.replace("fprime(x_n)\n", "fprime(x_n) ** 2\n")),
    ("the midpoint rule, off by one", MIDPOINT, [], ["f"], MIDPOINT_CODE,
     MIDPOINT_CODE.replace("range(n)", "range(1, n + 1)")),
    ("the midpoint rule, the left end", MIDPOINT, [], ["f"], MIDPOINT_CODE, MIDPOINT_CODE.replace("i + 0.5", "i")),
]


def replay(source, point, function_values):
    """The user's own code at the witness, each function passed as the
    table of the values the witness gave it."""
    tables = {}
    for given in function_values:
        arguments = tuple(Fraction(argument["exact"]) for argument in given["arguments"])
        tables.setdefault(given["function"], {})[arguments] = given["value"]
    space = {}
    exec(source, space)  # the test's own replay of the code; the library never runs it
    function = next(value for name, value in space.items() if callable(value) and not name.startswith("__"))
    arguments = dict(point)

    def passed(table):
        # The code computes its arguments in binary64: each is the witness's
        # exact argument rounded, so the nearest one is the one meant.
        def value(*args):
            key = min(table, key=lambda exact: sum(abs(float(e) - a) for e, a in zip(exact, args)))
            assert all(abs(float(e) - a) <= 1e-9 * (1 + abs(a)) for e, a in zip(key, args))
            return table[key]
        return value

    for name, table in tables.items():
        arguments[name] = passed(table)
    return function(**arguments)


@pytest.mark.parametrize("why, theory, readings, functions, right, slip", PARAMETER_CASES, ids=[case[0] for case in PARAMETER_CASES])
def test_a_slip_through_a_function_parameter_diverges_without_arbitrary(ctx, why, theory, readings, functions,
                                                                         right, slip):
    result = ctx.verify_code(theory, slip, readings=readings, functions=functions)
    assert result.status is quorlin.Status.DIVERGED, (why, result.diagnostics)
    witness = result.evidence[-1]
    given = {entry["function"] for entry in witness["function_values"]}
    assert given <= set(functions) and given
    for name in given:
        assert (f"ARBITRARY_FUNCTION: {name} is a parameter of the code; the witness holds for any {name} with the "
                "values its function_values lists") in result.assumptions
    # The witness holds for the code as written: run on the printed point
    # with the functions the witness's values make, it gives the stated value.
    value = replay(slip, witness["point"], witness["function_values"])
    stated = witness["implementation_value"]
    # (within the code's own rounding of it, which the witness, over the reals, does not make)
    assert stated["lower"] - 1e-9 * (1 + abs(value)) <= value <= stated["upper"] + 1e-9 * (1 + abs(value)), \
        (why, value, stated)
    # The right code is proven as it was, nothing taken arbitrary.
    proven = ctx.verify_code(theory, right, readings=readings, functions=functions)
    assert proven.proven_equal, (why, proven.status)
    assert not any(text.startswith("ARBITRARY_FUNCTION") for text in proven.assumptions)
    # Named in arbitrary= as well, the caller's words are kept.
    named = ctx.verify_code(theory, slip, readings=readings, functions=functions, arbitrary=sorted(given))
    assert named.status is quorlin.Status.DIVERGED
    assert all("taken arbitrary" in text for text in named.assumptions if text.startswith("ARBITRARY_FUNCTION"))


@pytest.mark.parametrize("why, theory, readings, functions, right, slip", PARAMETER_CASES,
                         ids=[case[0] for case in PARAMETER_CASES])
def test_a_function_parameter_the_theory_calls_needs_no_functions(ctx, why, theory, readings, functions, right, slip):
    # Unnamed, each parameter the paper calls is read as functions= would
    # read it, the decision recorded: the same verdicts, the same witness.
    decision = (f"{', '.join(p for p in ('f', 'fprime') if p in functions)} "
                f"{'is' if len(functions) == 1 else 'are'} called in the formula")
    for code in (right, slip):
        named = ctx.verify_code(theory, code, readings=readings, functions=functions)
        unnamed = ctx.verify_code(theory, code, readings=readings)
        assert unnamed.status is named.status, (why, unnamed.status, unnamed.diagnostics)
        assert unnamed.evidence == named.evidence
        assert any(text.startswith("EXTRACTION FUNCTIONS_FROM_THEORY: ") and decision in text
                   for text in unnamed.assumptions), unnamed.assumptions
        assert not any(text.startswith("EXTRACTION OPAQUE_FUNCTION") for text in unnamed.assumptions)
    # The code's own reading, without a theory, keeps its refusal.
    with pytest.raises(quorlin.ExtractionRefused, match=r"calls the parameter f; name it in functions=\['f'\]"):
        quorlin.extract(right, ctx=ctx)


def test_a_function_the_code_does_not_receive_or_the_paper_does_not_call_stays_opaque(ctx):
    # g is no parameter: what the paper leaves unnamed is arbitrary only when
    # named in arbitrary=.
    outside = "def step(x):\n    return x + g(x)\n"
    theory = r"x - g(x)"
    assert ctx.verify_code(theory, outside, functions=["g"]).status is quorlin.Status.UNRESOLVED
    assert ctx.verify_code(theory, outside, functions=["g"], arbitrary="g").status is quorlin.Status.DIVERGED
    # A parameter pairs with the paper's function of its name alone: h is
    # not the paper's g, and no values are given to tell them apart.
    other = "def step(x, h):\n    return x - h(x)\n"
    result = ctx.verify_code(theory, other, functions=["h"])
    assert result.status is quorlin.Status.UNRESOLVED
    assert not any(text.startswith("ARBITRARY_FUNCTION") for text in result.assumptions)


def test_a_parameter_pairs_with_a_paper_function_of_another_name_through_rename(ctx):
    theory = r"x - \frac{g(x)}{h(x)}"
    right = "def newton(x, f, fprime):\n    return x - f(x) / fprime(x)\n"
    slip = right.replace("x - f", "x + f")
    rename = {"f": "g", "fprime": "h"}
    proven = ctx.verify_code(theory, right, functions=["f", "fprime", "g", "h"], rename=rename)
    assert proven.proven_equal, proven.status
    assert proven.assumptions[0] == "NAMES_RENAMED_BY_CALLER: f=g, fprime=h"
    result = ctx.verify_code(theory, slip, functions=["f", "fprime", "g", "h"], rename=rename)
    assert result.status is quorlin.Status.DIVERGED
    assert {entry["function"] for entry in result.evidence[-1]["function_values"]} <= {"g", "h"}
    # Without the pairing, nothing ties f to g: no values are given.
    alone = ctx.verify_code(theory, slip, functions=["f", "fprime", "g", "h"])
    assert alone.status is quorlin.Status.UNRESOLVED


def test_the_theory_may_be_tex_ir_a_formula_or_a_paper_formula(ctx):
    source = "def f(a, b):\n    return (a + b) / 2\n"
    slip = "def f(a, b):\n    return (a - b) / 2\n"
    ir = quorlin.Formula.from_tex(r"\frac{a+b}{2}").ir
    formula, paper = quorlin.Formula.from_ir(ir), quorlin.read_paper(r"\frac{a+b}{2}")
    for theory in (r"\frac{a+b}{2}", r"\frac{a+b}{2}".encode(), ir, formula, paper):
        assert ctx.verify_code(theory, source).status is quorlin.Status.EXACT_EQUALITY
        assert ctx.verify_code(theory, slip).status is quorlin.Status.DIVERGED
    # What the caller passed stays open.
    assert formula.ir == ir and paper.formula.ir == ir


def test_a_module_constant_stays_a_name_or_is_inlined_as_the_caller_says(ctx):
    source = "G = 9.81\n\ndef weight(m):\n    return m * G\n"
    inlined = "EXTRACTION CONSTANT_INLINED: line 4: G read as 9.81, its value in the text"
    for constants, theory, slip, entry in [("symbolic", "m·G", "m·9.8", None), ("inline", "m·9.81", "m·G", inlined)]:
        result = ctx.verify_code(theory, source, constants=constants)
        assert result.status is quorlin.Status.EXACT_EQUALITY
        assert (inlined in result.assumptions) is (entry is not None)
        assert ctx.verify_code(slip, source, constants=constants).status is not quorlin.Status.EXACT_EQUALITY


# -- refusals, and code never run --------------------------------------------------

REFUSALS = [
    ("def f(x):\n    x[0] = 1\n    return x[1]\n", "MUTATION", 2, 4),
    ("def f(x):\n    print(x)\n    return x\n", "SIDE_EFFECT", 2, 4),
    ("def f(x):\n    while x > 1:\n        x = x / 2\n    return x\n", "WHILE_LOOP", 2, 4),
    ("def f(x):\n    return mystery(x)\n", "UNKNOWN_CALL", 2, 11),
]


@pytest.mark.parametrize("source, rule, line, col", REFUSALS, ids=[row[1] for row in REFUSALS])
def test_code_the_reader_refuses_gives_no_verdict(ctx, source, rule, line, col):
    with pytest.raises(quorlin.ExtractionRefused) as refused:
        ctx.verify_code("x", source)
    assert (refused.value.rule, refused.value.line, refused.value.col) == (rule, line, col)
    assert str(refused.value).startswith(f"line {line}, column {col}: ")
    assert isinstance(refused.value, quorlin.QuorlinError)


# Paper TeX given with no reading named: the library's refusal, kept, and the
# readings that would read it (read_paper's needs), which then do.
TEX_REFUSALS = [
    (r"\frac{1}{n}\sum_{i=1}^{n} (y_i - p_i)^2", quorlin.UnsupportedNativeComponentError,
     "unsupported native component: binder TeX parser", ("IMPLICIT_PRODUCT",)),
    (r"a \cdot b", quorlin.InvalidSemanticDocumentError, "invalid semantic document: AMBIGUOUS_NOTATION: dot may "
     "denote scalar, inner, cross, tensor, or generic multiplication", ("DOT_PRODUCT_SCALAR",)),
    ("p(1-p)", quorlin.InvalidSemanticDocumentError,
     "invalid semantic document: AMBIGUOUS_NOTATION: parenthesis after a variable may be a call or a product",
     ("IMPLICIT_PRODUCT", "functions=p")),
]


@pytest.mark.parametrize("tex, kind, text, needs", TEX_REFUSALS, ids=[row[3][0] for row in TEX_REFUSALS])
def test_a_tex_refusal_names_the_readings_that_would_read_it(ctx, tex, kind, text, needs):
    source = "def f(x):\n    return x\n"
    with pytest.raises(kind) as refused:
        ctx.verify_code(tex, source)
    error = refused.value
    assert error.text == text
    lines = str(error).splitlines()
    # The library's text, the hint of what to write instead, then readings=.
    assert lines[0] == text and lines[1:] == error.hint.splitlines() and len(lines) == 3
    assert lines[2] == ("verify_code reads a paper's notation under the readings named with readings= (and "
                        f"functions=): {', '.join(needs)} would read this text, and quorlin.read_paper names each "
                        "place. See docs/tex.md#readings-of-paper-tex")
    # Named, they read it: verify_code answers a verdict.
    readings = [need for need in needs if not need.startswith("functions=")]
    ctx.verify_code(tex, source, readings=readings).close()


def test_a_tex_refusal_says_where_no_reading_reads_it(ctx):
    with pytest.raises(quorlin.InvalidSemanticDocumentError) as refused:
        ctx.verify_code(r"\lVert x - y \rVert", "def f(x, y):\n    return x\n")
    assert str(refused.value).splitlines() == ["invalid semantic document: UNRESOLVED_TEX_COMMAND",
                                               "verify_code's readings= would not read it either: no reading reads it"]
    # A standard state's label: SUPERSCRIPT_LABEL reads it, and the refusal says so.
    with pytest.raises(quorlin.InvalidSemanticDocumentError) as refused:
        ctx.verify_code(r"E^\circ", "def f(E0):\n    return E0\n")
    assert str(refused.value).splitlines()[-1].startswith("verify_code reads a paper's notation under the readings "
                                                          "named with readings= (and functions=): SUPERSCRIPT_LABEL "
                                                          "would read this text")
    assert ctx.verify_code(r"E^\circ", "def f(E0):\n    return E0\n", readings=["SUPERSCRIPT_LABEL"]).status \
        is quorlin.Status.EXACT_EQUALITY
    # What read_paper reads after paper_tex's rewrites, it names that way.
    with pytest.raises(quorlin.InvalidSemanticDocumentError) as refused:
        ctx.verify_code(r"\frac{x-\mu}{\sigma}", "def f(x, mu, sigma):\n    return (x - mu) / sigma\n")
    assert str(refused.value).splitlines()[-1] == (
        "verify_code reads TeX as written when no reading is named with readings=; quorlin.read_paper reads this "
        "text after quorlin.paper_tex's rewrites: pass what it returns as the theory")
    paper = quorlin.read_paper(r"\frac{x-\mu}{\sigma}")
    assert ctx.verify_code(paper, "def f(x, mu, sigma):\n    return (x - mu) / sigma\n").proven_equal


def test_a_source_whose_top_level_writes_a_file_is_read_without_running_it(ctx, tmp_path):
    target = tmp_path / "ran.txt"
    source = code(f"""
        import os
        open({str(target)!r}, "w").write("ran")
        os.remove({str(tmp_path)!r})

        def touch(f):
            open({str(target)!r}, "w").write("decorated")
            return f

        @touch
        def mean(a, b):
            return (a + b) / 2
    """)
    result = ctx.verify_code(r"\frac{a+b}{2}", source, entry="mean")
    assert result.status is quorlin.Status.EXACT_EQUALITY
    assert not target.exists() and tmp_path.exists()


# -- what a reconstruction says ---------------------------------------------------

def test_the_page_shows_the_table_of_reconstruction_statuses_row_for_row():
    assert table_on_page("python.md", _code_verdict.TABLE_HEADER) == _code_verdict.markdown_table().splitlines()
    # Every status a reconstruction may answer has a row.
    assert {row.status for row in _code_verdict.OUTCOMES} == {
        "EXACT", "EQUIVALENT_UNDER_ASSUMPTIONS", "APPROXIMATION_RECONSTRUCTED", "DISCRETIZATION_RECONSTRUCTED",
        "TRUNCATION_RECONSTRUCTED", "SAMPLING_RECONSTRUCTED", "ALGORITHMIC_REALIZATION_RECONSTRUCTED",
        "COMPOSITE_RELATION_RECONSTRUCTED", "CORRECTLY_UNRESOLVED", "FALSE_ACCEPTANCE"}


X = {"op": "FreeVariable", "name": "x"}
T = {"op": "FreeVariable", "name": "t"}
DOMAIN = {"lower": {"op": "Constant", "value": 1}, "upper_exclusive": {"op": "FreeVariable", "name": "n"}}
SUM = {"op": "FiniteSum", "bound_index": "i", "index_domain": DOMAIN,
       "body": {"op": "IndexedValue", "name": "x", "args": [{"op": "BoundVariable", "name": "i"}]}}
LOOP = {"op": "Loop", "update_op": "ADD", "initializer": 0, "side_effects": False, "interfering_mutation": False,
        "terminates": True, "loop_variable": "i", "index_domain": SUM["index_domain"], "contribution": SUM["body"],
        "floating_point": False}
INLINED = {"original_theory": X, "temporaries": [{"name": "t", "expression": X}], "result_expression": T}


def projected(relation, **more):
    return {"original_theory": SUM, **more, "provider_projection": {
        "provider_id": "numpy", "operation": "sum", "mathematical_target": SUM, "relation": relation}}


# Requests the kernel answers, each with the status it answers and what the
# result then says: "stands" (an assumption that begins so, or none) or the
# reason that leaves it UNRESOLVED.
QUALIFICATIONS = [
    (INLINED, "EXACT", None, None),
    (dict(INLINED, assumptions=["arrays one-dimensional", "EXTRACTION GREEK_NAME: line 2: mu read as μ"]),
     "EQUIVALENT_UNDER_ASSUMPTIONS",
     "RECONSTRUCTION EQUIVALENT_UNDER_ASSUMPTIONS: the code's reconstruction equals the theory under the "
     "reconstruction's assumptions (assumptions: arrays one-dimensional)", None),
    (projected("APPROXIMATION_OF"), "APPROXIMATION_RECONSTRUCTED",
     "RECONSTRUCTION APPROXIMATION_RECONSTRUCTED: the code computes an approximation", None),
    (projected("DISCRETIZATION_OF"), "DISCRETIZATION_RECONSTRUCTED",
     "RECONSTRUCTION DISCRETIZATION_RECONSTRUCTED: the code computes a discretization", None),
    (projected("TRUNCATED_TO"), "TRUNCATION_RECONSTRUCTED",
     "RECONSTRUCTION TRUNCATION_RECONSTRUCTED: the code computes a truncation", None),
    (projected("SAMPLED_AS"), "SAMPLING_RECONSTRUCTED",
     "RECONSTRUCTION SAMPLING_RECONSTRUCTED: the code computes a sampling", None),
    ({"original_theory": SUM, "algorithm_ir": dict(LOOP, floating_point=True)}, "ALGORITHMIC_REALIZATION_RECONSTRUCTED",
     "RECONSTRUCTION ALGORITHMIC_REALIZATION_RECONSTRUCTED: the code computes the extracted formula in floating "
     "point: the verdict holds over the reals (obligations: FLOATING_REDUCTION_ERROR_BOUND; relations: "
     "ALGORITHMICALLY_REALIZED_BY)", None),
    (projected("DISCRETIZATION_OF", relation_chain=[{"kind": "APPROXIMATION_OF"}]), "COMPOSITE_RELATION_RECONSTRUCTED",
     "RECONSTRUCTION COMPOSITE_RELATION_RECONSTRUCTED: the code relates to the extracted formula through several "
     "relations: the verdict holds for the formula, not for the code's value (relations: APPROXIMATION_OF, "
     "DISCRETIZATION_OF)", None),
    (dict(INLINED, safety={"aliasing": True}), "CORRECTLY_UNRESOLVED", None,
     "RECONSTRUCTION CORRECTLY_UNRESOLVED: the code cannot be read safely as the extracted formula (reason: "
     "INLINE_RECONSTRUCTION_UNRESOLVED)"),
    ({"original_theory": SUM, "algorithm_ir": dict(LOOP, side_effects=True)}, "CORRECTLY_UNRESOLVED", None,
     "RECONSTRUCTION CORRECTLY_UNRESOLVED: the code cannot be read safely as the extracted formula (reason: "
     "LOOP_FOLD_RECONSTRUCTION_UNRESOLVED)"),
    (dict(INLINED, temporaries=[{"name": "t", "expression": {"op": "FreeVariable", "name": "y"}}]),
     "CORRECTLY_UNRESOLVED",
     "RECONSTRUCTION CORRECTLY_UNRESOLVED: the reconstruction established no relation between the code and the "
     "theory; the verdict rests on the extracted formula alone (reason: RELATION_NOT_ESTABLISHED)", None),
]


@pytest.mark.parametrize("request_, status, stands, lowered", QUALIFICATIONS,
                         ids=[f"{row[1]}-{index}" for index, row in enumerate(QUALIFICATIONS)])
def test_each_reconstruction_status_qualifies_the_verdict_as_the_table_says(ctx, request_, status, stands, lowered):
    record = ctx.kernel({"kernel": "F", "operation": "RECONSTRUCT", "request": request_})["result"]
    assert record["status"] == status
    listed = ["EXTRACTION GREEK_NAME: line 2: mu read as μ"]
    assumption, reason = _code_verdict.qualification(record, listed)
    assert reason == lowered
    if stands is None:
        assert assumption is None
    else:
        assert assumption.startswith(stands)
    # What the result then is: the status lowered only by a reason, the evidence kept.
    for theory, implementation in [("x", "x"), ("x - y", "y - x")]:
        pair = ctx.verify_pair(theory, implementation)
        result = ctx._with_caller_parts(pair, assumptions=[assumption] if assumption else [],
                                        reconstruction=record, unresolved_reason=reason)
        assert result.status is (quorlin.Status.UNRESOLVED if lowered else pair.status)
        assert result.evidence == pair.evidence and result.json["reconstruction"] == record


def _shared_chain(levels):
    """t_k = exp(t_(k-1) + log(t_(k-1) + 1)): each temporary used twice, so
    the formula read doubles at every level."""
    body = "".join(f"    t{k} = math.exp(t{k - 1} + math.log(t{k - 1} + 1))\n" for k in range(1, levels + 1))
    return f"import math\ndef f(x):\n    t0 = x\n{body}    return t{levels}\n"


def _shared_chain_tex(levels):
    """The TeX of the formula _shared_chain(levels) computes, written out."""
    tex = "x"
    for _ in range(levels):
        tex = f"\\exp({tex} + \\log({tex} + 1))"
    return tex


# Ten levels (460 bytes) wrote a result of 1.4 MB, twelve (548 bytes) took
# seconds; forty would not end. Each is refused where its temporaries, each
# counted as verifying the code writes it, pass the bound: at t10.
@pytest.mark.parametrize("levels", [10, 12, 40])
def test_code_whose_temporaries_double_is_refused_before_it_is_verified(ctx, levels):
    source = _shared_chain(levels)
    with pytest.raises(quorlin.ExtractionRefused) as caught:
        ctx.verify_code("x", source)
    refused = caught.value
    assert (refused.rule, refused.line, refused.col) == ("TOO_LARGE", 13, 4)
    assert "the formula would hold more than 32,768 nodes once t10 is inlined" in str(refused)


def test_the_largest_doubling_code_read_is_verified_with_a_result_under_a_megabyte(ctx):
    # Nine levels come within the bound: the formula, its reconstruction and
    # every temporary's, with the theory as large, all in one result.
    result = ctx.verify_code(_shared_chain_tex(9), _shared_chain(9))
    try:
        assert result.status.name == EXACT
        assert len(result.to_json()) < 1 << 20
    finally:
        result.close()
