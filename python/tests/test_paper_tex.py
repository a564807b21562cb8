"""TeX as papers write it: the hint a refusal carries, paper_tex's rewrites of
the notation whose meaning is not in doubt, and the one table both come from,
which docs/tex.md shows."""

import pathlib
import re

import pytest
import quorlin
from quorlin import _paper_tex
from quorlin.errors import error_for

ROOT = pathlib.Path(__file__).resolve().parents[2]
ANCHOR = "docs/tex.md#what-to-write-instead"


def refusal(tex, read=quorlin.Formula.from_tex):
    with pytest.raises(quorlin.QuorlinError) as caught:
        read(tex)
    return caught.value


def ir_of(tex):
    return quorlin.Formula.from_tex(tex).ir


# -- the one table -------------------------------------------------------------

def test_the_page_shows_the_package_table_row_for_row():
    lines = (ROOT / "docs" / "tex.md").read_text(encoding="utf-8").splitlines()
    start = lines.index(_paper_tex.TABLE_HEADER)
    shown = []
    for line in lines[start:]:
        if not line.startswith("|"):
            break
        shown.append(line)
    expected = _paper_tex.markdown_table().splitlines()
    for number, (on_page, in_package) in enumerate(zip(shown, expected)):
        assert on_page == in_package, f"row {number - 1} of the page's table"
    assert len(shown) == len(expected)


@pytest.mark.parametrize("row", _paper_tex.TEX_ROWS, ids=lambda row: row.written[:30])
def test_every_row_is_refused_as_it_says_and_its_hint_names_the_row(row):
    error = refusal(row.written)
    assert error.text == row.refusal
    assert error.hint is not None and error.hint.endswith(ANCHOR)
    if row.instead is not None:
        assert ir_of(row.instead) == ir_of(row.instead)  # the spelling reads
    if row.rewrite:
        # paper_tex writes exactly the table's spelling, which reads.
        tex, rewrites = quorlin.paper_tex(row.written)
        assert tex == row.instead and rewrites
        assert quorlin.paper_tex(tex) == (tex, [])
    else:
        assert quorlin.paper_tex(row.written) == (row.written, [])


# -- hints ---------------------------------------------------------------------

