"""Paper TeX read under the readings a caller names: the table the page shows,
each reading with what it reads and what it leaves refused, what a refusal
needs, binders composed where they do not stand first, the entries as
assumptions of a verification on every road it is written, and formulas as
papers write them verified against hand-written implementations."""

import ast
import decimal
import json
import pathlib
import random
import re

import pytest
import quorlin
from quorlin import _paper_readings
from quorlin.errors import PaperTexRefused

ROOT = pathlib.Path(__file__).resolve().parents[2]
ALL = tuple(reading.name for reading in _paper_readings.READINGS)


def read(tex, *readings, **options):
    return quorlin.read_paper(tex, readings=readings, **options)


def refused(tex, *readings, **options):
    with pytest.raises(PaperTexRefused) as caught:
        read(tex, *readings, **options)
    return caught.value


def entries(paper):
    return [(entry.reading, entry.written, entry.became) for entry in paper.readings]


def ir_of(tex):
    return quorlin.Formula.from_tex(tex).ir


# -- the one table -------------------------------------------------------------

def test_the_page_shows_the_readings_table_row_for_row():
    lines = (ROOT / "docs" / "tex.md").read_text(encoding="utf-8").splitlines()
    start = lines.index(_paper_readings.TABLE_HEADER)
    shown = []
    for line in lines[start:]:
        if not line.startswith("|"):
            break
        shown.append(line)
    expected = _paper_readings.markdown_table().splitlines()
    for number, (on_page, in_package) in enumerate(zip(shown, expected)):
        assert on_page == in_package, f"row {number - 1} of the page's table of readings"
    assert len(shown) == len(expected)


def test_a_standard_state_label_reads_as_its_row_and_the_page_says_what_a_delta_before_it_needs():
    row = _paper_readings.BY_NAME["SUPERSCRIPT_LABEL"]
    # Each example the row shows is one name of those it says it makes.
    names = {read(example, "SUPERSCRIPT_LABEL", "SUBSCRIPT_NAME").formula.ir.get("name")
             for example in re.findall(r"`([^`]+)`", row.written)}
    assert names == {"E0", "G0", "E0_cell"} == set(re.findall(r"`([^`]+)`", row.names))
    # ΔG° is a product of two names: the page says what it needs and what it reads as.
    text = " ".join((ROOT / "docs" / "tex.md").read_text(encoding="utf-8").split())
    claim = re.search(r"`\\Delta G\^\{\\ominus\}` needs `([A-Z_]+)` too and reads as `([^`]+)`", text)
    assert claim is not None
    assert refused(r"\Delta G^{\ominus}", "SUPERSCRIPT_LABEL").needs == (claim.group(1),)
    assert read(r"\Delta G^{\ominus}", "SUPERSCRIPT_LABEL", claim.group(1)).strict_tex == claim.group(2)


def test_the_table_holds_the_readings_and_the_common_ones_are_its_rows():
    assert ALL == ("IMPLICIT_PRODUCT", "LETTER_RUN_NAME", "NAME_FROM_CODE", "DOT_PRODUCT_SCALAR", "ELEMENTWISE_PRODUCT",
                   "E_IS_EXP", "SUBSCRIPT_NAME", "SUBSCRIPT_INDEX", "SUM_RANGE", "PRIME_NAME", "ACCENT_NAME", "BAR_MEAN",
                   "DEFINITION_RHS", "BRACKETS_GROUP", "NORM", "BARS_ABS", "FUNC_POWER", "FUNC_ARG_FACTOR", "MATHRM_CALL",
                   "FACTORIAL_CALL", "BINOMIAL", "MAX_MIN", "CASES", "SUPERSCRIPT_LABEL", "SYMBOLIC_POWER",
                   "SENTENCE_PUNCTUATION", "BINDER_BODY")
    assert set(quorlin.COMMON_READINGS) < set(ALL)
    assert "SYMBOLIC_POWER" not in quorlin.COMMON_READINGS and "SUM_RANGE" not in quorlin.COMMON_READINGS
    # Letters written together stay a product under the common readings.
    assert "LETTER_RUN_NAME" not in quorlin.COMMON_READINGS
    # Naming the common readings never reads a standard state's label as a name, nor as a power.
    assert "SUPERSCRIPT_LABEL" not in quorlin.COMMON_READINGS


# -- each reading: what it reads, with its entry --------------------------------

