"""Code read in the paper's own conventions by Context.verify_code: sums a
paper counts from 0 against the code's Python indexes, proven, and each slip
DIVERGED; an origin the paper does not give never makes a witness."""

import textwrap

import pytest
import quorlin

EXACT, ALGEBRAIC, DIVERGED, UNRESOLVED = "EXACT_EQUALITY", "ALGEBRAIC_EQUALITY", "DIVERGED", "UNRESOLVED"
READINGS = ["IMPLICIT_PRODUCT", "ACCENT_NAME", "SYMBOLIC_POWER", "BINDER_BODY", "SUBSCRIPT_INDEX"]


def code(text):
    return textwrap.dedent(text).lstrip("\n")


MSE_0 = r"\frac{1}{n}\sum_{i=0}^{n-1}(y_i - \hat{y}_i)^2"
NPV_0 = r"\sum_{t=0}^{M-1} \frac{\mathrm{values}_t}{(1+\mathrm{rate})^t}"

MSE_GENERATOR = code("""
    def mse(y, y_hat):
        return sum((y[i] - y_hat[i]) ** 2 for i in range(len(y))) / len(y)
""")
MSE_NUMPY = code("""
    import numpy as np
    def mse(y: np.ndarray, y_hat: np.ndarray):
        return np.mean((y - y_hat) ** 2)
""")
NPV_GENERATOR = code("""
    def npv(rate, values):
        return sum(values[t] / (1 + rate) ** t for t in range(len(values)))
""")
NPV_LOOP = code("""
    def npv(rate, values):
        total = 0.0
        for t in range(len(values)):
            total += values[t] / (1 + rate) ** t
        return total
""")

# (name, theory, code, rename, status): the right code proven, each slip
# DIVERGED with the arrays counted as the paper counts them.
ZERO_BASED = [
    ("mse generator", MSE_0, MSE_GENERATOR, {"n_y": "n"}, ALGEBRAIC),
    ("mse numpy", MSE_0, MSE_NUMPY, {"n_y": "n"}, EXACT),
    ("npv generator", NPV_0, NPV_GENERATOR, {"n_values": "M"}, EXACT),
    ("npv loop", NPV_0, NPV_LOOP, {"n_values": "M"}, EXACT),
    ("mse range one short", MSE_0, MSE_GENERATOR.replace("range(len(y))", "range(len(y) - 1)"), {"n_y": "n"},
     DIVERGED),
    ("mse range from 1", MSE_0, MSE_GENERATOR.replace("range(len(y))", "range(1, len(y))"), {"n_y": "n"}, DIVERGED),
    ("mse not squared", MSE_0, MSE_GENERATOR.replace(" ** 2", ""), {"n_y": "n"}, DIVERGED),
    ("mse numpy sum for mean", MSE_0, MSE_NUMPY.replace("np.mean", "np.sum"), {"n_y": "n"}, DIVERGED),
    ("npv discounted once more", NPV_0, NPV_GENERATOR.replace("** t", "** (t + 1)"), {"n_values": "M"}, DIVERGED),
    ("npv element one on", NPV_0, NPV_GENERATOR.replace("range(len(values))", "range(len(values) - 1)")
     .replace("values[t]", "values[t + 1]"), {"n_values": "M"}, DIVERGED),
    ("npv loop without the rate", NPV_0, NPV_LOOP.replace("(1 + rate)", "rate"), {"n_values": "M"}, DIVERGED),
]

COUNTED = "EXTRACTION INDEX_CONVENTION: line {line}: {arrays} counted from 0, as the paper's sums run: " \
          "Python's {first}[0] is the paper's {first}_0"


@pytest.mark.parametrize("name, theory, source, rename, status", ZERO_BASED, ids=[row[0] for row in ZERO_BASED])
def test_a_paper_counting_from_0_reads_the_codes_element_0_as_its_own(ctx, name, theory, source, rename, status):
    result = ctx.verify_code(theory, source, readings=READINGS, rename=rename)
    assert result.status.name == status, result.diagnostics
    arrays = "values" if "values" in source else "y and y_hat"
    decisions = [a for a in result.assumptions if a.startswith("EXTRACTION INDEX_CONVENTION")]
    assert len(decisions) == 1 and decisions[0].endswith(COUNTED.split("}", 1)[1].format(
        arrays=arrays, first=arrays.split()[0])), decisions
    # The implementation the result holds is the right code read from 0.
    extracted = next(a for a in result.assumptions if a.startswith("EXTRACTED: "))
    if status != DIVERGED:
        assert "_{i=0}" in extracted or "_{t=0}" in extracted, extracted
    else:
        witness = [item["point"] for item in result.evidence if "point" in item]
        assert witness, result.evidence


