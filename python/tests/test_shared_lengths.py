"""Arrays the code gives one length (combined elementwise, reduced
together, one reduced inside a reduction over the other, or indexed at
each index of the other's range) are read with one length name, the first
parameter's, recorded once; each right implementation is proven against
the paper's formula and each slip DIVERGED at a point with that one
length."""

import pytest
import quorlin

IP = ["IMPLICIT_PRODUCT"]
NP = "import numpy as np\n\n"


def numpy(parameters, body):
    """The function of the arrays named in ``parameters``, annotated as
    arrays, returning ``body``."""
    annotated = ", ".join(f"{name}: np.ndarray" for name in parameters.split(", "))
    return f"{NP}def f({annotated}):\n    return {body}\n"


DICE = r"\frac{2\sum_{i=1}^{n} p_i g_i}{(\sum_{i=1}^{n} p_i) + (\sum_{i=1}^{n} g_i)}"
PRECISION = r"\frac{\sum_{i=1}^{n} p_i g_i}{\sum_{i=1}^{n} g_i}"
LOOP = """
def f(p, g):
    s = 0.0
    for i in range(len(p)):
        s += {term}
    return s / sum(g[i] for i in range(len(g)))
"""

# (name, paper, readings, parameters, right body, slip body).
ROWS = [
    ("dice", DICE, IP, "p, g", "2 * np.sum(p * g) / (np.sum(p) + np.sum(g))",
     "np.sum(p * g) / (np.sum(p) + np.sum(g))"),
    ("softmax_cross_entropy", r"\sum_{i=1}^{n} (-y_i (z_i - \log(\sum_{j=1}^{n} e^{z_j})))", IP + ["E_IS_EXP"],
     "y, z", "-np.sum(y * (z - np.log(np.sum(np.exp(z)))))", "-np.sum(y * (z - np.log(np.sum(z))))"),
    ("precision", PRECISION, IP, "p, g", "np.sum(p*g)/np.sum(g)", "np.sum(p*g)/np.sum(p)"),
    ("attention", r"\frac{\sum_{i=1}^{n} e^{s_i} v_i}{\sum_{j=1}^{n} e^{s_j}}", IP + ["E_IS_EXP"], "s, v",
     "np.sum(np.exp(s) * v) / np.sum(np.exp(s))", "np.sum(np.exp(s) * v) / np.sum(np.exp(v))"),
    ("nested", r"\sum_{i=1}^{n} y_i \sum_{j=1}^{n} z_j", IP + ["BINDER_BODY"], "y, z", "np.sum(y * np.sum(z))",
     "np.sum(y + np.sum(z))"),
    ("mean", r"(\frac{1}{n}\sum_{i=1}^{n} p_i g_i) - (\frac{1}{n}\sum_{i=1}^{n} p_i)(\frac{1}{n}\sum_{i=1}^{n} g_i)",
     IP, "p, g", "np.mean(p * g) - np.mean(p) * np.mean(g)", "np.mean(p * g) - np.mean(p) * np.mean(p)"),
    ("dot", PRECISION, IP, "p, g", "np.dot(p, g) / np.sum(g)", "np.dot(p, g) / np.sum(p)"),
    ("matmul", PRECISION, IP, "p, g", "(p @ g) / np.sum(g)", "(p @ g) / np.sum(p)"),
    ("len", r"\frac{1}{n}\sum_{i=1}^{n} p_i g_i", IP, "p, g", "np.sum(p * g) / len(g)",
     "np.sum(p * g) / len(g) ** 2"),
    ("array_methods", PRECISION, IP, "p, g", "p.dot(g) / g.sum()", "p.dot(g) / p.sum()"),
]
CASES = [(name, paper, readings, numpy(parameters, right), numpy(parameters, slip))
         for name, paper, readings, parameters, right, slip in ROWS]
CASES.append(("loops", PRECISION, IP, LOOP.format(term="p[i] * g[i]"), LOOP.format(term="p[i] * g[i] * p[i]")))


def lengths(extraction):
    return [name for name in extraction.free_names if name.startswith("n_")]


@pytest.mark.parametrize("name, paper, readings, right, slip", CASES, ids=[case[0] for case in CASES])
def test_one_length_per_array(ctx, name, paper, readings, right, slip):
    for code in (right, slip):
        extraction = quorlin.extract(code, ctx=ctx)
        # One length name, however many places read a length.
        assert len(lengths(extraction)) == 1, extraction.tex
        shared = [d for d in extraction.decisions if d.rule == "SHARED_LENGTH"]
        assert len(shared) <= 1
    proven = ctx.verify_code(paper, right, readings=readings)
    assert proven.proven_equal, (proven.status, proven.diagnostics)
    slipped = ctx.verify_code(paper, slip, readings=readings)
    assert slipped.status is quorlin.Status.DIVERGED, (slipped.status, slipped.diagnostics)
    point = next(item["point"] for item in slipped.evidence if "point" in item)
    # The witness takes the one length the code's arrays share: every array
    # holds at least that many elements.
    length, = lengths(quorlin.extract(slip, ctx=ctx))
    assert point[length] == point["n"]
    assert all(len(value) >= point[length] for value in point.values() if isinstance(value, list))


def test_the_shared_length_is_recorded_once_where_two_names_met(ctx):
    extraction = quorlin.extract(numpy("p, g", "2 * np.sum(p * g) / (np.sum(p) + np.sum(g))"), ctx=ctx)
    assert [d.text for d in extraction.decisions] == [
        "line 4: p, g read as arrays of one length n_p: `p * g` combines them elementwise",
        "line 4: p, g read as one-dimensional arrays of equal length n_p",
        "line 4: p read as a one-dimensional array of length n_p",
        "line 4: g read as a one-dimensional array of length n_p",
    ]
    nested = quorlin.extract(numpy("y, z", "np.sum(y * np.sum(z))"), ctx=ctx)
    assert [d.text for d in nested.decisions if d.rule == "SHARED_LENGTH"] == [
        "line 4: y, z read as arrays of one length n_y: `np.sum(y * np.sum(z))` reduces one inside its reduction "
        "over the other"]


def test_arrays_reduced_apart_keep_lengths_of_their_own(ctx):
    # Nothing in the code ties the lengths: each stays its own.
    extraction = quorlin.extract(numpy("x, w", "np.sum(x) / np.sum(w)"), ctx=ctx)
    assert lengths(extraction) == ["n_w", "n_x"]
    assert not any(d.rule == "SHARED_LENGTH" for d in extraction.decisions)


@pytest.mark.parametrize("name, paper, readings, right, slip", CASES, ids=[case[0] for case in CASES])
def test_plain_parameters_read_the_same_against_the_paper(ctx, name, paper, readings, right, slip):
    # Unannotated, as NumPy code is written: the paper says which are arrays.
    plain_right, plain_slip = (code.replace(": np.ndarray", "") for code in (right, slip))
    assert ctx.verify_code(paper, plain_right, readings=readings).proven_equal
    assert ctx.verify_code(paper, plain_slip, readings=readings).status is quorlin.Status.DIVERGED
