"""verify_code claims no witness against code that rests on names the
library paired by order: a scalar's or a function's pairing is a guess, and
a DIVERGED verdict resting on one is UNRESOLVED with the reason naming the
names of each side that match none of the other's and the rename= that
states the pairing taken. Names that match, a caller's rename= and a length
paired with the bound of the range that indexes its array are no guesses."""

import ast
import re

import pytest
import quorlin
from quorlin.testing import assert_implements

ADAM = r"\theta - \frac{\alpha m / (1 - \beta_1^t)}{\sqrt{v / (1 - \beta_2^t)} + \epsilon}"
ADAM_READINGS = ["IMPLICIT_PRODUCT", "SUBSCRIPT_NAME", "SYMBOLIC_POWER"]
ADAM_CODE = """
import numpy as np

def adam_step(theta, m, v, lr, beta1, beta2, t, eps):
    m_hat = m / (1 - beta1 ** t)
    v_hat = v / (1 - beta2 ** t)
    return theta - lr * m_hat / (np.sqrt(v_hat) + eps)
"""
ADAM_NAMES = {"lr": "α", "beta1": "β_1", "beta2": "β_2"}

LAYER_NORM = r"\gamma \frac{x - \mu}{\sqrt{\sigma^2 + \epsilon}} + \beta"
LAYER_NORM_CODE = """
import numpy as np

def layer_norm(x, mean, var, gamma, beta, eps):
    return gamma * (x - mean) / np.sqrt(var + eps) + beta
"""

VARIANCE = r"\frac{1}{n}\sum_{i=1}^{n} (x_i - \mu)^2"
VARIANCE_CODE = """
import numpy as np

def variance(x: np.ndarray, mean: float):
    return np.sum((x - mean) ** 2) / len(x)
"""

F1 = r"\frac{2\,TP}{2\,TP+FP+FN}"
F1_CODE = "def f1(tp, fp, fn):\n    return 2 * tp / (2 * tp + fp + fn)\n"

# Right code with names of its own: (paper, code, readings, the paper's
# names and the code's that match none of the other's).
RIGHT = [
    ("adam", ADAM, ADAM_CODE, ADAM_READINGS, {"α", "β_1", "β_2"}, {"lr", "beta1", "beta2"}),
    ("layer_norm", LAYER_NORM, LAYER_NORM_CODE, ["IMPLICIT_PRODUCT"], {"μ", "σ"}, {"mean", "var"}),
    ("variance", VARIANCE, VARIANCE_CODE, ["IMPLICIT_PRODUCT"], {"n", "μ"}, {"mean", "n_x"}),
    ("f1", F1, F1_CODE, ["IMPLICIT_PRODUCT"], {"T", "P", "F", "N"}, {"tp", "fp", "fn"}),
]


def reason_parts(reason):
    """The names of each side and the rename= a guessed pairing's reason
    names."""
    match = re.search(r"the paper's (.*) and the code's (.*) match no name of the other side.*"
                      r"state it with rename=(\{.*?\});", reason)
    assert match, reason
    return set(match[1].split(", ")), set(match[2].split(", ")), ast.literal_eval(match[3])


@pytest.mark.parametrize("name, paper, code, readings, paper_only, code_only", RIGHT, ids=[r[0] for r in RIGHT])
def test_right_code_is_never_diverged_on_a_guess(ctx, name, paper, code, readings, paper_only, code_only):
    result = ctx.verify_code(paper, code, readings=readings)
    assert result.status is quorlin.Status.UNRESOLVED
    assert any(a.startswith("FREE_NAMES_PAIRED_BY_ORDER: ") for a in result.assumptions)
    reasons = [d for d in result.diagnostics if d.startswith("DIVERGED not claimed")]
    assert len(reasons) == 1
    paper_names, code_names, rename = reason_parts(reasons[0])
    assert (paper_names, code_names) == (paper_only, code_only)
    # The rename= named states the pairing taken: each code name paired
    # with a paper name, which the caller confirms or corrects.
    pairs = [a for a in result.assumptions if a.startswith("FREE_NAMES_PAIRED_BY_ORDER: ")][0]
    assert sorted(f"{new}={old}" for old, new in rename.items()) == sorted(pairs.split(": ", 1)[1].split(", "))
    # Stated by the caller, the same pairing is no guess: the library's own
    # verdict on it, as verify_pair answers.
    stated = ctx.verify_code(paper, code, readings=readings, rename=rename)
    alone = ctx.verify_pair(quorlin.read_paper(paper, readings=readings, ctx=ctx),
                            quorlin.extract(code).ir, rename=rename)
    assert stated.status is alone.status
    assert not any(d.startswith("DIVERGED not claimed") for d in stated.diagnostics)


def test_verify_pair_keeps_its_verdict_on_the_guess(ctx):
    # The kernel's pairing and verdict are unchanged; verify_code claims less.
    alone = ctx.verify_pair(quorlin.read_paper(F1, readings=["IMPLICIT_PRODUCT"], ctx=ctx), quorlin.extract(F1_CODE).ir)
    assert alone.status is quorlin.Status.DIVERGED
    assert alone.assumptions[0] == "FREE_NAMES_PAIRED_BY_ORDER: T=tp, P=fp, F=fn"