# A paper's input, the form the hint names, and what it says to write instead
# (None for what TeX cannot write).
HINTS = [
    (r"\frac{x-\mu}{\sigma}", r"\mu", "μ"),
    (r"\Sigma + 1", r"\Sigma", "Σ"),
    (r"1 + \ln x", r"\ln", r"\log"),
    (r"\tfrac{a}{b}", r"\tfrac", r"\frac"),
    (r"a \cdot b", r"\cdot", "·"),
    (r"a \times b", r"\times", "·"),
    (r"x + 1.5 \times 10^{-3}", r"1.5 \times 10^{-3}", "1.5e-3"),
    (r"\exp\left(-x\right)", r"\exp\left(", r"\exp("),
    (r"\cos\theta", r"\cos\theta", r"\cos θ"),
    (r"\sin^2 x", r"\sin^2", r"\sin(…)^2"),
    (r"e^{-x^2/2}", "e^{-x^2/2}", r"\exp(-x^2/2)"),
    (r"\sqrt{2\pi}", r"2\pi", r"2·\pi"),
    (r"2\pi r", r"2\pi", r"2·\pi"),
    (r"\frac12", r"\frac12", r"\frac{1}{2}"),
    (r"\left[a+b\right]·c", "[", "("),
    (r"a\,b", r"a\,b", "a·b"),
    ("x_0 + 1", "x_0", r"\mathrm{x\_0}"),
    (r"\int_0^1 t^2\,dt", r"\int_0^1", r"\int_{0}^{1}"),
    (r"\sum_{i=1}^n x_i", r"\sum_{i=1}^n", r"\sum_{i=1}^{n}"),
    (r"\frac{\mathrm{d}}{\mathrm{d}t} t^2", r"\frac{\mathrm{d}}{\mathrm{d}t}", r"\frac{d}{dt}"),
    ("f(x) = x^2", "=", "x^2"),
    (r"\sum_{i} x_i", r"\sum_{i}", r"\sum_{i=1}^{n}"),
    (r"\sigma(x)\left(1-\sigma(x)\right)", r"\sigma", "σ"),
    (r"σ(x)\left(1-σ(x)\right)", r")\left(", r")·\left("),
    (r"\frac{x}{2}(1+x)", r"}(", r"}·("),
    (r"\max(a,b)", r"\max", None),
    ("x^{n}", "^{n}", None),
    (r"\frac{1}{n}\sum_{i=1}^{n} x_i", r"\sum", None),
    ("x - \\frac{f(x)}{f'(x)}", "f'(x)", r"\frac{d}{dx} f(x)"),
    (r"\hat{y} - y", r"\hat{y}", r"\mathrm{y\_hat}"),
    (r"\bar{x}", r"\bar{x}", r"\mathrm{x\_bar}"),
    (r"\overline{z}", r"\overline{z}", r"\mathrm{z\_overline}"),
    (r"x^\top", r"^\top", None),
    ("|x - y|", "|x - y|", r"\abs{x - y}"),
    ("n!", "n!", r"\prod_{k=1}^{n} k"),
    (r"-\sum_{i=1}^{n} x_i", r"-\sum", r"\sum_{i=1}^{n} (-x_i)"),
    (r"\log\sum_{i} e^{x_i}", r"\log\sum", None),
    (r"\mathrm{fp}(x)", r"\mathrm{fp}(", r"\operatorname{fp}("),
    ("a * b", "*", "·"),
    # A letter before a command written as an operand, with a space between
    # or not, and after a number or a closing parenthesis.
    (r"σ\sqrt{T}", r"σ\sqrt", r"σ·\sqrt"),
    (r"A\exp(-x)", r"A\exp", r"A·\exp"),
    (r"r\cos θ", r"r\cos", r"r·\cos"),
    (r"\log a \log b", r"a \log", r"a·\log"),
    (r"x\operatorname{erf}(x)", r"x\operatorname", r"x·\operatorname"),
    (r"k \frac{q}{r^2}", r"k \frac", r"k·\frac"),
    (r"\pi\sqrt{2}", r"\pi\sqrt", r"\pi·\sqrt"),
    (r"a\pi(x)", r"a\pi", r"a·\pi"),
    (r"\sin θ\cos ϕ", r"θ\cos", r"θ·\cos"),
    (r"\int_{0}^{1} a\,\sin(t)\,dt", r"a\,\sin", r"a·\sin"),
    (r"2\exp(x)", r"2\exp", r"2·\exp"),
    (r"2\operatorname{erf}(x)", r"2\operatorname", r"2·\operatorname"),
    (r"2\sin(x)", r"2\sin", r"2·\sin"),
    (r"2 \frac{1}{x}", r"2 \frac", r"2·\frac"),
    (r"(a+b)\sqrt{2}", r")\sqrt", r")·\sqrt"),
    (r"\frac{1}{2} \exp(x)", r"} \exp", r"}·\exp"),
    (r"\frac{(a+b)c}{2}", ")c", ")·c"),
    # A name both called and used as a variable.
    ("p(1-p)", "p(", "p·("),
    ("x\\left(1+x\\right)", "x\\left(", "x·\\left("),
    (r"\frac{n(n+1)}{2}", "n(", "n·("),
    ("f(x) + f(y) + y (y)", "y (", "y·("),
    (r"\sum_{i=1}^{n} i(i+1)", "i(", "i·("),
    (r"\frac{d}{dx} x(2)", "x(", "x·("),
]


def library_text(tex):
    """The last error the C interface leaves for ``tex``, without Python."""
    lib = quorlin._library.library()
    context = lib.qz_context_create()
    try:
        assert lib.qz_formula_from_tex(context, tex.encode("utf-8")) is None
        return quorlin._api._take_string(lib.qz_context_last_error(context))
    finally:
        lib.qz_context_free(context)


@pytest.mark.parametrize("tex, form, instead", HINTS)
def test_a_refusal_keeps_its_class_and_text_and_hints_what_to_write(ctx, tex, form, instead):
    text = library_text(tex)
    for read in (quorlin.Formula.from_tex, ctx.formula_from_tex,
                 lambda t: ctx.verify_pair(t, "x"), lambda t: ctx.verify_pair("x", t),
                 lambda t: ctx.verify(t), lambda t: ctx.verify_pair("x", t, rename={}),
                 lambda t: quorlin.Formula.from_tex(t.encode("utf-8"))):
        error = refusal(tex, read)
        assert type(error) is type(error_for(text))
        assert error.text == text and error.args == (f"{text}\n{error.hint}",)
        assert str(error) == f"{text}\n{error.hint}"
        assert f"`{form}`" in error.hint and error.hint.endswith(ANCHOR)
        if instead is not None:
            assert f"`{instead}`" in error.hint
        else:
            assert "cannot write it" in error.hint