@pytest.mark.parametrize("source, status", [
    ("def f(x):\n    return sum(x[i] - x[i - 1] for i in range(1, len(x)))\n", ALGEBRAIC),
    ("def f(x):\n    return sum(x[i + 1] - x[i] for i in range(len(x) - 1))\n", EXACT),
    ("def f(x):\n    return sum(x[i] - x[i - 1] for i in range(2, len(x)))\n", DIVERGED),
])
def test_a_sum_reaching_element_0_through_its_index_counts_from_0(ctx, source, status):
    # The sum runs from 1, but x_{i-1} reaches x_0 first: the paper counts x
    # from 0.
    result = ctx.verify_code(r"\sum_{i=1}^{n-1} (x_i - x_{i-1})", source, rename={"n_x": "n"},
                             readings=["BINDER_BODY", "SUBSCRIPT_INDEX"])
    assert result.status.name == status, result.diagnostics
    assert any("x counted from 0" in a for a in result.assumptions)


def test_the_witness_of_a_slip_holds_for_the_paper_counting_from_0(ctx):
    slip = NPV_GENERATOR.replace("** t", "** (t + 1)")
    result = ctx.verify_code(NPV_0, slip, readings=READINGS, rename={"n_values": "M"})
    assert result.status.name == DIVERGED
    point = next(item["point"] for item in result.evidence if "point" in item)
    values, rate = point["values"], point["rate"]
    m = point["M"]
    paper = sum(values[t] / (1 + rate) ** t for t in range(m))
    computed = sum(values[t] / (1 + rate) ** (t + 1) for t in range(m))
    assert paper != pytest.approx(computed)


def test_a_paper_counting_from_1_adds_nothing(ctx):
    theory = r"\frac{1}{n}\sum_{i=1}^{n}(y_i - \hat{y}_i)^2"
    result = ctx.verify_code(theory, MSE_GENERATOR, readings=READINGS, rename={"n_y": "n"})
    assert result.status.name == ALGEBRAIC
    assert not [a for a in result.assumptions if "counted from" in a]
    assert "for i in range(len(y)) read with i from 1" in " ".join(result.assumptions)


def _indexed(k):
    return {"op": "IndexedValue", "name": "x", "indices": [{"op": "Constant", "value": k}]}


def _two(first, second, factor):
    return {"op": "Add", "args": [_indexed(first), {"op": "Multiply", "args": [{"op": "Constant", "value": factor},
                                                                               _indexed(second)]}]}


# (theory, code, status, the reason's start): where the paper's ranges give
# no origin, a DIVERGED that rests on the origin taken is not claimed.
UNREAD = [
    (_two(0, 1, 2), "def f(x):\n    return x[0] + 2 * x[1]\n", UNRESOLVED, "DIVERGED only with x counted from 1"),
    (_two(1, 2, 2), "def f(x):\n    return x[0] + 2 * x[1]\n", EXACT, None),
    (_two(0, 1, 3), "def f(x):\n    return x[0] + 2 * x[1]\n", DIVERGED, None),
    (_two(1, 2, 3), "def f(x):\n    return x[0] + 2 * x[1]\n", DIVERGED, None),
]


@pytest.mark.parametrize("theory, source, status, reason", UNREAD)
def test_an_origin_the_paper_does_not_give_never_makes_a_witness(ctx, theory, source, status, reason):
    result = ctx.verify_code(theory, source)
    assert result.status.name == status
    found = [d for d in result.diagnostics if isinstance(d, str) and d.startswith("DIVERGED only")]
    if reason is None:
        assert not found
    else:
        assert found and found[0].startswith(reason) and "counted from 0 the pair is EXACT_EQUALITY" in found[0]


def test_ranges_that_disagree_leave_the_reading_from_1(ctx):
    theory = r"\sum_{t=0}^{M-1} x_t + \sum_{t=1}^{M} x_t"
    source = "def f(x):\n    return 2 * sum(x[i] for i in range(len(x)))\n"
    result = ctx.verify_code(theory, source, readings=READINGS, rename={"n_x": "M"})
    # The sums differ whichever origin is taken: the witness stands.
    assert result.status.name == DIVERGED
    assert not [a for a in result.assumptions if "counted from" in a]


# -- names the code spells ------------------------------------------------------

AIC = "def aic(llf, df_modelwc):\n    return -2.0 * llf + 2.0 * df_modelwc\n"


@pytest.mark.parametrize("readings", [["IMPLICIT_PRODUCT"], ["IMPLICIT_PRODUCT", "LETTER_RUN_NAME"]])
def test_a_run_of_letters_the_code_spells_is_that_name(ctx, readings):
    result = ctx.verify_code(r"-2 llf + 2 k", AIC, rename={"df_modelwc": "k"}, readings=readings)
    assert result.status.name == EXACT, result.diagnostics
    assert "READING NAME_FROM_CODE: llf read as the name llf, one name of the code" in result.assumptions
    # A slip keeps its witness with the name read as the code's.
    slip = ctx.verify_code(r"-2 llf + 2 k", AIC.replace("2.0 * df", "3.0 * df"), rename={"df_modelwc": "k"},
                           readings=readings)
    assert slip.status.name == DIVERGED