# (readings named, TeX as written, the strict TeX it becomes (None where the
# IR is composed), the entries: (reading, written, became)).
READS = [
    (["IMPLICIT_PRODUCT"], r"2\pi r", "2·\\pi·r", [("IMPLICIT_PRODUCT", r"2\pi r", "2·\\pi·r")]),
    (["IMPLICIT_PRODUCT"], r"\frac{1}{2} m v^2", "\\frac{1}{2}·m·v^{2}",
     [("IMPLICIT_PRODUCT", r"\frac{1}{2} m v^2", "\\frac{1}{2}·m·v^{2}")]),
    (["IMPLICIT_PRODUCT"], r"\sigma\sqrt{T}", "σ·\\sqrt{T}", [("IMPLICIT_PRODUCT", r"\sigma\sqrt{T}", "σ·\\sqrt{T}")]),
    (["IMPLICIT_PRODUCT"], r"k\frac{q}{r^2}", "k·\\frac{q}{r^{2}}",
     [("IMPLICIT_PRODUCT", r"k\frac{q}{r^2}", "k·\\frac{q}{r^{2}}")]),
    (["IMPLICIT_PRODUCT"], r"a\sin(x)", "a·\\sin(x)", [("IMPLICIT_PRODUCT", r"a\sin(x)", "a·\\sin(x)")]),
    (["IMPLICIT_PRODUCT"], "p(1-p)", "p·(1 - p)", [("IMPLICIT_PRODUCT", "p(1-p)", "p·(1 - p)")]),
    (["IMPLICIT_PRODUCT"], "xy", "x·y", [("IMPLICIT_PRODUCT", "xy", "x·y")]),
    (["IMPLICIT_PRODUCT"], r"2 \sin x \cos x", "2·\\sin(x)·\\cos(x)",
     [("IMPLICIT_PRODUCT", r"2 \sin x \cos x", "2·\\sin(x)·\\cos(x)")]),
    (["IMPLICIT_PRODUCT"], "(a+b)(a-b)", "(a + b)·(a - b)", [("IMPLICIT_PRODUCT", "(a+b)(a-b)", "(a + b)·(a - b)")]),
    (["DOT_PRODUCT_SCALAR"], r"a \cdot b \times c", "a·b·c",
     [("DOT_PRODUCT_SCALAR", r"a \cdot b \times c", "a·b·c")]),
    (["E_IS_EXP"], "e^{-x^2/2}", "\\exp(-x^{2}/2)", [("E_IS_EXP", "e^{-x^2/2}", "\\exp(-x^{2}/2)")]),
    (["E_IS_EXP"], r"\mathrm{e}^{x}", "\\exp(x)", [("E_IS_EXP", r"\mathrm{e}^{x}", "\\exp(x)")]),
    (["E_IS_EXP"], "e^{2}", "\\exp(2)", [("E_IS_EXP", "e^{2}", "\\exp(2)")]),
    (["SUBSCRIPT_NAME"], r"\theta_t", "\\mathrm{θ\\_t}", [("SUBSCRIPT_NAME", r"\theta_t", "the name θ_t")]),
    (["SUBSCRIPT_NAME"], "E_a + d_k", "\\mathrm{E\\_a} + \\mathrm{d\\_k}",
     [("SUBSCRIPT_NAME", "E_a", "the name E_a"), ("SUBSCRIPT_NAME", "d_k", "the name d_k")]),
    (["SUBSCRIPT_NAME"], r"\theta_{t - 1}", "\\mathrm{θ\\_\\lbrace t-1\\rbrace }",
     [("SUBSCRIPT_NAME", r"\theta_{t - 1}", "the name θ_{t-1}")]),
    (["SUBSCRIPT_NAME"], r"x_{10} + x_{\text{max}}", "\\mathrm{x\\_10} + \\mathrm{x\\_max}",
     [("SUBSCRIPT_NAME", "x_{10}", "the name x_10"), ("SUBSCRIPT_NAME", r"x_{\text{max}}", "the name x_max")]),
    (["SUBSCRIPT_INDEX", "E_IS_EXP"], r"\frac{e^{z_i}}{\sum_{j=1}^{K} e^{z_j}}", None,
     [("E_IS_EXP", "e^{z_i}", "\\exp(z_{i})"), ("SUBSCRIPT_INDEX", "z_i", "z indexed by i, a free index"),
      ("BINDER_BODY", r"\sum_{j=1}^{K} e^{z_j}", "a sum whose body, \\exp(z_{j}), runs to the end of the denominator"),
      ("E_IS_EXP", "e^{z_j}", "\\exp(z_{j})")]),
    (["SUBSCRIPT_INDEX"], r"\sum_{i=1}^{n-1} (x_{i+1} - x_i)", None,
     [("SUBSCRIPT_INDEX", "x_{i+1}", "x indexed by i + 1, its index bound")]),
    (["SUBSCRIPT_INDEX"], r"\sum_{i=1}^{n} \sum_{j=1}^{n} w_{i,j}", None,
     [("SUBSCRIPT_INDEX", "w_{i,j}", "w indexed by i,j, its index bound")]),
    (["SUM_RANGE"], r"\sum_i x_i", "\\sum_{i=1}^{n} x_{i}", [("SUM_RANGE", r"\sum_i", "\\sum_{i=1}^{n}")]),
    (["SUM_RANGE"], r"\prod_{k} k", "\\prod_{k=1}^{n} k", [("SUM_RANGE", r"\prod_{k}", "\\prod_{k=1}^{n}")]),
    (["SUM_RANGE"], r"n + \sum_i x_i", None,
     [("BINDER_BODY", r"\sum_i x_i", "a sum whose body, x_{i}, runs to the end of the formula"),
      ("SUM_RANGE", r"\sum_i", "\\sum_{i=1}^{N}")]),
    (["PRIME_NAME"], "f'(x)", "\\operatorname{fprime}(x)",
     [("PRIME_NAME", "f'", "the function fprime, its relation to f not checked")]),
    (["PRIME_NAME"], "y' + y''", "\\mathrm{yprime} + \\mathrm{yprimeprime}",
     [("PRIME_NAME", "y'", "the name yprime"), ("PRIME_NAME", "y''", "the name yprimeprime")]),
    (["ACCENT_NAME"], r"\hat{m} + \bar{x} + \tilde{y}", "\\mathrm{m\\_hat} + \\mathrm{x\\_bar} + \\mathrm{y\\_tilde}",
     [("ACCENT_NAME", r"\hat{m}", "the name m_hat"), ("ACCENT_NAME", r"\bar{x}", "the name x_bar"),
      ("ACCENT_NAME", r"\tilde{y}", "the name y_tilde")]),
    (["ACCENT_NAME", "SUBSCRIPT_NAME"], r"\hat{m}_t", "\\mathrm{m\\_hat\\_t}",
     [("SUBSCRIPT_NAME", r"\hat{m}_t", "the name m_hat_t"), ("ACCENT_NAME", r"\hat{m}", "the name m_hat")]),
    (["DEFINITION_RHS"], "f(x) = x^2", "x^{2}", [("DEFINITION_RHS", "f(x) =", "a label of the right side")]),
    (["DEFINITION_RHS", "SUBSCRIPT_NAME"], "y_{n+1} = y_n + h", "\\mathrm{y\\_n} + h",
     [("DEFINITION_RHS", "y_{n+1} =", "a label of the right side"), ("SUBSCRIPT_NAME", "y_n", "the name y_n")]),
    (["BRACKETS_GROUP", "IMPLICIT_PRODUCT"], "[a+b]c", "(a + b)·c",
     [("IMPLICIT_PRODUCT", "[a+b]c", "(a + b)·c"), ("BRACKETS_GROUP", "[a+b]", "(a + b)")]),
    (["BRACKETS_GROUP"], r"\left[1 - x\right]^2", "(1 - x)^{2}",
     [("BRACKETS_GROUP", r"\left[1 - x\right]", "(1 - x)")]),
    (["BARS_ABS"], "|x - y|", "\\abs{x - y}", [("BARS_ABS", "|x - y|", "\\abs{x - y}")]),
    (["BARS_ABS"], r"\left|a - |b|\right|", "\\abs{a - \\abs{b}}",
     [("BARS_ABS", r"\left|a - |b|\right|", "\\abs{a - \\abs{b}}"), ("BARS_ABS", "|b|", "\\abs{b}")]),
    (["FUNC_POWER"], r"\sin^2 x + \cos^2 x", "\\sin(x)^{2} + \\cos(x)^{2}",
     [("FUNC_POWER", r"\sin^2 x", "\\sin(x)^{2}"), ("FUNC_POWER", r"\cos^2 x", "\\cos(x)^{2}")]),
    (["FUNC_POWER"], r"\log^{2}(n)", "\\log(n)^{2}", [("FUNC_POWER", r"\log^{2}(n)", "\\log(n)^{2}")]),
    (["FUNC_ARG_FACTOR"], r"\log \frac{p}{q}", "\\log(\\frac{p}{q})",
     [("FUNC_ARG_FACTOR", r"\log \frac{p}{q}", "\\log(\\frac{p}{q})")]),
    (["FUNC_ARG_FACTOR"], r"\sin x^2", "\\sin(x^{2})", [("FUNC_ARG_FACTOR", r"\sin x^2", "\\sin(x^{2})")]),
    (["MATHRM_CALL"], r"\mathrm{softmax}(z)", "\\operatorname{softmax}(z)",
     [("MATHRM_CALL", r"\mathrm{softmax}", "a call of the function softmax")]),
    (["FACTORIAL_CALL"], "(n-k)!", "\\operatorname{factorial}(n - k)",
     [("FACTORIAL_CALL", "(n-k)!", "\\operatorname{factorial}(n - k)")]),
    (["SYMBOLIC_POWER"], r"\theta^{t}", None, [("SYMBOLIC_POWER", r"\theta^{t}", "θ to the power t")]),
    (["SYMBOLIC_POWER", "IMPLICIT_PRODUCT"], "x^{nt}", None,
     [("SYMBOLIC_POWER", "x^{nt}", "x to the power n·t"), ("IMPLICIT_PRODUCT", "nt", "n·t")]),
    (["SYMBOLIC_POWER"], "(1+x)^{-1}", None, [("SYMBOLIC_POWER", "(1+x)^{-1}", "(1 + x) to the power -1")]),
    ([], r"\sqrt{\sum_{i=1}^{n} x_i^2}", None,
     [("BINDER_BODY", r"\sum_{i=1}^{n} x_i^2", "a sum whose body, x_{i}^{2}, runs to the end of the square root")]),
    (["ELEMENTWISE_PRODUCT"], r"\frac{m \odot x}{1-p}", "\\frac{m·x}{1 - p}",
     [("ELEMENTWISE_PRODUCT", r"m \odot x", "m·x, one element of each multiplied: the formula read for one element")]),
    (["SUBSCRIPT_NAME"], r"\mu_\mathcal{B} + w_{\mathbf{v}}", "\\mathrm{μ\\_B} + \\mathrm{w\\_v}",
     [("SUBSCRIPT_NAME", r"\mu_\mathcal{B}", "the name μ_B, \\mathcal{B} read as the letter B"),
      ("SUBSCRIPT_NAME", r"w_{\mathbf{v}}", "the name w_v, \\mathbf{v} read as the letter v")]),
    (["SUBSCRIPT_NAME"], r"\sigma_\mathcal{B}^2", "\\mathrm{σ\\_B}^{2}",
     [("SUBSCRIPT_NAME", r"\sigma_\mathcal{B}^2", "the name σ_B, \\mathcal{B} read as the letter B")]),
    (["DEFINITION_RHS"], "P(X = k) = p", "p", [("DEFINITION_RHS", "P(X = k) =", "a label of the right side")]),
    (["DEFINITION_RHS"], "s^2 = v", "v", [("DEFINITION_RHS", "s^2 =", "a label of the right side")]),
    (["DEFINITION_RHS"], "y_k^{LS} = a", "a", [("DEFINITION_RHS", "y_k^{LS} =", "a label of the right side")]),
    (["BINOMIAL"], r"\binom{n}{k}",
     "\\frac{\\operatorname{factorial}(n)}{\\operatorname{factorial}(k)·\\operatorname{factorial}(n - k)}",
     [("BINOMIAL", r"\binom{n}{k}",
       "\\frac{\\operatorname{factorial}(n)}{\\operatorname{factorial}(k)·\\operatorname{factorial}(n - k)}")]),
    (["BINOMIAL"], r"\tbinom{n}{k+1}",
     "\\frac{\\operatorname{factorial}(n)}{\\operatorname{factorial}(k + 1)·\\operatorname{factorial}(n - (k + 1))}",
     [("BINOMIAL", r"\tbinom{n}{k+1}",
       "\\frac{\\operatorname{factorial}(n)}{\\operatorname{factorial}(k + 1)·"
       "\\operatorname{factorial}(n - (k + 1))}")]),
    (["MAX_MIN"], r"\max(0, x)", None, [("MAX_MIN", r"\max(0, x)", "the largest of 0, x")]),
    (["MAX_MIN"], r"\min(a, b, c)^2", None, [("MAX_MIN", r"\min(a, b, c)", "the smallest of a, b, c")]),
    (["CASES"], r"\begin{cases} x & x > 0 \\ 0 & x \le 0 \end{cases}", None,
     [("CASES", r"\begin{cases} x & x > 0 \\ 0 & x \le 0 \end{cases}",
       "x if x > 0, else 0: the first condition that holds chooses, and the last row's, x \\le 0, is taken to hold "
       "wherever none above does")]),
    (["CASES"], r"\begin{cases} x, & \text{if } 0 < x \leq 1, \\ -1, & \text{if } x \ne 0 \text{ and } y = x \\ "
                r"0, & \text{otherwise}. \end{cases}", None,
     [("CASES", r"\begin{cases} x, & \text{if } 0 < x \leq 1, \\ -1, & \text{if } x \ne 0 \text{ and } y = x \\ "
                r"0, & \text{otherwise}. \end{cases}",
       "x if 0 < x \\le 1, -1 if x \\ne 0 \\text{ and } y = x, else 0: the first condition that holds chooses")]),
    (["SUPERSCRIPT_LABEL"], "E^0", "\\mathrm{E0}", [("SUPERSCRIPT_LABEL", "E^0", "the name E0")]),
    (["SUPERSCRIPT_LABEL"], r"E^\circ - G^{\ominus}", "\\mathrm{E0} - \\mathrm{G0}",
     [("SUPERSCRIPT_LABEL", r"E^\circ", "the name E0"), ("SUPERSCRIPT_LABEL", r"G^{\ominus}", "the name G0")]),
    (["SUPERSCRIPT_LABEL", "SUBSCRIPT_NAME"], r"E^\circ_{cell}", "\\mathrm{E0\\_cell}",
     [("SUBSCRIPT_NAME", r"E^\circ_{cell}", "the name E0_cell"),
      ("SUPERSCRIPT_LABEL", r"E^\circ_{cell}", "the name E0_cell")]),
    (["SUPERSCRIPT_LABEL", "SYMBOLIC_POWER"], "E^0", "\\mathrm{E0}", [("SUPERSCRIPT_LABEL", "E^0", "the name E0")]),
    (["SYMBOLIC_POWER"], "E^0", "{E}^{0}", [("SYMBOLIC_POWER", "E^0", "E to the power 0")]),
    (["DOT_PRODUCT_SCALAR"], "a * b", "a·b", [("DOT_PRODUCT_SCALAR", "a * b", "a·b")]),
    (["MAX_MIN", "SUM_RANGE", "BARS_ABS"], r"\max_i |y_i - z_i|", None,
     [("MAX_MIN", r"\max_i |y_i - z_i|", "the largest of \\abs{y_{i} - z_{i}} for i from 1 to n"),
      ("SUM_RANGE", r"\max_i", "\\max_{i=1}^{n}"), ("BARS_ABS", "|y_i - z_i|", "\\abs{y_{i} - z_{i}}")]),
    (["MAX_MIN"], r"\min_{k=2}^{m} x_k", None,
     [("MAX_MIN", r"\min_{k=2}^{m} x_k", "the smallest of x_{k} for k from 2 to m")]),
    (["SUBSCRIPT_NAME"], r"r_f + \sum_{i=1}^{n} r_i", None,
     [("SUBSCRIPT_NAME", "r_f", "the name r_f"),
      ("BINDER_BODY", r"\sum_{i=1}^{n} r_i", "a sum whose body, r_{i}, runs to the end of the formula")]),
    (["SUM_RANGE", "SUBSCRIPT_INDEX"], r"\sum x_k^2", "\\sum_{k=1}^{n} x_{k}^{2}",
     [("SUM_RANGE", r"\sum", "\\sum_{k=1}^{n}")]),
    (["DEFINITION_RHS", "IMPLICIT_PRODUCT"], r"R^2 = 1 - \frac{a}{b} = 1 - 2 c", "1 - 2·c",
     [("DEFINITION_RHS", r"R^2 = 1 - \frac{a}{b} =", "labels of the last side, which the formula is"),
      ("IMPLICIT_PRODUCT", "2 c", "2·c")]),
    (["E_IS_EXP"], "e^{(1 - r/c)}", "\\exp((1 - r/c))", [("E_IS_EXP", "e^{(1 - r/c)}", "\\exp((1 - r/c))")]),
    (["NORM"], r"\|x\|_2", None,
     [("NORM", r"\|x\|_2", "\\sqrt{\\sum_{i=1}^{n} x_{i}^{2}}, x's elements over its whole length")]),
    ([], "x^2.", "x^{2}", [("SENTENCE_PUNCTUATION", ".", "nothing: the sentence's, after the formula")]),
    ([], r"\frac{a}{b}\,,", "\\frac{a}{b}",
     [("SENTENCE_PUNCTUATION", ",", "nothing: the sentence's, after the formula")]),
    ([], r"\frac{1}{x} \quad x \ne 0;", "\\frac{1}{x}",
     [("SENTENCE_PUNCTUATION", r"\quad x \ne 0;", "nothing: the sentence's, after the formula")]),
]