@pytest.mark.parametrize("tex", [r"\operatorname{my_f}(x)", r"\{a\}", "1e400", r"a \% b", r"\operatorname{Γ}(x)",
                                 "(x", "+x", ""])
def test_a_refusal_no_row_applies_to_has_no_hint(tex):
    error = refusal(tex)
    assert error.hint is None and str(error) == error.text == library_text(tex)


def test_calls_that_read_no_tex_carry_no_hint(ctx):
    for call in (lambda: ctx.kernel({"kernel": "B", "operation": "NOPE"}), lambda: quorlin.Formula.from_ir('{"op":')):
        with pytest.raises(quorlin.QuorlinError) as caught:
            call()
        assert caught.value.hint is None and str(caught.value) == caught.value.text


# Formulas as papers write them that paper_tex and the hints lead, a step at
# a time, to TeX that reads: no hint leads into a refusal that says nothing.
LED_TO_READING = [
    (r"\frac{1}{\sigma\sqrt{2\pi}} \exp\left(-\frac{(x-\mu)^2}{2\sigma^2}\right)",
     r"\frac{1}{σ·\sqrt{2·\pi}}·\exp(-\frac{(x-μ)^2}{2·σ^2})"),
    (r"\frac{\ln(S/K) + (r + \sigma^2/2)T}{\sigma\sqrt{T}}", r"\frac{\log(S/K) + (r + σ^2/2)·T}{σ·\sqrt{T}}"),
    (r"\frac{1}{2}\left(1 + \operatorname{erf}\left(\frac{x-\mu}{\sigma\sqrt{2}}\right)\right)",
     r"\frac{1}{2}·\left(1 + \operatorname{erf}\left(\frac{x-μ}{σ·\sqrt{2}}\right)\right)"),
    (r"k\frac{q}{r^2}", r"k·\frac{q}{r^2}"),
    (r"\sigma(x)\left(1 - \sigma(x)\right)", r"σ(x)·\left(1 - σ(x)\right)"),
    (r"x(1-x)", r"x·(1-x)"),
    (r"\sin\theta\cos\phi", r"\sin θ·\cos ϕ"),
    (r"r\cos\theta", r"r·\cos θ"),
]


@pytest.mark.parametrize("written, reads", LED_TO_READING)
def test_paper_tex_and_the_hints_lead_to_tex_that_reads(written, reads):
    tex, _ = quorlin.paper_tex(written)
    for _ in range(8):
        try:
            quorlin.Formula.from_tex(tex)
            break
        except quorlin.QuorlinError as error:
            assert error.hint is not None, f"{tex}: {error.text}"
            form, instead = re.match(r"`(.*?)` is refused: write `(.*?)` instead", error.hint).groups()
            tex, _ = quorlin.paper_tex(tex.replace(form, instead, 1))
    assert tex == reads
    quorlin.Formula.from_tex(tex)


def test_the_hints_of_a_long_text_name_its_first_form():
    # The form at the start of a long text, or at its end when nothing
    # before it is one, with the library's own refusal.
    for tex, form, instead in [("\\mu+" * 250000, "\\mu", "μ"),
                               ("x+" * 250000 + "σ\\sqrt{T}", "σ\\sqrt", "σ·\\sqrt"),
                               ("f(" + "\\sqrt{x}," * 100000 + "p(1-p))", "p(", "p·("),
                               ("\\exp\\left(x\\right)+" * 50000, "\\exp\\left(", "\\exp(")]:
        error = refusal(tex)
        assert error.hint.startswith(f"`{form}` is refused: write `{instead}` instead"), error.hint
    # A long text no row applies to has none.
    assert refusal("x+" * 250000 + "\\foo").hint is None


def test_paper_tex_of_a_long_text_rewrites_every_form():
    tex, rewrites = quorlin.paper_tex("\\mu+" * 250000)
    assert tex == "μ+" * 250000 and rewrites == [("\\mu", "μ")] * 250000
    tex, rewrites = quorlin.paper_tex("\\exp\\left(\\theta\\right)+" * 50000)
    assert tex == "\\exp(θ)+" * 50000
    assert rewrites == [("\\left(", "("), ("\\theta", "θ"), ("\\right)", ")")] * 50000


