"""What the package's displays show of a formula: the library's rendering
with integral numbers as integers, sums' bounds as written and comparisons as
their relations, while the library's own texts (to_tex, the certificate) stay
as it writes them."""

import pytest

import quorlin


def source(body: str) -> str:
    return "def f(x, n):\n" + "".join(f"    {line}\n" for line in body.strip().splitlines())


def cases_of(name: str) -> dict:
    """1 where the free name ``name`` is below 0, else 2."""
    return {"op": "IfThenElse", "condition": {"op": "Compare", "comparison": "LessThan",
                                              "args": [{"op": "FreeVariable", "name": name},
                                                       {"op": "Constant", "value": 0}]},
            "then": {"op": "Constant", "value": 1}, "else": {"op": "Constant", "value": 2}}


# A formula built by a front end, the library's rendering of it and what the
# displays show.
SHOWN = [
    ("paper TeX", lambda: quorlin.read_paper(r"\frac{1}{n}\sum_{i=1}^{n} x_{i}", readings=["IMPLICIT_PRODUCT"]).formula,
     r"\frac{1.0}{n}·\left(\sum_{i=1.0}^{n+1.0-1} x_{i}\right)", r"\frac{1}{n}·\left(\sum_{i=1}^{n} x_{i}\right)"),
    ("strict TeX", lambda: quorlin.Formula.from_tex(r"\prod_{k=2}^{10} k + 0.5"),
     r"\prod_{k=2.0}^{10.0+1.0-1} k+0.5", r"\prod_{k=2}^{10} k+0.5"),
    ("a loop over len(x)", lambda: quorlin.extract(source("s = 0.0\nfor i in range(len(x)):\n    s += x[i]\nreturn s"))
     .formula(), r"\sum_{i=1}^{\mathrm{n\_x}+1-1} x_{i}", r"\sum_{i=1}^{\mathrm{n\_x}} x_{i}"),
    ("a range from 1", lambda: quorlin.extract(source("return sum(x[i] for i in range(1, n + 1))")).formula(),
     r"\sum_{i=2}^{n+2-1} x_{i}", r"\sum_{i=2}^{n+1} x_{i}"),
    ("a range to a number", lambda: quorlin.extract(source("return sum(x[i] for i in range(5))")).formula(),
     r"\sum_{i=1}^{6-1} x_{i}", r"\sum_{i=1}^{5} x_{i}"),
    ("a product", lambda: quorlin.extract(source("p = 1.0\nfor k in range(2, n):\n    p *= x[k]\nreturn p")).formula(),
     r"\prod_{k=3}^{n+1-1} x_{k}", r"\prod_{k=3}^{n} x_{k}"),
    ("an inner bound that does not fold",
     lambda: quorlin.extract(source("s = 0.0\nfor i in range(n):\n    for j in range(i):\n        s += x[i] * x[j]\n"
                                    "return s")).formula(),
     r"\sum_{i=1}^{n+1-1} \sum_{j=1}^{i-1} x_{i}·x_{j}", r"\sum_{i=1}^{n} \sum_{j=1}^{i-1} x_{i}·x_{j}"),
    ("an inner bound of the outer index", lambda: quorlin.Formula.from_tex(r"\sum_{i=1}^{n} \sum_{j=1}^{i} x_{j}"),
     r"\sum_{i=1.0}^{n+1.0-1} \sum_{j=1.0}^{i+1.0-1} x_{j}", r"\sum_{i=1}^{n} \sum_{j=1}^{i} x_{j}"),
    # A name the formula holds is never taken for the bound's placeholder.
    ("names like the placeholder", lambda: quorlin.Formula.from_tex(r"\sum_{i=1}^{\mathrm{upper0}} \mathrm{upper0}"),
     r"\sum_{i=1.0}^{\mathrm{upper0}+1.0-1} \mathrm{upper0}", r"\sum_{i=1}^{\mathrm{upper0}} \mathrm{upper0}"),
    # A comparison is shown as its relation, where the library writes the
    # operation's general form; its operands as the rest of the formula.
    ("an if and else of the code", lambda: quorlin.extract(source("if x >= 0:\n    return x\nreturn -x")).formula(),
     r"\begin{cases} x, & \operatorname{Compare}\left[x, 0, \mathrm{comparison}=\text{GreaterEqual}\right] \\ -x, "
     r"& \text{otherwise} \end{cases}", r"\begin{cases} x, & x \ge 0 \\ -x, & \text{otherwise} \end{cases}"),
    ("a chained comparison", lambda: quorlin.extract(source("return x if 0 < x <= n else 0.5")).formula(),
     r"\begin{cases} x, & {\operatorname{Compare}\left[0, x, \mathrm{comparison}=\text{LessThan}\right]\land"
     r"\operatorname{Compare}\left[x, n, \mathrm{comparison}=\text{LessEqual}\right]} \\ 0.5, & \text{otherwise} "
     r"\end{cases}", r"\begin{cases} x, & {0 < x\land x \le n} \\ 0.5, & \text{otherwise} \end{cases}"),
    ("a comparison of a sum, and one in a sum's body",
     lambda: quorlin.extract(source("if sum(x[i] for i in range(n)) != 1:\n    return 0.5\n"
                                    "return sum(1.0 if x[j] < 0 else 0.0 for j in range(n))")).formula(),
     r"\begin{cases} 0.5, & \operatorname{Compare}\left[\sum_{i=1}^{n+1-1} x_{i}, 1, \mathrm{comparison}=\text{"
     r"NotEqual}\right] \\ \sum_{j=1}^{n+1-1} \begin{cases} 1.0, & \operatorname{Compare}\left[x_{j}, 0, \mathrm{"
     r"comparison}=\text{LessThan}\right] \\ 0.0, & \text{otherwise} \end{cases}, & \text{otherwise} \end{cases}",
     r"\begin{cases} 0.5, & \sum_{i=1}^{n} x_{i} \ne 1 \\ \sum_{j=1}^{n} \begin{cases} 1, & x_{j} < 0 \\ 0, & "
     r"\text{otherwise} \end{cases}, & \text{otherwise} \end{cases}"),
    ("cases of a paper", lambda: quorlin.read_paper(r"\begin{cases} x & \text{if } x \ne 1 \\ -x & \text{otherwise} "
                                                    r"\end{cases}", readings=["CASES"]).formula,
     r"\begin{cases} x, & \operatorname{Compare}\left[x, 1.0, \mathrm{comparison}=\text{NotEqual}\right] \\ -x, & "
     r"\text{otherwise} \end{cases}", r"\begin{cases} x, & x \ne 1 \\ -x, & \text{otherwise} \end{cases}"),
    # A name like the comparison's placeholder is never taken for it; a name
    # holding a bracket it leaves unpaired leaves the comparison as the
    # library writes it.
    ("a name like the comparison's placeholder", lambda: quorlin.Formula.from_ir(cases_of("compare0")),
     r"\begin{cases} 1, & \operatorname{Compare}\left[\mathrm{compare0}, 0, \mathrm{comparison}=\text{LessThan}"
     r"\right] \\ 2, & \text{otherwise} \end{cases}",
     r"\begin{cases} 1, & \mathrm{compare0} < 0 \\ 2, & \text{otherwise} \end{cases}"),
    ("a name holding a bracket", lambda: quorlin.Formula.from_ir(cases_of("a(b")),
     r"\begin{cases} 1, & \operatorname{Compare}\left[\mathrm{a(b}, 0, \mathrm{comparison}=\text{LessThan}\right] "
     r"\\ 2, & \text{otherwise} \end{cases}",
     r"\begin{cases} 1, & \operatorname{Compare}\left[\mathrm{a(b}, 0, \mathrm{comparison}=\text{LessThan}\right] "
     r"\\ 2, & \text{otherwise} \end{cases}"),
    ("no integer", lambda: quorlin.Formula.from_tex("x + 0.25"), "x+0.25", "x+0.25"),
    # A double past 2^53 is left to the library, which writes the integer it is.
    ("a double past 2^53", lambda: quorlin.Formula.from_ir(
        {"op": "Add", "args": [{"op": "FreeVariable", "name": "x"}, {"op": "Constant", "value": 2.0 ** 60}]}),
     "x+1152921504606846976", "x+1152921504606846976"),
]


