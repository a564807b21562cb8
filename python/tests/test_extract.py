"""Python functions read into IR without running them: the table of rules the
page shows, source shapes against the formulas they compute, the decisions
recorded, the refusals with their rule, line and column, the RECONSTRUCT
request each extraction states, and a text whose top level would write a
file, read without writing it."""

import hashlib
import json
import sys
import textwrap

import pytest
import quorlin
from conftest import table_on_page
from quorlin import _extract
from quorlin.errors import ExtractionRefused, QuorlinError


def code(text):
    return textwrap.dedent(text).strip("\n") + "\n"


def theory(ctx, tex):
    """The formula of a TeX text, read as a paper writes it where the strict
    reader refuses it (a sum that does not stand first, x_i in a sum); IR as
    it stands."""
    if isinstance(tex, dict):
        return tex
    try:
        return quorlin.Formula.from_tex(tex, ctx)
    except QuorlinError:
        return quorlin.read_paper(tex, readings=["SUBSCRIPT_INDEX", "IMPLICIT_PRODUCT"], ctx=ctx).formula


def indexed(name, *indices):
    return {"op": "IndexedValue", "name": name, "indices": list(indices)}


def refusal(source, **options):
    with pytest.raises(ExtractionRefused) as caught:
        quorlin.extract(code(source), **options)
    return caught.value


# -- the one table -------------------------------------------------------------

def test_the_page_shows_the_rules_table_row_for_row():
    shown = table_on_page("python.md", _extract.TABLE_HEADER)
    expected = _extract.markdown_table().splitlines()
    assert len(shown) == len(expected)
    for number, (on_page, in_package) in enumerate(zip(shown, expected)):
        assert on_page == in_package, f"row {number - 1} of the page's table of rules"


def test_every_row_of_the_call_and_reduction_tables_fires_a_rule_of_the_table():
    from quorlin._extract import calls, reductions
    rules = {rule.name for rule in quorlin.EXTRACTION_RULES}
    fired = {row.rule for row in calls.CALLS.values()} | {row.rule for row in reductions.REDUCTIONS.values()}
    assert fired <= rules and {"MATH_FUNCTION", "LOG_BASE", "NUMPY_REDUCTION"} <= fired
    # A reduction is read by its callee and by nothing else first.
    assert all(calls.CALLS[callee].rule == row.rule for callee, row in reductions.REDUCTIONS.items())
    # A callee stands in one row: a second is a fault of the table.
    with pytest.raises(ValueError, match="numpy.exp stands in two rows"):
        calls._table([("numpy.exp", calls.CALLS["numpy.exp"])] * 2)


def test_every_rule_a_decision_or_refusal_names_is_a_row():
    names = {rule.name for rule in quorlin.EXTRACTION_RULES}
    assert len(names) == len(quorlin.EXTRACTION_RULES)
    for source, rule, _, _ in REFUSALS:
        assert rule in names
        assert quorlin.EXTRACTION_RULES[[r.name for r in quorlin.EXTRACTION_RULES].index(rule)].refusal


# -- source shapes against the formulas they compute ---------------------------

# Each source against the TeX of the same formula: the verdict is
# EXACT_EQUALITY with no names paired, so the extraction writes that formula's
# IR with its names.
SHAPES = [
    ("def f(x, y):\n    return (x + y) * x / y - x ** 2", r"\frac{(x + y)·x}{y} - x^{2}"),
    ("def f(x, mu, sigma):\n    return (x - mu) / sigma", r"\frac{x - μ}{σ}"),
    ("import math\ndef f(x):\n    return math.exp(-x) + math.sqrt(x)", r"\exp(-x) + \sqrt{x}"),
    ("import numpy as np\ndef f(x):\n    return np.log(x) * np.sin(x)", r"\log(x)·\sin(x)"),
    ("def f(x):\n    return np.tanh(x) - math.cos(x)", r"\tanh(x) - \cos(x)"),
    ("def f(r):\n    return math.pi * r ** 2", r"\pi·r^{2}"),
    ("def f(x):\n    return abs(x)", r"\operatorname{abs}(x)"),
    ("def f(x, lam):\n    t = lam * x\n    u = t + 1\n    return u * u", r"(λ·x + 1)·(λ·x + 1)"),
    ("def f(x):\n    y = x + 1\n    y = y * 2\n    return y", r"(x + 1)·2"),
    ("def mean(x):\n    s = 0.0\n    for i in range(len(x)):\n        s += x[i]\n    return s / len(x)",
     r"\frac{\sum_{i=1}^{\mathrm{n\_x}} x_{i}}{\mathrm{n\_x}}"),
    ("def f(p, q):\n    s = 0\n    for i in range(len(p)):\n        s += p[i] * q[i]\n    return s",
     r"\sum_{i=1}^{\mathrm{n\_p}} p_{i}·q_{i}"),
    ("def f(x):\n    return sum(v ** 2 for v in x)", r"\sum_{i=1}^{\mathrm{n\_x}} x_{i}^{2}"),
    ("def f(x):\n    return sum(x[i] for i in range(len(x)))", r"\sum_{i=1}^{\mathrm{n\_x}} x_{i}"),
    ("def f(n):\n    s = 0\n    for k in range(1, n + 1):\n        s += k\n    return s", r"\sum_{k=1}^{n + 1 - 1} k"),
    ("def f(x):\n    p = 1.0\n    for v in x:\n        p *= v\n    return p", r"\prod_{i=1}^{\mathrm{n\_x}} x_{i}"),
    ("import numpy as np\ndef f(x):\n    return np.sum(x)", r"\sum_{i=1}^{\mathrm{n\_x}} x_{i}"),
    ("import numpy as np\ndef f(x, y):\n    return np.dot(x, y)", r"\sum_{i=1}^{\mathrm{n\_x}} x_{i}·y_{i}"),
    ("def f(x, y):\n    return x @ y", r"\sum_{i=1}^{\mathrm{n\_x}} x_{i}·y_{i}"),
    ("import numpy as np\ndef f(x):\n    return np.linalg.norm(x)", r"\sqrt{\sum_{i=1}^{\mathrm{n\_x}} x_{i}^{2}}"),
    ("def f(x):\n    return x[0] + x[1]",
     {"op": "Add", "args": [indexed("x", {"op": "Constant", "value": 1}), indexed("x", {"op": "Constant", "value": 2})]}),
    ("def f(x, k):\n    return x[k]",
     indexed("x", {"op": "Add", "args": [{"op": "FreeVariable", "name": "k"}, {"op": "Constant", "value": 1}]})),
    ("def f(x, y):\n    s = 0.0\n    for a, b in zip(x, y):\n        s += a * b\n    return s",
     r"\sum_{i=1}^{\mathrm{n\_x}} x_{i}·y_{i}"),
    ("def f(x):\n    s = 0\n    for k, v in enumerate(x):\n        s += k * v\n    return s",
     r"\sum_{i=1}^{\mathrm{n\_x}} (i - 1)·x_{i}"),
    ("def sq(u):\n    return u * u\n\ndef f(x, y):\n    return sq(x) + sq(y)", r"x·x + y·y"),
    ("def total(v):\n    return sum(v)\n\ndef mean(x):\n    return total(x) / len(x)",
     r"\frac{\sum_{i=1}^{\mathrm{n\_x}} x_{i}}{\mathrm{n\_x}}"),
    ("def f(w):\n    return w[0][1] + w[1, 0]",
     {"op": "Add", "args": [indexed("w", {"op": "Constant", "value": 1}, {"op": "Constant", "value": 2}),
                            indexed("w", {"op": "Constant", "value": 2}, {"op": "Constant", "value": 1})]}),
]


@pytest.mark.parametrize("source, tex", SHAPES)
def test_a_source_shape_reads_as_the_formula_it_computes(ctx, source, tex):
    extraction = quorlin.extract(source, entry=source.rsplit("def ", 1)[1].split("(")[0], ctx=ctx)
    formula = theory(ctx, tex)
    result = ctx.verify_pair(formula, extraction.ir)
    assert result.status is quorlin.Status.EXACT_EQUALITY, (extraction.tex, result.diagnostics)
    assert result.assumptions == []
    assert extraction.ir_hash == quorlin.Formula.from_ir(formula.ir if isinstance(formula, quorlin.Formula)
                                                         else formula, ctx).semantic_hash