@pytest.mark.parametrize("readings, tex, strict, expected", READS, ids=[case[1] for case in READS])
def test_each_reading_reads_what_its_row_says_and_records_each_place(readings, tex, strict, expected):
    paper = read(tex, *readings)
    assert paper.strict_tex == strict
    assert entries(paper) == expected
    assert paper.assumptions == [f"READING {r}: {written} read as {became}" for r, written, became in expected]
    for entry in paper.readings:
        assert tex[entry.start:entry.end] == entry.written
    if strict is not None:
        assert paper.formula.ir == ir_of(strict)
    # No reading is applied unless named: without any, each named one is needed.
    named = [r for r in readings if any(e[0] == r for e in expected)]
    if named and tex != "e^{2}":  # which reads unnamed, as the variable e squared
        error = refused(tex)
        assert set(named) <= set(error.needs)


@pytest.mark.parametrize("readings, tex, strict, expected", [case for case in READS if case[2] is not None],
                         ids=[case[1] for case in READS if case[2] is not None])
def test_a_second_read_of_the_strict_tex_changes_nothing(readings, tex, strict, expected):
    again = read(strict)
    assert again.strict_tex == strict and again.readings == () and again.rewrites == []
    assert again.formula.ir == read(tex, *readings).formula.ir


# -- notation read as it is written ---------------------------------------------

# (readings, TeX as documentation writes it, TeX of the same formula the
# library already reads, its readings): the two read as one IR.
AS_WRITTEN = [
    ([], r"\log_e x", r"\log(x)", []),
    ([], r"\log_2 x + \log_{10}(y)", r"\frac{\log(x)}{\log(2)} + \frac{\log(y)}{\log(10)}", []),
    (["FUNC_POWER"], r"\log_b^2 x", r"(\frac{\log(x)}{\log(b)})^{2}", []),
    ([], r"\lfloor n/2 \rfloor + \lceil x \rceil^2", r"\operatorname{floor}(n/2) + \operatorname{ceil}(x)^{2}", []),
    ([], r"\arcsin x - \arccos(y) + \arctan x",
     r"\operatorname{asin}(x) - \operatorname{acos}(y) + \operatorname{atan}(x)", []),
    ([], r"\sqrt[3]{x}", r"x^{\frac{1}{3}}", ["SYMBOLIC_POWER"]),
    ([], r"\sqrt[2]{x}", r"\sqrt{x}", []),
    (["SUBSCRIPT_INDEX"], r"\sqrt[n]{\prod_{i=1}^n a_i}", r"(\prod_{i=1}^n a_i)^{\frac{1}{n}}",
     ["SYMBOLIC_POWER", "SUBSCRIPT_INDEX"]),
    (["NORM"], r"\frac{a}{\lVert x \rVert^2}", r"\frac{a}{\sqrt{\sum_{i=1}^{n} x_i^2}^2}",
     ["SUBSCRIPT_INDEX"]),
    ([], r"{}x + x{} - {{}}y", "x + x - y", []),
    # A \quad inside cases stays a space; cases stand inside a sum, its range
    # written or not.
    (["CASES", "SUM_RANGE", "IMPLICIT_PRODUCT"],
     r"\sum x_i \begin{cases} 1 & \quad x_i > 0 \\ 0 & \text{otherwise} \end{cases}.",
     r"\sum_{i=1}^{n} x_i \begin{cases} 1 & x_i > 0 \\ 0 & \text{otherwise} \end{cases}",
     ["CASES", "IMPLICIT_PRODUCT"]),
    (["DOT_PRODUCT_SCALAR"], r"a \cdot{} b", r"a \cdot b", ["DOT_PRODUCT_SCALAR"]),
]


@pytest.mark.parametrize("readings, tex, same, same_readings", AS_WRITTEN, ids=[case[1] for case in AS_WRITTEN])
def test_notation_reads_as_the_formula_it_writes(readings, tex, same, same_readings):
    assert read(tex, *readings).formula.ir == read(same, *same_readings).formula.ir


@pytest.mark.parametrize("tex, same", [(r"\|x - y\|", r"\sqrt{\sum_{i=1}^{n} (x - y)^2}"),
                                       (r"\|a x + b\|_2", r"\sqrt{\sum_{i=1}^{n} (a x + b)^2}")])
def test_a_norm_no_reading_can_index_says_what_to_write_and_that_reads(tex, same):
    message = str(refused(tex, *ALL))
    instead = re.search(r"write the sum it is, `([^`]*)`", message).group(1)
    # The sum written, each letter indexed, reads with the readings the
    # formula needed besides.
    assert read(instead, "IMPLICIT_PRODUCT").formula.ir["args"][0]["op"] == "FiniteSum"
    assert instead.replace("_i", "") == same


@pytest.mark.parametrize("tex", [r"x^{}", r"\frac{}{x}", r"\sqrt{}"])
def test_an_empty_argument_stays_refused(tex):
    refused(tex, *ALL)


R_SQUARED = r"1 - \frac{\sum_{i=1}^{n} (y_i - \hat{y}_i)^2}{\sum_{i=1}^{n} (y_i - \bar{y})^2}"
R_SQUARED_CODE = """
import numpy as np
def r2(y: np.ndarray, y_hat: np.ndarray) -> float:
    m = np.mean(y)
    return 1 - np.sum((y - y_hat) ** 2) / np.sum((y - m) ** 2)
"""
VARIANCE = r"\frac{1}{n-1}\sum_{i=1}^{n} (x_i - \bar{x})^2"
VARIANCE_CODE = """
import numpy as np
def var(x):
    return np.sum((x - np.mean(x)) ** 2) / (len(x) - 1)
"""


@pytest.mark.parametrize("tex, code, slip", [
    (R_SQUARED, R_SQUARED_CODE, ("np.mean(y)", "np.mean(y_hat)")),
    (VARIANCE, VARIANCE_CODE, ("(len(x) - 1)", "len(x)")),
])
def test_a_bar_read_as_the_mean_proves_against_code_computing_it(ctx, tex, code, slip):
    readings = quorlin.COMMON_READINGS + ("BAR_MEAN",)
    result = ctx.verify_code(tex, code, readings=readings)
    assert result.status is quorlin.Status.ALGEBRAIC_EQUALITY
    assert any(text.startswith("READING BAR_MEAN: ") for text in result.assumptions)
    result.close()
    result = ctx.verify_code(tex, code.replace(*slip), readings=readings)
    assert result.status is quorlin.Status.DIVERGED
    result.close()
    # Under ACCENT_NAME alone the bar is a name, as before.
    assert "y_bar" in read(R_SQUARED, *quorlin.COMMON_READINGS).free_names


@pytest.mark.parametrize("tex, readings, needs, became", [
    (VARIANCE, ["IMPLICIT_PRODUCT"], ("ACCENT_NAME", "BAR_MEAN"), r"\frac{\sum_{j=1}^{n} x_{j}}{n}"),
    (r"\sum_{i=0}^{m} (x_i - \bar{x})", [], ("ACCENT_NAME", "BAR_MEAN"), r"\frac{\sum_{j=0}^{m} x_{j}}{m + 1}"),
    (r"\sum_{i=2}^{m} (x_i - \overline{x})", [], ("ACCENT_NAME", "BAR_MEAN"),
     r"\frac{\sum_{j=2}^{m} x_{j}}{m - 1}"),
    (r"\sum x_i - \bar{x}", ["SUM_RANGE"], ("ACCENT_NAME", "BAR_MEAN"), r"\frac{\sum_{j=1}^{n} x_{j}}{n}"),
    # Two ranges index x, or none does: the bar is offered as a name only.
    (r"\sum_{i=1}^{n} x_i + \sum_{i=1}^{m} x_i - \bar{x}", [], ("ACCENT_NAME",), None),
    (r"\bar{x} + \sum_{i=1}^{n} y_i", [], ("ACCENT_NAME",), None),
])
def test_bar_mean_is_offered_where_one_range_indexes_the_letter(tex, readings, needs, became):
    assert refused(tex, *readings).needs[-len(needs):] == needs
    if became is not None:
        paper = read(tex, *readings, "BAR_MEAN")
        assert [entry.became for entry in paper.readings if entry.reading == "BAR_MEAN"] == \
            [f"the mean of x, {became}"]


def finite_extremum(op, index, lower, end, body):
    return {"body": body, "bound_index": index, "index_domain": {"lower": {"op": "Constant", "value": lower},
            "upper_exclusive": {"args": [end, {"op": "Constant", "value": 1}], "op": "Add"}}, "op": op}


@pytest.mark.parametrize("tex, readings", [
    (r"\max_i |y_i - z_i|", ["MAX_MIN", "SUM_RANGE", "BARS_ABS"]),
    (r"\max(|y_i - z_i|)", ["MAX_MIN", "SUM_RANGE", "BARS_ABS"]),
    (r"\max_{i=1}^{n} |y_i - z_i|", ["MAX_MIN", "BARS_ABS"]),
])
def test_an_extremum_over_an_index_is_the_irs_finite_maximum(tex, readings):
    def bound(name):
        return {"indices": [{"name": "i", "op": "BoundVariable"}], "name": name, "op": "IndexedValue"}
    body = {"args": [{"args": [bound("y"), bound("z")], "op": "Subtract"}], "name": "abs", "op": "FunctionCall"}
    assert read(tex, *readings).formula.ir == finite_extremum(
        "FiniteMaximum", "i", 1.0, {"name": "n", "op": "FreeVariable"}, body)
    # Inside a sum over another index it is a value of its own.
    inside = read(r"\sum_{j=1}^{m} (x_j - \min_k x_k)", "MAX_MIN", "SUM_RANGE").formula.ir
    assert inside["body"]["args"][1] == finite_extremum(
        "FiniteMinimum", "k", 1.0, {"name": "n", "op": "FreeVariable"},
        {"indices": [{"name": "k", "op": "BoundVariable"}], "name": "x", "op": "IndexedValue"})


def test_a_condition_writes_a_sum_as_the_paper_does(ctx):
    tex = r"\frac{\sum_{i=1}^{n} w_i}{\sum_{i=1}^{n} \frac{w_i}{a_i}}"
    code = """
import numpy as np
def h(w: np.ndarray, a: np.ndarray) -> float:
    return 1 / (np.sum(w / a) / np.sum(w))
"""
    result = ctx.verify_code(tex, code, readings=quorlin.COMMON_READINGS)
    assert result.status is quorlin.Status.ALGEBRAIC_EQUALITY
    conditions = [text for text in result.assumptions if text.startswith("CONDITION: ")]
    result.close()
    # Integers as integers, one sum for one sum, the index as the paper names it.
    assert conditions == ["CONDITION: a_{i} ≠ 0 for i from 1 to n",
                          "CONDITION: \\sum_{i=1}^{n} \\frac{w_{i}}{a_{i}} ≠ 0",
                          "CONDITION: \\sum_{i=1}^{n} w_{i} ≠ 0"]
    sums = quorlin.read_paper(r"\frac{\prod_{k=0}^{m} w_k}{\sum_{k=2}^{m+1} w_k^2}", readings=quorlin.COMMON_READINGS)
    flipped = quorlin.read_paper(r"\frac{1}{\frac{\sum_{k=2}^{m+1} w_k^2}{\prod_{k=0}^{m} w_k}}",
                                 readings=quorlin.COMMON_READINGS)
    result = ctx.verify_pair(sums, flipped)
    assert [text for text in result.assumptions if text.startswith("CONDITION: ")] == [
        "CONDITION: \\sum_{k=2}^{m+1} w_{k}^2 ≠ 0", "CONDITION: \\prod_{k=0}^{m} w_{k} ≠ 0"]
    result.close()