def test_the_hint_names_the_form_the_reader_stopped_at():
    # The reader reads from left to right: the first command it does not know
    # is the one refused, though others follow.
    error = refusal(r"\alpha\cdot x + \ln y")
    assert error.text.endswith("UNRESOLVED_TEX_COMMAND") and error.hint.startswith(r"`\alpha`")
    # A form of another refusal is not named.
    error = refusal(r"a \cdot \mu")
    assert error.text.endswith("generic multiplication") and error.hint.startswith(r"`\cdot`")


# -- paper_tex -----------------------------------------------------------------

# A paper's TeX, what paper_tex makes of it, and every rewrite in order.
REWRITES = [
    (r"\frac{x-\mu}{\sigma}", r"\frac{x-μ}{σ}", [(r"\mu", "μ"), (r"\sigma", "σ")]),
    (r"\Gamma + \Delta + \Omega", "Γ + Δ + Ω", [(r"\Gamma", "Γ"), (r"\Delta", "Δ"), (r"\Omega", "Ω")]),
    (r"\epsilon + \varepsilon + \phi + \varphi", "ϵ + ε + ϕ + φ",
     [(r"\epsilon", "ϵ"), (r"\varepsilon", "ε"), (r"\phi", "ϕ"), (r"\varphi", "φ")]),
    (r"2·\pi·\lambda", "2·\\pi·λ", [(r"\lambda", "λ")]),
    (r"\ln x", r"\log x", [(r"\ln", r"\log")]),
    (r"\dfrac{a}{b} + \tfrac{1}{2}", r"\frac{a}{b} + \frac{1}{2}", [(r"\dfrac", r"\frac"), (r"\tfrac", r"\frac")]),
    (r"\exp\left(-x\right)", r"\exp(-x)", [(r"\left(", "("), (r"\right)", ")")]),
    (r"\ln\left(1+\alpha\right)", r"\log(1+α)",
     [(r"\ln", r"\log"), (r"\left(", "("), (r"\alpha", "α"), (r"\right)", ")")]),
    (r"\exp \left( \sin\left(x\right) \right )", r"\exp ( \sin(x) )",
     [(r"\left(", "("), (r"\left(", "("), (r"\right)", ")"), (r"\right )", ")")]),
    (r"\cos\theta", r"\cos θ", [(r"\theta", " θ")]),
    (r"\ln\left(1+x\right) - \cos\theta", r"\log(1+x) - \cos θ",
     [(r"\ln", r"\log"), (r"\left(", "("), (r"\right)", ")"), (r"\theta", " θ")]),
    (r"\frac{x - \mu}{\sqrt{\sigma^2 + \epsilon}}", r"\frac{x - μ}{\sqrt{σ^2 + ϵ}}",
     [(r"\mu", "μ"), (r"\sigma", "σ"), (r"\epsilon", "ϵ")]),
]


@pytest.mark.parametrize("written, rewritten, rewrites", REWRITES)
def test_paper_tex_rewrites_what_is_not_in_doubt_and_lists_every_rewrite(written, rewritten, rewrites):
    assert quorlin.paper_tex(written) == (rewritten, rewrites)
    assert quorlin.paper_tex(rewritten) == (rewritten, [])
    quorlin.Formula.from_tex(rewritten)  # reads


# Forms the reader refuses as ambiguous: left as written, still refused with
# their hints. Around them, what is not in doubt is still rewritten.
LEFT = [r"a \cdot b", r"a \times b", r"2\pi r", r"e^{x}", "x_0", "|x|", r"\sin^2 x", r"\max(a,b)", r"\hat{x}",
        r"\exp\left(x\right]", r"\sqrt\left(x\right)", r"f\left(x\right)\left(y\right)"]


@pytest.mark.parametrize("tex", LEFT)
def test_paper_tex_leaves_ambiguous_forms_to_the_user(tex):
    assert quorlin.paper_tex(tex) == (tex, [])
    assert refusal(tex).hint is not None or tex.startswith(("\\exp", "\\sqrt", "f"))
    around, rewrites = quorlin.paper_tex(r"\mu + " + tex)
    assert around == "μ + " + tex and rewrites == [(r"\mu", "μ")]