# Code scientists write that reads: (source, extract's options, the formula it
# computes as TeX, the decisions it records).
READS = [
    ("import math\ndef f(x, b):\n    return math.log(x, b) + math.log(x)", {}, r"\frac{\log(x)}{\log(b)} + \log(x)",
     ["line 3: `math.log(x, b)` read as log(x) / log(b)"]),
    ("import math\ndef f(n, k):\n    return math.comb(n, k) / math.factorial(n)", {},
     r"\frac{\frac{\operatorname{factorial}(n)}{\operatorname{factorial}(k)·\operatorname{factorial}(n - k)}}"
     r"{\operatorname{factorial}(n)}",
     ["line 3: `math.comb(n, k)` read as n! / (k!·(n - k)!): whole numbers, k at most n"]),
    ("from scipy.special import comb\ndef f(m):\n    return comb(m + 1, 2)", {},
     r"\frac{\operatorname{factorial}(m + 1)}{\operatorname{factorial}(2)·\operatorname{factorial}(m + 1 - 2)}",
     ["line 3: `comb(m + 1, 2)` read as (m + 1)! / (2!·((m + 1) - 2)!): whole numbers, 2 at most (m + 1)"]),
    ("from math import factorial\ndef f(k):\n    return factorial(k) * 2", {}, r"\operatorname{factorial}(k)·2", []),
    ("def f(k):\n    return factorial(k)", {"functions": ["math.factorial"]}, r"\operatorname{factorial}(k)",
     ["line 2: `factorial` read as math.factorial, as functions= names it"]),
    ("import scipy.special as sp\ndef f(x):\n    return sp.erf(x) + sp.gammaln(x)", {},
     r"\operatorname{erf}(x) + \operatorname{lgamma}(x)", []),
    ("def f(x):\n    return special.erfc(x)", {"functions": ["scipy.special.erfc"]}, r"\operatorname{erfc}(x)",
     ["line 2: `special.erfc` read as scipy.special.erfc, as functions= names it"]),
    ("def f(x):\n    return expit(x)", {"functions": ["scipy.special.expit"]}, r"\operatorname{expit}(x)",
     ["line 2: `expit` read as scipy.special.expit, as functions= names it",
      "line 2: scipy.special.expit read as the opaque function expit"]),
    ("def f(x):\n    return sp.expit(x)", {"functions": ["sp.expit"]}, r"\operatorname{expit}(x)",
     ["line 2: sp.expit read as the opaque function expit"]),
    ("import numpy as np\ndef f(x):\n    return np.sum(np.exp(x))", {}, r"\sum_{i=1}^{\mathrm{n\_x}} \exp(x_{i})",
     ["line 3: x read as a one-dimensional array of length n_x"]),
    ("import numpy as np\ndef f(x, mu: float):\n    return np.mean((x - mu) ** 2)", {},
     r"\frac{1}{\mathrm{n\_x}}·\sum_{i=1}^{\mathrm{n\_x}} (x_{i} - μ)^{2}",
     ["line 2: mu read as μ", "line 3: x read as a one-dimensional array of length n_x"]),
    ("import numpy as np\ndef f(p):\n    return np.prod(1 - p)", {}, r"\prod_{i=1}^{\mathrm{n\_p}} (1 - p_{i})",
     ["line 3: p read as a one-dimensional array of length n_p"]),
    ("def f(x):\n    return x.prod()", {}, r"\prod_{i=1}^{\mathrm{n\_x}} x_{i}",
     ["line 2: x read as a one-dimensional array of length n_x"]),
    ("def f(x):\n    return sum(x, 0.0)", {}, r"\sum_{i=1}^{\mathrm{n\_x}} x_{i}",
     ["line 2: `sum(x, 0.0)` read as the sum over i from 1 to n_x",
      "line 2: `sum(x, 0.0)` read as the sum from the integer 0 with floating_point true"]),
    ("def f(x, b):\n    return sum((v * v for v in x), start=b)", {}, r"b + \sum_{i=1}^{\mathrm{n\_x}} x_{i}·x_{i}",
     ["line 2: `sum((v * v for v in x), start=b)` read as the sum over i from 1 to n_x",
      "line 2: `sum((v * v for v in x), start=b)` starts at b: read as b + the sum"]),
    ("import math\ndef f(x):\n    return math.prod(x, start=1.0)", {}, r"\prod_{i=1}^{\mathrm{n\_x}} x_{i}",
     ["line 3: `math.prod(x, start=1.0)` read as the product over i from 1 to n_x",
      "line 3: `math.prod(x, start=1.0)` read as the product from the integer 1 with floating_point true"]),
]


@pytest.mark.parametrize("source, options, tex, decisions", READS, ids=[row[0].splitlines()[-1] for row in READS])
def test_code_scientists_write_reads_as_the_formula_it_computes(ctx, source, options, tex, decisions):
    extraction = quorlin.extract(source, ctx=ctx, **options)
    result = ctx.verify_pair(theory(ctx, tex), extraction.ir)
    assert result.status is quorlin.Status.EXACT_EQUALITY, (extraction.tex, result.diagnostics)
    assert [d.text for d in extraction.decisions] == decisions


def test_functions_names_each_function_once_and_as_a_name():
    with pytest.raises(ValueError, match="'scipy..erf', which is no name"):
        quorlin.extract("def f(x):\n    return x", functions=["scipy..erf"])
    with pytest.raises(ValueError, match="scipy.special.gamma and math.gamma, which a call of gamma would not tell"):
        quorlin.extract("def f(x):\n    return gamma(x)", functions=["scipy.special.gamma", "math.gamma"])
    # A name the text binds otherwise is not taken for the dotted name's end.
    assert refusal("def erf(x):\n    return x\n\ndef f(x):\n    return erf(x)", entry="f",
                   functions=["scipy.special.erf"]).rule == "UNKNOWN_CALL"
    assert refusal("def f(x, erf):\n    return erf(x)", functions=["scipy.special.erf"]).rule == "UNKNOWN_CALL"


def test_a_product_reduction_is_a_provider_projection_of_the_product(ctx):
    extraction = quorlin.extract("import numpy as np\ndef f(x):\n    return np.prod(x)", ctx=ctx)
    projection = extraction.request["request"]["provider_projection"]
    assert (projection["operation"], projection["mathematical_target"]["op"]) == ("numpy.prod", "FiniteProduct")
    result = reconstruct(ctx, extraction, r"\prod_{i=1}^{\mathrm{n\_x}} x_{i}")
    assert result["status"] == "ALGORITHMIC_REALIZATION_RECONSTRUCTED"


def test_mean_with_np_mean_is_the_mean_a_paper_writes(ctx):
    extraction = quorlin.extract("import numpy as np\ndef f(x: np.ndarray, mu: float):\n"
                                 "    return np.mean((x - mu) ** 2)", ctx=ctx)
    paper = quorlin.read_paper(r"\frac{1}{n}\sum_{i=1}^{n} (x_i - \mu)^2",
                               readings=["SUBSCRIPT_INDEX", "IMPLICIT_PRODUCT"], ctx=ctx)
    result = ctx.verify_pair(paper, extraction.ir, rename={"n_x": "n"})
    assert result.status is quorlin.Status.EXACT_EQUALITY, (extraction.tex, result.diagnostics)


# IR the TeX reader does not write: conditions and conditionals.
CONDITIONALS = [
    ("def f(x):\n    return x if x > 0 else -x",
     {"op": "IfThenElse", "condition": {"op": "Compare", "comparison": "GreaterThan",
                                        "args": [{"op": "FreeVariable", "name": "x"}, {"op": "Constant", "value": 0}]},
      "then": {"op": "FreeVariable", "name": "x"},
      "else": {"op": "Negate", "args": [{"op": "FreeVariable", "name": "x"}]}}),
    ("def f(x):\n    if x <= 1:\n        return 1\n    return x",
     {"op": "IfThenElse", "condition": {"op": "Compare", "comparison": "LessEqual",
                                        "args": [{"op": "FreeVariable", "name": "x"}, {"op": "Constant", "value": 1}]},
      "then": {"op": "Constant", "value": 1}, "else": {"op": "FreeVariable", "name": "x"}}),
    ("def f(x):\n    if x < 0:\n        y = 0\n    else:\n        y = x\n    return y",
     {"op": "IfThenElse", "condition": {"op": "Compare", "comparison": "LessThan",
                                        "args": [{"op": "FreeVariable", "name": "x"}, {"op": "Constant", "value": 0}]},
      "then": {"op": "Constant", "value": 0}, "else": {"op": "FreeVariable", "name": "x"}}),
    ("def f(a, b, c):\n    return 1 if a < b <= c and not a == c else 0",
     {"op": "IfThenElse", "condition": {"op": "LogicalAnd", "args": [
         {"op": "LogicalAnd", "args": [
             {"op": "Compare", "comparison": "LessThan",
              "args": [{"op": "FreeVariable", "name": "a"}, {"op": "FreeVariable", "name": "b"}]},
             {"op": "Compare", "comparison": "LessEqual",
              "args": [{"op": "FreeVariable", "name": "b"}, {"op": "FreeVariable", "name": "c"}]}]},
         {"op": "LogicalNot", "args": [{"op": "Compare", "comparison": "Equal",
                                        "args": [{"op": "FreeVariable", "name": "a"},
                                                 {"op": "FreeVariable", "name": "c"}]}]}]},
      "then": {"op": "Constant", "value": 1}, "else": {"op": "Constant", "value": 0}}),
    ("def f(a, b):\n    return max(a, b) - min(a, 0.5)",
     {"op": "Subtract", "args": [
         {"op": "Maximum", "args": [{"op": "FreeVariable", "name": "a"}, {"op": "FreeVariable", "name": "b"}]},
         {"op": "Minimum", "args": [{"op": "FreeVariable", "name": "a"}, {"op": "Constant", "value": 0.5}]}]}),
    ("def f(x):\n    return x * 0.1",
     {"op": "Multiply", "args": [{"op": "FreeVariable", "name": "x"},
                                 {"op": "Constant", "value": 0.1, "literal_text": "0.1"}]}),
]


@pytest.mark.parametrize("source, ir", CONDITIONALS)
def test_conditions_and_literals_read_as_written(ctx, source, ir):
    assert quorlin.extract(source, ctx=ctx).ir == ir


