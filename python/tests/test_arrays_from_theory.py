"""verify_code reads plain NumPy parameters as the paper says: a parameter
whose name (or its rename=) the theory indexes is an array, one it names
without an index a number, recorded as a decision; annotations win, names
are never paired by order for it, a name indexed twice is refused with what
to write, and quorlin.extract without a theory refuses as before."""

import pytest
import quorlin

IP = ["IMPLICIT_PRODUCT"]


def numpy(parameters, body):
    return f"import numpy as np\ndef f({parameters}):\n    return {body}\n"


# (name, paper, readings, code, rename, the decision recorded).
PROVEN = [
    ("cross_entropy", r"\sum_{i=1}^{n} (-y_i \log(p_i))", IP, numpy("y, p", "-np.sum(y * np.log(p))"), None,
     "y, p are indexed in the formula"),
    ("mse", r"\frac{1}{n}\sum_{i=1}^{n} (y_i - \hat{y}_i)^2", IP + ["ACCENT_NAME"],
     numpy("y, yhat", "np.mean((y - yhat) ** 2)"), {"yhat": "y_hat"}, "y, yhat are indexed in the formula"),
    ("kl", r"\sum_{i=1}^{n} p_i \log(\frac{q_i}{p_i})", IP, numpy("p, q", "np.sum(p * np.log(q / p))"), None,
     "p, q are indexed in the formula"),
    ("variance", r"\frac{1}{n}\sum_{i=1}^{n} (x_i - \mu)^2", IP, numpy("x, mu", "np.mean((x - mu) ** 2)"), None,
     "x is indexed in the formula"),
    ("renamed", r"\sum_{i=1}^{n} (-y_i \log(p_i))", IP, numpy("t, q", "-np.sum(t * np.log(q))"),
     {"t": "y", "q": "p", "n_t": "n"}, "t, q are indexed in the formula"),
]


@pytest.mark.parametrize("name, paper, readings, code, rename, decision", PROVEN, ids=[row[0] for row in PROVEN])
def test_plain_numpy_code_reads_as_the_paper_indexes_it(ctx, name, paper, readings, code, rename, decision):
    with pytest.raises(quorlin.ExtractionRefused) as alone:
        quorlin.extract(code, ctx=ctx)
    # Without a theory, the refusal and its advice stay as they were.
    assert alone.value.rule == "UNSUPPORTED" and "annotate" in alone.value.instead
    result = ctx.verify_code(paper, code, readings=readings, rename=rename)
    assert result.proven_equal, (result.status, result.diagnostics)
    assert f"EXTRACTION ARRAYS_FROM_THEORY: line 2: {decision}" in result.assumptions
    # A slip in the same plain code is caught.
    slip = code.replace("np.log(", "np.log(2 * ").replace("** 2", "** 3")
    assert ctx.verify_code(paper, slip, readings=readings, rename=rename).status is quorlin.Status.DIVERGED


def test_annotations_win_over_the_theory(ctx):
    code = numpy("y: float, p, q", "np.sum(y * p * q)")
    result = ctx.verify_code(r"\sum_{i=1}^{n} y_i p_i q_i", code, readings=IP)
    decisions = [a for a in result.assumptions if a.startswith("EXTRACTION ARRAYS_FROM_THEORY")]
    assert decisions == ["EXTRACTION ARRAYS_FROM_THEORY: line 2: p, q are indexed in the formula"]
    extracted = next(a for a in result.assumptions if a.startswith("EXTRACTED: "))
    assert extracted.endswith(r"read as \sum_{i=1}^{\mathrm{n\_p}} y·p_{i}·q_{i}")
    assert not result.proven_equal


def test_a_theory_number_keeps_a_reduction_argument_a_number(ctx):
    # Alone, the one parameter of np.sum's argument is an array; the theory
    # names x without an index, so it is a number, and the reading says so.
    code = numpy("x, y", "np.sum(np.exp(x) * y)")
    result = ctx.verify_code(r"\sum_{i=1}^{n} e^{x} y_i", code, readings=IP + ["E_IS_EXP"])
    assert result.proven_equal, (result.status, result.diagnostics)
    assert "EXTRACTION ARRAYS_FROM_THEORY: line 2: y is indexed in the formula" in result.assumptions