@pytest.mark.parametrize("tex, readings, named, hidden", [
    # The sum read_paper reads as a text of its own is no cause of the refusal.
    (r"r_f + \sum_{i=1}^{n} r_i", [], "`r_f` needs SUBSCRIPT_INDEX or SUBSCRIPT_NAME", r"`\sum` is refused"),
    # Nor is the a_i the product indexes: no advice to write it as one name.
    (r"\sqrt[n]{\prod_{i=1}^n a_i} + \|x - y\|", ["NORM"], "`\\|x - y\\|` is refused", r"\mathrm{a\_i}"),
])
def test_a_refusal_names_its_own_cause_and_no_other(tex, readings, named, hidden):
    message = str(refused(tex, *readings))
    assert named in message
    assert hidden not in message


# -- what each reading leaves refused ------------------------------------------

# (readings named, TeX, the reason read_paper names); needs is empty: no
# reading reads these.
STAYS_REFUSED = [
    (["IMPLICIT_PRODUCT"], "a/b c", "a factor side by side after `/`"),
    (["IMPLICIT_PRODUCT"], "x 2", "a number side by side after a factor"),
    (["IMPLICIT_PRODUCT"], r"\sin x y", "a factor side by side after a function's argument"),
    (["IMPLICIT_PRODUCT", "SYMBOLIC_POWER"], "f^{-1}(x)", "a name with a superscript before a parenthesis"),
    (["IMPLICIT_PRODUCT"], "sin x", "an operator's name written without its backslash"),
    (["DOT_PRODUCT_SCALAR"], "a * * b", "`*` where an operand should stand"),
    (["E_IS_EXP"], "e^{x} + e", "beside a bare e"),
    (ALL, r"\sin_2 x", "a subscript on `\\sin`"),
    (ALL, r"\log_{2, 3} x", "a logarithm's base of several parts"),
    (["SUBSCRIPT_INDEX", "IMPLICIT_PRODUCT"], r"\sum_{i=1}^{n} \sum_{j=1}^{n} w_{ij}", "letters side by side in an "
                                                                                    "index"),
    (["SUM_RANGE"], r"\sum_{i=0} x_i", "a lower bound without an upper one"),
    (["SUM_RANGE"], r"\sum x", "its body's subscripts name no letter"),
    (["SUM_RANGE", "IMPLICIT_PRODUCT"], r"\sum x_i y_j", "its body's subscripts name several letters"),
    (ALL, r"\sum_{\tau=1}^{T} x", "a binder's symbol is one ASCII letter"),
    (["PRIME_NAME"], "(a+b)'", "a prime on what is no name"),
    (["ACCENT_NAME"], r"\hat{xy}", "over more than one letter"),
    (["DEFINITION_RHS"], "a^2+b^2=c^2", "whose left side is no label"),
    (["BRACKETS_GROUP"], "[0, 1)", "an unclosed parenthesis"),
    (["BARS_ABS", "IMPLICIT_PRODUCT"], "|a|b|c|", "pairs with the bars around in more than one way"),
    (["NORM"], r"\|x\|_1", "a norm other than the Euclidean one"),
    (["NORM"], r"\|x\|_{\infty}", "a norm other than the Euclidean one"),
    (["NORM"], r"\|\|x\|\|", "a norm inside a norm"),
    (["NORM"], " + ".join("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ") + r" + \|x\|",
     "a formula taking every letter"),
    (["NORM", "IMPLICIT_PRODUCT"], r"\|a x - y\|",
     r"write the sum it is, `\sqrt{\sum_{i=1}^{n} (a_i x_i - y_i)^2}`"),
    (["FUNC_POWER"], r"\sin^{-1} x", "an inverse or a symbolic power"),
    (["FUNC_POWER", "SYMBOLIC_POWER"], r"\sin^{n} x", "an inverse or a symbolic power"),
    (["FUNC_ARG_FACTOR", "IMPLICIT_PRODUCT"], r"\sin 2x", "a factor side by side after a function's argument"),
    (["FUNC_ARG_FACTOR", "IMPLICIT_PRODUCT"], r"\log 2\pi\sigma^2", "a factor side by side after a function's"),
    (["FACTORIAL_CALL"], "n!!", "a double factorial"),
    (["SYMBOLIC_POWER"], "x^{T}", "a transpose, conjugate or label"),
    (["SYMBOLIC_POWER"], r"x^{\top}", "a transpose, conjugate or label"),
    (["SYMBOLIC_POWER"], r"\theta^{(k)}", "a transpose, conjugate or label"),
    (ALL, r"\frac{df}{dx}", "a derivative written with d"),
    (ALL, r"\int_0^1 f(x)\,dx + 1", "whose measure (dx) does not end it"),
    (["ELEMENTWISE_PRODUCT"], r"a \otimes b", "`\\otimes`, a command no reading reads"),
    (["ELEMENTWISE_PRODUCT"], r"a \circ b", "`\\circ`, a command no reading reads"),
    (["SUBSCRIPT_NAME"], r"b_{\mathbf{\theta}}", "a subscript holding a command"),
    (["DEFINITION_RHS"], "a - b = c", "whose left side is no label"),
    (["DEFINITION_RHS"], "a - b = c = d", "whose left side is no label"),
    (["BINOMIAL"], r"{n \choose k}", "`\\choose`, a command no reading reads"),
    (["MAX_MIN"], r"\max^{n} x_i", "with a superscript, over no index"),
    (["MAX_MIN", "IMPLICIT_PRODUCT"], r"\max(x_i y_j)", "indexed by several letters"),
    (["MAX_MIN"], r"\max(x)", "of one argument"),
    (["MAX_MIN"], r"\max x", "without its parenthesized arguments"),
    (["CASES"], r"\begin{cases} 1 & x \in S \\ 0 & \text{otherwise} \end{cases}", "`\\in`, a command no reading reads"),
    (["CASES"], r"\begin{cases} 1 & x > 0 \land y > 0 \text{ or } z > 0 \\ 0 & \text{otherwise} \end{cases}",
     "both and and or"),
    (["CASES"], r"\begin{cases} 1 & \text{if $x>0$} \\ 0 & \text{otherwise} \end{cases}", "before a row's condition"),
    (["CASES"], r"\begin{cases} 1 & x > 0 \end{cases}", "cases of one row"),
    (["CASES"], r"\begin{cases} 1 & \text{otherwise} \\ 0 & x > 0 \end{cases}", "after the row that holds otherwise"),
    (["CASES"], r"\begin{cases} 1 & x \\ 0 & \text{otherwise} \end{cases}", "a condition that compares nothing"),
    (["CASES"], r"\begin{matrix} 1 & 2 \end{matrix}", "the environment matrix, which no reading reads"),
    (ALL, r"a \\ b", "`\\\\`, a symbol no reading reads"),
    (["SUPERSCRIPT_LABEL"], r"90^\circ", "`\\circ`, a command no reading reads"),
    (["SUPERSCRIPT_LABEL"], r"E^{\circ\prime}", "`\\circ`, a command no reading reads"),
]


@pytest.mark.parametrize("readings, tex, reason", STAYS_REFUSED, ids=[case[1] for case in STAYS_REFUSED])
def test_what_each_reading_leaves_refused(readings, tex, reason):
    error = refused(tex, *readings)
    assert error.needs == ()
    assert reason in str(error)
    assert isinstance(error, quorlin.QuorlinError)


# -- refusals: what they need ---------------------------------------------------

@pytest.mark.parametrize("tex, readings, needs", [
    ("y_{n+1} = y_n + h", [], ("SUBSCRIPT_NAME", "DEFINITION_RHS")),
    (r"r_f + \sum_{i=1}^{n} r_i", [], ("SUBSCRIPT_NAME", "SUBSCRIPT_INDEX")),
    (r"\|x\|", [], ("NORM",)),
    ("A = B = C", [], ("DEFINITION_RHS",)),
    (r"\sum x_i", [], ("SUM_RANGE",)),
    ("y_{n+1} = y_n + h", ["DEFINITION_RHS"], ("SUBSCRIPT_NAME",)),
    ("p(1-p)", [], ("IMPLICIT_PRODUCT", "functions=p")),
    ("f(x, y)", ["IMPLICIT_PRODUCT"], ("functions=f",)),
    (r"\mathrm{rate}(1+x)", [], ("IMPLICIT_PRODUCT", "MATHRM_CALL", "functions=rate")),
    ("e^{x}", [], ("E_IS_EXP", "SYMBOLIC_POWER")),
    ("e^{x} + e", [], ("SYMBOLIC_POWER",)),
    (r"\theta_t + 2\pi r", [], ("IMPLICIT_PRODUCT", "SUBSCRIPT_NAME")),
    (r"z_i + \sum_{i=1}^{n} z_i", ["SUBSCRIPT_NAME"], ("SUBSCRIPT_INDEX",)),
    ("f'(x)", [], ("PRIME_NAME",)),
    (r"\frac{1}{n}\sum_{i=1}^{n} x_i", [], ("IMPLICIT_PRODUCT",)),
    (r"\frac{1}{n}\sum_i x_i - \bar{x}", [], ("IMPLICIT_PRODUCT", "SUM_RANGE", "ACCENT_NAME", "BAR_MEAN")),
    ("E^0", [], ("SUPERSCRIPT_LABEL", "SYMBOLIC_POWER")),
    (r"E^\circ", [], ("SUPERSCRIPT_LABEL",)),
    (r"\Delta G^{\ominus}", [], ("IMPLICIT_PRODUCT", "SUPERSCRIPT_LABEL")),
    ("e^0", [], ("E_IS_EXP", "SUPERSCRIPT_LABEL", "SYMBOLIC_POWER")),
    (r"E = E^0 - \frac{RT}{zF}\ln Q", ["IMPLICIT_PRODUCT", "FUNC_ARG_FACTOR"], ("DEFINITION_RHS", "SUPERSCRIPT_LABEL",
                                                                                  "SYMBOLIC_POWER")),
    (r"x_{n+1} = x_n - \frac{f(x_n)}{f'(x_n)}", [],
     ("IMPLICIT_PRODUCT", "SUBSCRIPT_NAME", "PRIME_NAME", "DEFINITION_RHS", "functions=f")),
    (r"\binom{n}{k}", [], ("BINOMIAL",)),
    (r"\max(0, x) + \min(a, b)", [], ("MAX_MIN",)),
    (r"\begin{cases} \frac{1}{2}a^2 & \text{if } |a| \le \delta \\ \delta(|a| - \frac{1}{2}\delta) & \text{otherwise} "
     r"\end{cases}", [], ("IMPLICIT_PRODUCT", "BARS_ABS", "CASES", "functions=δ")),
    ("P(X = k) = p", [], ("DEFINITION_RHS",)),
    ("s^2 = v", [], ("DEFINITION_RHS",)),
    ("y_k^{LS} = a", [], ("DEFINITION_RHS",)),
    (r"\mu_\mathcal{B}", [], ("SUBSCRIPT_NAME",)),
    (r"m \odot x", [], ("ELEMENTWISE_PRODUCT",)),
])
def test_a_refusal_needs_every_reading_that_would_read_it(tex, readings, needs):
    error = refused(tex, *readings)
    assert error.needs == needs
    assert f"read_paper needs {', '.join(needs)}" in str(error)
    # Named, they read it: the readings, or the functions= entries alone
    # where they are all it needs.
    named = [n for n in needs if not n.startswith("functions=")]
    functions = [n[len("functions="):] for n in needs if n.startswith("functions=")] if not named else []
    assert read(tex, *readings, *named, functions=functions).formula.ir is not None