# Pairs of sources that compute one formula the same way, written apart.
SAME_IR = [
    ("def f(x):\n    s = 0\n    for v in x:\n        if v > 0:\n            s += v\n    return s",
     "def f(x):\n    return sum(v for v in x if v > 0)"),
    ("def f(x):\n    s = 0\n    for v in x:\n        if v > 0:\n            s += v\n        else:\n            s -= v\n"
     "    return s",
     "def f(x):\n    return sum(v if v > 0 else -v for v in x)"),
    ("import numpy as np\ndef f(y, x):\n    return np.trapezoid(y, x)",
     "def f(y, x):\n    s = 0.0\n    for i in range(len(y) - 1):\n        s += (x[i + 1] - x[i]) * (y[i] + y[i + 1]) / 2\n"
     "    return s"),
    ("def f(x, y):\n    return x.dot(y) / x.size + x.sum() / x.shape[0]",
     "import numpy as np\ndef f(x, y):\n    return np.dot(x, y) / len(x) + np.sum(x) / len(x)"),
    ("def f(x):\n    s = x[0]\n    for i in range(1, len(x)):\n        s += x[i]\n    return s",
     "def f(x):\n    return x[0] + sum(x[i] for i in range(1, len(x)))"),
    ("import numpy as np\ndef f(y):\n    return np.trapz(y, dx=0.5)",
     "def f(y):\n    return sum(0.5 * (y[i] + y[i + 1]) / 2 for i in range(len(y) - 1))"),
    ("def f(x):\n    p = 1\n    for i in range(len(x)):\n        for j in range(len(x)):\n            p *= x[i] - x[j] + 2\n"
     "    return p",
     "import math\ndef f(x):\n    return math.prod(x[i] - x[j] + 2 for i in range(len(x)) for j in range(len(x)))"),
]


@pytest.mark.parametrize("first, second", SAME_IR)
def test_sources_written_apart_read_as_one_formula(ctx, first, second):
    assert quorlin.extract(first, ctx=ctx).ir == quorlin.extract(second, ctx=ctx).ir


def test_names_read_as_a_paper_spells_them(ctx):
    extraction = quorlin.extract("def f(sigma, eps, lambda_, theta_t, m_hat, sigma_bar, Delta, rate):\n"
                                 "    return sigma + eps + lambda_ + theta_t + m_hat + sigma_bar + Delta + rate",
                                 ctx=ctx)
    assert extraction.free_names == tuple(sorted(["σ", "ϵ", "λ", "θ_t", "m_hat", "σ_bar", "Δ", "rate"]))
    assert extraction.parameters == ("sigma", "eps", "lambda_", "theta_t", "m_hat", "sigma_bar", "Delta", "rate")


# -- decisions -----------------------------------------------------------------

DECISIONS = [
    ("def mean(x):\n    s = 0.0\n    for i in range(len(x)):\n        s += x[i]\n    return s / len(x)",
     [("LENGTH", 3, True, "line 3: `len(x)` read as the free name n_x"),
      ("INDEX_CONVENTION", 3, True, "line 3: for i in range(len(x)) read with i from 1: Python's index i is i - 1"),
      ("LOOP_FOLD", 3, False, "line 3: for i in range(len(x)) read as the sum over i from 1 to n_x of what it "
                              "adds to s"),
      ("FOLD_INITIAL", 2, False, "line 2: `s = 0.0` read as the integer 0 with floating_point true"),
      ("LENGTH", 5, True, "line 5: `len(x)` read as the free name n_x")]),
    ("def f(x, b):\n    s = b\n    for v in x:\n        s -= v\n    return s",
     [("LOOP_FOLD", 4, False, "line 4: s -= v read as adding -(v)"),
      ("LOOP_FOLD", 3, False, "line 3: for v in x read as the sum over i from 1 to n_x, v as element i of what it "
                              "adds to s"),
      ("FOLD_INITIAL", 3, False, "line 3: s starts at b: read as b + the sum"),
      ("TEMPORARY", 3, False, "line 3: s assigned again: the new value is the temporary s_2")]),
    ("import numpy as np\n@np.vectorize\ndef f(x: np.ndarray, y: np.ndarray, a=2):\n"
     "    return np.sum(x * y) + a // 2",
     [("DECORATOR", 2, True, "line 2: the decorator @np.vectorize is not applied: f is read as written"),
      ("DEFAULT_VALUE", 3, False, "line 3: a's default 2 is not used: a stays a free name"),
      ("NUMPY_REDUCTION", 4, True, "line 4: x, y read as one-dimensional arrays of equal length n_x"),
      ("FLOOR_DIVISION", 4, False, "line 4: `a // 2` read as floor(a / b)")]),
    ("K = 0.5\ndef f(x, g):\n    return K * g(x) + math.log2(x) + math.e",
     [("MODULE_CONSTANT", 3, False, "line 3: K kept as the free name K (its value in the text is 0.5)"),
      ("OPAQUE_FUNCTION", 3, True, "line 3: g read as an opaque function"),
      ("LOG_BASE", 3, False, "line 3: `math.log2(x)` read as log(x) / log(2)"),
      ("MATH_CONSTANT", 3, False, "line 3: `math.e` read as exp(1)")]),
]


@pytest.mark.parametrize("source, expected", DECISIONS)
def test_each_choice_is_a_recorded_decision(ctx, source, expected):
    extraction = quorlin.extract(source, functions=["g"], ctx=ctx)
    assert [(d.rule, d.line, d.assumption, d.text) for d in extraction.decisions] == expected
    assert extraction.assumptions == tuple(f"EXTRACTION {rule}: {text}" for rule, _, assumption, text in expected
                                           if assumption)


def test_constants_inline_replaces_a_module_constant_by_its_value(ctx):
    source = "K = 2 * math.pi\ndef f(x):\n    return K * x\n"
    symbolic = quorlin.extract(source, ctx=ctx)
    inline = quorlin.extract(source, constants="inline", ctx=ctx)
    assert symbolic.free_names == ("K", "x")
    assert inline.free_names == ("x",)
    assert ctx.verify_pair(r"2·\pi·x", inline.ir).status is quorlin.Status.EXACT_EQUALITY
    assert [d.text for d in inline.decisions] == ["line 3: K read as 2 * math.pi, its value in the text"]
    assert inline.decisions[0].assumption


# -- refusals ------------------------------------------------------------------

REFUSALS = [
    ("def f(x):\n    x[0] = 1\n    return x[0]", "MUTATION", 2, 4),
    ("def f(x):\n    x += 1\n    return x[0]", "MUTATION", 2, 4),
    ("def f(x):\n    x.append(1)\n    return x[0]", "MUTATION", 2, 4),
    ("def f(x):\n    y = x\n    return y[0]", "ALIASING", 2, 4),
    ("def f(x):\n    print(x)\n    return x", "SIDE_EFFECT", 2, 4),
    ("import random\ndef f(x):\n    return x + random.random()", "SIDE_EFFECT", 3, 15),
    ("def f(x):\n    return x + np.random.rand()", "SIDE_EFFECT", 2, 15),
    ("def f(x):\n    with open('a') as h:\n        pass\n    return x", "SIDE_EFFECT", 2, 4),
    ("def f(x):\n    if x < 0:\n        raise ValueError()\n    return x", "EXCEPTION", 3, 8),
    ("def f(x):\n    try:\n        y = 1 / x\n    except ZeroDivisionError:\n        y = 0\n    return y",
     "EXCEPTION", 2, 4),
    ("def f(x):\n    assert x > 0\n    return x", "EXCEPTION", 2, 4),
    ("def f(n):\n    s = 0\n    while n > 0:\n        s += n\n    return s", "WHILE_LOOP", 3, 4),
    ("def f(x):\n    s = 0\n    for v in x:\n        if v < 0:\n            break\n        s += v\n    return s",
     "BREAK_CONTINUE", 5, 12),
    ("def f(x):\n    s = 0\n    for v in x:\n        if v < 0:\n            t = v\n        s += t\n    return s",
     "LOOP_SHAPE", 6, 13),
    ("def f(x):\n    return f(x - 1)", "UNSUPPORTED", 2, 11),
    ("def f(x):\n    s = 0\n    for v in x:\n        break\n    return s", "BREAK_CONTINUE", 4, 8),
    ("def f(x):\n    return g(x)", "UNKNOWN_CALL", 2, 11),
    ("def f(x, h):\n    return h(x)", "UNKNOWN_CALL", 2, 11),
    ("def f(x):\n    def g(y):\n        return y\n    return g(x)", "CLOSURE", 2, 4),
    ("def f(x):\n    return x + scale", "CLOSURE", 2, 15),
    ("def f(x):\n    return (lambda y: y)(x)", "CLOSURE", 2, 12),
    ("C = 1\nC = 2\ndef f(x):\n    return C * x", "REBOUND_GLOBAL", 4, 11),
    ("def f(x):\n    global C\n    return x", "REBOUND_GLOBAL", 2, 4),
    ("C = 1\nif C:\n    C = 2\ndef f(x):\n    return C * x", "REBOUND_GLOBAL", 5, 11),
    ("C = 1\ndef g():\n    global C\n    C = 3\ndef f(x):\n    return C * x", "REBOUND_GLOBAL", 6, 11),
    ("import torch as np\ndef f(x):\n    return np.exp(x)", "MODULE_REBOUND", 1, 0),
    ("def f(x):\n    math = 2\n    return x", "MODULE_REBOUND", 2, 4),
    ("def f(x, np):\n    return np.exp(x)", "MODULE_REBOUND", 1, 9),
    ("def f(x):\n    return np.sum(x[1:])", "SLICE", 2, 20),
    ("def f(x):\n    return np.sum(x, axis=1)", "AXIS", 2, 21),
    ("def f(x: np.ndarray):\n    return x * 2", "ARRAY_RESULT", 2, 11),
    ("def f(x: list):\n    return np.exp(x)", "ARRAY_RESULT", 2, 11),
    ("def f(x):\n    return x[0], x[1]", "ARRAY_RESULT", 2, 11),
    ("def f(x):\n    if x > 0:\n        y = 1\n    return y", "UNBOUND_NAME", 4, 11),
    ("def f(x):\n    s = 0\n    for v in x:\n        s = s * 2 + v\n    return s", "LOOP_SHAPE", 4, 12),
    ("def f(x):\n    s = 0\n    for i in range(0, len(x), 2):\n        s += x[i]\n    return s", "LOOP_SHAPE", 3, 13),
    ("def f(x):\n    for v in x:\n        t = v\n    return t", "LOOP_SHAPE", 4, 11),
    ("def f(x):\n    if x > 0:\n        return 1", "NO_RETURN", 2, 4),
    ('def f(x):\n    """Only a docstring."""', "NO_RETURN", 1, 0),
    ('def g(v):\n    """Only a docstring."""\ndef f(x):\n    return g(x)', "NO_RETURN", 1, 0),
    ("def f(x):\n    return 'x'", "UNSUPPORTED", 2, 11),
    ("def f(x):\n    return int(x)", "UNKNOWN_CALL", 2, 11),
    ("def f(*x):\n    return 1", "UNSUPPORTED", 1, 7),
    ("def f(x)\n    return x", "SYNTAX", 1, 8),
]