def test_with_no_reading_named_a_formula_of_code_names_reads_them_as_names(ctx):
    result = ctx.verify_code("llf", "def f(llf):\n    return llf\n")
    assert result.status.name == EXACT
    assert result.assumptions[0] == "READING NAME_FROM_CODE: llf read as the name llf, one name of the code"
    # The letters of a name the code does not hold stay what they were.
    with pytest.raises(quorlin.QuorlinError):
        ctx.verify_code("llg", "def f(llf):\n    return llf\n")


def test_names_the_code_spells_read_inside_sums_and_with_their_subscripts(ctx):
    theory = r"\sum_{t=0}^{M-1} \frac{values_t}{(1+rate)^t}"
    result = ctx.verify_code(theory, NPV_GENERATOR, rename={"n_values": "M"}, readings=["SYMBOLIC_POWER", "BINDER_BODY"])
    assert result.status.name == EXACT, result.diagnostics
    spelled = [a for a in result.assumptions if a.startswith("READING NAME_FROM_CODE")]
    assert spelled == ["READING NAME_FROM_CODE: values read as the name values, one name of the code",
                       "READING NAME_FROM_CODE: rate read as the name rate, one name of the code"]


@pytest.mark.parametrize("readings, tex, entries", [
    (["LETTER_RUN_NAME"], r"\frac{llf}{df}", [("LETTER_RUN_NAME", "llf"), ("LETTER_RUN_NAME", "df")]),
    (["IMPLICIT_PRODUCT"], r"\frac{llf}{df}", [("IMPLICIT_PRODUCT", "llf"), ("IMPLICIT_PRODUCT", "df")]),
    (["IMPLICIT_PRODUCT", "LETTER_RUN_NAME"], "ab", [("IMPLICIT_PRODUCT", "ab")]),
])
def test_read_paper_takes_a_run_of_letters_as_one_name_or_a_product_as_named(readings, tex, entries):
    paper = quorlin.read_paper(tex, readings=readings)
    assert [(e.reading, e.written) for e in paper.readings] == entries


def test_read_paper_offers_both_readings_of_a_run_of_letters():
    with pytest.raises(quorlin.PaperTexRefused) as caught:
        quorlin.read_paper("llf")
    assert caught.value.needs == ("IMPLICIT_PRODUCT", "LETTER_RUN_NAME")


def test_rename_maps_a_code_name_to_an_expression_of_the_paper(ctx):
    source = "def f(x, mu, sigma2):\n    return (x - mu) ** 2 / sigma2\n"
    theory = r"\frac{(x - \mu)^2}{\hat{\sigma}^2}"
    result = ctx.verify_code(theory, source, rename={"sigma2": r"\hat{\sigma}^2"}, readings=["ACCENT_NAME"])
    assert result.status.name == EXACT
    assert "NAMES_SUBSTITUTED_BY_CALLER: sigma2 = \\hat{\\sigma}^2" in result.assumptions
    assert result.assumptions.count("READING ACCENT_NAME: \\hat{\\sigma} read as the name σ_hat") == 1
    slip = ctx.verify_code(theory, source, rename={"sigma2": r"\hat{\sigma}"}, readings=["ACCENT_NAME"])
    assert slip.status.name == DIVERGED
    with pytest.raises(ValueError, match="only a free name"):
        ctx.verify_code(r"\sum_{i=1}^{n} x_i", "def f(x):\n    return sum(x)\n", rename={"x": r"2 y"},
                        readings=["IMPLICIT_PRODUCT"])


def _deep(levels):
    tex = "a"
    for _ in range(levels):
        tex = r"\frac{1}{1+" + tex + "}"
    return tex


@pytest.mark.parametrize("source, expression, words", [
    # 1,000 uses of a name, each replaced by an expression of some 240 nodes.
    ("def f(s):\n" + "".join(f"    t{k} = " + " + ".join(["s"] * 100) + "\n" for k in range(10)) +
     "    return " + " + ".join(f"t{k}" for k in range(10)) + "\n",
     r"\frac{" + "+".join(["a"] * 60) + "}{" + "+".join(["b"] * 60) + "}", "more than 32,768 nodes"),
    # A name nested 60 deep replaced by an expression nested 10 deep.
    ("def f(s):\n    return " + "(1 + " * 60 + "s" + ")" * 60 + "\n", _deep(10), "deeper than the 123 levels"),
])
def test_an_expression_rename_past_the_bounds_is_refused_before_it_is_compared(ctx, source, expression, words):
    with pytest.raises(ValueError, match=words):
        ctx.verify_code("x", source, rename={"s": expression})