def test_names_are_not_paired_by_order_to_read_arrays(ctx):
    # t and q match no name of the theory: without rename= the code is read
    # as alone, and refused as alone.
    with pytest.raises(quorlin.ExtractionRefused) as refused:
        ctx.verify_code(r"\sum_{i=1}^{n} (-y_i \log(p_i))", numpy("t, q", "-np.sum(t * np.log(q))"), readings=IP)
    assert refused.value.rule == "UNSUPPORTED" and "an argument is no array" in str(refused.value)


def test_a_name_indexed_twice_is_refused_with_what_to_write(ctx):
    with pytest.raises(quorlin.ExtractionRefused) as refused:
        ctx.verify_code(r"\sum_{i=1}^{n} \sum_{j=1}^{m} y_{i,j}", numpy("y, w", "np.sum(y * w)"),
                        readings=IP + ["SUBSCRIPT_INDEX"])
    assert refused.value.rule == "INDEXED_TWICE"
    assert refused.value.instead == quorlin.EXTRACTION_RULES[[r.name for r in quorlin.EXTRACTION_RULES]
                                                            .index("INDEXED_TWICE")].instead
    assert str(refused.value).startswith("line 2, column 6: the theory indexes y twice")


def test_code_that_reads_alone_is_read_as_before(ctx):
    # Annotated code reads without the theory: its answer is unchanged.
    code = numpy("y: np.ndarray, p: np.ndarray", "np.mean((y - p) ** 2)")
    result = ctx.verify_code(r"\frac{1}{n}\sum_{i=1}^{n} (y_i - p_i)^2", code, readings=IP)
    assert not any("ARRAYS_FROM_THEORY" in a for a in result.assumptions)
    assert result.status is quorlin.Status.EXACT_EQUALITY


SOFTMAX = r"\frac{e^{z_i/T}}{\sum_{j=1}^{n} e^{z_j/T}}"
SOFTMAX_READINGS = ["E_IS_EXP", "SUBSCRIPT_INDEX"]


def softmax(body):
    return f"import numpy as np\ndef softmax(z, i, T):\n    return {body}\n"


def test_an_index_parameter_is_read_in_the_papers_numbering(ctx):
    right = softmax("np.exp(z[i] / T) / np.sum(np.exp(z / T))")
    # Alone, z[i] is the paper's z_{i+1}.
    assert quorlin.extract(right, ctx=ctx).tex.startswith(r"\frac{\exp(\frac{z_{i+1}}{T})}")
    result = ctx.verify_code(SOFTMAX, right, readings=SOFTMAX_READINGS)
    assert result.status is quorlin.Status.EXACT_EQUALITY
    assert ("EXTRACTION INDEX_FROM_THEORY: line 2: i indexes z in the formula, which counts from 1: the code's i, "
            "counted from 0, is i - 1") in result.assumptions
    slip = ctx.verify_code(SOFTMAX, softmax("np.exp(z[i] / T) / np.sum(np.exp(z))"), readings=SOFTMAX_READINGS)
    assert slip.status is quorlin.Status.DIVERGED
    point = next(item["point"] for item in slip.evidence if "point" in item)
    # The paper's i is 1 to n: the code's i - 1 is 0 to n - 1, no index
    # Python would wrap.
    assert 1 <= point["i"] <= point["n"]


@pytest.mark.parametrize("body", ["np.exp(z[i + 1] / T) / np.sum(np.exp(z / T))",
                                  "np.exp(z[i] / T) * i / np.sum(np.exp(z / T))"])
def test_an_index_used_otherwise_is_read_as_written(ctx, body):
    result = ctx.verify_code(SOFTMAX, softmax(body), readings=SOFTMAX_READINGS)
    assert not any("INDEX_FROM_THEORY" in a for a in result.assumptions)
    assert result.status is quorlin.Status.DIVERGED