@pytest.mark.parametrize("source, rule, line, col", REFUSALS)
def test_a_construct_no_rule_reads_is_refused_at_its_place(source, rule, line, col):
    with pytest.raises(ExtractionRefused) as caught:
        quorlin.extract(source, entry="f")
    refused = caught.value
    assert (refused.rule, refused.line, refused.col) == (rule, line, col), str(refused)
    assert str(refused).startswith(f"line {line}, column {col}: ")
    assert refused.instead and str(refused).endswith(f"; {refused.instead}")
    assert isinstance(refused, QuorlinError)


# Each refusal of the table, with what it says to write instead: the place's
# own text, or the "Write instead" of the rule's row (None here).
INSTEAD = [
    (lambda x: x + 1, {}, "SOURCE", "write def f(...): return ... and pass it or its text"),
    ("def f(x)\n    return x", {}, "SYNTAX", None),
    ("def f(x):\n    return x\ndef g(x):\n    return x", {}, "ENTRY", "name the one to read with entry="),
    ("def f(x):\n    return x", {"entry": "g"}, "ENTRY", "name one it defines with entry=, or pass the text that "
                                                        "defines g"),
    ("def f(x):\n    x[0] = 1\n    return x[0]", {}, "MUTATION", None),
    ("def f(x):\n    y = 1\n    del y\n    return x", {}, "MUTATION",
     "leave the del out: a name no longer read needs no deleting"),
    ("def f(x):\n    y = x\n    return y[0]", {}, "ALIASING", "use x"),
    ("def f(x):\n    print(x)\n    return x", {}, "SIDE_EFFECT", None),
    ("def f(x):\n    with open('a') as h:\n        pass\n    return x", {}, "SIDE_EFFECT",
     "compute outside the with block, in a function of its own"),
    ("def f(x):\n    assert x > 0\n    return x", {}, "EXCEPTION", None),
    ("def f(x):\n    if x < 0:\n        raise ValueError()\n    return x", {}, "EXCEPTION", None),
    ("def f(n):\n    s = 0\n    while n > 0:\n        s += n\n    return s", {}, "WHILE_LOOP", None),
    ("def f(x):\n    s = 0\n    for v in x:\n        if v < 0:\n            break\n        s += v\n    return s", {},
     "BREAK_CONTINUE", None),
    ("def f(x):\n    s = 0\n    for v in x:\n        s = s * 2 + v\n    return s", {}, "LOOP_SHAPE",
     "write s += e or s *= e where s accumulates, or assign s in the loop before reading it"),
    ("def f(x):\n    s = 0\n    for v in x:\n        s += v\n        s *= v\n    return s", {}, "LOOP_SHAPE",
     "fold the sum and the product into two names"),
    ("def f(x):\n    s = 0\n    for i in range(0, len(x), 2):\n        s += x[i]\n    return s", {}, "LOOP_SHAPE",
     "loop with a step of 1 and index with the step: x[2 * i]"),
    ("def f(x):\n    return g(x)", {}, "UNKNOWN_CALL", "name it in functions=['g'] to read it as an opaque function"),
    ("def f(k):\n    return factorial(k)", {}, "UNKNOWN_CALL",
     "`from math import factorial` in the text read, or functions=['math.factorial'], reads it as math.factorial "
     "(or scipy.special.factorial) by its row of the rules"),
    ("import numpy as np\ndef f(x):\n    return np.cumsum(x)", {}, "UNKNOWN_CALL",
     "verify one partial sum, sum(x[i] for i in range(k)), as a function of its own"),
    ("def f(x):\n    return sp.erf(x)", {}, "UNKNOWN_CALL", "name it in functions=['sp.erf'] to read it as the opaque "
                                                           "function erf, or import the module in the text read to "
                                                           "read it as math.erf or scipy.special.erf"),
    ("def f(x):\n    return x", {"functions": ["scipy.special.erf"]}, "UNKNOWN_CALL",
     "call it in the code as the text imports it, by its name or its last names (erf(x), special.erf(x)), or leave it "
     "out of functions="),
    ("def f(x):\n    return x + scale", {}, "CLOSURE", "pass it as a parameter"),
    ("def f(x):\n    def g(y):\n        return y\n    return g(x)", {}, "CLOSURE",
     "define it at the top of the text, or name it in functions="),
    ("C = 1\nC = 2\ndef f(x):\n    return C * x", {}, "REBOUND_GLOBAL", None),
    ("import torch as np\ndef f(x):\n    return np.exp(x)", {}, "MODULE_REBOUND", "import torch under another name"),
    ("def f(x):\n    math = 2\n    return x", {}, "MODULE_REBOUND", None),
    ("def f(x):\n    return np.sum(x[1:])", {}, "SLICE", None),
    ("def f(x):\n    return np.sum(x, axis=1)", {}, "AXIS", None),
    ("def f(x: np.ndarray):\n    return x * 2", {}, "ARRAY_RESULT",
     "verify one element or a reduction (np.sum, np.mean, ...)"),
    ("def f(x):\n    return x[0], x[1]", {}, "ARRAY_RESULT", "verify one, as a function of its own"),
    ("def f(x):\n    if x > 0:\n        y = 1\n    return y", {}, "UNBOUND_NAME", None),
    ("def f(x):\n    if x > 0:\n        return 1", {}, "NO_RETURN", None),
    ("def f(x):\n    return 'x'", {}, "UNSUPPORTED", "write a number"),
    ("def f(x):\n    return f(x - 1)", {}, "UNSUPPORTED", "nothing can be written: a recursion has no formula of its "
                                                         "own; verify its closed form, or one step as a function of "
                                                         "its own"),
    ("def f(x):\n    return {x}", {}, "UNSUPPORTED", None),
    ("def f(x, mu):\n    return np.mean((x - mu) ** 2)", {}, "UNSUPPORTED",
     "annotate which of mu, x are arrays (x: np.ndarray) and the numbers (mu: float)"),
    # As verify_code reads it against a theory that indexes y twice (y_{i,j}).
    ("def f(y, w):\n    return np.sum(y * w)", {"_theory_ranks": {"y": 2}}, "INDEXED_TWICE", None),
    ("def f(x):\n    t0 = x\n" + "".join(f"    t{k + 1} = t{k} * t{k}\n" for k in range(40)) + "    return t40\n", {},
     "TOO_LARGE", None),
    ("def f(x):\n    return x + 1e309", {}, "NUMBER_RANGE", None),
    ("def f(x):\n    return x + 1." + "3" * 5000, {}, "TOO_LARGE", "name the number, a parameter or a constant of the "
     "text"),
    ("def f(x, abs):\n    return abs(x)", {}, "MODULE_REBOUND", "give it another name"),
    ("def f(x):\n    return exp(x)", {"functions": ["exp"]}, "MODULE_REBOUND",
     "bind it to another name, and name that in functions="),
    ("from numpy import *\ndef f(x):\n    return sum(x)", {}, "MODULE_REBOUND", "import by name what the code calls"),
    ("from math import exp\ndef exp(v):\n    return v\ndef f(x):\n    return exp(x)", {"entry": "f"},
     "REBOUND_GLOBAL", "bind it one way only, giving each other binding a name of its own"),
    ("C = 2\ndef f(x):\n    y = C * x\n    C = 3\n    return y", {}, "UNBOUND_NAME", "assign it before reading it"),
]