def test_a_refusal_carries_the_library_text_and_hint_for_the_tex_as_written():
    error = refused(r"\frac{x - \mu}{\sigma} + 2\pi r")
    assert error.text == "invalid semantic document: AMBIGUOUS_FORMULA_PARSE: trailing tokens"
    assert error.hint is not None and error.hint.endswith("docs/tex.md#what-to-write-instead")
    assert "`2\\pi`" in error.hint
    assert str(error).splitlines()[0] == error.text and str(error).splitlines()[-1] == error.hint
    assert "`2\\pi r` needs IMPLICIT_PRODUCT: operands side by side" in str(error)


def test_where_the_library_reads_what_read_paper_refuses_the_text_is_read_paper_s():
    # The library reads f(x) as a call of f; read_paper does not, unstated.
    assert quorlin.Formula.from_tex("f(x)").ir["op"] == "FunctionCall"
    error = refused("f(x)")
    assert error.text.startswith("PAPER_TEX_NEEDS_READING: `f(x)` needs functions=f or IMPLICIT_PRODUCT")
    assert error.hint is None
    stays = refused(r"\sin^{-1} x", "FUNC_POWER")
    assert stays.needs == ()


# -- readings not named, functions=, names= --------------------------------------

def test_readings_not_named_are_not_applied():
    assert read("e^{2}").formula.ir == ir_of("e^{2}")  # the variable e squared, as the reader reads it
    assert read("e^{2}", "E_IS_EXP").strict_tex == "\\exp(2)"
    assert refused(r"2\pi r", "SUBSCRIPT_NAME", "E_IS_EXP").needs == ("IMPLICIT_PRODUCT",)
    assert refused(r"\sin^2 x", "FUNC_ARG_FACTOR").needs == ("FUNC_POWER",)
    # TeX the reader reads comes out as the reader reads it, no entry made.
    for tex in (r"\frac{a+b}{2}·c - \sqrt{x}", r"\sum_{i=0}^{n} i + a", r"\operatorname{floor}(x)", r"\sin x",
                r"\int_{0}^{1} t^2\,dt", r"\lim_{h\to 0} \frac{\sin(h)}{h}", r"\frac{d}{dx} x^2", "-x^2",
                r"\mathrm{rate}·t - \pi", "1e-7"):
        paper = read(tex)
        assert paper.readings == () and paper.formula.ir == ir_of(tex), tex


def test_p_one_minus_p_is_never_a_call_unless_stated():
    assert refused("p(1-p)").needs == ("IMPLICIT_PRODUCT", "functions=p")
    product = read("p(1-p)", *ALL)
    assert product.formula.ir == ir_of("p·(1-p)")
    assert read(r"\sigma(x)(1 - \sigma(x))", *ALL, functions=["σ"]).formula.ir == ir_of("σ(x)·(1 - σ(x))")
    # A name stated a function that also stands as a variable is refused.
    error = refused("p(1-p)", *ALL, functions=["p"])
    assert "`p` is stated a function in functions= and also stands as a variable" in str(error)
    # The library's function commands are calls, stated or not.
    assert read(r"\sin(x)").formula.ir["op"] == "FunctionCall"


def test_a_reading_name_the_table_does_not_hold_raises_value_error_naming_it():
    with pytest.raises(ValueError, match="'IMPLICIT_PRODUKT'"):
        read("x", "IMPLICIT_PRODUKT")
    with pytest.raises(ValueError, match="'implicit_product', 'NOPE'"):
        read("x", "implicit_product", "NOPE", "E_IS_EXP")
    assert quorlin.read_paper("2x", readings="IMPLICIT_PRODUCT").strict_tex == "2·x"  # one name as a str
    with pytest.raises(TypeError):
        read("x", 3)
    with pytest.raises(TypeError):
        quorlin.read_paper(None)


# A family of readings asking for a reading by a name the table does not
# hold: each way it may ask, the name valid before it.
ASKED = [
    lambda reader, node: reader.decide(node, ["IMPLICIT_PRODUCT", "E_IS_EXPO"], "a superscript"),
    lambda reader, node: reader.entry("IMPLICT_PRODUCT", node, "x"),
    lambda reader, node: reader.given("e_is_exp"),
]


@pytest.mark.parametrize("ask", ASKED)
def test_the_reader_asking_for_a_reading_the_table_does_not_hold_raises_naming_the_readings(ask):
    from quorlin._paper_readings.reader import Reader
    from quorlin._paper_readings.parser import _Parser
    from quorlin._paper_readings.tokens import _tokens
    reader = Reader("x", {"IMPLICIT_PRODUCT"}, set(), {})
    with pytest.raises(ValueError) as raised:
        ask(reader, _Parser(_tokens("x")).formula())
    assert str(raised.value).endswith(": the readings are " + ", ".join(_paper_readings.BY_NAME))
    assert str(raised.value).startswith("no reading is named '")


def test_names_renames_the_names_read_and_refuses_a_key_the_formula_does_not_hold():
    paper = read(r"\frac{1}{n}\sum_i x_i", *ALL, names={"N": "m"})
    assert paper.formula.ir["args"][1]["index_domain"]["upper_exclusive"]["args"][0] == {"name": "m",
                                                                                          "op": "FreeVariable"}
    assert ("SUM_RANGE", r"\sum_i", "\\sum_{i=1}^{m}") in entries(paper)
    assert paper.free_names == ("m", "n", "x")
    theta = read(r"\theta_t - \eta g_t", *ALL, names={"θ_t": "theta", "η": "lr"})
    assert theta.strict_tex == "\\mathrm{theta} - \\mathrm{lr}·\\mathrm{g\\_t}"
    assert ("SUBSCRIPT_NAME", r"\theta_t", "the name theta") in entries(theta)
    with pytest.raises(ValueError, match="'θ'"):
        read(r"\theta_t", *ALL, names={"θ": "theta"})
    with pytest.raises(ValueError, match="the symbol of a binder around it"):
        read(r"\sum_{i=1}^{n} a·i", names={"a": "i"})
    # A renamed base of a sum's indexed value stays indexed by it.
    assert read(r"\sum_{i=1}^{n} x_i", names={"x": "values"}).formula.ir["body"] == {
        "indices": [{"name": "i", "op": "BoundVariable"}], "name": "values", "op": "IndexedValue"}


def test_spans_are_in_the_written_text_after_paper_tex_s_rewrites():
    tex = r"\frac{x - \mu}{\sigma} + \alpha_t \beta"
    paper = read(tex, *ALL)
    assert paper.rewrites == [("\\mu", "μ"), ("\\sigma", "σ"), ("\\alpha", "α"), ("\\beta", "β")]
    assert entries(paper) == [("IMPLICIT_PRODUCT", r"\alpha_t \beta", "\\mathrm{α\\_t}·β"),
                              ("SUBSCRIPT_NAME", r"\alpha_t", "the name α_t")]
    for entry in paper.readings:
        assert tex[entry.start:entry.end] == entry.written


# -- binders that do not stand first ------------------------------------------

def test_binders_that_do_not_stand_first_are_read_on_their_own_and_composed():
    def indexed(name, index):
        return {"indices": [{"name": index, "op": "BoundVariable"}], "name": name, "op": "IndexedValue"}

    def finite_sum(symbol, upper, body):
        return {"body": body, "bound_index": symbol, "index_domain": {
            "lower": {"op": "Constant", "value": 1.0},
            "upper_exclusive": {"args": [{"name": upper, "op": "FreeVariable"}, {"op": "Constant", "value": 1.0}],
                                "op": "Add"}}, "op": "FiniteSum"}

    mean = read(r"\frac{1}{n}\sum_{i=1}^{n} x_i - \bar{x}", *(name for name in ALL if name != "BAR_MEAN"))
    assert mean.strict_tex is None
    assert mean.formula.ir == {"args": [ir_of(r"\frac{1}{n}"), finite_sum("i", "n", {"args": [
        indexed("x", "i"), {"name": "x_bar", "op": "FreeVariable"}], "op": "Subtract"})], "op": "Multiply"}
    assert ("BINDER_BODY", r"\sum_{i=1}^{n} x_i - \bar{x}",
            "a sum whose body, x_{i} - \\mathrm{x\\_bar}, runs to the end of the formula") in entries(mean)
    assert read(r"-\sum_{c=1}^{C} y_c \log(p_c)", *ALL).formula.ir == {"args": [finite_sum("c", "C", {"args": [
        indexed("y", "c"), {"args": [indexed("p", "c")], "name": "log", "op": "FunctionCall"}], "op": "Multiply"})],
        "op": "Negate"}
    assert read(r"\log \sum_{i=1}^{n} e^{x_i}", *ALL).formula.ir == {"args": [finite_sum("i", "n", {
        "args": [indexed("x", "i")], "name": "exp", "op": "FunctionCall"})], "name": "log", "op": "FunctionCall"}
    root = read(r"\sqrt{\sum_{i=1}^{n} x_i^2}")
    assert root.formula.ir == {"args": [finite_sum("i", "n", {"args": [indexed("x", "i"), {"op": "Constant",
                                                                                            "value": 2.0}],
                                                                  "op": "Power"})], "name": "sqrt",
                               "op": "FunctionCall"}
    # Each part is read by the library's reader: the sum is exactly the one it reads first.
    assert root.formula.ir["args"][0] == ir_of(r"\sum_{i=1}^{n} x_i^2")


def test_a_part_read_on_its_own_is_bound_by_the_binders_around_it():
    # x^{k} is composed inside the body of the sum over k, and k is bound in it.
    series = read(r"\sum_{k=0}^{n} a r^{k}", *ALL)
    assert series.formula.ir["body"]["args"][1] == {"args": [{"name": "r", "op": "FreeVariable"},
                                                             {"name": "k", "op": "BoundVariable"}], "op": "Power"}
    # An inner sum not first uses the outer index, bound once it stands in.
    nested = read(r"\sum_{i=1}^{n} x_i (\sum_{j=1}^{n} w_j x_i)", *ALL)
    inner = nested.formula.ir["body"]["args"][1]
    assert inner["body"]["args"][1] == {"indices": [{"name": "i", "op": "BoundVariable"}], "name": "x",
                                        "op": "IndexedValue"}
    # Integrals, limits and derivatives are composed alike.
    for tex in (r"1 + \int_{0}^{1} t^2\,dt", r"2·\lim_{h\to 0} \frac{\sin(h)}{h}", r"1 + \frac{d}{dx} x^2"):
        paper = read(tex)
        assert paper.formula.ir["args"][1] == ir_of(tex.split(" ", 2)[2] if tex.startswith("1 +") else tex[2:])
        assert [entry.reading for entry in paper.readings] == ["BINDER_BODY"]


# -- verifications -----------------------------------------------------------