@pytest.mark.parametrize("name, make, library, shown", SHOWN, ids=[row[0] for row in SHOWN])
def test_a_display_shows_integers_and_bounds_as_written_and_the_librarys_text_stays(ctx, name, make, library, shown):
    formula = make()
    # The library's own text, byte for byte: the renderer's for the IR.
    assert formula.to_tex() == library
    assert ctx.kernel({"kernel": "B", "operation": "RENDER_TEX", "expression": formula.ir})["result"]["tex"] == library
    # Every display of it.
    assert formula._repr_latex_() == f"${shown}$"
    assert repr(formula) == f"<quorlin.Formula {shown[:57] + '...' if len(shown) > 60 else shown!r}>"
    function = quorlin.Function.from_ir(formula.ir, ctx=ctx)
    assert function.to_tex() == library and function._repr_latex_() == f"${shown}$"
    result = ctx.verify_pair(formula, formula)
    assert result.theory.to_tex() == library and result.theory._repr_latex_() == f"${shown}$"
    assert result._repr_latex_().startswith(f"${shown} \\text{{ against }} {shown} \\text{{: }} ")


def test_the_extracted_entry_and_the_notebook_show_the_code_as_written_while_the_certificate_keeps_the_librarys(ctx):
    code = source("s = 0.0\nfor i in range(len(x)):\n    s += x[i]\nreturn s / len(x)")
    result = ctx.verify_code(r"\frac{1}{n}\sum_{i=1}^{n} x_{i}", code, readings=["IMPLICIT_PRODUCT"],
                             rename={"n_x": "n"})
    assert result.proven_equal
    extracted = [text for text in result.assumptions if text.startswith("EXTRACTED: ")]
    assert len(extracted) == 1 and extracted[0].endswith(r", read as \frac{\sum_{i=1}^{n} x_{i}}{n}")
    assert f"({extracted[0]})" in repr(result)
    assert result._repr_latex_().startswith(
        r"$\frac{1}{n}·\left(\sum_{i=1}^{n} x_{i}\right) \text{ against } \frac{\sum_{i=1}^{n} x_{i}}{n} \text{: } ")
    for text in (repr(result), result._repr_latex_()):
        assert "1.0" not in text and "+1-1" not in text
    # The certificate shows the two sides as the library writes them.
    assert "\\sum_{i=1.0}^{n+1.0-1} x_{i}" in result.tex and "\\sum_{i=1}^{n+1-1} x_{i}" in result.tex


def test_an_extraction_shows_the_code_as_written_in_its_tex_repr_and_notebook(ctx):
    extraction = quorlin.extract(source("s = 0.0\nfor i in range(len(x)):\n    s += x[i]\nreturn s / len(x)"), ctx=ctx)
    shown = r"\frac{\sum_{i=1}^{\mathrm{n\_x}} x_{i}}{\mathrm{n\_x}}"
    assert extraction.tex == shown
    assert extraction._repr_latex_() == f"${shown}$"
    assert repr(extraction) == f"<quorlin.Extraction f: {shown!r}>"
    # The library's own rendering of the same IR keeps its bound.
    assert extraction.formula(ctx).to_tex() == r"\frac{\sum_{i=1}^{\mathrm{n\_x}+1-1} x_{i}}{\mathrm{n\_x}}"