@pytest.mark.parametrize("source, options, rule, instead", INSTEAD,
                         ids=[f"{row[2]}-{n}" for n, row in enumerate(INSTEAD)])
def test_each_refusal_says_what_to_write_instead(source, options, rule, instead):
    with pytest.raises(ExtractionRefused) as caught:
        quorlin.extract(source if callable(source) else code(source), **options)
    refused = caught.value
    assert refused.rule == rule, str(refused)
    row = _extract.rules.RULES[rule]
    assert refused.instead == (instead or row.instead)
    assert str(refused).endswith(f"; {refused.instead}")


def test_every_refusal_row_says_what_to_write_instead_and_is_tried():
    refusals = {rule.name for rule in quorlin.EXTRACTION_RULES if rule.refusal}
    assert {row[2] for row in INSTEAD} == refusals
    for rule in quorlin.EXTRACTION_RULES:
        assert bool(rule.instead) is rule.refusal, rule.name


def test_a_refusal_says_what_to_write_instead():
    assert str(refusal("def f(x):\n    x[0] = 1\n    return x[0]")) == \
        "line 2, column 4: x[0] = 1 mutates parameter x; compute the new values under a name of their own and " \
        "return them, leaving the arguments as they are"
    assert "functions=['g']" in str(refusal("def f(x):\n    return g(x)"))
    assert "entry=" in str(refusal("def f(x):\n    return x\ndef g(x):\n    return x"))
    assert "pass the function's text" in str(pytest.raises(ExtractionRefused, quorlin.extract,
                                                            _function_without_source()).value)
    assert "def" in str(pytest.raises(ExtractionRefused, quorlin.extract, lambda x: x + 1).value)


def _function_without_source():
    # A function typed at a plain prompt: the interpreter keeps no text of it.
    namespace = {}
    exec(compile("def typed(x):\n    return x + 1\n", "<stdin>", "exec"), namespace)
    return namespace["typed"]


def test_entry_names_the_function_read():
    source = "def helper(x):\n    return x\n\ndef model(a, b):\n    return a * b\n"
    assert quorlin.extract(source, entry="model").entry == "model"
    assert quorlin.extract(source, entry="helper").parameters == ("x",)
    assert refusal(source, entry="missing").rule == "ENTRY"


def _double(x):
    return 2 * x


def test_a_function_object_is_read_from_its_source(ctx):
    extraction = quorlin.extract(_double, ctx=ctx)
    text = "def _double(x):\n    return 2 * x\n"
    assert extraction.entry == "_double"
    assert extraction.source_sha256 == hashlib.sha256(text.encode("utf-8")).hexdigest()
    assert ctx.verify_pair("2·x", extraction.ir).status is quorlin.Status.EXACT_EQUALITY


def test_places_and_digest_are_those_of_the_text_as_given():
    text = "    def f(x):\n        x[0] = 1\n        return x[0]\n"
    with pytest.raises(ExtractionRefused) as caught:
        quorlin.extract(text)
    assert (caught.value.line, caught.value.col) == (2, 8)
    text = "    def f(x):\n        return x\n"
    assert quorlin.extract(text).source_sha256 == hashlib.sha256(text.encode("utf-8")).hexdigest()
    data = "\ufeffdef f(μ):\n    return μ\n".encode("utf-8")
    extraction = quorlin.extract(data)
    assert (extraction.source_sha256, extraction.free_names) == (hashlib.sha256(data).hexdigest(), ("μ",))


def test_a_text_whose_top_level_writes_a_file_is_read_without_running_it(tmp_path):
    target = tmp_path / "written.txt"
    source = (f"open({str(target)!r}, 'w').write('ran')\n"
              f"def writes(f):\n    open({str(target)!r}, 'w').write('decorated')\n    return f\n"
              "@writes\ndef area(r):\n    return 3 * r ** 2\n")
    extraction = quorlin.extract(source, entry="area")
    assert not target.exists()
    assert extraction.decisions[0].rule == "DECORATOR"
    with pytest.raises(ExtractionRefused) as caught:
        quorlin.extract(source, entry="writes")
    assert caught.value.rule == "SIDE_EFFECT"
    assert not target.exists()


# -- the RECONSTRUCT request ---------------------------------------------------

def reconstruct(ctx, extraction, tex):
    formula = theory(ctx, tex)
    return ctx.kernel(extraction.reconstruct_request(formula.ir))["result"]


def test_a_floating_loop_is_a_fold_realized_in_floating_point(ctx):
    extraction = quorlin.extract("def f(x):\n    s = 0.0\n    for i in range(len(x)):\n        s += x[i]\n"
                                 "    return s", ctx=ctx)
    loop = extraction.request["request"]["algorithm_ir"]
    assert (loop["op"], loop["update_op"], loop["initializer"], loop["floating_point"]) == ("Loop", "ADD", 0, True)
    result = reconstruct(ctx, extraction, r"\sum_{i=1}^{\mathrm{n\_x}} x_{i}")
    assert result["status"] == "ALGORITHMIC_REALIZATION_RECONSTRUCTED"
    assert result["algorithm_reconstruction"]["op"] == "Fold"
    assert result["proof_obligations"] == ["FLOATING_REDUCTION_ERROR_BOUND"]


def test_an_integer_loop_folds_exactly_under_its_decisions(ctx):
    extraction = quorlin.extract("def f(n):\n    s = 0\n    for k in range(n):\n        s += k * k\n    return s",
                                 ctx=ctx)
    assert extraction.request["request"]["algorithm_ir"]["floating_point"] is False
    assert extraction.assumptions == ()
    result = reconstruct(ctx, extraction, r"\sum_{k=0}^{n - 1} k·k")
    assert result["status"] in ("EXACT", "CORRECTLY_UNRESOLVED")
    assert result["relation_chain"] == []


# The fold's floating_point flag: false only when every value the accumulator
# takes is provably an exact integer.
FLOATING = [
    ("def f(n):\n    s = 0\n    for k in range(n):\n        s += k * k - 1\n    return s", False),
    ("def f(n):\n    s = 1\n    for k in range(1, n):\n        s *= k ** 2\n    return s", False),
    ("def f(x):\n    s = 0\n    for i in range(len(x)):\n        s += i\n    return s", False),
    ("def f(n):\n    s = 0.0\n    for k in range(n):\n        s += k\n    return s", True),
    ("def f(n):\n    s = 0\n    for k in range(n):\n        s += k / 2\n    return s", True),
    ("def f(n):\n    s = 0\n    for k in range(1, n):\n        s += k ** -1\n    return s", True),
    ("def f(x):\n    s = 0\n    for v in x:\n        s += v\n    return s", True),
    ("def f(n, a):\n    s = 0\n    for k in range(n):\n        s += a\n    return s", True),
]


@pytest.mark.parametrize("source, floating", FLOATING)
def test_the_floating_point_flag_is_false_only_for_exact_integers(ctx, source, floating):
    loop = quorlin.extract(source, ctx=ctx).request["request"]["algorithm_ir"]
    assert loop["floating_point"] is floating
    assert loop["initializer"] in (0, 1) and type(loop["initializer"]) is int


def test_the_formula_is_the_ir_read_by_the_library(ctx):
    extraction = quorlin.extract("def f(x, y):\n    return x * y + 1", ctx=ctx)
    formula = extraction.formula(ctx)
    assert formula.ir == extraction.ir
    assert formula.semantic_hash == extraction.ir_hash
    assert formula._shown_tex() == extraction.tex
    with pytest.raises(Exception):
        extraction.ir_hash = "changed"


def test_a_numpy_reduction_is_a_provider_projection(ctx):
    extraction = quorlin.extract("import numpy as np\ndef f(x):\n    return np.sum(x)", ctx=ctx)
    projection = extraction.request["request"]["provider_projection"]
    assert (projection["provider_id"], projection["operation"], projection["relation"]) == \
        ("numpy", "numpy.sum", "ALGORITHMICALLY_REALIZED_BY")
    assert projection["assumptions"] == ["line 3: x read as a one-dimensional array of length n_x"]
    result = reconstruct(ctx, extraction, r"\sum_{i=1}^{\mathrm{n\_x}} x_{i}")
    assert result["status"] == "ALGORITHMIC_REALIZATION_RECONSTRUCTED"
    assert result["provider_projection"]["operation"] == "numpy.sum"


def test_temporaries_are_stated_with_their_uses(ctx):
    extraction = quorlin.extract("def f(x, y):\n    t = x + y\n    u = t * t\n    return u - t", ctx=ctx)
    request = extraction.request["request"]
    assert [(t["name"], t["uses"]) for t in request["temporaries"]] == [("t", 3), ("u", 1)]
    assert request["result_expression"] == {"op": "Subtract", "args": [{"op": "Temporary", "name": "u"},
                                                                       {"op": "Temporary", "name": "t"}]}
    result = reconstruct(ctx, extraction, r"(x + y)·(x + y) - (x + y)")
    assert result["status"] == "EXACT"
    assert sorted(result["temporary_mapping"]) == ["t", "u"]
    # A parameter assigned again is a temporary of a new name, never the
    # parameter's, which stays the free name.
    rebound = quorlin.extract("def f(x):\n    x = x * 2\n    return x + 1", ctx=ctx)
    assert [(t["name"], t["expression"]) for t in rebound.request["request"]["temporaries"]] == \
        [("x_2", {"op": "Multiply", "args": [{"op": "FreeVariable", "name": "x"}, {"op": "Constant", "value": 2}]})]
    assert [d.text for d in rebound.decisions] == ["line 2: x assigned again: the new value is the temporary x_2"]


