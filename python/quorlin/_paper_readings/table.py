"""The one table of readings, and what a reading records: the entry of each
place a reading applied, and the formula read with them."""

from __future__ import annotations

from dataclasses import dataclass
from typing import Any, Dict, Iterable, List, NamedTuple, Optional, Tuple

from .._api import _READING, Formula, FormulaWithAssumptions
from .._paper_tex import page_table


@dataclass(frozen=True)
class Reading:
    """One row of the table of readings of docs/tex.md.

    ``name`` is what a caller names in ``readings=``; ``written`` is what
    papers write, ``read_as`` how the reading reads it, ``assumes`` what the
    result then rests on, ``names`` the names it makes, ``refused`` what it
    still refuses. ``common`` marks the readings of
    :data:`COMMON_READINGS`; ``always`` the rows that are no choice but the
    reader's own rule, applied without being named.
    """

    name: str
    written: str
    read_as: str
    assumes: str
    names: str
    refused: str
    common: bool = True
    always: bool = False

    def cells(self) -> Tuple[str, ...]:
        """The row's cells on the page."""
        return (f"`{self.name}`", self.written, self.read_as, self.assumes, self.names, self.refused)


#: Where the page's table stands.
ANCHOR = "docs/tex.md#readings-of-paper-tex"

#: The header of the table on the page.
TABLE_HEADER = "| Reading | What papers write | Read as | It assumes | Names it makes | Stays refused |"