def _constant(value):
    node = {"op": "Constant", "value": float(value)}
    if decimal.Decimal(repr(value)) != decimal.Decimal(float(value)):
        node["literal_text"] = repr(value)
    return node


_OPS = {ast.Add: "Add", ast.Sub: "Subtract", ast.Mult: "Multiply", ast.Div: "Divide", ast.Pow: "Power"}
_COMPARISONS = {ast.Lt: "LessThan", ast.LtE: "LessEqual", ast.Gt: "GreaterThan", ast.GtE: "GreaterEqual",
                ast.Eq: "Equal", ast.NotEq: "NotEqual"}


def code(source):
    """A hand-written implementation in Python arithmetic, as the IR an
    extraction of it gives: x[i] an indexed value, sum(... for i in
    range(a, b)) a finite sum, a if c else b IfThenElse, max and min Maximum and
    Minimum folded from the left, calls by name."""
    def ir(node, bound):
        if isinstance(node, ast.Constant):
            return _constant(node.value)
        if isinstance(node, ast.Name):
            return {"op": "BoundVariable" if node.id in bound else "FreeVariable", "name": node.id}
        if isinstance(node, ast.BinOp):
            return {"op": _OPS[type(node.op)], "args": [ir(node.left, bound), ir(node.right, bound)]}
        if isinstance(node, ast.UnaryOp) and isinstance(node.op, ast.USub):
            return {"op": "Negate", "args": [ir(node.operand, bound)]}
        if isinstance(node, ast.IfExp):
            return {"op": "IfThenElse", "condition": ir(node.test, bound), "then": ir(node.body, bound),
                    "else": ir(node.orelse, bound)}
        if isinstance(node, ast.Compare):
            operands = [node.left, *node.comparators]
            links = [{"op": "Compare", "comparison": _COMPARISONS[type(op)],
                      "args": [ir(operands[at], bound), ir(operands[at + 1], bound)]} for at, op in enumerate(node.ops)]
            return links[0] if len(links) == 1 else {"op": "LogicalAnd", "args": links}
        if isinstance(node, ast.BoolOp):
            return {"op": "LogicalAnd" if isinstance(node.op, ast.And) else "LogicalOr",
                    "args": [ir(value, bound) for value in node.values]}
        if isinstance(node, ast.Subscript):
            index = node.slice.elts if isinstance(node.slice, ast.Tuple) else [node.slice]
            return {"op": "IndexedValue", "name": node.value.id, "indices": [ir(i, bound) for i in index]}
        assert isinstance(node, ast.Call)
        name = node.func.id
        if name in ("max", "min"):
            value = ir(node.args[0], bound)
            for argument in node.args[1:]:
                value = {"op": "Maximum" if name == "max" else "Minimum", "args": [value, ir(argument, bound)]}
            return value
        if name in ("sum", "prod") and isinstance(node.args[0], ast.GeneratorExp):
            loop = node.args[0].generators[0]
            lower, upper = loop.iter.args
            return {"op": "FiniteSum" if name == "sum" else "FiniteProduct", "bound_index": loop.target.id,
                    "index_domain": {"lower": ir(lower, bound), "upper_exclusive": ir(upper, bound)},
                    "body": ir(node.args[0].elt, bound | {loop.target.id})}
        return {"op": "FunctionCall", "name": name, "args": [ir(a, bound) for a in node.args]}
    return ir(ast.parse(source, mode="eval").body, frozenset())


# Formulas as papers write them: (TeX, readings, functions=, names=, a
# hand-written implementation).
PAPERS = [
    (r"k = A e^{-E_a/(R T)}", ["DEFINITION_RHS", "E_IS_EXP", "SUBSCRIPT_NAME", "IMPLICIT_PRODUCT"], (), {},
     "A*exp(-E_a/(R*T))"),
    (r"A = P\left(1 + \frac{r}{n}\right)^{nt}", ["DEFINITION_RHS", "IMPLICIT_PRODUCT", "SYMBOLIC_POWER"], (), {},
     "P*(1 + r/n)**(n*t)"),
    (r"p = \frac{n R T}{V}", ["DEFINITION_RHS", "IMPLICIT_PRODUCT"], (), {}, "n*R*T/V"),
    (r"F = k_e \frac{q_1 q_2}{r^2}", ["DEFINITION_RHS", "IMPLICIT_PRODUCT", "SUBSCRIPT_NAME"], (), {},
     "k_e*(q_1*q_2/r**2)"),
    (r"v_{t} = \beta v_{t-1} + (1-\beta) g_t", ["DEFINITION_RHS", "IMPLICIT_PRODUCT", "SUBSCRIPT_NAME"], (),
     {"β": "beta", "v_{t-1}": "v_prev"}, "beta*v_prev + (1 - beta)*g_t"),
    (r"\theta_{t+1} = \theta_t - \frac{\eta}{\sqrt{v_t + \epsilon}} g_t",
     ["DEFINITION_RHS", "IMPLICIT_PRODUCT", "SUBSCRIPT_NAME"], (), {"θ_t": "theta", "η": "lr", "ϵ": "eps"},
     "theta - lr/sqrt(v_t + eps)*g_t"),
    (r"\frac{K}{1 + \frac{K - N_0}{N_0} e^{-r t}}", ["E_IS_EXP", "SUBSCRIPT_NAME", "IMPLICIT_PRODUCT"], (), {},
     "K/(1 + (K - N_0)/N_0*exp(-r*t))"),
    (r"\mathrm{MSE} = \frac{1}{n}\sum_{i=1}^{n} (y_i - \hat{y}_i)^2", ["DEFINITION_RHS", "IMPLICIT_PRODUCT",
                                                                        "ACCENT_NAME"], (), {},
     "1/n*sum((y[i] - y_hat[i])**2 for i in range(1, n + 1))"),
    (r"\frac{1}{n}\sum_{i=1}^{n} |y_i - \hat{y}_i|", ["IMPLICIT_PRODUCT", "ACCENT_NAME", "BARS_ABS"], (), {},
     "1/n*sum(abs(y[i] - y_hat[i]) for i in range(1, n + 1))"),
    (r"H(p) = -p \log p - (1-p)\log(1-p)", ["DEFINITION_RHS", "IMPLICIT_PRODUCT"], (), {},
     "-p*log(p) - (1 - p)*log(1 - p)"),
    (r"\frac{n!}{k!(n-k)!}", ["FACTORIAL_CALL", "IMPLICIT_PRODUCT"], (), {},
     "factorial(n)/(factorial(k)*factorial(n - k))"),
    (r"\frac{\lambda^k e^{-\lambda}}{k!}", ["FACTORIAL_CALL", "IMPLICIT_PRODUCT", "E_IS_EXP", "SYMBOLIC_POWER"], (),
     {"λ": "lam"}, "lam**k*exp(-lam)/factorial(k)"),
    (r"d_1 = \frac{\ln(S/K) + (r + \sigma^2/2)T}{\sigma\sqrt{T}}", ["DEFINITION_RHS", "IMPLICIT_PRODUCT"], (),
     {"σ": "sigma"}, "(log(S/K) + (r + sigma**2/2)*T)/(sigma*sqrt(T))"),
    (r"x(t) = A\cos(\omega t + \phi)", ["DEFINITION_RHS", "IMPLICIT_PRODUCT"], (), {"ω": "w", "ϕ": "phi"},
     "A*cos(w*t + phi)"),
    (r"A e^{-\gamma t}\cos(\omega t)", ["E_IS_EXP", "IMPLICIT_PRODUCT"], (), {"γ": "g", "ω": "w"},
     "A*exp(-g*t)*cos(w*t)"),
    (r"N_0 e^{-\lambda t}", ["E_IS_EXP", "IMPLICIT_PRODUCT", "SUBSCRIPT_NAME"], (), {"λ": "lam"},
     "N_0*exp(-lam*t)"),
    (r"\log(1 + e^{x})", ["E_IS_EXP"], (), {}, "log(1 + exp(x))"),
    (r"x \sigma(\beta x)", ["IMPLICIT_PRODUCT"], ("σ",), {"β": "b"}, "x*σ(b*x)"),
    (r"\frac{e^{x} - e^{-x}}{e^{x} + e^{-x}}", ["E_IS_EXP"], (), {}, "(exp(x) - exp(-x))/(exp(x) + exp(-x))"),
    (r"\sum_{k=0}^{n-1} a r^{k}", ["IMPLICIT_PRODUCT", "SYMBOLIC_POWER"], (), {}, "sum(a*r**k for k in range(0, n))"),
    (r"\sqrt{\sum_{i=1}^{n} (p_i - q_i)^2}", [], (), {}, "sqrt(sum((p[i] - q[i])**2 for i in range(1, n + 1)))"),
    (r"\frac{\sum_{i=1}^{n} w_i x_i}{\sum_{i=1}^{n} w_i}", ["IMPLICIT_PRODUCT"], (), {},
     "sum(w[i]*x[i] for i in range(1, n + 1))/sum(w[i] for i in range(1, n + 1))"),
    (r"\frac{\sum_i a_i b_i}{\sqrt{\sum_i a_i^2}\sqrt{\sum_i b_i^2}}", ["IMPLICIT_PRODUCT", "SUM_RANGE"], (), {},
     "sum(a[i]*b[i] for i in range(1, n + 1))/(sqrt(sum(a[i]**2 for i in range(1, n + 1)))"
     "*sqrt(sum(b[i]**2 for i in range(1, n + 1))))"),
    (r"-\alpha (1 - p_t)^{\gamma} \log(p_t)", ["IMPLICIT_PRODUCT", "SYMBOLIC_POWER", "SUBSCRIPT_NAME"], (),
     {"α": "alpha", "γ": "gamma"}, "-alpha*(1 - p_t)**gamma*log(p_t)"),
    (r"e^{-\frac{1}{N}\sum_{i=1}^{N} \log p_i}", ["E_IS_EXP", "IMPLICIT_PRODUCT", "FUNC_ARG_FACTOR"], (), {},
     "exp(-(1/N)*sum(log(p[i]) for i in range(1, N + 1)))"),
    (r"\prod_{i=1}^{n} p^{y_i}(1-p)^{1-y_i}", ["IMPLICIT_PRODUCT", "SYMBOLIC_POWER"], (), {},
     "prod(p**y[i]*(1 - p)**(1 - y[i]) for i in range(1, n + 1))"),
    (r"\frac{h}{2}\sum_{i=0}^{n-1} (f(x_i) + f(x_{i+1}))", ["IMPLICIT_PRODUCT", "SUBSCRIPT_INDEX"], ("f",), {},
     "h/2*sum(f(x[i]) + f(x[i + 1]) for i in range(0, n))"),
    (r"w - \frac{\eta}{n}\sum_{i=1}^{n} (w x_i - y_i) x_i", ["IMPLICIT_PRODUCT"], (), {"η": "lr"},
     "w - lr/n*sum((w*x[i] - y[i])*x[i] for i in range(1, n + 1))"),
    (r"1 - \frac{\sum_i (y_i - \hat{y}_i)^2}{\sum_i (y_i - \bar{y})^2}", ["SUM_RANGE", "ACCENT_NAME"], (), {},
     "1 - sum((y[i] - y_hat[i])**2 for i in range(1, n + 1))/sum((y[i] - y_bar)**2 for i in range(1, n + 1))"),
    (r"\frac{1}{1 + e^{-k(x - x_0)}}", ["E_IS_EXP", "IMPLICIT_PRODUCT", "SUBSCRIPT_NAME"], (), {},
     "1/(1 + exp(-k*(x - x_0)))"),
    (r"E = E^0 - \frac{RT}{zF}\ln Q", ["DEFINITION_RHS", "SUPERSCRIPT_LABEL", "IMPLICIT_PRODUCT"],
     (), {}, "E0 - R*T/(z*F)*log(Q)"),
    (r"\Delta G = \Delta G^\circ + R T \ln Q", ["DEFINITION_RHS", "SUPERSCRIPT_LABEL", "IMPLICIT_PRODUCT"], (),
     {"Δ": "d"}, "d*G0 + R*T*log(Q)"),
    (r"x_{n+1} = x_n - \frac{f(x_n)}{f'(x_n)}", ["DEFINITION_RHS", "SUBSCRIPT_NAME", "PRIME_NAME"], ("f",), {},
     "x_n - f(x_n)/fprime(x_n)"),
    (r"P(X = k) = \binom{n}{k} p^k (1-p)^{n-k}", ["DEFINITION_RHS", "BINOMIAL", "IMPLICIT_PRODUCT", "SYMBOLIC_POWER"],
     (), {}, "factorial(n)/(factorial(k)*factorial(n - k))*p**k*(1 - p)**(n - k)"),
    (r"L_\delta(a) = \begin{cases} \frac{1}{2}a^2 & \text{if } |a| \le \delta \\ \delta(|a| - \frac{1}{2}\delta) & "
     r"\text{otherwise} \end{cases}", ["DEFINITION_RHS", "CASES", "BARS_ABS", "IMPLICIT_PRODUCT"], (),
     {"δ": "delta"}, "1/2*a**2 if abs(a) <= delta else delta*(abs(a) - 1/2*delta)"),
    (r"\begin{cases} x & x > 0 \\ \alpha(e^{x} - 1) & x \le 0 \end{cases}", ["CASES", "IMPLICIT_PRODUCT", "E_IS_EXP"],
     (), {"α": "alpha"}, "x if x > 0 else alpha*(exp(x) - 1)"),
    (r"\max(0, 1 - y f(x))", ["MAX_MIN", "IMPLICIT_PRODUCT"], ("f",), {}, "max(0, 1 - y*f(x))"),
    (r"\min(\max(x, a), b)", ["MAX_MIN"], (), {}, "min(max(x, a), b)"),
    (r"\hat{x}_i = \frac{x_i - \mu_\mathcal{B}}{\sqrt{\sigma_\mathcal{B}^2 + \epsilon}}", ["DEFINITION_RHS",
                                                                                          "SUBSCRIPT_NAME"],
     (), {"ϵ": "eps"}, "(x_i - μ_B)/sqrt(σ_B**2 + eps)"),
    (r"\frac{m \odot x}{1-p}", ["ELEMENTWISE_PRODUCT"], (), {}, "m*x/(1 - p)"),
    (r"s^2 = \frac{1}{n-1}\sum_{i=1}^{n} (x_i - \bar{x})^2", ["DEFINITION_RHS", "IMPLICIT_PRODUCT", "ACCENT_NAME"],
     (), {}, "1/(n - 1)*sum((x[i] - x_bar)**2 for i in range(1, n + 1))"),
]