def test_a_loop_inside_a_larger_formula_carries_its_relation_in_the_chain(ctx):
    extraction = quorlin.extract("def mean(x):\n    s = 0.0\n    for v in x:\n        s += v\n"
                                 "    return s / len(x)", ctx=ctx)
    request = extraction.request["request"]
    assert [r["kind"] for r in request["relation_chain"]] == ["ALGORITHMICALLY_REALIZED_BY"]
    result = reconstruct(ctx, extraction, r"\frac{\sum_{i=1}^{\mathrm{n\_x}} x_{i}}{\mathrm{n\_x}}")
    assert result["status"] == "ALGORITHMIC_REALIZATION_RECONSTRUCTED"


def test_plain_expressions_make_no_request(ctx):
    extraction = quorlin.extract("def f(x):\n    return x + 1", ctx=ctx)
    assert extraction.request is None
    assert extraction.reconstruct_request({"op": "FreeVariable", "name": "x"}) is None
    assert extraction._repr_latex_() == f"${extraction.tex}$"


def test_the_request_reads_back_and_names_its_source(ctx):
    extraction = quorlin.extract("def f(x):\n    t = x + 1\n    return t * t", ctx=ctx)
    request = extraction.request
    assert (request["kernel"], request["operation"]) == ("F", "RECONSTRUCT")
    assert request["request"]["original_theory"] is None
    assert request["request"]["provenance"] == {"entry": "f", "front_end": "quorlin.extract",
                                                "source_sha256": extraction.source_sha256}
    assert ctx.kernel(request)["result"]["status"] == "CORRECTLY_UNRESOLVED"
    json.dumps(request, allow_nan=False)


# -- untrusted text ------------------------------------------------------------

HOSTILE = [
    ("def f(x):\n    return x\x00", "SYNTAX"),
    ("def f(x):\n    return " + "-" * 5000 + "x", "TOO_LARGE"),
    ("def f(x):\n    t0 = x\n" + "".join(f"    t{k + 1} = t{k} * t{k}\n" for k in range(40)) + "    return t40\n",
     "TOO_LARGE"),
    ("def f(x):\n" + "".join(f"    if x > {k}:\n        return {k}\n" for k in range(3000)) + "    return x\n",
     "TOO_LARGE"),
    ("def f(x):\n    return x\n" + "#" * (1 << 20), "TOO_LARGE"),
    (b"def f(x):\n    return x\xff\n", "SYNTAX"),
]


@pytest.mark.parametrize("source, rule", HOSTILE)
def test_hostile_text_is_refused_with_a_rule(source, rule):
    with pytest.raises(ExtractionRefused) as caught:
        quorlin.extract(source)
    assert caught.value.rule == rule


# Texts whose reading would cost exponential time, or whose literals an
# exact value would cost unbounded digits, each refused with its rule, line,
# column and words. Each is sized so that the unbounded work would not end
# within the test run's timeout (2^40 readings of a helper, a literal of
# 10^12 digits): the test cannot pass unless the bound is applied before the
# work. bench/python/extract_bounds.py times them.
def _doubling_helpers(levels, terms):
    """Helpers each calling the one before twice, each about ``terms`` terms
    (2 kB at 200) long, and f calling the last."""
    padding = " + ".join(f"x * {k}" for k in range(terms))
    helpers = "".join(f"def h{i}(x):\n    return h{i - 1}(x) + h{i - 1}(x) + {padding}\n" for i in range(1, levels + 1))
    return f"def h0(x):\n    return x\n{helpers}def f(x):\n    return h{levels}(x)\n"


BOMBS = [
    ("doubling helpers", _doubling_helpers(40, 200), "TOO_LARGE", 84, 11,
     "h40(x) reads h40 in place: with the helpers it calls read in place too, f would hold more than 50,000 syntax "
     "nodes"),
    ("a helper applied to its own value", "def h(a):\n    return a * a\ndef f(x):\n    return " + "h(" * 60 + "x" +
     ")" * 60 + "\n", "TOO_LARGE", 3, 0, "the formula would hold more than 32,768 nodes"),
    ("array temporaries doubling", "def f(x: list):\n    d0 = x * 1\n" +
     "".join(f"    d{k} = d{k - 1} * d{k - 1}\n" for k in range(1, 41)) + "    return np.sum(d40)\n",
     "TOO_LARGE", None, None, "reading f takes more than 50,000 steps"),
    ("early returns nested", "def f(x):\n" + "".join(f"    if x > {2 * k}:\n        if x > {2 * k + 1}:\n"
                                                      f"            return {k}\n" for k in range(40)) +
     "    return x\n", "TOO_LARGE", None, None, "reading f takes more than 50,000 steps"),
    ("loop locals doubling", "def f(x):\n    s = 0\n    for v in x:\n        t0 = v\n" +
     "".join(f"        t{k} = t{k - 1} * t{k - 1}\n" for k in range(1, 61)) + "        s += t60\n    return s\n",
     "TOO_LARGE", 3, 4, "the formula would hold more than 32,768 nodes once s is inlined"),
    ("a 900 kB literal", "def f(x):\n    return x + 1." + "3" * 900_000 + "\n", "TOO_LARGE", 2, 15,
     "the literal 1.3333333333333333333333… (900,002 characters) would take more than 4,300 digits to read exactly"),
    ("a hexadecimal integer of 5,000 digits", "def f(x):\n    return x + 0x" + "f" * 5000 + "\n", "TOO_LARGE", 2, 15,
     "the integer literal 0xffffffffffffffffffffff… (5,002 characters) has more than 4,300 decimal digits"),
    ("1e309", "def f(x):\n    return x + 1e309\n", "NUMBER_RANGE", 2, 15,
     "the literal 1e309 is past the largest double: Python reads it as inf, not the number written"),
    ("-1e309", "def f(x):\n    return x - -1e309\n", "NUMBER_RANGE", 2, 16, "the literal 1e309 is past the largest double"),
    ("1e999999999999", "def f(x):\n    return x + 1e999999999999\n", "NUMBER_RANGE", 2, 15,
     "past the largest double"),
    ("1e-999999999999", "def f(x):\n    return x + 1e-999999999999\n", "NUMBER_RANGE", 2, 15,
     "the literal 1e-999999999999 rounds to 0, though it is not 0: Python reads it as 0.0, not the number written"),
    ("1e-400", "def f(x):\n    return x + 1e-400\n", "NUMBER_RANGE", 2, 15, "rounds to 0"),
    ("an integer of 310 digits", "def f(x):\n    return x + 1" + "0" * 309 + "\n", "NUMBER_RANGE", 2, 15,
     "the integer literal 100000000000000000000000… (310 characters) is past the largest double"),
    ("a negative integer of 4,300 digits", "def f(x):\n    return x * -" + "9" * 4300 + "\n", "NUMBER_RANGE", 2, 16,
     "(4,300 characters) is past the largest double"),
    ("the largest double plus one", f"def f(x):\n    return x + {int(sys.float_info.max) + 1}\n", "NUMBER_RANGE",
     2, 15, "is past the largest double"),
    ("index arithmetic past the largest double", "def f(x):\n    return x[" + str(10 ** 308) + " + " +
     str(10 ** 308) + "]\n", "NUMBER_RANGE", 2, 11, "an integer the code's index arithmetic computes is past the "
     "largest double"),
    ("negations nested 70 deep", "def f(x):\n    return " + "-(" * 70 + "x" + ")" * 70 + "\n", "TOO_LARGE", 2, 27,
     "the formula would nest 141 levels deep as JSON, past the 123 a formula holds"),
    ("calls nested 70 deep", "import math\ndef f(x):\n    return " + "math.exp(" * 70 + "x" + ")" * 70 + "\n",
     "TOO_LARGE", 3, 83, "the formula would nest 141 levels deep as JSON"),
    ("a temporary nesting past the bound once inlined", "def f(x):\n    t = " + "-(" * 40 + "x" + ")" * 40 +
     "\n    return " + "-(" * 40 + "t" + ")" * 40 + "\n", "TOO_LARGE", 3, 47, "would nest 161 levels deep"),
]


@pytest.mark.parametrize("source, rule, line, col, words", [row[1:] for row in BOMBS], ids=[row[0] for row in BOMBS])
def test_a_reading_past_its_bounds_is_refused_before_it_is_spent(source, rule, line, col, words):
    with pytest.raises(ExtractionRefused) as caught:
        quorlin.extract(source, entry="f")
    refused = caught.value
    assert refused.rule == rule and words in str(refused), str(refused)[:300]
    # A step's refusal names the place the steps ran out.
    assert (refused.line, refused.col) == (line, col) if line is not None else refused.line > 1, str(refused)[:300]
    assert len(str(refused)) < 400


# Literals at the edges of the bound, read: within 4,300 digits a decimal no
# double holds keeps its text; 0 written with any exponent is 0.
LITERALS_READ = [
    ("1e-300", {"op": "Constant", "value": 1e-300, "literal_text": "0." + "0" * 299 + "1"}),
    ("0e999999999999", {"op": "Constant", "value": 0.0}),
    ("0.1", {"op": "Constant", "value": 0.1, "literal_text": "0.1"}),
    ("1." + "0" * 4000 + "1", {"op": "Constant", "value": 1.0, "literal_text": "1." + "0" * 4000 + "1"}),
    (str(int(sys.float_info.max)), {"op": "Constant", "value": int(sys.float_info.max)}),
]