def tex_that_reads():
    """Every TeX example that docs/tex.md says reads."""
    for block in re.findall(r"```tex\n(.*?)```", (ROOT / "docs" / "tex.md").read_text(encoding="utf-8"), re.S):
        for line in block.splitlines():
            formula, _, said = line.partition(" % ")
            if said.strip().startswith(("reads", "is ")):
                yield formula.rstrip()


@pytest.mark.parametrize("tex", [*tex_that_reads(), r"\mathrm{mu}", r"\mathrm{x\_sigma}·\operatorname{ln}(x)",
                                 r"\sin(x) % \mu in a comment", r"\pi", r"x·y"])
def test_tex_that_reads_comes_back_unchanged(tex):
    assert quorlin.paper_tex(tex) == (tex, [])


@pytest.mark.parametrize("tex", [r"\mul + \lnot + \mup", r"\\mu", r"\text{\mu}", r"\operatorname{\alpha}", r"\lnx",
                                 r"\dfracx", "x % \\mu\n"])
def test_commands_are_read_as_tex_reads_them(tex):
    # \mu inside \mul, \ln inside \lnot, mu after a line break \\, and
    # commands inside a name or text are no commands to rewrite.
    assert quorlin.paper_tex(tex) == (tex, [])


def test_an_escaped_percent_starts_no_comment():
    assert quorlin.paper_tex(r"a \% \ln") == (r"a \% \log", [(r"\ln", r"\log")])
    assert quorlin.paper_tex(r"a % \ln") == (r"a % \ln", [])


def test_every_greek_letter_reads_as_one_variable():
    letters = set(_paper_tex.GREEK.values())
    assert len(letters) == len(_paper_tex.GREEK) and "pi" not in _paper_tex.GREEK
    for command, letter in _paper_tex.GREEK.items():
        tex, rewrites = quorlin.paper_tex("\\" + command)
        assert (tex, rewrites) == (letter, [("\\" + command, letter)])
        assert ir_of(tex) == {"op": "FreeVariable", "name": letter}


def test_paper_tex_reads_text_only():
    with pytest.raises(TypeError):
        quorlin.paper_tex(b"\\mu")


# -- fifteen formulas as papers write them -------------------------------------

# Each as a paper writes it; with what the reader refuses after paper_tex
# (None: it reads) and the form its hint names.
PAPERS = [
    ("softmax", r"\frac{\exp(x_i)}{\sum_{j=1}^{n} \exp(x_j)}", "unsupported native component: binder TeX parser",
     r"\sum"),
    ("layer norm", r"\frac{x - \mu}{\sqrt{\sigma^2 + \epsilon}}", None, None),
    ("Adam's update", r"\theta - \frac{\alpha \hat{m}}{\sqrt{\hat{v}} + \epsilon}",
     "invalid semantic document: UNRESOLVED_TEX_COMMAND", r"\hat{m}"),
    ("Gaussian density", r"\frac{1}{\sigma\sqrt{2\pi}} \exp\left(-\frac{(x-\mu)^2}{2\sigma^2}\right)",
     "invalid semantic document: AMBIGUOUS_NOTATION: juxtaposition or multi-letter symbol", r"σ\sqrt"),
    ("KL divergence", r"\sum_{i} p_i \log\frac{p_i}{q_i}",
     "invalid semantic document: finite sum requires an explicit lower bound", r"\sum_{i}"),
    ("GELU", r"\frac{x}{2}\left(1 + \tanh\left(\sqrt{\frac{2}{\pi}}\left(x + 0.044715 x^3\right)\right)\right)",
     "invalid semantic document: AMBIGUOUS_FORMULA_PARSE: trailing tokens", r"}\left("),
    ("attention", r"\mathrm{softmax}\left(\frac{QK^\top}{\sqrt{d_k}}\right)V",
     "invalid semantic document: AMBIGUOUS_NOTATION: undeclared subscript role", "d_k"),
    ("cross-entropy", r"-\sum_{i=1}^{n} y_i \log p_i", "unsupported native component: binder TeX parser", r"-\sum"),
    ("Runge-Kutta step", r"y_n + \frac{h}{6}\left(k_1 + 2k_2 + 2k_3 + k_4\right)",
     "invalid semantic document: AMBIGUOUS_NOTATION: undeclared subscript role", "y_n"),
    ("Newton's iteration", r"x - \frac{f(x)}{f'(x)}", "invalid semantic document: AMBIGUOUS_NOTATION: overloaded notation",
     "f'(x)"),
    ("Kahan sum", r"c = (t - s) - y", "invalid semantic document: unsupported TeX token", "="),
    ("logistic derivative", r"\sigma(x)\left(1 - \sigma(x)\right)",
     "invalid semantic document: AMBIGUOUS_FORMULA_PARSE: trailing tokens", r")\left("),
    ("log-sum-exp", r"\log\sum_{i=1}^{n} e^{x_i}", "unsupported native component: binder TeX parser", r"\log\sum"),
    ("variance", r"\frac{1}{n}\sum_{i=1}^{n} (x_i - \mu)^2", "unsupported native component: binder TeX parser",
     r"\sum"),
    ("Taylor term", r"\frac{f^{(n)}(a)}{n!}(x - a)^n",
     "invalid semantic document: unsupported TeX token", "n!"),
]