READINGS: Tuple[Reading, ...] = (
    Reading("IMPLICIT_PRODUCT", r"`2\pi r`, `\frac{1}{2} m v^2`, `σ\sqrt{T}`, `p(1-p)`",
            r"a product: `2·\pi·r`; a name before `(` is a call only when `functions=` states it or it is "
            r"a function command, so `p(1-p)` is `p·(1-p)`",
            "operands side by side multiply", "—",
            r"a factor side by side after `/` (`a/b c`), a number after a factor (`x 2`), a factor after an "
            r"unparenthesized function argument (`\sin x y`), a name with a superscript before `(` "
            r"(`f^{-1}(x)`), a run of letters spelling a function (`sin x`)"),
    Reading("LETTER_RUN_NAME", r"`llf`, `rate`, `values_t`: letters written together", r"one name: `\mathrm{llf}`, "
            r"`\mathrm{values}_t`; named with IMPLICIT_PRODUCT, the product of the letters, but in "
            r"`verify_code`, where a run spelling a name of the code is that name (NAME_FROM_CODE) whatever is named",
            "letters written together spell one name", "the run", "a run that spells a function (`sin x`)",
            common=False),
    Reading("NAME_FROM_CODE", r"`-2 llf + 2 k` checked by `verify_code` against code that names `llf`",
            r"one name, `\mathrm{llf}`: a run of letters spelling a name of the code is that name, whatever "
            r"readings are named",
            "the paper's letters written together name what the code names so", "the run",
            "a run that spells a function (`sin x`); outside `verify_code`", common=False, always=True),
    Reading("DOT_PRODUCT_SCALAR", r"`a \cdot b`, `a \times b`, `a * b`", "`a·b`",
            r"`\cdot`, `\times` and `*` stand between scalars", "—", r"`x^*`, `a^{*}` (a conjugate or a label)"),
    Reading("ELEMENTWISE_PRODUCT", r"`m \odot x`, `\frac{m \odot x}{1-p}`, `(1 - z_t) \odot h_{t-1}`",
            "`m·x`, the product of one element of each; the entry says so",
            r"`\odot` stands between arrays of one shape, and the formula is read for one element of them",
            "—", r"`\otimes`, `\circ` between factors", common=False),
    Reading("E_IS_EXP", r"`e^{-x^2/2}`, `\mathrm{e}^{x}`", r"`\exp(-x^2/2)`",
            "e is Euler's number wherever it is raised to a power (also `e^{2}`, else the variable e squared)",
            "—", "`e^{u}` where a bare `e` also stands in the formula"),
    Reading("SUBSCRIPT_NAME", r"`\theta_t`, `E_a`, `d_k`, `\theta_{t-1}`, `\mu_\mathcal{B}`",
            "one name each", "the subscript labels, it indexes nothing",
            "`θ_t`, `E_a`, `d_k`, `θ_{t-1}`: base, `_`, and the subscript as written (braced unless it is "
            r"letters and digits); a styled subscript (`\mathcal{B}`, `\mathbf{w}`) as the letter it styles, "
            r"`μ_B`, which the entry says",
            r"a subscript holding a binder's symbol on a base a binder indexes (`z_i` beside "
            r"`\sum_{i=1}^{n} z_i`: `SUBSCRIPT_INDEX`; `r_f` beside `\sum_{i=1}^{n} r_i` reads as the name r_f where "
            r"`SUBSCRIPT_INDEX` is not named), a subscript holding a command other than `\mathrm`, `\text` or a "
            r"style, or on what is no name (`(a+b)_i`, `\sin_2`)"),
    Reading("SUBSCRIPT_INDEX", r"`z_i` beside `\sum_{j=1}^{K} e^{z_j}`; `x_{i+1}` in a sum over i",
            "the indexed value z[i] (IR IndexedValue), its index free or bound",
            "the base is the array the binder indexes",
            "—", "`w_{ij}` (two indices or a product: write `w_{i,j}`)"),
    Reading("SUM_RANGE", r"`\sum_i x_i`, `\prod_k`, `\sum x_i`", r"`\sum_{i=1}^{n} x_i`; with no index written, over "
            "the one letter the body's subscripts index with",
            "the index runs from 1 to n",
            "n, or a fresh name (N, n_2, ...) when n is taken; the entry names it and `names=` may rename it",
            r"a lower bound without an upper one (`\sum_{i=0}`)", common=False),
    Reading("PRIME_NAME", r"`f'(x)`, `y'`", r"`\operatorname{fprime}(x)`, the name `yprime`; with `functions=f`, "
            r"`f(x_n)` beside `f'(x_n)` is a call of f (the prime names fprime, no variable f)",
            "fprime is a function of its own: its relation to f is not checked",
            "the name with `prime` for each prime", r"a prime on what is no name (`(a+b)'`)", common=False),
    Reading("ACCENT_NAME", r"`\hat{m}`, `\bar{x}`, `\tilde{y}`, `\hat{m}_t`",
            "one name each", "the accent names a quantity, it computes nothing (no mean, no estimate)",
            r"`m_hat`, `x_bar`, `y_tilde` (the accent's command), `m_hat_t` with `SUBSCRIPT_NAME`",
            r"an accent over more than one letter (`\hat{xy}`)"),
    Reading("BAR_MEAN", r"`\bar{y}` beside `\sum_{i=1}^{n} y_i`, `\overline{x}`",
            r"the mean of y over the one range that binds y's index: `\frac{\sum_{j=1}^{n} y_j}{n}` (a range from a "
            r"to b: divided by b - (a) + 1); the entry says so",
            "the bar is the mean of the array it stands over, over the whole range the formula indexes it by",
            "—", r"a bar over a letter no sum or product indexes, or that two ranges index (`ACCENT_NAME` reads it); "
            r"`\bar{y}_t`", common=False),
    Reading("DEFINITION_RHS", r"`y_{n+1} = y_n + h f(t_n, y_n)`, `f(x) = x^2`, `E = mc^2`, `P(X = k) = …`, "
            r"`s^2 = …`, `y_k^{LS} = …`",
            "the right side; the left side, one term, is a label, recorded as written; in a chain `A = B = C`, "
            "the last side, every side before it its label",
            "the formula is what the right side computes",
            "—", r"a left side that is a sum or difference (`a^2+b^2=c^2`)"),
    Reading("BRACKETS_GROUP", r"`[a+b]c`, `\left[1 - x\right]`", "`(a+b)·c`",
            "brackets group, as parentheses", "—", r"`\{…\}`, intervals (`[0, 1)`)"),
    Reading("NORM", r"`\|x\|`, `\|x\|_2`, `\lVert x \rVert^2`",
            r"`\sqrt{\sum_{i=1}^{n} x_i^{2}}`: the root of the sum of the squares of x's elements over its whole "
            "length, n as `SUM_RANGE` names it; the entry says so",
            "x is an array and the norm is the Euclidean one",
            "n, or a fresh name (N, n_2, ...) when n is taken",
            r"a norm of what is no one letter (`\|x - y\|`: write `\sqrt{\sum_{i=1}^{n} (x_i - y_i)^2}`), another "
            r"norm (`\|x\|_1`, `\|x\|_\infty`), a norm inside a norm", common=False),
    Reading("BARS_ABS", r"`|x - y|`, `\left|x\right|`", r"`\abs{x - y}`",
            "bars are the absolute value (of a scalar)", "—",
            r"a norm (`\lVert x\rVert`), a bar right after an operand (`|a|b|c|` pairs two ways)"),
    Reading("FUNC_POWER", r"`\sin^2 x`, `\log^{2}(n)`", r"`\sin(x)^{2}`",
            "a power on a function's name raises its value", "—",
            r"`\sin^{-1}`, `\sin^{n}` (inverse or symbolic)"),
    Reading("FUNC_ARG_FACTOR", r"`\log \frac{p}{q}`, `\sin x^2`, `\log \sum_{i=1}^{n} x_i`",
            r"`\log(\frac{p}{q})`: the next factor, with its scripts, is the argument",
            "the argument ends where the factor does", "—",
            r"another factor side by side after the argument (`\sin 2x`, `\log 2\pi\sigma^2`), which convention "
            r"reads otherwise; a function command may follow (`\sin x \cos y`)"),
    Reading("MATHRM_CALL", r"`\mathrm{softmax}(z)`", r"`\operatorname{softmax}(z)`, a call",
            "a name in `\\mathrm` before `(` is a function", "the function's name", "—"),
    Reading("FACTORIAL_CALL", "`n!`, `(n-k)!`", r"`\operatorname{factorial}(n)`",
            "n! is an opaque function: nothing is computed of it", "factorial", "`n!!`, `x^2!`",
            common=False),
    Reading("BINOMIAL", r"`\binom{n}{k}`, `\tbinom{n}{2}`",
            r"`\frac{\operatorname{factorial}(n)}{\operatorname{factorial}(k)·\operatorname{factorial}(n - k)}`, as "
            "`extract` reads `math.comb(n, k)`",
            "n and k are whole numbers, k at most n; factorial is the opaque function of `FACTORIAL_CALL`",
            "factorial", r"`{n \choose k}`", common=False),
    Reading("MAX_MIN", r"`\max(0, x)`, `\min(a, b, c)`, `\max_i |y_i - \hat{y}_i|`, `\max(|y_i - \hat{y}_i|)`",
            "the IR's Maximum (Minimum) of the arguments, folded from the left, as `extract` reads `max(a, b, c)`; "
            r"over an index (`\max_i`, `\max_{i=1}^{n}`, or one argument its subscripts index by one letter), the "
            "IR's FiniteMaximum (FiniteMinimum) of the body over the index's range, from 1 to n as `SUM_RANGE` reads "
            r"`\sum_i` where no bound is written, as `extract` reads `np.max`",
            "the arguments are numbers; over an index, the body runs to the end of its group, as a sum's does", "—",
            r"`\max x`, `\max(x)` (a collection whose elements are not listed), `\max(x_i y_j)` (over which index)"),
    Reading("CASES", r"`\begin{cases} \frac{1}{2}a^2 & \text{if } |a| \le \delta \\ \delta(|a| - \frac{1}{2}\delta) & "
            r"\text{otherwise} \end{cases}`",
            r"IfThenElse, the rows in order: the first condition that holds chooses, as `extract` reads "
            r"`if`/`elif`/`else`; conditions compare with `<`, `>`, `=`, `\le`, `\ge`, `\ne` (chained, or joined by "
            r"one of `\text{and}`, `\land`, `\text{or}`, `\lor`), after `\text{if}` or bare",
            r"the rows are read in order; without `\text{otherwise}`, the last row's condition holds wherever none "
            "above does (the entry names it)", "—",
            r"a condition that is no comparison (`x \in S`), and mixed with or, `\text{if $x>0$}`, one row, other "
            r"environments (`array`, `matrix`)"),
    Reading("SUPERSCRIPT_LABEL", r"`E^0`, `E^\circ`, `G^{\ominus}`, `E^\circ_{cell}`",
            r"one name, the base with 0 after it (for `\circ` and `\ominus` alike): `E0`; `E0_cell` with "
            "`SUBSCRIPT_NAME`",
            "the superscript labels a standard state, it is no power (unnamed, `E^0` is refused, not the power 0)",
            "`E0`, `G0`, `E0_cell`",
            r"`90^\circ`, `E^{\circ\prime}`; on what is no name a superscript 0 stays the power 0 (`(a+b)^0`)",
            common=False),
    Reading("SYMBOLIC_POWER", "`x^{nt}`, `(1+r)^{n}`, `θ^{t}`, `x^{-1}`, `x^0`",
            "a power; the entry says \"x^{t} read as x to the power t\" (`x^0` on a name, where "
            "`SUPERSCRIPT_LABEL` is not named, the power 0)",
            "the superscript is an exponent: no iteration label, inverse or transpose",
            "—", r"`^{T}`, `^{\top}`, `^{(k)}`, `^{*}`, `^{\dagger}`, `f^{-1}(x)`", common=False),
    Reading("SENTENCE_PUNCTUATION", r"`\frac{1}{n}\sum_{i=1}^{n} x_i.`, `x^2,`, `a + b\;;`, "
            r"`\frac{1}{x} \quad x \ne 0`",
            r"the formula before them: a `.`, `,` or `;` that ends it (with the spaces `\,`, `\;` around) and a "
            r"`\quad` outside every group with all that follows it are dropped, and the entry says what was",
            "the punctuation ends the sentence the formula stands in, and what follows a `\\quad` is a remark "
            "on the formula (a condition, a range), not part of what it computes",
            "—", r"punctuation inside the formula (`f(x,)`), a `\quad` inside a group", common=False, always=True),
    Reading("BINDER_BODY", r"`\frac{1}{n}\sum_{i=1}^{n} x_i`, `-\sum_c y_c \log p_c`, `\sqrt{\sum_{i=1}^{n} x_i^2}`",
            r"a sum, product, integral, limit or derivative that does not stand first is read as a text of its "
            r"own, its IR composed around",
            "its body runs to the end of its group or formula, as the reader's rule has it: "
            r"`\frac{1}{n}\sum_i x_i - \bar{x}` is (1/n)·Σ(x_i − x̄)",
            "—", "a binder over a symbol that is not one ASCII letter", common=False, always=True),
)