@pytest.mark.parametrize("literal, ir", LITERALS_READ, ids=[row[0][:20] for row in LITERALS_READ])
def test_a_literal_within_the_bound_is_read_as_written(literal, ir):
    assert quorlin.extract(f"def f():\n    return {literal}\n").ir == ir


# -- sums and products of many terms -------------------------------------------

X = {"op": "FreeVariable", "name": "x"}
Y = {"op": "FreeVariable", "name": "y"}


def _term(k):
    return {"op": "Multiply", "args": [X, {"op": "Constant", "value": k + 0.5}]}


def _chain(op, terms):
    """The left-deep chain of binary nodes a + b + c is read as."""
    ir = terms[0]
    for term in terms[1:]:
        ir = {"op": op, "args": [ir, term]}
    return ir


def _nesting(value):
    if isinstance(value, dict):
        return 1 + max([_nesting(member) for member in value.values()], default=0)
    if isinstance(value, list):
        return 1 + max([_nesting(member) for member in value], default=0)
    return 0


def _negated(ir):
    return {"op": "Negate", "args": [ir]}


def _terms(first, past):
    return " + ".join(f"x*{k}.5" for k in range(first, past))


def _sum_of(count, signs=lambda k: "+"):
    return "def f(x, y):\n    return x*1.5" + "".join(f" {signs(k)} x*{k}.5" for k in range(2, count + 1)) + "\n"


# A chain that would nest past the 123 levels a formula holds is one node of
# its terms in the code's order, a subtracted term negated; one within them
# keeps its binary nodes, byte for byte.
CHAINS = [
    ("61 terms, 123 levels: binary", _sum_of(61), _chain("Add", [_term(k) for k in range(1, 62)])),
    ("62 terms: one node", _sum_of(62), {"op": "Add", "args": [_term(k) for k in range(1, 63)]}),
    ("200 terms, every third subtracted", _sum_of(200, lambda k: "-" if k % 3 == 0 else "+"),
     {"op": "Add", "args": [_negated(_term(k)) if k % 3 == 0 else _term(k) for k in range(1, 201)]}),
    ("a product of 70 factors", "def f(x, y):\n    return " + "*".join("xy"[k % 2] for k in range(70)) + "\n",
     {"op": "Multiply", "args": [[X, Y][k % 2] for k in range(70)]}),
    ("a sum of 61 terms within a product", "def f(x, y):\n    return 2 * (" + _terms(1, 62) + ")\n",
     {"op": "Multiply", "args": [{"op": "Constant", "value": 2}, {"op": "Add", "args": [_term(k) for k in
                                                                                       range(1, 62)]}]}),
    ("a sum continued from a temporary", "def f(x, y):\n    t = " + _terms(1, 41) + "\n    return t + " +
     _terms(41, 81) + "\n",
     {"op": "Add", "args": [_chain("Add", [_term(k) for k in range(1, 41)])] + [_term(k) for k in range(41, 81)]}),
]


@pytest.mark.parametrize("source, ir", [row[1:] for row in CHAINS], ids=[row[0] for row in CHAINS])
def test_a_chain_too_deep_for_a_formula_is_one_node_of_its_terms_in_order(ctx, source, ir):
    extraction = quorlin.extract(source, ctx=ctx)
    assert extraction.ir == ir
    assert _nesting(extraction.ir) <= 123
    formula = quorlin.Formula.from_ir(ir, ctx)
    assert extraction.ir_hash == formula.semantic_hash
    formula.close()


# A node of many terms is shown as the chain the code wrote, grouped as the
# library groups a sum or product: the library's own rendering writes it by
# name.
CHAINS_SHOWN = [
    (_sum_of(200, lambda k: "-" if k % 3 == 0 else "+"),
     "x·1.5" + "".join(f"{'-' if k % 3 == 0 else '+'}x·{k}.5" for k in range(2, 201))),
    ("def f(x, y):\n    return 2 * (" + _terms(1, 62) + ")\n",
     r"2·\left(" + "+".join(f"x·{k}.5" for k in range(1, 62)) + r"\right)"),
    ("def f(x, y):\n    return " + "*".join("xy"[k % 2] for k in range(70)) + "\n",
     "·".join("xy"[k % 2] for k in range(70))),
    # In a sum's body the index is shown as the sum binds it.
    ("def f(x):\n    return sum(" + " + ".join(f"x[i]*{k}.5" for k in range(1, 70)) + " for i in range(len(x)))\n",
     r"\sum_{i=1}^{\mathrm{n\_x}} " + "+".join(f"x_{{i}}·{k}.5" for k in range(1, 70))),
]


@pytest.mark.parametrize("source, tex", CHAINS_SHOWN)
def test_a_node_of_many_terms_is_shown_as_the_chain_the_code_wrote(ctx, source, tex):
    extraction = quorlin.extract(source, ctx=ctx)
    assert extraction.tex == tex
    formula = extraction.formula(ctx)
    assert r"\operatorname{" in formula.to_tex()
    formula.close()


def test_a_sum_that_reads_as_binary_nodes_keeps_its_tex_and_hash(ctx):
    extraction = quorlin.extract(_sum_of(61), ctx=ctx)
    assert extraction.tex == "+".join(f"x·{k}.5" for k in range(1, 62))
    binary = quorlin.Formula.from_ir(_chain("Add", [_term(k) for k in range(1, 62)]), ctx)
    assert extraction.ir_hash == binary.semantic_hash
    binary.close()


def test_a_chain_of_many_terms_is_read_without_recursion_and_placed_where_written(ctx):
    source = "def f(x):\n    return " + " + ".join(f"x*{k}.5" for k in range(1, 1001)) + "\n"
    extraction = quorlin.extract(source, ctx=ctx, _places=True)
    assert extraction.ir["op"] == "Add" and len(extraction.ir["args"]) == 1000
    assert extraction.ir["source_span"] == {"line": 2, "column": 11}
    assert extraction.ir["args"][999]["source_span"] == {"line": 2, "column": 11 + sum(
        len(f"x*{k}.5 + ") for k in range(1, 1000))}


def test_arguments_of_the_wrong_type_raise_python_errors():
    with pytest.raises(TypeError):
        quorlin.extract(42)
    with pytest.raises(ValueError):
        quorlin.extract("def f(x):\n    return x", constants="folded")
    with pytest.raises(TypeError):
        quorlin.extract("def f(x):\n    return x", functions=[len])


# -- names read as the text binds them -----------------------------------------

# Every builtin the extractor reads by name, and every function of math and
# NumPy it reads, from its own tables.
BUILTIN_NAMES = sorted(_extract.calls.BUILTINS)
MODULE_FUNCTIONS = sorted(callee for callee in _extract.calls.CALLS if "." in callee)


# The ways a text binds a name, each as (lines before the function, its
# parameters, the lines of its body before the return, what it returns, the
# line that binds the name): NAME stands for the name.
WAYS = {
    "def": (["def NAME(v):", "    return v * 2"], "x", [], "NAME(x)", "def NAME"),
    "assignment": (["NAME = 2"], "x", [], "NAME(x)", "NAME = 2"),
    "import as": (["from statistics import mean as NAME"], "x", [], "NAME(x)", "import mean as NAME"),
    "global": (["def g():", "    global NAME"], "x", [], "NAME(x)", "global NAME"),
    "for target": ([], "x", ["    for NAME in x:", "        pass"], "NAME(x)", "for NAME"),
    "parameter": ([], "x, NAME", [], "NAME(x)", "def f(x, NAME)"),
    "assigned after": ([], "x", ["    y = NAME(x)", "    NAME = 2"], "y", "    NAME = 2"),
}


def _rebinding(name, way, imports=()):
    """A text that binds ``name`` the ``way`` given and calls it in f; the
    line of the call and the line of the binding."""
    before, parameters, body, returned, binding = WAYS[way]
    lines = [line.replace("NAME", name) for line in [*imports, *before, f"def f({parameters}):", *body,
                                                     f"    return {returned}"]]
    entry = lines.index(f"def f({parameters.replace('NAME', name)}):")
    call = next(number for number, line in enumerate(lines[entry:], entry + 1)
                if line.startswith(("    y = ", "    return ")))
    bound = next(number for number, line in enumerate(lines, 1) if binding.replace("NAME", name) in line)
    return "\n".join(lines) + "\n", call, bound


# What each way reads as: a builtin the text defines is its helper, one it
# binds otherwise refused; a function imported from math or NumPy and bound
# again at the top is bound two ways, and one the function binds is refused.
BUILTIN_READINGS = {"def": "read", "assignment": "MODULE_REBOUND", "import as": "MODULE_REBOUND",
                    "global": "REBOUND_GLOBAL", "for target": "MODULE_REBOUND", "parameter": "MODULE_REBOUND",
                    "assigned after": "MODULE_REBOUND"}
FUNCTION_READINGS = {**BUILTIN_READINGS, "def": "REBOUND_GLOBAL", "assignment": "REBOUND_GLOBAL",
                     "import as": "REBOUND_GLOBAL"}