def test_adam_is_proven_with_the_names_the_reason_asks_for(ctx):
    result = ctx.verify_code(ADAM, ADAM_CODE, readings=ADAM_READINGS)
    reason = next(d for d in result.diagnostics if d.startswith("DIVERGED not claimed"))
    _, code_names, rename = reason_parts(reason)
    # The reason's rename= keyed by the code's names, each taken to the
    # paper's name it corresponds to.
    assert set(rename) == code_names
    proven = ctx.verify_code(ADAM, ADAM_CODE, readings=ADAM_READINGS, rename={old: ADAM_NAMES[old] for old in rename})
    assert proven.proven_equal
    assert any(a.startswith("NAMES_RENAMED_BY_CALLER: ") for a in proven.assumptions)


def test_assert_implements_fails_with_the_reason_and_no_witness(ctx):
    with pytest.raises(AssertionError) as failed:
        assert_implements(F1, F1_CODE, readings=["IMPLICIT_PRODUCT"], ctx=ctx)
    lines = str(failed.value).splitlines()
    assert lines[0] == "the code does not implement the paper's formula: UNRESOLVED"
    reason = lines[lines.index("  nothing claimed:") + 1]
    assert reason.startswith("    DIVERGED not claimed: the witness rests on names the library paired by order")
    assert "rename={'tp': 'T', 'fp': 'P', 'fn': 'F'}" in reason
    assert not any(line.startswith("  witness:") for line in lines)


MSE = r"\frac{1}{n}\sum_{i=1}^{n} (y_i - p_i)^2"
MSE_CUBED = "import numpy as np\n\ndef mse(y: np.ndarray, p: np.ndarray):\n    return np.mean((y - p) ** 3)\n"

# Slips whose verdict rests on no guess: (paper, code, options, pairing).
SLIPS = [
    # A length paired with the bound of the range that indexes its array.
    ("length_bound", MSE, MSE_CUBED, {"readings": ["IMPLICIT_PRODUCT"]}, "FREE_NAMES_PAIRED_BY_ORDER: n=n_y"),
    # Names that match.
    ("matching", r"a^2 + b", "def f(a, b):\n    return a ** 2 - b\n", {}, None),
    # Names the caller paired.
    ("renamed", r"a^2 + b", "def f(p, q):\n    return p ** 2 - q\n", {"rename": {"p": "a", "q": "b"}}, None),
    # Arrays paired by order, with their length.
    ("arrays", r"\sum_{i=1}^{n} a_i b_i",
     "def f(u, w):\n    return sum(u[i] * w[i] * 2 for i in range(len(u)))\n", {"readings": ["IMPLICIT_PRODUCT"]},
     "FREE_NAMES_PAIRED_BY_ORDER: a=u, b=w, n=n_u"),
]


@pytest.mark.parametrize("name, paper, code, options, pairing", SLIPS, ids=[row[0] for row in SLIPS])
def test_a_slip_on_no_guess_stays_diverged(ctx, name, paper, code, options, pairing):
    result = ctx.verify_code(paper, code, **options)
    assert result.status is quorlin.Status.DIVERGED
    assert [a for a in result.assumptions if a.startswith("FREE_NAMES_PAIRED_BY_ORDER: ")] == \
        ([pairing] if pairing else [])
    assert any("point" in item for item in result.evidence)


def test_a_number_paired_beside_the_callers_names_is_a_guess(ctx):
    # The caller pairs the length; k is paired with c by order.
    result = ctx.verify_code(r"\frac{c}{n}\sum_{i=1}^{n} y_i", "def f(y, k):\n    return k * sum(y) / len(y) ** 2\n",
                             readings=["IMPLICIT_PRODUCT"], rename={"n_y": "n"})
    assert result.status is quorlin.Status.UNRESOLVED
    assert "FREE_NAMES_PAIRED_BY_ORDER: c=k" in result.assumptions
    reason = next(d for d in result.diagnostics if d.startswith("DIVERGED not claimed"))
    # The rename= named keeps the caller's pairs beside the one taken.
    assert reason_parts(reason) == ({"c"}, {"k"}, {"n_y": "n", "k": "c"})


def test_values_given_to_arbitrary_functions_are_no_witness_on_a_guess(ctx):
    code = "def g(f, p, q):\n    return p - f(q)\n"
    result = ctx.verify_code("f(a) + b", code, functions=["f"], arbitrary=["f"])
    assert result.status is quorlin.Status.UNRESOLVED, result.assumptions
    assert "FREE_NAMES_PAIRED_BY_ORDER: a=p, b=q" in result.assumptions
    assert any(d.startswith("DIVERGED not claimed") and "rename={'p': 'a', 'q': 'b'}" in d
               for d in result.diagnostics)
    # Stated, the pairing is the caller's: the slip (a sign) is DIVERGED
    # with the values given to f.
    stated = ctx.verify_code("f(a) + b", code, functions=["f"], arbitrary=["f"], rename={"q": "a", "p": "b"})
    assert stated.status is quorlin.Status.DIVERGED


def test_a_proof_under_a_guessed_pairing_stands_with_the_pairing_listed(ctx):
    code = "import numpy as np\ndef variance(x: np.ndarray, ddof: float, mean: float):\n" \
           "    return np.sum((x - mean) ** 2) / (len(x) - ddof)\n"
    result = ctx.verify_code(r"\frac{\sum_{i=1}^{n} (x_i - m)^2}{n - d}", code, readings=["IMPLICIT_PRODUCT"])
    assert result.status is quorlin.Status.EXACT_EQUALITY
    assert result.assumptions[0] == "FREE_NAMES_PAIRED_BY_ORDER: m=mean, n=n_x, d=ddof"
    assert not result.diagnostics