BY_NAME: Dict[str, Reading] = {reading.name: reading for reading in READINGS}


def known_readings(names: Iterable[str]) -> None:
    """Raises ValueError, naming the readings there are, where a name is
    none of them."""
    unknown = [name for name in names if name not in BY_NAME]
    if unknown:
        raise ValueError(f"no reading is named {', '.join(map(repr, unknown))}: the readings are "
                         f"{', '.join(BY_NAME)}")

#: The readings most papers' conventions agree on, for ``readings=``. None
#: is applied unless named: naming this list names each of them.
COMMON_READINGS: Tuple[str, ...] = tuple(r.name for r in READINGS if r.common and not r.always)


def markdown_table() -> str:
    """The table of readings of docs/tex.md, as the page holds it."""
    return page_table(TABLE_HEADER, (row.cells() for row in READINGS))


# -- what a reading recorded --------------------------------------------------

class ReadingEntry(NamedTuple):
    """One place a reading applied: ``reading`` (its name), ``start`` and
    ``end`` (the span in the written text), ``written`` (the text there) and
    ``became`` (what it was read as). ``text`` is the assumption it becomes
    on a verification's result."""

    reading: str
    start: int
    end: int
    written: str
    became: str

    @property
    def text(self) -> str:
        """``READING NAME: written read as became``."""
        return f"{_READING}{self.reading}: {self.written} read as {self.became}"