@pytest.mark.parametrize("tex, readings, functions, names, implementation", PAPERS, ids=[p[0] for p in PAPERS])
def test_formulas_as_papers_write_them_are_verified_against_hand_written_implementations(
        ctx, tex, readings, functions, names, implementation):
    paper = read(tex, *readings, functions=functions, names=names)
    # Every reading named applied somewhere, and only those named.
    assert {entry.reading for entry in paper.readings} - {"BINDER_BODY"} == set(readings)
    result = ctx.verify_pair(paper, code(implementation))
    assert result.status == quorlin.Status.EXACT_EQUALITY
    assert result.assumptions[-len(paper.assumptions):] == paper.assumptions
    # The same readings, another implementation: the verdict still names them.
    wrong = ctx.verify_pair(paper, code(f"2*({implementation})"))
    assert wrong.status != quorlin.Status.EXACT_EQUALITY
    assert wrong.assumptions[-len(paper.assumptions):] == paper.assumptions


def test_there_are_at_least_twenty_five_formulas():
    assert len(PAPERS) >= 25


# -- notation read by the readings of cases, extrema, labels and primes ----------

def _compare(relation, left, right):
    return {"args": [left, right], "comparison": relation, "op": "Compare"}


def _free(name):
    return {"name": name, "op": "FreeVariable"}


def _number(value):
    return {"op": "Constant", "value": float(value)}


# (TeX, readings, the IR it reads as): the nodes the extractor writes for
# the same code (max(a, b, c), x if c else y, if/elif/else, a < x <= b).
COMPOSED = [
    (r"\max(0, x)", ["MAX_MIN"], {"args": [_number(0), _free("x")], "op": "Maximum"}),
    (r"\min(a, b, c)", ["MAX_MIN"],
     {"args": [{"args": [_free("a"), _free("b")], "op": "Minimum"}, _free("c")], "op": "Minimum"}),
    (r"\begin{cases} x & x > 0 \\ 0 & x \le 0 \end{cases}", ["CASES"],
     {"condition": _compare("GreaterThan", _free("x"), _number(0)), "else": _number(0), "op": "IfThenElse",
      "then": _free("x")}),
    (r"\begin{cases} 1 & \text{if } 0 < x \le 1 \\ 2 & \text{if } x \ge 2 \lor x = 0 \\ 3 & \text{otherwise} "
     r"\end{cases}", ["CASES"],
     {"condition": {"args": [_compare("LessThan", _number(0), _free("x")),
                             _compare("LessEqual", _free("x"), _number(1))], "op": "LogicalAnd"},
      "else": {"condition": {"args": [_compare("GreaterEqual", _free("x"), _number(2)),
                                      _compare("Equal", _free("x"), _number(0))], "op": "LogicalOr"},
               "else": _number(3), "op": "IfThenElse", "then": _number(2)},
      "op": "IfThenElse", "then": _number(1)}),
]


@pytest.mark.parametrize("tex, readings, ir", COMPOSED, ids=[case[0] for case in COMPOSED])
def test_cases_and_extrema_read_as_the_ir_the_extractor_writes_for_the_same_code(ctx, tex, readings, ir):
    paper = read(tex, *readings)
    assert paper.strict_tex is None and paper.formula.ir == ir


def test_cases_inside_a_sum_are_bound_by_its_index():
    paper = read(r"\sum_{i=1}^{n} \begin{cases} x_i & x_i > 0 \\ 0 & \text{otherwise} \end{cases}", "CASES")
    element = {"indices": [{"name": "i", "op": "BoundVariable"}], "name": "x", "op": "IndexedValue"}
    assert paper.formula.ir["body"] == {"condition": _compare("GreaterThan", element, _number(0)), "else": _number(0),
                                        "op": "IfThenElse", "then": element}


def test_a_primed_function_beside_its_function_reads_as_two_calls():
    newton = read(r"x_{n+1} = x_n - \frac{f(x_n)}{f'(x_n)}", "DEFINITION_RHS", "SUBSCRIPT_NAME", "PRIME_NAME",
                  functions=["f"])
    assert newton.strict_tex == "\\mathrm{x\\_n} - \\frac{f(\\mathrm{x\\_n})}{\\operatorname{fprime}(\\mathrm{x\\_n})}"
    assert ("PRIME_NAME", "f'", "the function fprime, its relation to f not checked") in entries(newton)
    # f standing as a variable beside f stated a function stays refused.
    assert "also stands as a variable" in str(refused("f'(x) + f", "PRIME_NAME", functions=["f"]))
    assert "also stands as a variable" in str(refused("y' + y(x)", "PRIME_NAME", functions=["y"]))


def test_the_strict_reader_and_paper_tex_read_the_new_notation_as_before():
    # The strict reader keeps E^0 a power, and refuses the rest with its own text.
    assert ir_of("E^0") == {"args": [_free("E"), _number(0)], "op": "Power"}
    assert quorlin.paper_tex("E^0") == ("E^0", [])
    for tex, text in [(r"E^\circ", "invalid semantic document: UNRESOLVED_TEX_COMMAND"),
                      (r"\binom{n}{k}", "invalid semantic document: UNRESOLVED_TEX_COMMAND"),
                      (r"\max(0, x)", "invalid semantic document: UNRESOLVED_TEX_COMMAND"),
                      (r"\begin{cases} x & x > 0 \\ 0 & \text{otherwise} \end{cases}",
                       "invalid semantic document: UNRESOLVED_TEX_COMMAND"),
                      (r"m \odot x", "invalid semantic document: UNRESOLVED_TEX_COMMAND"),
                      ("P(X = k) = p", "invalid semantic document: unsupported TeX token")]:
        assert quorlin.paper_tex(tex) == (tex, [])
        with pytest.raises(quorlin.QuorlinError) as caught:
            quorlin.Formula.from_tex(tex)
        assert caught.value.text == text
    assert quorlin.paper_tex(r"\mu_\mathcal{B}") == ("μ_\\mathcal{B}", [("\\mu", "μ")])
    # Unnamed, read_paper no longer reads a label as the power 0: it says what reads it.
    assert refused("E^0").needs == ("SUPERSCRIPT_LABEL", "SYMBOLIC_POWER")
    assert read("(a+b)^0").formula.ir == ir_of("(a+b)^0") and read("2^0").readings == ()


# (TeX, readings, functions=, the Python a scientist writes from it, rename=):
# each verified proven against the code as written.
NOTATION_CODE = [
    (r"E = E^0 - \frac{RT}{zF}\ln Q", ["DEFINITION_RHS", "SUPERSCRIPT_LABEL", "IMPLICIT_PRODUCT"],
     (), "import math\ndef nernst(E0, R, T, z, F, Q):\n    return E0 - R * T / (z * F) * math.log(Q)\n"),
    (r"x_{n+1} = x_n - \frac{f(x_n)}{f'(x_n)}", ["DEFINITION_RHS", "SUBSCRIPT_NAME", "PRIME_NAME"], ("f", "fprime"),
     "def newton(x_n, f, fprime):\n    return x_n - f(x_n) / fprime(x_n)\n"),
    (r"P(X = k) = \binom{n}{k} p^k (1-p)^{n-k}", ["DEFINITION_RHS", "BINOMIAL", "IMPLICIT_PRODUCT", "SYMBOLIC_POWER"],
     (), "import math\ndef pmf(k, n, p):\n    return math.comb(n, k) * p ** k * (1 - p) ** (n - k)\n"),
    (r"L_\delta(a) = \begin{cases} \frac{1}{2}a^2 & \text{if } |a| \le \delta \\ \delta(|a| - \frac{1}{2}\delta) & "
     r"\text{otherwise} \end{cases}", ["DEFINITION_RHS", "CASES", "BARS_ABS", "IMPLICIT_PRODUCT"], (),
     "def huber(a, delta):\n    if abs(a) <= delta:\n        return 1 / 2 * a ** 2\n"
     "    return delta * (abs(a) - 1 / 2 * delta)\n"),
    (r"\max(0, x)", ["MAX_MIN"], (), "def relu(x):\n    return max(0, x)\n"),
    (r"\frac{m \odot x}{1-p}", ["ELEMENTWISE_PRODUCT"], (), "def dropout(m, x, p):\n    return m * x / (1 - p)\n"),
]