@pytest.mark.parametrize("name, way", [(name, way) for name in BUILTIN_NAMES for way in WAYS])
def test_a_builtin_the_text_binds_is_read_as_the_text_binds_it(ctx, name, way):
    source, call, bound = _rebinding(name, way)
    if BUILTIN_READINGS[way] == "read":
        extraction = quorlin.extract(source, entry="f", ctx=ctx)
        assert extraction.ir == quorlin.extract("def f(x):\n    return x * 2", ctx=ctx).ir
        assert [(d.rule, d.line, d.text) for d in extraction.decisions] == \
            [("HELPER_FUNCTION", call, f"line {call}: `{name}(x)` read as the body of {name}, defined at line 1")]
        return
    with pytest.raises(ExtractionRefused) as caught:
        quorlin.extract(source, entry="f", ctx=ctx)
    refused = caught.value
    assert (refused.rule, refused.line) == (BUILTIN_READINGS[way], call), str(refused)
    assert f" line {bound}" in str(refused).split(": ", 1)[1], str(refused)
    if refused.rule == "MODULE_REBOUND":
        assert f"not Python's {name}" in str(refused)


@pytest.mark.parametrize("callee, way", [(callee, way) for callee in MODULE_FUNCTIONS for way in WAYS])
def test_a_math_or_numpy_function_the_text_binds_again_is_refused(ctx, callee, way):
    module, name = callee.rsplit(".", 1)
    source, call, bound = _rebinding(name, way, imports=[f"from {module} import {name}"])
    with pytest.raises(ExtractionRefused) as caught:
        quorlin.extract(source, entry="f", ctx=ctx)
    refused = caught.value
    assert (refused.rule, refused.line) == (FUNCTION_READINGS[way], call), str(refused)
    # The refusal names where the text binds it: the import and the second
    # binding, or the function's own.
    shown = str(refused).split(": ", 1)[1]
    assert (f"lines 1 and {bound}" if refused.rule == "REBOUND_GLOBAL" and way != "global" else
            f" line {bound}") in shown, str(refused)
    if refused.rule == "MODULE_REBOUND":
        assert f"not {callee}" in shown


@pytest.mark.parametrize("module, way", [(module, way) for module in ("math", "np", "numpy") for way in WAYS
                                         if way != "assigned after"])
def test_a_module_name_the_text_binds_is_refused_where_it_is_bound(module, way):
    source, call, bound = _rebinding(module, way, imports=["import numpy as np", "import math"])
    source = source.replace(f"{module}(x)", f"{module}.exp(x)")
    with pytest.raises(ExtractionRefused) as caught:
        quorlin.extract(source, entry="f")
    refused = caught.value
    assert (refused.rule, refused.line) == ("MODULE_REBOUND", bound), str(refused)
    assert f" {module}" in str(refused).split(": ", 1)[1], str(refused)


# Each way a text binds math, np or numpy, at its top, in the function read
# or in one it calls: where the refusal stands and what it says (before
# "; " and what to write instead).
MODULE_REBINDINGS = [
    ("import torch as np\ndef f(x):\n    return x", 1, 0, "import torch as np binds np to torch"),
    ("import math as np\ndef f(x):\n    return x", 1, 0,
     "import math as np binds np to math: np is read as the module numpy"),
    ("import numpy as math\ndef f(x):\n    return x", 1, 0,
     "import numpy as math binds math to numpy: math is read as the module math"),
    ("import numpy.linalg as np\ndef f(x):\n    return x", 1, 0,
     "import numpy.linalg as np binds np to numpy.linalg: np is read as the module numpy"),
    ("import os, np\ndef f(x):\n    return x", 1, 0, "import os, np binds np to np"),
    ("from statistics import mean as np\ndef f(x):\n    return x", 1, 0,
     "from statistics import mean as np binds np to statistics.mean"),
    ("from numpy import math\ndef f(x):\n    return x", 1, 0, "from numpy import math binds math to numpy.math"),
    ("from . import np\ndef f(x):\n    return x", 1, 0, "from . import np binds np to .np"),
    ("if True:\n    import torch as np\ndef f(x):\n    return x", 2, 4, "import torch as np binds np to torch"),
    ("def np(v):\n    return v\ndef f(x):\n    return x", 1, 0, "the text defines np: np is read as the module numpy"),
    ("class math:\n    pass\ndef f(x):\n    return x", 1, 0, "the text defines math: math is read as the module math"),
    ("np = 2\ndef f(x):\n    return x", 1, 0, "np = 2 binds np: np is read as the module numpy"),
    ("if True:\n    numpy = 2\ndef f(x):\n    return x", 1, 0,
     "if True: numpy = 2 binds numpy: numpy is read as the module numpy"),
    ("for math in []:\n    pass\ndef f(x):\n    return x", 1, 0,
     "for math in []: pass binds math: math is read as the module math"),
    ("def g():\n    global np\n    np = 1\ndef f(x):\n    return x", 2, 4,
     "global np lets g bind np: np is read as the module numpy"),
    ("np = 1\nimport torch as math\ndef f(x):\n    return x", 1, 0, "np = 1 binds np: np is read as the module numpy"),
    ("@d(np := 1)\ndef g():\n    pass\ndef f(x):\n    return x", 2, 0,
     "def g(): pass binds np: np is read as the module numpy"),
    ("@d(math := 1)\nclass K:\n    pass\ndef f(x):\n    return x", 2, 0,
     "class K: pass binds math: math is read as the module math"),
    ("def f(x, np):\n    return x", 1, 9, "f binds np: np is read as the module numpy"),
    ("def f(x, *, math=1):\n    return x", 1, 12, "f binds math: math is read as the module math"),
    ("def f(x):\n    math = 2\n    return x", 2, 4, "f binds math: math is read as the module math"),
    ("def f(x):\n    math: int = 2\n    return x", 2, 4, "f binds math: math is read as the module math"),
    ("def f(x):\n    np += 2\n    return x", 2, 4, "f binds np: np is read as the module numpy"),
    ("def f(x):\n    a, np = 1, 2\n    return x", 2, 7, "f binds np: np is read as the module numpy"),
    ("def f(x):\n    for numpy in x:\n        pass\n    return x", 2, 8,
     "f binds numpy: numpy is read as the module numpy"),
    ("def f(x):\n    with open(x) as np:\n        pass\n    return x", 2, 20, "f binds np: np is read as the module numpy"),
    ("def f(x):\n    if (np := x) > 0:\n        return x\n    return x", 2, 8, "f binds np: np is read as the module numpy"),
    ("def f(x):\n    return sum(np for np in x)", 2, 22, "f binds np: np is read as the module numpy"),
    ("def f(x):\n    g = lambda math: math\n    return x", 2, 15, "f binds math: math is read as the module math"),
    ("def f(x):\n    if x:\n        np = 1\n    math = 2\n    return x", 3, 8, "f binds np: np is read as the module numpy"),
    ("def f(x):\n    import torch as np\n    return x", 2, 4, "import torch as np binds np to torch"),
    ("def f(x):\n    from torch import np\n    return x", 2, 4, "from torch import np binds np to torch.np"),
    ("def f(x):\n    import math as np\n    return x", 2, 4,
     "import math as np binds np to math: np is read as the module numpy"),
    ("def g(v):\n    np = 2\n    return v\ndef f(x):\n    return g(x)", 2, 4, "g binds np: np is read as the module numpy"),
    ("def g(np):\n    return np\ndef f(x):\n    return g(x)", 1, 6, "g binds np: np is read as the module numpy"),
    ("def g(v):\n    s = 0\n    for t in v:\n        np = t\n        s += np\n    return s\ndef f(x):\n    return g(x)", 4, 8,
     "g binds np: np is read as the module numpy"),
    ("def g(v):\n    import torch as np\n    return v\ndef f(x):\n    return g(x)", 2, 4,
     "import torch as np binds np to torch"),
    ("    import torch as np\n    def f(x):\n        return x", 1, 4, "import torch as np binds np to torch"),
]


@pytest.mark.parametrize("source, line, col, text", MODULE_REBINDINGS)
def test_each_binding_of_a_module_name_is_refused_where_it_stands(source, line, col, text):
    with pytest.raises(ExtractionRefused) as caught:
        quorlin.extract(source, entry="f")
    refused = caught.value
    assert (refused.rule, refused.line, refused.col) == ("MODULE_REBOUND", line, col), str(refused)
    assert str(refused) == f"line {line}, column {col}: {text}; {refused.instead}"


@pytest.mark.parametrize("source", [
    "import numpy as np\nimport math\nimport numpy.linalg\ndef f(x):\n    return np.exp(x) + math.sin(x)",
    "try:\n    import numpy as np\nexcept ImportError:\n    import numpy\ndef f(x):\n    return np.exp(x)",
    "def g(np):\n    return np\ndef f(x):\n    return x",
])
def test_a_module_name_bound_as_that_module_or_where_nothing_reads_is_read(source):
    assert quorlin.extract(source, entry="f").parameters == ("x",)


def test_the_tables_give_every_name_a_row():
    assert {"abs", "min", "max", "sum", "len", "float", "range", "zip", "enumerate", "print"} <= set(BUILTIN_NAMES)
    assert {"math.exp", "numpy.exp", "numpy.sum", "numpy.linalg.norm", "math.log"} <= set(MODULE_FUNCTIONS)