class PaperFormula(FormulaWithAssumptions):
    """A formula read from paper TeX under named readings.

    ``formula`` is the :class:`~quorlin.Formula`; ``tex`` the text as
    written; ``strict_tex`` the strict TeX it became, which the library's
    reader reads (None where the IR was composed, as no strict TeX holds
    it); ``rewrites`` the ``(written, rewritten)`` pairs of
    :func:`~quorlin.paper_tex`; ``readings`` one :class:`ReadingEntry` per
    place a reading applied. ``assumptions`` are the texts these entries
    become on a verification's result. ``range_bound`` is the name a
    reading gave the bound of a range the paper writes without one (a
    SUM_RANGE bound: ``n``, or ``N`` where the paper writes n), a name the
    paper does not write, None where no such name stands in the formula
    (or ``names=`` renamed it). ``verify_pair`` and ``verify`` take a
    PaperFormula wherever they take a formula. ``close()`` frees the
    formula.
    """

    __slots__ = ("tex", "formula", "strict_tex", "rewrites", "readings", "range_bound")

    def __init__(self, tex: str, formula: "Formula", strict_tex: Optional[str], rewrites: List[Tuple[str, str]],
                 readings: Tuple[ReadingEntry, ...], range_bound: Optional[str] = None) -> None:
        self.tex = tex
        self.formula = formula
        self.strict_tex = strict_tex
        self.rewrites = rewrites
        self.readings = readings
        self.range_bound = range_bound

    @property
    def assumptions(self) -> List[str]:
        """One assumption text per reading entry, in the order they stand."""
        return [entry.text for entry in self.readings]

    @property
    def ir(self) -> Any:
        """The formula's expression IR."""
        return self.formula.ir

    @property
    def free_names(self) -> Tuple[str, ...]:
        """The formula's free names, sorted, as :attr:`Formula.free_names`
        gives them: the names ``names=`` renamed, a SUM_RANGE bound's among
        them."""
        return self.formula.free_names

    def close(self) -> None:
        """Frees the formula."""
        self.formula.close()

    def __enter__(self) -> "PaperFormula":
        return self

    def __exit__(self, *exc: object) -> None:
        self.close()

    def _repr_latex_(self) -> str:
        return self.formula._repr_latex_()

    def __repr__(self) -> str:
        names = ", ".join(entry.reading for entry in self.readings) or "no reading"
        return f"<quorlin.PaperFormula {self.tex[:40]!r} ({names})>"