@pytest.mark.parametrize("tex, readings, functions, source", NOTATION_CODE, ids=[case[0] for case in NOTATION_CODE])
def test_code_written_from_the_notation_is_proven_to_implement_it(ctx, tex, readings, functions, source):
    result = ctx.verify_code(tex, source, readings=readings, functions=functions)
    assert result.proven_equal, (result.status, result.assumptions)
    assert {f"READING {name}" for name in readings} <= {text.split(":")[0] for text in result.assumptions}


# -- the entries on every road a result is written ---------------------------

def test_the_entries_are_assumptions_on_every_road_the_result_is_written(ctx):
    theory = read(r"2\pi r", "IMPLICIT_PRODUCT")
    implementation = read(r"\theta_t", "SUBSCRIPT_NAME")
    result = ctx.verify_pair(theory, implementation)
    texts = ["READING IMPLICIT_PRODUCT: 2\\pi r read as 2·\\pi·r", "READING SUBSCRIPT_NAME: \\theta_t read as the "
                                                                   "name θ_t"]
    assert result.assumptions[-2:] == texts
    assert json.loads(result.to_json())["assumptions"][-2:] == texts
    assert all(f"({text})" in repr(result) for text in texts)
    assert r"\text{, read with: } \mathrm{IMPLICIT\_PRODUCT},\ \mathrm{SUBSCRIPT\_NAME}" in result._repr_latex_()
    assert "IMPLICIT" in result.tex and "READING" in result.tex
    bundle = result.audit_bundle()
    assert bundle["result"]["assumptions"][-2:] == texts
    function = result.theory_function()
    assert texts[0] in function.inspect()["assumptions"]
    # verify alone, and with rename=: the readings after the renamed names.
    alone = ctx.verify(theory)
    assert alone.assumptions[-1:] == texts[:1]
    renamed = ctx.verify_pair(read("a + b"), read(r"\theta_t + c", "SUBSCRIPT_NAME"), rename={"θ_t": "a", "c": "b"})
    assert renamed.status == quorlin.Status.EXACT_EQUALITY
    assert renamed.assumptions[-1] == texts[1]
    # A verification of sides without readings adds nothing.
    plain = ctx.verify_pair(read("x + y"), "y + x")
    assert plain.assumptions == ctx.verify_pair("x + y", "y + x").assumptions


def test_a_paper_formula_is_a_formula_wherever_one_is_taken(ctx):
    paper = read(r"2\pi r", "IMPLICIT_PRODUCT")
    assert paper.formula.ir == ir_of("2·\\pi·r")
    assert paper._repr_latex_() == paper.formula._repr_latex_()
    assert "IMPLICIT_PRODUCT" in repr(paper)
    with read("x") as closing:
        pass
    with pytest.raises(ValueError):
        closing.formula.ir


# -- untrusted input ---------------------------------------------------------

_PIECES = ["x", "y", "e", "i", "n", "p", "f", "2", "10", "0.5", "+", "-", "=", "(", ")", "[", "]", "{", "}", "|", "^",
           "_", "'", "!", ",", r"\frac", r"\sum", r"\prod", r"\int", r"\lim", r"\to", r"\infty", r"\sin", r"\log",
           r"\exp", r"\sqrt", r"\hat", r"\bar", r"\cdot", r"\times", r"\theta", r"\mathrm{rate}", r"\mathrm{e}",
           r"\operatorname{f}", r"\mathcal{L}", " ", "d", "dx", r"\,", r"\left(", r"\right)", r"\left|", r"\right|",
           r"\pi", "·", "/", r"\alpha", r"\text{a}", r"\{", "%c\n", r"\mathrm{d}", "\x00", "\ud800", "⟦0⟧"]


def test_any_text_is_read_or_refused_and_what_reads_reads_again_unchanged():
    generator = random.Random(117)
    for _ in range(1500):
        tex = "".join(generator.choice(_PIECES) for _ in range(generator.randint(1, 14)))
        for readings in (ALL, ()):
            try:
                paper = quorlin.read_paper(tex, readings=readings, functions=("f",))
            except PaperTexRefused:
                continue
            except ValueError:
                assert "\x00" in tex
                continue
            if paper.strict_tex is not None:
                again = quorlin.read_paper(paper.strict_tex, functions=("f",))
                assert again.strict_tex == paper.strict_tex and again.readings == (), tex


_ATOMS = ["x", "y", "a", "n", "2", "0.5", r"\pi", "e", r"\theta", "x_i", "x_{i+1}", r"\hat{x}", "|x|", "(x+y)", "[a-b]",
          r"\mathrm{rate}", "f(x)", r"\sin x", r"\log(y)", r"\sqrt{x}", r"\frac{a}{b}", "e^{x}", "x^{2}", "x^{n}", "n!",
          r"\sum_{i=1}^{n} x_i", r"\sum_i x_i", r"\exp(x)", "p(1-p)", "x'"]


def test_formulas_read_with_no_reading_are_the_ones_the_library_reads():
    generator = random.Random(17)

    def formula(depth=0):
        if depth > 3 or generator.random() < 0.3:
            return generator.choice(_ATOMS)
        form = generator.choice(["{}+{}", "{}-{}", "{}·{}", "{}/{}", "{} {}", r"{}\cdot {}", "({})", r"\frac{{{}}}{{{}}}",
                                 "-{}", r"\sqrt{{{}}}"])
        return form.format(*(formula(depth + 1) for _ in range(form.count("{}"))))

    same = 0
    for _ in range(400):
        tex = formula()
        for readings in ((), ALL):
            try:
                paper = quorlin.read_paper(tex, readings=readings, functions=["f"])
            except PaperTexRefused:
                continue
            if paper.strict_tex is not None:
                assert quorlin.read_paper(paper.strict_tex, functions=["f"]).strict_tex == paper.strict_tex, tex
            if not paper.readings:
                try:
                    library = ir_of(quorlin.paper_tex(tex)[0])
                except quorlin.QuorlinError:
                    continue
                assert paper.formula.ir == library, tex
                same += 1
    assert same > 100


def test_deep_and_long_texts_are_refused_or_read_without_exhausting_the_interpreter():
    error = refused("(" * 3000 + "x" + ")" * 3000)
    assert "nesting too deep" in str(error)
    assert refused("|" * 3000).needs == ()
    assert "nesting too deep" in str(refused("\\sin " * 3000 + "x", "FUNC_ARG_FACTOR"))
    assert "nesting too deep" in str(refused("x^{" * 2000 + "2" + "}" * 2000))
    assert "nesting too deep" in str(refused("\\frac{1}{" * 1500 + "2" + "}" * 1500))
    # As deep as read_paper reads, composed parts included.
    deep = read("(" * 90 + "\\sum_{i=1}^{n} x_i" + ")" * 90)
    assert deep.formula.ir["op"] == "FiniteSum"
    assert read("(" * 95 + "x" + ")" * 95).formula.ir == {"name": "x", "op": "FreeVariable"}
    assert refused("-" * 100000 + "x").needs == ()
    # The library's reader refuses what nests deeper than any formula may.
    assert refused("+".join(["x"] * 4000)).text == "invalid semantic document: TeX nesting too deep"
    # Beyond read_paper's bound, refused before any other work.
    for text in ("+".join(["x"] * 50000), "x" * 1000000, "\\alpha " * 150000):
        error = refused(text)
        assert error.text == f"PAPER_TEX_REFUSED: a formula of more than {_paper_readings.MAX_TOKENS} tokens, more " \
                             "than read_paper reads" and error.needs == ()
    # A part that would nest deeper than a formula may is refused before it is written.
    for tex, reading in [(r"\max(" + ", ".join(["x"] * 3000) + ")", "MAX_MIN"),
                         (r"\begin{cases} " + " \\\\ ".join(f"{k} & x > {k}" for k in range(1500)) + r" \\ 0 & "
                          r"\text{otherwise} \end{cases}", "CASES")]:
        error = refused(tex, reading)
        assert error.text == ("PAPER_TEX_REFUSED: the formula read nests deeper than the 126 levels a formula may (a "
                              "\\max or cases of that many arguments or rows)") and error.needs == ()
    assert read(r"\begin{cases} 1 & " + r" \land ".join(f"x > {k}" for k in range(2000)) + r" \\ 0 & "
                r"\text{otherwise} \end{cases}", "CASES").formula.ir["condition"]["op"] == "LogicalAnd"
    # What is one token however long reads.
    assert read("\\mathrm{" + "a" * 500000 + "}").formula.ir == {"name": "a" * 500000, "op": "FreeVariable"}


def _nested(depth, inner, outer):
    """``inner`` wrapped ``depth`` times in ``outer`` (which holds one {})."""
    for _ in range(depth):
        inner = outer.format(inner)
    return inner


# Readings that write what they read twice (BINOMIAL writes n and k twice
# each) double at every nesting. Each text is sized so that writing it out
# would not end within the test run's timeout (2^60 copies): the test cannot
# pass unless the count is made as the text is written.
DOUBLING = [
    ("binom 15", _nested(15, "n", "\\binom{{{}}}{{k}}"), ("BINOMIAL",)),
    ("binom 20", _nested(20, "n", "\\binom{{{}}}{{k}}"), ("BINOMIAL",)),
    ("binom 60", _nested(60, "n", "\\binom{{{}}}{{k}}"), ("BINOMIAL",)),
    ("binom below", _nested(60, "n", "\\binom{{m}}{{{}}}"), ("BINOMIAL",)),
    # Each power is a part read on its own: its name stands twice in the
    # text around, for all the part holds.
    ("binom of powers", _nested(30, "x^{a}", "{{\\binom{{{}}}{{k}}}}^{{b}}"), ("BINOMIAL", "SYMBOLIC_POWER")),
]


@pytest.mark.parametrize("tex, readings", [row[1:] for row in DOUBLING], ids=[row[0] for row in DOUBLING])
def test_a_reading_that_doubles_is_refused_as_it_is_written(tex, readings):
    error = refused(tex, *readings)
    limit = _paper_readings.MAX_WRITTEN + 2 * len(tex)
    assert error.text == (f"PAPER_TEX_REFUSED: too large: the formula read would come to more than {limit:,} "
                          "characters of strict TeX, a part written in several places counted at each (a \\binom "
                          "nested in a \\binom writes it twice at every level)") and error.needs == ()


def test_a_doubling_reading_within_the_bound_reads_whole():
    # Ten levels write 2^10 copies of n: within the bound, and read.
    tex = _nested(10, "n", "\\binom{{{}}}{{k}}")
    paper = read(tex, "BINOMIAL")
    assert paper.strict_tex.count("(n") == 2 ** 10 and len(paper.readings) == 10
    assert len(json.dumps(paper.formula.ir)) < 1 << 20
    # A text of one long name is long in what it reads, not in what it
    # repeats: the bound grows with the text read.
    assert read("\\mathrm{" + "a" * 300000 + "}").formula.ir["name"] == "a" * 300000


def test_the_docstring_examples_run():
    import doctest
    assert doctest.testmod(_paper_readings, extraglobs={"quorlin": quorlin}).failed == 0