def test_fifteen_paper_formulas_how_many_paper_tex_makes_readable():
    assert len(PAPERS) == 15
    read_as_written = read_after = 0
    for name, written, refused, form in PAPERS:
        try:
            quorlin.Formula.from_tex(written)
            read_as_written += 1
        except quorlin.QuorlinError:
            pass
        tex, rewrites = quorlin.paper_tex(written)
        assert quorlin.paper_tex(tex) == (tex, []), name
        if refused is None:
            quorlin.Formula.from_tex(tex)
            read_after += 1
            continue
        error = refusal(tex)
        assert error.text == refused, name
        if form is None:
            assert error.hint is None, name
        else:
            assert error.hint.startswith(f"`{form}`"), name
    # None reads as a paper writes it; paper_tex makes one readable (layer
    # norm's Greek letters). The rest stay refused for what only the user
    # can decide: side-by-side operands, subscripts, sums inside a formula,
    # primes, accents and equations.
    assert (read_as_written, read_after) == (0, 1)


def test_the_docstring_examples_hold():
    import doctest
    assert doctest.testmod(_paper_tex).failed == 0


def test_paper_tex_drops_the_parentheses_the_hint_names_on_random_texts():
    # paper_tex reads a text in one pass and the hint as far as it needs:
    # both take the same \left( ... \right) for a call's parentheses.
    import random
    pieces = [r"\left(", r"\right)", r"\left[", r"\right]", r"\left (", r"\right )", r"\exp", r"\ln", r"\sin",
              r"\mu", r"\mathrm{", r"\\", "%", "\n", "x", " ", "{", "}", "(", ")"]
    generator = random.Random(114)
    for _ in range(3000):
        text = "".join(generator.choice(pieces) for _ in range(generator.randrange(1, 16)))
        scan = _paper_tex._Scan(text)
        named = []
        index = -1
        while scan.has(index + 1):
            index += 1
            if scan.names[index] not in _paper_tex.FUNCTIONS:
                continue
            spans = _paper_tex._parenthesized_call(scan, index)
            if spans is not None:
                left, opening, right, closing = spans
                named += [(left, text[left:opening + 1]), (right, text[right:closing + 1])]
        _, rewrites = quorlin.paper_tex(text)
        assert [written for _, written in sorted(named)] == [
            written for written, rewritten in rewrites if rewritten in "()"], text


def test_paper_tex_of_its_own_answer_rewrites_nothing_on_random_texts():
    import random
    pieces = [r"\mu", r"\Sigma", r"\ln", r"\dfrac", r"\left(", r"\right)", r"\left[", r"\right]", r"\exp", r"\sin",
              r"\theta", r"\mathrm{", r"\operatorname{", r"\\", r"\%", "%", "\n", r"\lnot", r"\mul", r"\pi", "x", " ",
              "{", "}", "(", ")", "2", "\\"]
    generator = random.Random(110)
    for _ in range(3000):
        text = "".join(generator.choice(pieces) for _ in range(generator.randrange(1, 14)))
        tex, rewrites = quorlin.paper_tex(text)
        assert quorlin.paper_tex(tex) == (tex, []), text
        assert (tex == text) == (rewrites == []), text
        # Each rewrite names a span of the text as written.
        assert all(written in text for written, _ in rewrites), text
