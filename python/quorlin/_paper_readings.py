"""Paper TeX read under readings the caller names.

Papers write formulas in conventions every reader applies without thinking:
``\\frac{1}{2} m v^2`` is a product, ``e^{-x}`` the exponential, ``\\theta_t``
one name, the left side of ``y_{n+1} = y_n + h f(t_n, y_n)`` a label. The
library's reader refuses each of them, since each could be read another way.
:func:`read_paper` reads such TeX once the caller names the conventions it
uses: one table, :data:`READINGS`, holds every reading (what papers write,
how it is read, what that assumes, the names it makes and what stays
refused), and docs/tex.md shows it (the package's tests check the page
against :func:`markdown_table`, row for row).

The text is read as text, in passes that read in order: :func:`paper_tex`,
then a syntax tree of the TeX as papers write it (nothing decided), then one
pass that decides each place a reading applies to, or refuses it, and writes
strict TeX. The library's reader reads that TeX. Where strict TeX cannot
hold the formula (a sum that does not stand first, a symbolic power, an
indexed value with a free index), each such part is read as a text of its
own by the library's reader, and the IR is composed around it: a free
variable stands in its place in the text around, and is then replaced by the
part's IR. Nothing here evaluates anything.
"""

from __future__ import annotations

import itertools
import json
import re
from dataclasses import dataclass
from typing import (Any, Callable, Dict, Iterable, Iterator, List, Mapping, NamedTuple, Optional,
                    Sequence, Set, Tuple, Union)

from ._api import Context, Formula, FormulaWithAssumptions, _with_context
from ._paper_tex import hint_for, page_table, paper_tex
from .errors import PaperTexRefused, QuorlinError

__all__ = ["read_paper", "PaperFormula", "ReadingEntry", "Reading", "READINGS", "COMMON_READINGS",
           "markdown_table"]


# -- the table ----------------------------------------------------------------

@dataclass(frozen=True)
class Reading:
    """One row of the table of readings of docs/tex.md.

    ``name`` is what a caller names in ``readings=``; ``written`` is what
    papers write, ``read_as`` how the reading reads it, ``assumes`` what the
    result then rests on, ``names`` the names it makes, ``refused`` what it
    still refuses. ``common`` marks the readings of
    :data:`COMMON_READINGS`; ``always`` the one row that is no choice but the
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
    Reading("DOT_PRODUCT_SCALAR", r"`a \cdot b`, `a \times b`", "`a·b`",
            r"`\cdot` and `\times` stand between scalars", "—", "`*`"),
    Reading("E_IS_EXP", r"`e^{-x^2/2}`, `\mathrm{e}^{x}`", r"`\exp(-x^2/2)`",
            "e is Euler's number wherever it is raised to a power (also `e^{2}`, else the variable e squared)",
            "—", "`e^{u}` where a bare `e` also stands in the formula"),
    Reading("SUBSCRIPT_NAME", r"`\theta_t`, `E_a`, `d_k`, `\theta_{t-1}`",
            "one name each", "the subscript labels, it indexes nothing",
            "`θ_t`, `E_a`, `d_k`, `θ_{t-1}`: base, `_`, and the subscript as written (braced unless it is "
            "letters and digits)",
            r"a subscript on a base a binder of the formula indexes (`SUBSCRIPT_INDEX`), a subscript holding a "
            r"command other than `\mathrm`, `\text`, or on what is no name (`(a+b)_i`, `\log_2`)"),
    Reading("SUBSCRIPT_INDEX", r"`z_i` beside `\sum_{j=1}^{K} e^{z_j}`; `x_{i+1}` in a sum over i",
            "the indexed value z[i] (IR IndexedValue), its index free or bound",
            "the base is the array the binder indexes",
            "—", "`w_{ij}` (two indices or a product: write `w_{i,j}`)"),
    Reading("SUM_RANGE", r"`\sum_i x_i`, `\prod_k`", r"`\sum_{i=1}^{n} x_i`",
            "the index runs from 1 to n",
            "n, or a fresh name (N, n_2, ...) when n is taken; the entry names it and `names=` may rename it",
            r"a lower bound without an upper one (`\sum_{i=0}`)", common=False),
    Reading("PRIME_NAME", r"`f'(x)`, `y'`", r"`\operatorname{fprime}(x)`, the name `yprime`",
            "fprime is a function of its own: its relation to f is not checked",
            "the name with `prime` for each prime", r"a prime on what is no name (`(a+b)'`)", common=False),
    Reading("ACCENT_NAME", r"`\hat{m}`, `\bar{x}`, `\tilde{y}`, `\hat{m}_t`",
            "one name each", "the accent names a quantity, it computes nothing (no mean, no estimate)",
            r"`m_hat`, `x_bar`, `y_tilde` (the accent's command), `m_hat_t` with `SUBSCRIPT_NAME`",
            r"an accent over more than one letter (`\hat{xy}`)"),
    Reading("DEFINITION_RHS", r"`y_{n+1} = y_n + h f(t_n, y_n)`, `f(x) = x^2`, `E = mc^2`",
            "the right side; the left side is a label",
            "the formula is what the right side computes",
            "—", r"a left side that is no name, subscripted name or `f(names)` (`a^2+b^2=c^2`), two `=`"),
    Reading("BRACKETS_GROUP", r"`[a+b]c`, `\left[1 - x\right]`", "`(a+b)·c`",
            "brackets group, as parentheses", "—", r"`\{…\}`, intervals (`[0, 1)`)"),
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
    Reading("SYMBOLIC_POWER", "`x^{nt}`, `(1+r)^{n}`, `θ^{t}`, `x^{-1}`",
            "a power; the entry says \"x^{t} read as x to the power t\"",
            "the superscript is an exponent: no iteration label, inverse or transpose",
            "—", r"`^{T}`, `^{\top}`, `^{(k)}`, `^{*}`, `^{\dagger}`, `f^{-1}(x)`", common=False),
    Reading("BINDER_BODY", r"`\frac{1}{n}\sum_{i=1}^{n} x_i`, `-\sum_c y_c \log p_c`, `\sqrt{\sum_{i=1}^{n} x_i^2}`",
            r"a sum, product, integral, limit or derivative that does not stand first is read as a text of its "
            r"own, its IR composed around",
            "its body runs to the end of its group or formula, as the reader's rule has it: "
            r"`\frac{1}{n}\sum_i x_i - \bar{x}` is (1/n)·Σ(x_i − x̄)",
            "—", "a binder over a symbol that is not one ASCII letter", common=False, always=True),
)

_BY_NAME: Dict[str, Reading] = {reading.name: reading for reading in READINGS}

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
        return f"READING {self.reading}: {self.written} read as {self.became}"


class PaperFormula(FormulaWithAssumptions):
    """A formula read from paper TeX under named readings.

    ``formula`` is the :class:`~quorlin.Formula`; ``tex`` the text as
    written; ``strict_tex`` the strict TeX it became, which the library's
    reader reads (None where the IR was composed, as no strict TeX holds
    it); ``rewrites`` the ``(written, rewritten)`` pairs of
    :func:`~quorlin.paper_tex`; ``readings`` one :class:`ReadingEntry` per
    place a reading applied. ``assumptions`` are the texts these entries
    become on a verification's result. ``verify_pair`` and ``verify`` take a
    PaperFormula wherever they take a formula. ``close()`` frees the
    formula.
    """

    __slots__ = ("tex", "formula", "strict_tex", "rewrites", "readings")

    def __init__(self, tex: str, formula: "Formula", strict_tex: Optional[str], rewrites: List[Tuple[str, str]],
                 readings: Tuple[ReadingEntry, ...]) -> None:
        self.tex = tex
        self.formula = formula
        self.strict_tex = strict_tex
        self.rewrites = rewrites
        self.readings = readings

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


# -- reading the text: tokens -------------------------------------------------

_SPACE = "\t\n\x0b\x0c\r \x85\xa0\u1680\u2000-\u200a\u2028\u2029\u202f\u205f\u3000"
# Commands that set space or styles and mean nothing.
_SILENT = r"quad|qquad|displaystyle|textstyle|limits|nolimits"
_NAME_GROUPS = "mathrm|operatorname|text|textrm|mathit|mathtt|mathcal|mathbf|boldsymbol|mathbb|mathsf"
_TOKEN = re.compile(
    r"(?P<comment>%[^\n]*)"
    rf"|(?P<space>(?:[{_SPACE}]|~|\\[,;:!> ]|\\(?:{_SILENT})(?![A-Za-z]))+)"
    # The sizes of a delimiter, \left and \right too: each delimiter pairs
    # by its own character.
    r"|(?P<sized>\\(?:left|right|[bB]igg?[lrm]?)(?![A-Za-z]))"
    rf"|(?P<group>\\(?P<gname>{_NAME_GROUPS})[{_SPACE}]*\{{)"
    r"|(?P<cmd>\\[A-Za-z]+)"
    r"|(?P<csym>\\[\s\S]?)"
    r"|(?P<num>(?:[0-9]+(?:\.[0-9]*)?|\.[0-9]+)(?:[eE][+-]?[0-9]+)?)"
    r"|(?P<char>[\s\S])")

_BRACES = re.compile("[{}]")

# Delimiters written as commands, as the characters they set.
_DELIMITERS = {"lvert": "|", "rvert": "|", "vert": "|", "lbrack": "[", "rbrack": "]"}


class _Tok:
    __slots__ = ("kind", "text", "start", "end", "name", "content")

    def __init__(self, kind: str, text: str, start: int, end: int, name: str = "", content: str = "") -> None:
        self.kind = kind  # num, let, cmd, op, group
        self.text = text
        self.start = start
        self.end = end
        self.name = name
        self.content = content


class _Refused(Exception):
    """A place no reading reads: its span in the text read and why."""

    def __init__(self, start: int, end: int, reason: str) -> None:
        super().__init__(reason)
        self.start, self.end, self.reason = start, end, reason


#: How many tokens a formula read may hold: far more than any paper's formula,
#: few enough that reading one takes well under a second.
MAX_TOKENS = 10000


def _tokens(text: str) -> List[_Tok]:
    """The tokens of a text; more than :data:`MAX_TOKENS` are refused."""
    out: List[_Tok] = []
    position, size = 0, len(text)
    sized: Optional[int] = None  # where a \left, \right or size command before a delimiter starts
    while position < size:
        match = _TOKEN.match(text, position)
        assert match is not None
        kind, start, end = match.lastgroup, match.start(), match.end()
        position = end
        if kind in ("comment", "space"):
            continue
        if kind == "sized":
            sized = start if sized is None else sized
            continue
        if len(out) == MAX_TOKENS:
            raise _Refused(start, size, f"a formula of more than {MAX_TOKENS} tokens, more than read_paper reads")
        # The span starts at a \left, \right or size command before it.
        span_start = start if sized is None else sized
        sized = None
        if kind == "group":
            depth, close = 1, end
            for brace in _BRACES.finditer(text, end):
                depth += 1 if brace.group() == "{" else -1
                if not depth:
                    close = brace.end()
                    break
            if depth:
                raise _Refused(start, size, "an unclosed group")
            out.append(_Tok("group", text[start:close], span_start, close, match.group("gname"), text[end:close - 1]))
            position = close
        elif kind == "cmd":
            name = text[start + 1:end]
            if name in _DELIMITERS:
                out.append(_Tok("op", _DELIMITERS[name], span_start, end))
            else:
                out.append(_Tok("cmd", text[start:end], span_start, end, name))
        elif kind == "csym":
            raise _Refused(span_start, end, f"`{text[start:end]}`, a symbol no reading reads")
        elif kind == "num":
            out.append(_Tok("num", text[start:end], span_start, end))
        else:
            char = text[start]
            letter = char.isalpha() and (char.isascii() or ord(char) >= 170)
            out.append(_Tok("let" if letter else "op", char, span_start, end))
    return out


# -- reading the text: the syntax tree ----------------------------------------

class _Node:
    __slots__ = ("start", "end")


class _Num(_Node):
    __slots__ = ("text",)


class _Pi(_Node):
    __slots__ = ()


class _Let(_Node):
    __slots__ = ("char",)


class _Name(_Node):
    """A name in \\mathrm{...}; ``name`` None when it is not one the
    library's reader reads as a name (the reader then refuses it)."""
    __slots__ = ("name", "raw")


class _Label(_Node):
    """\\mathcal{L} and its kind: only a definition's label."""
    __slots__ = ("raw",)


class _Group(_Node):
    __slots__ = ("kind", "inner")  # kind: paren, bracket, brace


class _Abs(_Node):
    __slots__ = ("inner",)


class _Frac(_Node):
    __slots__ = ("num", "den")


class _Root(_Node):
    __slots__ = ("command", "arg")


class _Func(_Node):
    """A function command: \\sin, ..., \\log; ``arg_kind`` is paren, brace,
    bracket, run (one letter or digits, which the reader reads unbraced) or
    factor (any other factor, which FUNC_ARG_FACTOR reads)."""
    __slots__ = ("name", "power", "arg", "arg_kind")


class _Call(_Node):
    """A call the reader reads: \\operatorname{f}(...) or sin(...)."""
    __slots__ = ("name", "args", "spelled")


class _Apply(_Node):
    """A name before a parenthesis: a call or a product. ``post`` holds the
    scripts after the parenthesis."""
    __slots__ = ("head", "args", "group", "sup", "fact")


class _Script(_Node):
    """A subscript or superscript: its tokens, and its parse (None with the
    reason when it does not parse as expressions)."""
    __slots__ = ("tokens", "exprs", "error")


class _Postfix(_Node):
    __slots__ = ("base", "sub", "primes", "sup", "fact")


class _Accent(_Node):
    __slots__ = ("command", "letter")


class _Neg(_Node):
    __slots__ = ("operand",)


class _Chain(_Node):
    """Factors and what stands between them: "·", "/", "cdot", "times" or
    "juxt" (side by side)."""
    __slots__ = ("factors", "ops")


class _Sum(_Node):
    __slots__ = ("terms", "ops")


class _Binder(_Node):
    """\\sum, \\prod, \\int, \\lim or a derivative. ``lower`` None for a sum
    written without bounds; ``upper`` the string "infty" for \\infty. ``head_end``
    ends the part before the body; ``group`` names where the body ends."""
    __slots__ = ("kind", "symbol", "lower", "upper", "body", "head_end", "group")


class _Relation(_Node):
    __slots__ = ("lhs", "rhs", "op_end")


def _node(cls: type, start: int, end: int, **members: Any) -> Any:
    node = cls.__new__(cls)
    node.start, node.end = start, end
    for key, value in members.items():
        setattr(node, key, value)
    return node


# The library's function commands, which take an argument.
_FUNCTIONS = frozenset({"sin", "cos", "tan", "log", "exp", "sinh", "cosh", "tanh"})
# Names the reader calls when written bare before a parenthesis (sin(x)).
_BARE_CALLS = _FUNCTIONS | {"sqrt", "abs"}
# Runs of letters that spell an operator, which no product of letters means.
_OPERATOR_WORDS = _BARE_CALLS | {"ln", "max", "min", "arg", "det", "lim", "sup", "inf", "mod", "exp"}
_ACCENTS = frozenset({"hat", "bar", "tilde", "overline", "widehat", "widetilde", "dot", "ddot", "vec", "check",
                      "breve"})
_LABELS = frozenset({"mathcal", "mathbf", "boldsymbol", "mathbb", "mathsf"})
# Superscripts that are no exponent: a transpose, a conjugate, an iterate's label.
_NOT_EXPONENTS = frozenset({"T", "\\top", "\\intercal", "*", "\\ast", "\\dagger", "\\prime", "H"})
# How deep groups may nest: deeper TeX is refused, as the library refuses it.
_MAX_DEPTH = 100
_NESTING = "TeX nesting too deep"


class _Parser:
    """The syntax of TeX as papers write it, decided by TeX's own rules and
    the reader's precedence (a prefix minus binds tighter than · and /,
    looser than a power), with every choice a convention makes left in the
    tree for the readings to decide."""

    def __init__(self, tokens: List[_Tok]) -> None:
        self.t = tokens
        self.pos = 0
        self.limit = len(tokens)
        self.bars = 0
        self.depth = 0
        self.where = ["the formula"]
        self.partner: Dict[int, int] = {}
        opened: List[int] = []
        for index, token in enumerate(tokens):
            if token.kind == "op" and token.text == "{":
                opened.append(index)
            elif token.kind == "op" and token.text == "}":
                if not opened:
                    raise _Refused(token.start, token.end, "a closing brace without its opening one")
                self.partner[opened.pop()] = index
        if opened:
            token = tokens[opened[-1]]
            raise _Refused(token.start, token.end, "an unclosed brace")

    # -- tokens

    def peek(self, ahead: int = 0) -> Optional[_Tok]:
        index = self.pos + ahead
        return self.t[index] if index < self.limit else None

    def take(self) -> _Tok:
        token = self.t[self.pos]
        self.pos += 1
        return token

    @staticmethod
    def op(token: Optional[_Tok], text: str) -> bool:
        return token is not None and token.kind == "op" and token.text == text

    def end_of(self) -> int:
        """Where the text read so far ends."""
        return self.t[self.pos - 1].end if self.pos else 0

    def fail(self, token: Optional[_Tok], reason: str) -> "_Refused":
        if token is None:
            at = self.t[self.limit - 1].end if self.limit else 0
            return _Refused(at, at, reason)
        return _Refused(token.start, token.end, reason)

    def within(self, start: int, limit: int, read: Callable[[], Any]) -> Any:
        """``read()`` over tokens ``start`` to ``limit``, which it must use up."""
        saved = (self.pos, self.limit, self.bars)
        self.pos, self.limit, self.bars = start, limit, 0
        try:
            value = read()
            if self.pos < self.limit:
                raise self.fail(self.peek(), f"`{self.peek().text}` where nothing more was expected")
            return value
        finally:
            self.pos, self.limit, self.bars = saved

    def nested(self) -> "_Depth":
        return _Depth(self)

    # -- the grammar

    def formula(self) -> _Node:
        if not self.t:
            raise _Refused(0, 0, "an empty formula")
        left = self.expression()
        token = self.peek()
        if token is None:
            return left
        if self.op(token, "=") or (self.op(token, ":") and self.op(self.peek(1), "=")) or (
                token.kind == "cmd" and token.name == "coloneqq"):
            self.pos += 2 if self.op(token, ":") else 1
            op_end = self.end_of()
            right = self.expression()
            extra = self.peek()
            if extra is not None:
                raise self.fail(extra, "a second `=`: a chain of equations" if self.op(extra, "=")
                                else f"`{extra.text}` where the formula should end")
            return _node(_Relation, left.start, right.end, lhs=left, rhs=right, op_end=op_end)
        raise self.fail(token, f"`{token.text}` where the formula should end")

    def expression(self) -> _Node:
        with self.nested():
            token = self.peek()
            if self.op(token, "+"):
                raise self.fail(token, "a leading `+`")
            first = self.term()
            terms, ops = [first], []
            while True:
                token = self.peek()
                if not (self.op(token, "+") or self.op(token, "-")):
                    break
                self.pos += 1
                ops.append(token.text)
                terms.append(self.term())
            if not ops:
                return first
            return _node(_Sum, first.start, terms[-1].end, terms=terms, ops=ops)

    def term(self) -> _Node:
        first = self.unary()
        factors, ops = [first], []
        while True:
            token = self.peek()
            if token is None:
                break
            if self.op(token, "·") or self.op(token, "/") or (token.kind == "cmd" and token.name in ("cdot", "times")):
                self.pos += 1
                ops.append((token.name if token.kind == "cmd" else token.text, token.start, token.end))
                factors.append(self.unary())
            elif self.starts_factor(token):
                ops.append(("juxt", factors[-1].end, token.start))
                factors.append(self.postfix())
            else:
                break
        if not ops:
            return first
        return _node(_Chain, first.start, factors[-1].end, factors=factors, ops=ops)

    def starts_factor(self, token: _Tok) -> bool:
        if token.kind in ("num", "let", "group"):
            return True
        if token.kind == "cmd":
            return token.name not in ("cdot", "times", "to", "coloneqq")
        if token.kind == "op":
            if token.text == "|":
                if self.bars:
                    return False  # it closes the bars
                raise self.fail(token, "a bar right after an operand, which pairs with the bars around in more "
                                       "than one way")
            return token.text in "([{"
        return False

    def unary(self) -> _Node:
        minus: List[_Tok] = []
        while self.op(self.peek(), "-"):
            minus.append(self.take())
            if len(minus) + self.depth > _MAX_DEPTH:
                raise self.fail(minus[-1], _NESTING)
        node = self.postfix()
        for token in reversed(minus):
            node = _node(_Neg, token.start, node.end, operand=node)
        return node

    def postfix(self) -> _Node:
        base = self.atom()
        sub = sup = None
        primes = 0
        fact = False
        while True:
            token = self.peek()
            if self.op(token, "_"):
                if sub is not None:
                    raise self.fail(token, "a double subscript")
                self.pos += 1
                sub = self.script()
            elif self.op(token, "^"):
                if sup is not None:
                    raise self.fail(token, "a double superscript")
                self.pos += 1
                sup = self.script()
            elif self.op(token, "'"):
                if sup is not None or sub is not None:
                    raise self.fail(token, "a prime after a script")
                self.pos += 1
                primes += 1
            elif self.op(token, "!"):
                self.pos += 1
                if self.op(self.peek(), "!"):
                    raise self.fail(self.peek(), "a double factorial")
                fact = True
                break
            else:
                break
        end = self.end_of()
        if fact and sup is not None:
            raise _Refused(base.start, end, "a factorial of a power")
        name_like = isinstance(base, (_Let, _Name, _Accent, _Label))
        token = self.peek()
        if name_like and sup is None and not fact and self.op(token, "("):
            head = base if sub is None and not primes else _node(
                _Postfix, base.start, end, base=base, sub=sub, primes=primes, sup=None, fact=False)
            return self.apply(head)
        if sub is None and sup is None and not primes and not fact:
            return base
        return _node(_Postfix, base.start, end, base=base, sub=sub, primes=primes, sup=sup, fact=fact)

    def apply(self, head: _Node) -> _Node:
        group, args = self.arguments()
        sup = None
        fact = False
        token = self.peek()
        if self.op(token, "^"):
            self.pos += 1
            sup = self.script()
        elif self.op(token, "!"):
            self.pos += 1
            fact = True
        if self.op(self.peek(), "_") or self.op(self.peek(), "^") or self.op(self.peek(), "'"):
            raise self.fail(self.peek(), "a script after a call")
        return _node(_Apply, head.start, self.end_of(), head=head, args=args, group=group, sup=sup, fact=fact)

    def arguments(self) -> Tuple[_Group, List[_Node]]:
        """A parenthesis read as a call's arguments: its group (the one
        expression inside, or None) and the list of arguments."""
        opening = self.take()
        saved_bars, self.bars = self.bars, 0
        self.where.append("the parentheses")
        try:
            args: List[_Node] = []
            if not self.op(self.peek(), ")"):
                args.append(self.expression())
                while self.op(self.peek(), ","):
                    self.pos += 1
                    args.append(self.expression())
            closing = self.peek()
            if not self.op(closing, ")"):
                raise self.fail(closing, "an unclosed parenthesis")
            self.pos += 1
        finally:
            self.bars = saved_bars
            self.where.pop()
        inner = args[0] if len(args) == 1 else None
        group = _node(_Group, opening.start, closing.end, kind="paren", inner=inner)
        return group, args

    def script(self) -> _Script:
        token = self.peek()
        if token is None:
            raise self.fail(token, "a script with nothing after it")
        if self.op(token, "{"):
            close = self.partner[self.pos]
            start = self.pos + 1
            self.pos = close + 1
            return self.parsed_script(start, close, token.start, self.t[close].end)
        if token.kind == "num" and len(token.text) > 1:
            raise self.fail(token, f"`{token.text}` unbraced after `^` or `_`, which TeX sets as its first character "
                                   "alone")
        if token.kind in ("num", "let", "cmd") and not (token.kind == "cmd" and token.name in
                                                         ("frac", "sqrt", "sum", "prod", "int", "lim")):
            self.pos += 1
            return self.parsed_script(self.pos - 1, self.pos, token.start, token.end)
        raise self.fail(token, "a script TeX does not set as one character")

    def parsed_script(self, start: int, limit: int, begin: int, end: int) -> _Script:
        exprs: Optional[List[_Node]] = None
        error: Optional[_Refused] = None
        if start == limit:
            error = _Refused(begin, end, "an empty script")
        else:
            def read() -> List[_Node]:
                items = [self.expression()]
                while self.op(self.peek(), ","):
                    self.pos += 1
                    items.append(self.expression())
                return items
            try:
                self.where.append("the script")
                exprs = self.within(start, limit, read)
            except _Refused as refused:
                error = refused
            finally:
                self.where.pop()
        return _node(_Script, begin, end, tokens=self.t[start:limit], exprs=exprs, error=error)

    def group(self, closing: str, kind: str, where: str) -> _Node:
        opening = self.take()
        saved_bars, self.bars = self.bars, 0
        self.where.append(where)
        try:
            inner = self.expression()
            token = self.peek()
            if not self.op(token, closing):
                raise self.fail(token, "an unclosed parenthesis" if kind != "brace" else "an unclosed brace")
            self.pos += 1
        finally:
            self.bars = saved_bars
            self.where.pop()
        return _node(_Group, opening.start, token.end, kind=kind, inner=inner)

    def braced_or_token(self, where: str) -> _Node:
        """A macro's argument: a braced group, or the one token TeX takes."""
        token = self.peek()
        if self.op(token, "{"):
            return self.group("}", "brace", where)
        if token is not None and token.kind == "let":
            self.pos += 1
            return _node(_Let, token.start, token.end, char=token.text)
        if token is not None and token.kind == "num" and len(token.text) == 1:
            self.pos += 1
            return _node(_Num, token.start, token.end, text=token.text)
        raise self.fail(token, "an argument TeX takes as more than one character: brace it")

    def atom(self) -> _Node:
        token = self.peek()
        if token is None:
            raise self.fail(token, "an operand required")
        kind = token.kind
        if kind == "num":
            self.pos += 1
            return _node(_Num, token.start, token.end, text=token.text)
        if kind == "let":
            return self.letters()
        if kind == "group":
            return self.named_group()
        if kind == "cmd":
            return self.command()
        text = token.text
        if text == "(":
            return self.group(")", "paren", "the parentheses")
        if text == "[":
            return self.group("]", "bracket", "the brackets")
        if text == "{":
            return self.group("}", "brace", "the braces")
        if text == "|":
            opening = self.take()
            self.bars += 1
            self.where.append("the bars")
            try:
                inner = self.expression()
                closing = self.peek()
                if not self.op(closing, "|"):
                    raise self.fail(closing, "an unclosed bar")
                self.pos += 1
            finally:
                self.bars -= 1
                self.where.pop()
            return _node(_Abs, opening.start, closing.end, inner=inner)
        raise self.fail(token, f"`{text}` where an operand should stand")

    def letters(self) -> _Node:
        token = self.take()
        previous = self.t[self.pos - 2] if self.pos >= 2 else None
        starts_run = previous is None or previous.kind != "let" or previous.end != token.start
        if starts_run and token.text.isascii():
            end = self.pos
            while end < self.limit and self.t[end].kind == "let" and self.t[end].start == self.t[end - 1].end \
                    and self.t[end].text.isascii():
                end += 1
            word = "".join(t.text for t in self.t[self.pos - 1:end])
            if len(word) > 1:
                last = self.t[end - 1]
                if word == "pi":
                    self.pos = end
                    return _node(_Pi, token.start, last.end)
                if word in _BARE_CALLS and end < self.limit and self.op(self.t[end], "("):
                    self.pos = end
                    group, args = self.arguments()
                    return _node(_Call, token.start, group.end, name=word, args=args, spelled=word)
                if word in _OPERATOR_WORDS:
                    raise _Refused(token.start, last.end, f"`{word}`, an operator's name written without its "
                                                          "backslash")
        return _node(_Let, token.start, token.end, char=token.text)

    def named_group(self) -> _Node:
        token = self.take()
        if token.name == "mathrm":
            return _node(_Name, token.start, token.end, name=_name_in(token.content), raw=token.text)
        if token.name == "operatorname":
            name = token.content.strip()
            if not self.op(self.peek(), "("):
                raise self.fail(token, "an \\operatorname without its parenthesized arguments")
            group, args = self.arguments()
            return _node(_Call, token.start, group.end, name=name, args=args, spelled=token.text)
        if token.name in _LABELS:
            return _node(_Label, token.start, token.end, raw=token.text)
        raise self.fail(token, f"`\\{token.name}`, text in a formula")

    def command(self) -> _Node:
        token = self.take()
        name = token.name
        if name == "pi":
            return _node(_Pi, token.start, token.end)
        if name in _FUNCTIONS:
            return self.function(token)
        if name in ("sqrt", "abs"):
            if self.op(self.peek(), "["):
                raise self.fail(self.peek(), "a root of another degree than 2")
            arg = self.braced_or_token("the square root")
            return _node(_Root, token.start, arg.end, command=name, arg=arg)
        if name == "frac":
            return self.fraction(token)
        if name in ("sum", "prod"):
            return self.indexed_binder(token)
        if name == "int":
            return self.integral(token)
        if name == "lim":
            return self.limit_binder(token)
        if name in _ACCENTS:
            arg = self.braced_or_token("the accent")
            letter = arg.inner if isinstance(arg, _Group) else arg
            if not isinstance(letter, _Let):
                raise _Refused(token.start, arg.end, f"`\\{name}` over more than one letter")
            return _node(_Accent, token.start, arg.end, command=name, letter=letter.char)
        raise self.fail(token, f"`{token.text}`, a command no reading reads")

    def function(self, token: _Tok) -> _Node:
        power = None
        if self.op(self.peek(), "^"):
            self.pos += 1
            power = self.script()
        if self.op(self.peek(), "_"):
            raise self.fail(self.peek(), f"a subscript on `\\{token.name}`, such as a logarithm's base")
        nxt = self.peek()
        if nxt is None:
            raise self.fail(token, f"`\\{token.name}` without its argument")
        if self.op(nxt, "("):
            group, args = self.arguments()
            if len(args) != 1:
                raise _Refused(token.start, group.end, f"`\\{token.name}` of {len(args)} arguments")
            arg, kind = group, "paren"
        elif self.op(nxt, "{"):
            arg, kind = self.group("}", "brace", "the argument"), "brace"
            if self.op(self.peek(), "^"):
                raise self.fail(self.peek(), "a superscript after a braced argument, which TeX sets on the argument")
        elif self.op(nxt, "["):
            arg, kind = self.group("]", "bracket", "the brackets"), "bracket"
        else:
            with self.nested():
                arg = self.postfix()
            plain = (isinstance(arg, _Let) or (isinstance(arg, _Num) and arg.text.isdigit()))
            kind = "run" if plain else "factor"
        return _node(_Func, token.start, arg.end, name=token.name, power=power, arg=arg, arg_kind=kind)

    def fraction(self, token: _Tok) -> _Node:
        nxt = self.peek()
        if nxt is not None and nxt.kind == "num" and len(nxt.text) == 2 and nxt.text.isdigit():
            # \frac12: TeX takes one digit for each argument.
            self.pos += 1
            num = _node(_Num, nxt.start, nxt.start + 1, text=nxt.text[0])
            den = _node(_Num, nxt.start + 1, nxt.end, text=nxt.text[1])
            return _node(_Frac, token.start, nxt.end, num=num, den=den)
        num = self.braced_or_token("the numerator")
        den = self.braced_or_token("the denominator")
        variable = _derivative_variable(num, den)
        if variable is not None:
            self.check_symbol(variable, token.start, den.end)
            body = self.expression()
            return _node(_Binder, token.start, body.end, kind="deriv", symbol=variable, lower=None, upper=None,
                         body=body, head_end=den.end, group=self.where[-1])
        if _leading_d(num) and _leading_d(den):
            raise _Refused(token.start, den.end, "a derivative written with d in both parts other than "
                                                 "\\frac{d}{dx}")
        return _node(_Frac, token.start, den.end, num=num, den=den)

    def check_symbol(self, symbol: str, start: int, end: int) -> None:
        if len(symbol) != 1 or not ("a" <= symbol.lower() <= "z"):
            raise _Refused(start, end, f"a binder over `{symbol}`: a binder's symbol is one ASCII letter")

    def bounds(self) -> Tuple[Optional[_Script], Optional[_Script]]:
        lower = upper = None
        for _ in range(2):
            token = self.peek()
            if self.op(token, "_") and lower is None:
                self.pos += 1
                lower = self.raw_script()
            elif self.op(token, "^") and upper is None:
                self.pos += 1
                upper = self.raw_script()
        return lower, upper

    def raw_script(self) -> Tuple[int, int, int, int]:
        """A binder's bound: the range of its tokens and its span."""
        token = self.peek()
        if self.op(token, "{"):
            close = self.partner[self.pos]
            start = self.pos + 1
            self.pos = close + 1
            return start, close, token.start, self.t[close].end
        if token is None or token.kind not in ("num", "let", "cmd") or (token.kind == "num" and len(token.text) > 1):
            raise self.fail(token, "a bound TeX does not set as one character: brace it")
        self.pos += 1
        return self.pos - 1, self.pos, token.start, token.end

    def bound(self, script: Tuple[int, int, int, int], where: str) -> Union[_Node, str]:
        start, limit, begin, end = script
        if limit - start == 1 and self.t[start].kind == "cmd" and self.t[start].name == "infty":
            return "infty"
        if start == limit:
            raise _Refused(begin, end, "an empty bound")
        self.where.append(where)
        try:
            return self.within(start, limit, self.expression)
        finally:
            self.where.pop()

    def indexed_binder(self, token: _Tok) -> _Node:
        lower_script, upper_script = self.bounds()
        if lower_script is None:
            raise self.fail(token, f"`\\{token.name}` without its index")
        start, limit, begin, end = lower_script
        first = self.t[start] if start < limit else None
        if first is None or first.kind != "let":
            raise _Refused(begin, end, "an index declared otherwise than as i=a")
        self.check_symbol(first.text, begin, end)
        lower: Optional[_Node] = None
        if limit - start > 1:
            if not self.op(self.t[start + 1], "="):
                raise _Refused(begin, end, "an index declared otherwise than as i=a")
            lower = self.bound((start + 2, limit, begin, end), "the bound")
            if isinstance(lower, str):
                raise _Refused(begin, end, "an infinite lower bound")
            if upper_script is None:
                raise _Refused(token.start, end, "a lower bound without an upper one")
        elif upper_script is not None:
            raise _Refused(token.start, upper_script[3], "an upper bound without a lower one")
        upper = self.bound(upper_script, "the bound") if upper_script is not None else None
        head_end = self.end_of()
        body = self.expression()
        return _node(_Binder, token.start, body.end, kind=token.name, symbol=first.text, lower=lower, upper=upper,
                     body=body, head_end=head_end, group=self.where[-1])

    def integral(self, token: _Tok) -> _Node:
        lower_script, upper_script = self.bounds()
        if lower_script is None or upper_script is None:
            raise self.fail(token, "an integral without both bounds")
        lower = self.bound(lower_script, "the bound")
        upper = self.bound(upper_script, "the bound")
        if isinstance(lower, str) or isinstance(upper, str):
            raise self.fail(token, "an infinite bound of an integral")
        head_end = self.end_of()
        # The integrand runs to the end of the group; the measure ends it.
        end, depth = self.pos, 0
        while end < self.limit:
            here = self.t[end]
            if here.kind == "op":
                if here.text in "([{":
                    depth += 1
                elif here.text in ")]}":
                    if depth == 0:
                        break
                    depth -= 1
                elif depth == 0 and (here.text in ",=" or (here.text == "|" and self.bars)):
                    break
            end += 1
        if end - self.pos < 3:
            raise self.fail(token, "an integral without an integrand and a measure")
        d, variable = self.t[end - 2], self.t[end - 1]
        before = self.t[end - 3]
        upright = d.kind == "group" and d.name == "mathrm" and d.content.strip() == "d"
        italic = d.kind == "let" and d.text == "d" and not (before.kind == "let" and before.end == d.start)
        if not (upright or italic) or variable.kind != "let":
            raise _Refused(token.start, self.t[end - 1].end, "an integral whose measure (dx) does not end it")
        self.check_symbol(variable.text, d.start, variable.end)
        self.where.append("the integrand")
        try:
            body = self.within(self.pos, end - 2, self.expression)
        finally:
            self.where.pop()
        self.pos = end
        return _node(_Binder, token.start, variable.end, kind="int", symbol=variable.text, lower=lower, upper=upper,
                     body=body, head_end=head_end, group=self.where[-1])

    def limit_binder(self, token: _Tok) -> _Node:
        if not self.op(self.peek(), "_"):
            raise self.fail(token, "a limit without its subscript")
        self.pos += 1
        start, limit, begin, end = self.raw_script()
        if limit - start < 3 or self.t[start].kind != "let" or self.t[start + 1].kind != "cmd" or \
                self.t[start + 1].name != "to":
            raise _Refused(begin, end, "a limit declared otherwise than as x\\to a")
        self.check_symbol(self.t[start].text, begin, end)
        target = self.bound((start + 2, limit, begin, end), "the target")
        head_end = self.end_of()
        body = self.expression()
        return _node(_Binder, token.start, body.end, kind="lim", symbol=self.t[start].text, lower=target,
                     upper=None, body=body, head_end=head_end, group=self.where[-1])


class _Depth:
    def __init__(self, parser: _Parser) -> None:
        self.parser = parser

    def __enter__(self) -> None:
        self.parser.depth += 1
        if self.parser.depth > _MAX_DEPTH:
            raise self.parser.fail(self.parser.peek(), _NESTING)

    def __exit__(self, *exc: object) -> None:
        self.parser.depth -= 1


def _derivative_variable(num: _Node, den: _Node) -> Optional[str]:
    """x for \\frac{d}{dx}: a numerator of the letter d alone and a
    denominator of d and one letter."""
    inner_num = num.inner if isinstance(num, _Group) else num
    inner_den = den.inner if isinstance(den, _Group) else den
    if not (isinstance(inner_num, _Let) and inner_num.char == "d"):
        return None
    if isinstance(inner_den, _Chain) and len(inner_den.factors) == 2 and inner_den.ops[0][0] == "juxt":
        d, variable = inner_den.factors
        if isinstance(d, _Let) and d.char == "d" and isinstance(variable, _Let):
            return variable.char
    return None


def _leading_d(node: _Node) -> bool:
    while isinstance(node, (_Group, _Chain)):
        node = node.inner if isinstance(node, _Group) else node.factors[0]
    return (isinstance(node, _Let) and node.char == "d") or (isinstance(node, _Name) and node.name == "d")


# The characters \mathrm writes escaped, and how.
_NAME_ESCAPES = {"\\": "\\backslash ", "{": "\\lbrace ", "}": "\\rbrace ", "#": "\\#", "$": "\\$", "%": "\\%",
                 "&": "\\&", "_": "\\_", "^": "\\char94 ", "~": "\\char126 ", " ": "\\ "}
_NAME_COMMANDS = {"backslash": "\\", "lbrace": "{", "rbrace": "}"}


# A \mathrm group the reader reads as a name: escapes and characters that
# need none.
_NAME_GROUP = re.compile(r"(?:\\char *(?:94|126)(?![0-9])|\\(?:backslash|lbrace|rbrace)(?![A-Za-z])|\\[ #$%&_]"
                         r"|[^\\{}#$%&_^~\x00-\x1f\x7f-\x9f])*")


def _name_in(content: str) -> Optional[str]:
    """The name a \\mathrm group spells, as the library's reader reads it:
    plain spaces dropped, each escape the character it sets; None for a
    group it refuses."""
    if _NAME_GROUP.fullmatch(content) is None:
        return None
    # A control character stands in for the escaped space meanwhile: none
    # is left in a group that matched.
    name = content.replace("\\ ", "\x01").replace(" ", "").replace("\t", "")
    name = re.sub(r"\\char(94|126)", lambda m: "^" if m.group(1) == "94" else "~", name)
    for escape, char in (("\\#", "#"), ("\\$", "$"), ("\\%", "%"), ("\\&", "&"), ("\\_", "_"),
                         ("\\lbrace", "{"), ("\\rbrace", "}"), ("\\backslash", "\\"), ("\x01", " ")):
        name = name.replace(escape, char)
    return name or None


_ESCAPED = str.maketrans(_NAME_ESCAPES)


def _spelled(name: str) -> str:
    """The TeX the library's reader reads as the free name ``name``."""
    if len(name) == 1 and name.isalpha() and (name.isascii() or ord(name) >= 170):
        return name
    return "\\mathrm{" + name.translate(_ESCAPED) + "}"


# -- deciding the readings ----------------------------------------------------

class _Need:
    __slots__ = ("start", "end", "options", "what")

    def __init__(self, start: int, end: int, options: Tuple[str, ...], what: str) -> None:
        self.start, self.end, self.options, self.what = start, end, options, what


class _Text:
    """One text the library reads: what is written so far, and the free
    variables standing in it for parts read on their own (each with the
    symbols of the binders around it in this text, which bind the part once
    it stands in)."""

    __slots__ = ("parts", "holes")

    def __init__(self) -> None:
        self.parts: List[str] = []
        self.holes: List[Tuple[str, Tuple[Any, ...], Tuple[str, ...]]] = []

    def tex(self) -> str:
        return "".join(self.parts)


def _marker(text: str) -> str:
    """A character the text does not hold, to write the names of the free
    variables that stand for parts read on their own."""
    for candidate in itertools.chain("⟦", map(chr, range(0xE000, 0xF900))):
        if candidate not in text:
            return candidate
    raise _Refused(0, len(text), "a text holding every character read_paper could mark its parts with")


def _open_argument(node: _Node) -> bool:
    """Whether ``node`` ends with a function's unparenthesized argument."""
    while isinstance(node, _Neg):
        node = node.operand
    return isinstance(node, _Func) and node.arg_kind in ("run", "factor")


def _leftmost(node: _Node) -> _Node:
    while True:
        if isinstance(node, _Postfix):
            node = node.base
        elif isinstance(node, _Chain):
            node = node.factors[0]
        else:
            return node


class _Reader:
    """Decides each place of the tree a reading applies to and writes the
    strict TeX, into :class:`_Text` objects the library then reads."""

    def __init__(self, text: str, readings: Set[str], functions: Set[str], names: Mapping[str, str]) -> None:
        self.source = text
        self.readings = readings
        self.functions = functions
        self.names = names
        self.needs: List[_Need] = []
        self.entries: List[Tuple[str, int, int, str]] = []
        self.produced: Set[str] = set()
        self.text = _Text()
        self.region_started = False  # whether the current region holds anything yet
        self.native: List[str] = []  # binders read with the current text, innermost last
        self.scope: List[str] = []  # every binder around, innermost last
        self.displays: Dict[str, str] = {}
        self.marker = ""  # set before anything is written: a character the text does not hold
        self.bare_e = False
        self.indexed: Set[str] = set()
        self.taken: Set[str] = set()
        self.variables: Set[str] = set()
        self.range_name = "n"

    # -- facts of the whole formula

    def survey(self, root: _Node) -> None:
        """The facts a reading of one place depends on: whether a bare e
        stands, which bases a binder indexes, which names are taken."""
        scope: List[str] = []

        def visit(node: Any, exp_base: bool = False) -> None:
            if isinstance(node, list):
                for item in node:
                    visit(item)
            elif isinstance(node, _Let):
                self.taken.add(node.char)
                if node.char not in scope:
                    self.variables.add(node.char)
                if node.char == "e" and not exp_base:
                    self.bare_e = True
            elif isinstance(node, _Name):
                if node.name is not None:
                    self.taken.add(node.name)
                    self.variables.add(node.name)
                    if node.name == "e" and not exp_base:
                        self.bare_e = True
            elif isinstance(node, _Postfix):
                key = _base_key(node.base)
                if node.sub is not None and key is not None:
                    self.taken.add(key + "_" + _script_text(node.sub))
                    letters = {t.text for t in node.sub.tokens if t.kind == "let"}
                    if letters & set(scope):
                        self.indexed.add(key)
                    if node.sub.exprs is not None:
                        visit_letters_only(node.sub.exprs)
                if node.sup is not None and node.sup.exprs is not None:
                    visit(node.sup.exprs)
                visit(node.base, exp_base=node.sup is not None and node.sub is None and not node.primes)
            elif isinstance(node, _Apply):
                if isinstance(node.head, _Postfix):
                    visit(node.head)
                elif isinstance(node.head, (_Name, _Let)):
                    self.taken.add(node.head.name if isinstance(node.head, _Name) else node.head.char)
                visit(node.args)
                if node.sup is not None and node.sup.exprs is not None:
                    visit(node.sup.exprs)
            elif isinstance(node, _Binder):
                visit([node.lower, node.upper] if node.kind != "lim" else [node.lower])
                scope.append(node.symbol)
                visit(node.body)
                scope.pop()
            elif isinstance(node, _Relation):
                visit(node.rhs)
            elif isinstance(node, _Node):
                for slot in _slots(node):
                    visit(getattr(node, slot))

        def visit_letters_only(items: List[_Node]) -> None:
            for item in items:
                for leaf in _walk(item):
                    if isinstance(leaf, _Let):
                        self.taken.add(leaf.char)

        visit(root)
        for candidate in _fresh_names():
            if candidate not in self.taken:
                self.range_name = candidate
                break
        clash = sorted(self.functions & self.variables)
        if clash:
            raise _Refused(0, len(self.source), f"`{clash[0]}` is stated a function in functions= and also stands as "
                                                f"a variable")

    # -- writing

    def put(self, text: str) -> None:
        self.text.parts.append(text)
        if not self.region_started and text.strip():
            self.region_started = True

    def started(self) -> bool:
        return self.region_started

    def in_region(self, write: Callable[[], None]) -> None:
        """``write()`` as the start of a text of its own for the reader (a
        binder's bound or body)."""
        saved, self.region_started = self.region_started, False
        try:
            write()
        finally:
            self.region_started = saved or self.region_started

    def apart(self, write: Callable[[], None]) -> _Text:
        """What ``write()`` writes, as a text the library reads on its own."""
        saved = (self.text, self.region_started, self.native)
        self.text, self.region_started, self.native = _Text(), False, []
        try:
            write()
            return self.text
        finally:
            self.text, self.region_started, self.native = saved

    def hole(self, part: Tuple[Any, ...], display: str) -> None:
        """A free variable standing for a part read on its own."""
        name = f"{self.marker}{len(self.displays)}{self.marker}"
        self.displays[name] = display
        self.text.holes.append((name, part, tuple(self.native)))
        self.put(_spelled(name))

    def captured(self, write: Callable[[], None]) -> str:
        """Writes and returns what ``write()`` wrote."""
        start = len(self.text.parts)
        write()
        return "".join(self.text.parts[start:])

    # -- decisions

    def given(self, option: str) -> bool:
        if option.startswith("functions="):
            return option[len("functions="):] in self.functions
        return option in self.readings

    def decide(self, node: _Node, options: Sequence[str], what: str) -> str:
        """The first option the caller named; else the need is noted and the
        first option read, to find what else the formula needs."""
        for option in options:
            if self.given(option):
                return option
        self.needs.append(_Need(node.start, node.end, tuple(options), what))
        return options[0]

    def entry(self, reading: str, node: _Node, became: str, start: Optional[int] = None) -> None:
        self.entries.append((reading, node.start if start is None else start, node.end, became))

    def free_name(self, name: str) -> None:
        final = self.names.get(name, name)
        self.produced.add(name)
        if final != name and final in self.scope:
            raise ValueError(f"names maps {name!r} to {final!r}, the symbol of a binder around it, which would bind it")
        spelled = _spelled(final)
        if any("\\_" + symbol in spelled for symbol in self.native):
            # The reader would take "_i" in the name for the binder's index.
            self.hole(("name", final), spelled)
        else:
            self.put(spelled)

    # -- the nodes

    def write(self, node: _Node) -> None:
        method = _WRITERS[type(node)]
        method(self, node)

    def write_num(self, node: _Num) -> None:
        self.put(node.text)

    def write_pi(self, node: _Pi) -> None:
        self.put("\\pi")

    def write_let(self, node: _Let) -> None:
        if node.char in self.scope:
            self.put(node.char)
        else:
            self.free_name(node.char)

    def write_name(self, node: _Name) -> None:
        if node.name is None:
            self.put(node.raw)  # the reader refuses it, with its own text
        else:
            self.free_name(node.name)

    def write_label(self, node: _Label) -> None:
        raise _Refused(node.start, node.end, f"`{node.raw}`, which only labels a definition")

    def write_group(self, node: _Group) -> None:
        if node.kind == "bracket":
            self.decide(node, ("BRACKETS_GROUP",), "brackets")
            became = self.captured(lambda: self.parenthesized(node.inner))
            self.entry("BRACKETS_GROUP", node, became)
        elif node.kind == "brace":
            self.put("{")
            self.write(node.inner)
            self.put("}")
        else:
            self.parenthesized(node.inner)

    def parenthesized(self, inner: _Node) -> None:
        self.put("(")
        self.write(inner)
        self.put(")")

    def write_abs(self, node: _Abs) -> None:
        self.decide(node, ("BARS_ABS",), "bars")
        became = self.captured(lambda: self.macro("\\abs", node.inner))
        self.entry("BARS_ABS", node, became)

    def macro(self, command: str, inner: _Node) -> None:
        self.put(command + "{")
        self.write(inner)
        self.put("}")

    def write_frac(self, node: _Frac) -> None:
        self.put("\\frac{")
        self.write(_inner(node.num))
        self.put("}{")
        self.write(_inner(node.den))
        self.put("}")

    def write_root(self, node: _Root) -> None:
        self.macro("\\" + node.command, _inner(node.arg))

    def write_func(self, node: _Func) -> None:
        power = None
        if node.power is not None:
            power = _number(node.power)
            if power is None or not power.isdigit():
                raise _Refused(node.start, node.power.end, "an inverse or a symbolic power of a function")
            self.decide(node, ("FUNC_POWER",), "a power on a function's name")
        if node.arg_kind == "factor":
            self.decide(node, ("FUNC_ARG_FACTOR",), "a function's argument written without parentheses")
        if node.arg_kind == "bracket":
            self.decide(node.arg, ("BRACKETS_GROUP",), "brackets")

        def call() -> None:
            self.put(f"\\{node.name}(")
            self.write(_inner(node.arg))
            self.put(")")
            if power is not None:
                self.put("^{" + power + "}")
        became = self.captured(call)
        if node.arg_kind == "bracket":
            self.entry("BRACKETS_GROUP", node.arg, became)
        if node.arg_kind == "factor":
            self.entry("FUNC_ARG_FACTOR", node, became)
        if power is not None:
            self.entry("FUNC_POWER", node, became)

    def write_call(self, node: _Call) -> None:
        spelled = node.spelled if node.spelled.startswith("\\") else node.name
        self.call_with(spelled, node.args)

    def call_with(self, spelled: str, args: List[_Node]) -> None:
        self.put(spelled + "(")
        for index, arg in enumerate(args):
            if index:
                self.put(", ")
            self.write(arg)
        self.put(")")

    def head_name(self, head: _Node) -> Optional[str]:
        """The name a call's head makes, before any reading is decided;
        None for a head that names no function (a bound symbol)."""
        if isinstance(head, _Let):
            return None if head.char in self.scope else head.char
        if isinstance(head, _Name):
            return head.name
        if isinstance(head, _Accent):
            return f"{head.letter}_{head.command}"
        if isinstance(head, _Postfix):
            base = self.head_name(head.base)
            if base is None:
                return None
            if head.primes:
                return base + "prime" * head.primes
            return base + "_" + _script_text(head.sub)
        return None

    def write_apply(self, node: _Apply) -> None:
        head = node.head
        name = self.head_name(head)
        options: List[str] = []
        primed = isinstance(head, _Postfix) and head.primes > 0
        if isinstance(head, _Postfix) and head.sub is not None and (
                _base_key(head.base) in self.indexed or
                any(t.kind == "let" and t.text in self.scope for t in head.sub.tokens)):
            name = None  # an indexed value, which no function is
        if primed:
            options.append("PRIME_NAME")
        elif name is not None:
            options.append("functions=" + name)
            if isinstance(head, _Name):
                options.append("MATHRM_CALL")
        if len(node.args) == 1 and not primed:
            options.append("IMPLICIT_PRODUCT")
        if not options:
            raise _Refused(node.start, node.end, "a name before a parenthesis of several arguments that names no "
                                                 "function")
        what = "a primed name before a parenthesis" if primed else "a name before a parenthesis (a call or a product)"
        choice = self.decide(node, options, what)
        if choice == "IMPLICIT_PRODUCT":
            def product() -> None:
                self.write(head)
                self.put("·")
                self.write_scripted_value(node.group, node.sup, node.fact, node)
            became = self.captured(product)
            self.entry("IMPLICIT_PRODUCT", node, became)
            return
        assert name is not None
        self.record_head(head, name)
        if choice == "MATHRM_CALL":
            self.entry("MATHRM_CALL", head, f"a call of the function {name}", start=head.start)
        self.write_scripted_value(("call", name, node.args), node.sup, node.fact, node)

    def record_head(self, head: _Node, name: str) -> None:
        """The entries of the readings a call's name rests on."""
        if isinstance(head, _Accent):
            self.decide(head, ("ACCENT_NAME",), "an accent")
            self.entry("ACCENT_NAME", head, f"the name {name}")
        elif isinstance(head, _Postfix):
            base = head.base
            if isinstance(base, _Accent):
                self.record_head(base, f"{base.letter}_{base.command}")
            if head.primes:
                # Decided with the call: a primed name before a parenthesis
                # is a call under PRIME_NAME alone.
                self.entry("PRIME_NAME", head, f"the function {name}, its relation to "
                                               f"{self.head_name(base)} not checked")
            else:
                if self.head_name(base) in self.indexed:
                    raise _Refused(head.start, head.end, "a subscripted function whose base a binder indexes")
                self.decide(head, ("SUBSCRIPT_NAME",), "a subscript")
                self.entry("SUBSCRIPT_NAME", head, f"the name {name}")

    def write_call_value(self, name: str, args: List[_Node]) -> None:
        if len(name) == 1 and name.isalpha() and (name.isascii() or ord(name) >= 170):
            self.call_with(name, args)
        elif re.fullmatch(r"[A-Za-z][A-Za-z0-9]*", name):
            self.call_with("\\operatorname{" + name + "}", args)
        else:
            texts = [self.apart(lambda arg=arg: self.write(arg)) for arg in args]
            display = f"\\operatorname{{{name}}}(" + ", ".join(t.tex() for t in texts) + ")"
            self.hole(("call", name, texts), display)

    def write_scripted_value(self, base: Any, sup: Optional[_Script], fact: bool, node: _Node) -> None:
        """A value with a power or a factorial after it: ``base`` is a node
        or ("call", name, args)."""
        def value() -> None:
            if isinstance(base, tuple):
                self.write_call_value(base[1], base[2])
            else:
                self.write(base)
        if fact:
            self.factorial(node, lambda: self.write(_inner(base)) if not isinstance(base, tuple) else value())
        elif sup is not None:
            self.power(node, value, sup, e_base=False)
        else:
            value()

    def factorial(self, node: _Node, value: Callable[[], None]) -> None:
        self.decide(node, ("FACTORIAL_CALL",), "a factorial")

        def call() -> None:
            self.put("\\operatorname{factorial}(")
            value()
            self.put(")")
        self.entry("FACTORIAL_CALL", node, self.captured(call))

    def write_postfix(self, node: _Postfix) -> None:
        if node.fact:
            base = node.base
            inner = base.inner if isinstance(base, _Group) and base.kind != "bracket" and node.sub is None \
                and not node.primes else None
            self.factorial(node, (lambda: self.write(inner)) if inner is not None
                           else (lambda: self.write_subscripted(node)))
        elif node.sup is not None:
            plain = node.sub is None and not node.primes
            e_base = plain and ((isinstance(node.base, _Let) and node.base.char == "e" and "e" not in self.scope)
                                or (isinstance(node.base, _Name) and node.base.name == "e"))
            self.power(node, lambda: self.write_subscripted(node), node.sup, e_base)
        else:
            self.write_subscripted(node)

    def power(self, node: _Node, base: Callable[[], None], sup: _Script, e_base: bool) -> None:
        number = _number(sup)
        written = _script_text(sup).strip("{}")
        if e_base and "E_IS_EXP" in self.readings and self.bare_e:
            raise _Refused(node.start, node.end, "e raised to a power beside a bare e, which E_IS_EXP leaves open")
        if number is not None:
            if e_base and "E_IS_EXP" in self.readings:
                became = self.captured(lambda: self.put(f"\\exp({number})"))
                self.entry("E_IS_EXP", node, became)
                return
            base()
            self.put("^{" + number + "}")
            return
        if written in _NOT_EXPONENTS or (sup.exprs is not None and len(sup.exprs) == 1 and isinstance(
                sup.exprs[0], _Group) and sup.exprs[0].kind == "paren"):
            raise _Refused(node.start, sup.end, "a transpose, conjugate or label, not an exponent")
        if sup.exprs is None or len(sup.exprs) != 1:
            error = sup.error or _Refused(sup.start, sup.end, "a superscript of several parts")
            raise error
        exponent = sup.exprs[0]
        options = ["E_IS_EXP", "SYMBOLIC_POWER"] if e_base and not self.bare_e else ["SYMBOLIC_POWER"]
        choice = self.decide(node, options, "a superscript that is not a non-negative number")
        if choice == "E_IS_EXP":
            became = self.captured(lambda: (self.put("\\exp("), self.write(exponent), self.put(")")))
            self.entry("E_IS_EXP", node, became)
            return
        base_text = self.apart(base)
        exponent_text = self.apart(lambda: self.write(exponent))
        base_display = self.shown(base_text.tex())
        exponent_display = self.shown(exponent_text.tex())
        self.hole(("power", base_text, exponent_text), f"{{{base_text.tex()}}}^{{{exponent_text.tex()}}}")
        self.entry("SYMBOLIC_POWER", node, f"{base_display} to the power {exponent_display}")

    def write_subscripted(self, node: _Postfix) -> None:
        """The value of a base with its subscript or primes (no power)."""
        base = node.base
        if node.primes:
            name = self.head_name(base) if isinstance(base, (_Let, _Name, _Accent)) else None
            if name is None or node.sub is not None:
                raise _Refused(node.start, node.end, "a prime on what is no name")
            if isinstance(base, _Accent):
                self.record_head(base, name)
            self.decide(node, ("PRIME_NAME",), "a prime")
            final = name + "prime" * node.primes
            self.free_name(final)
            self.entry("PRIME_NAME", node, f"the name {self.names.get(final, final)}", start=node.start)
            return
        if node.sub is None:
            self.write(base)
            return
        self.subscript(node, base, node.sub)

    def subscript(self, node: _Postfix, base: _Node, sub: _Script) -> None:
        key = _base_key(base)
        if key is None:
            raise _Refused(node.start, node.end, "a subscript on what is no name")
        letters = [t.text for t in sub.tokens if t.kind == "let"]
        bound = [symbol for symbol in letters if symbol in self.scope]
        single = len(sub.tokens) == 1 and sub.tokens[0].kind == "let"
        if bound or key in self.indexed:
            if isinstance(base, _Accent):
                self.record_head(base, key)
            if single and bound:
                symbol = sub.tokens[0].text
                if symbol in self.native and isinstance(base, _Let) and base.char.isascii() and \
                        base.char not in self.names and base.char not in self.scope:
                    # The reader reads x_i in a body over i itself.
                    self.produced.add(base.char)
                    self.put(f"{base.char}_{{{symbol}}}")
                    return
                self.indexed_value(key, sub, node, reading=None)
                return
            self.decide(node, ("SUBSCRIPT_INDEX",), "a subscript on an indexed base")
            self.indexed_value(key, sub, node, reading="SUBSCRIPT_INDEX")
            return
        if isinstance(base, _Accent):
            self.record_head(base, key)
        text = _script_text(sub)
        if any(t.kind == "cmd" or (t.kind == "group" and t.name not in ("mathrm", "text")) for t in sub.tokens):
            raise _Refused(sub.start, sub.end, "a subscript holding a command")
        self.decide(node, ("SUBSCRIPT_NAME",), "a subscript")
        name = key + "_" + text
        self.free_name(name)
        self.entry("SUBSCRIPT_NAME", node, f"the name {self.names.get(name, name)}")

    def indexed_value(self, key: str, sub: _Script, node: _Node, reading: Optional[str]) -> None:
        if sub.exprs is None:
            raise sub.error or _Refused(sub.start, sub.end, "a subscript that is no index")
        for leaf in _walk(sub.exprs):
            if isinstance(leaf, _Chain) and any(
                    op[0] == "juxt" and isinstance(left, _Let) and isinstance(right, _Let)
                    for op, left, right in zip(leaf.ops, leaf.factors, leaf.factors[1:])):
                raise _Refused(node.start, node.end, "letters side by side in an index, which may be two indices or "
                                                     "their product: write the indices apart, as w_{i,j}")
        final = self.names.get(key, key)
        self.produced.add(key)
        texts = [self.apart(lambda item=item: self.write(item)) for item in sub.exprs]
        shown = ",".join(self.shown(t.tex()) for t in texts)
        display = f"{_spelled(final)}_{{{shown}}}"
        self.hole(("indexed", final, texts), display)
        if reading is not None:
            free = [symbol for symbol in (t.text for t in sub.tokens if t.kind == "let") if symbol not in self.scope]
            how = "a free index" if free else "its index bound"
            self.entry(reading, node, f"{final} indexed by {shown}, {how}")

    def write_accent(self, node: _Accent) -> None:
        name = f"{node.letter}_{node.command}"
        self.decide(node, ("ACCENT_NAME",), "an accent")
        self.free_name(name)
        self.entry("ACCENT_NAME", node, f"the name {self.names.get(name, name)}")

    def write_neg(self, node: _Neg) -> None:
        self.put("-")
        self.write(node.operand)

    def write_sum(self, node: _Sum) -> None:
        self.write(node.terms[0])
        for op, term in zip(node.ops, node.terms[1:]):
            self.put(f" {op} ")
            self.write(term)

    def write_chain(self, node: _Chain) -> None:
        kinds = [op[0] for op in node.ops]
        implicit = "juxt" in kinds
        dot = "cdot" in kinds or "times" in kinds
        for index, kind in enumerate(kinds, 1):
            if kind == "juxt":
                self.check_side_by_side(node, index, node.factors[index])
        if dot:
            self.decide(node, ("DOT_PRODUCT_SCALAR",), "`\\cdot` or `\\times` between factors")
        if implicit:
            self.decide(node, ("IMPLICIT_PRODUCT",), "operands side by side")

        def chain() -> None:
            for index, factor in enumerate(node.factors):
                if index:
                    kind = kinds[index - 1]
                    self.put("·" if kind in ("juxt", "cdot", "times") else kind)
                self.write(factor)
        became = self.captured(chain)
        if dot:
            self.entry("DOT_PRODUCT_SCALAR", node, became)
        if implicit:
            self.entry("IMPLICIT_PRODUCT", node, became)

    def check_side_by_side(self, node: _Chain, index: int, factor: _Node) -> None:
        previous = node.factors[index - 1]
        span = (previous.start, factor.end)
        if index >= 2 and node.ops[index - 2][0] == "/":
            raise _Refused(*span, "a factor side by side after `/`, which papers read as (a/b)·c or as a/(b·c)")
        if isinstance(_leftmost(factor), _Num):
            raise _Refused(*span, "a number side by side after a factor")
        if _open_argument(previous) and not isinstance(factor, _Func):
            raise _Refused(*span, "a factor side by side after a function's argument written without parentheses, "
                                  "which convention reads as part of the argument")
        last = previous
        while isinstance(last, _Neg):
            last = last.operand
        if isinstance(last, _Postfix) and last.sup is not None and isinstance(last.base, (_Let, _Name)) and \
                isinstance(factor, _Group) and factor.kind == "paren":
            raise _Refused(*span, "a name with a superscript before a parenthesis, which may be a power of a "
                                  "function or its inverse")

    def write_binder(self, node: _Binder) -> None:
        if not self.started():
            self.binder(node)
            return
        bodies: List[str] = []
        text = self.apart(lambda: bodies.append(self.binder(node)))
        self.hole(("binder", text), text.tex())
        kinds = {"sum": "a sum", "prod": "a product", "int": "an integral", "lim": "a limit", "deriv": "a derivative"}
        self.entry("BINDER_BODY", node, f"{kinds[node.kind]} whose body, {self.shown(bodies[0])}, runs to the end of "
                                        f"{node.group}")

    def in_scope(self, symbol: str, write: Callable[[], None], native: bool = False) -> None:
        self.scope.append(symbol)
        if native:
            self.native.append(symbol)
        try:
            write()
        finally:
            self.scope.pop()
            if native:
                self.native.pop()

    def binder(self, node: _Binder) -> str:
        """A binder first in its text, as the reader reads it; returns what
        its body became."""
        symbol = node.symbol
        written: List[str] = []
        body = lambda: written.append(self.captured(lambda: self.in_region(
            lambda: self.in_scope(symbol, lambda: self.write(node.body), native=True))))
        bound = lambda value: self.in_region(lambda: self.write(value)) if not isinstance(value, str) \
            else self.put("\\infty")
        if node.kind in ("sum", "prod"):
            self.put(f"\\{node.kind}_{{{symbol}=")
            if node.lower is None:
                self.decide(_node(_Node, node.start, node.head_end), ("SUM_RANGE",), "a sum without its bounds")
                self.put("1}^{")
                upper = self.captured(lambda: self.free_name(self.range_name))
                self.entries.append(("SUM_RANGE", node.start, node.head_end,
                                     f"\\{node.kind}_{{{symbol}=1}}^{{{self.shown(upper)}}}"))
            else:
                bound(node.lower)
                self.put("}^{")
                bound(node.upper)
            self.put("} ")
            body()
        elif node.kind == "int":
            self.put("\\int_{")
            bound(node.lower)
            self.put("}^{")
            bound(node.upper)
            self.put("} ")
            body()
            self.put(f"\\,d{symbol}")
        elif node.kind == "lim":
            self.put(f"\\lim_{{{symbol}\\to ")
            bound(node.lower)
            self.put("} ")
            body()
        else:
            self.put(f"\\frac{{d}}{{d{symbol}}} ")
            body()
        return written[0]

    def write_relation(self, node: _Relation) -> None:
        if not _label(node.lhs):
            raise _Refused(node.start, node.op_end, "an equation whose left side is no label (a name, a subscripted "
                                                    "name or f(names))")
        self.decide(_node(_Node, node.start, node.op_end), ("DEFINITION_RHS",), "an equation")
        self.entries.append(("DEFINITION_RHS", node.start, node.op_end, "a label of the right side"))
        self.write(node.rhs)

    def shown(self, tex: str) -> str:
        """A text with the free variables that stand for parts shown as
        those parts."""
        marker = re.escape(self.marker)
        pattern = re.compile(r"\\mathrm\{(" + marker + r"\d+" + marker + r")\}")
        while self.marker in tex:
            shown = pattern.sub(lambda match: self.displays.get(match.group(1), match.group(0)), tex)
            if shown == tex:
                break
            tex = shown
        return tex


_WRITERS: Dict[type, Callable[[_Reader, Any], None]] = {
    _Num: _Reader.write_num, _Pi: _Reader.write_pi, _Let: _Reader.write_let, _Name: _Reader.write_name,
    _Label: _Reader.write_label, _Group: _Reader.write_group, _Abs: _Reader.write_abs, _Frac: _Reader.write_frac,
    _Root: _Reader.write_root, _Func: _Reader.write_func, _Call: _Reader.write_call, _Apply: _Reader.write_apply,
    _Postfix: _Reader.write_postfix, _Accent: _Reader.write_accent, _Neg: _Reader.write_neg,
    _Sum: _Reader.write_sum, _Chain: _Reader.write_chain, _Binder: _Reader.write_binder,
    _Relation: _Reader.write_relation,
}


def _inner(node: _Node) -> _Node:
    """What a group holds; any other node itself."""
    return node.inner if isinstance(node, _Group) and node.inner is not None else node


def _slots(node: _Node) -> Iterator[str]:
    for cls in type(node).__mro__:
        for slot in getattr(cls, "__slots__", ()):
            if slot not in ("start", "end"):
                yield slot


def _walk(node: Any) -> Iterator[_Node]:
    stack = [node]
    while stack:
        item = stack.pop()
        if isinstance(item, list):
            stack.extend(item)
        elif isinstance(item, _Script):
            if item.exprs is not None:
                stack.extend(item.exprs)
        elif isinstance(item, _Node):
            yield item
            stack.extend(getattr(item, slot) for slot in _slots(item))


def _base_key(base: _Node) -> Optional[str]:
    """The name a subscript's base makes."""
    if isinstance(base, _Let):
        return base.char
    if isinstance(base, _Name):
        return base.name
    if isinstance(base, _Accent):
        return f"{base.letter}_{base.command}"
    return None


def _script_text(script: _Script) -> str:
    """A script as a name holds it: letters and digits as written, anything
    else braced; \\mathrm{w} and \\text{w} as w; no spaces."""
    pieces = []
    for token in script.tokens:
        if token.kind == "group" and token.name in ("mathrm", "text"):
            pieces.append(token.content.replace(" ", ""))
        else:
            pieces.append(token.text)
    text = "".join(pieces)
    return text if re.fullmatch(r"\w+", text) else "{" + text + "}"


def _number(script: _Script) -> Optional[str]:
    """The number a superscript is, when it is one literal."""
    if len(script.tokens) == 1 and script.tokens[0].kind == "num":
        return script.tokens[0].text
    return None


def _fresh_names() -> Iterator[str]:
    yield "n"
    yield "N"
    count = 2
    while True:
        yield f"n_{count}"
        count += 1


def _label(node: _Node) -> bool:
    """Whether a definition's left side is a label: a name, a subscripted
    or primed name, or f(names)."""
    def name(item: _Node) -> bool:
        if isinstance(item, (_Let, _Name, _Label, _Accent)):
            return True
        return isinstance(item, _Postfix) and item.sup is None and not item.fact and name(item.base)
    if isinstance(node, _Apply):
        return node.sup is None and not node.fact and name(node.head) and all(name(arg) for arg in node.args)
    if isinstance(node, _Call):
        return node.spelled.startswith("\\operatorname") and all(name(arg) for arg in node.args)
    return name(node)


# -- composing the IR ---------------------------------------------------------

def _bind(value: Any, symbol: str) -> Any:
    """A copy of an IR value with the free uses of ``symbol`` bound, as the
    reader binds the body of a binder over it."""
    if isinstance(value, list):
        return [_bind(item, symbol) for item in value]
    if isinstance(value, dict):
        if value.get("op") == "FreeVariable" and value.get("name") == symbol:
            return {"name": symbol, "op": "BoundVariable"}
        return {key: _bind(member, symbol) for key, member in value.items()}
    return value


def _substitute(value: Any, parts: Mapping[str, Any]) -> Any:
    if isinstance(value, list):
        return [_substitute(item, parts) for item in value]
    if isinstance(value, dict):
        if value.get("op") == "FreeVariable" and value.get("name") in parts:
            return parts[value["name"]]
        return {key: _substitute(member, parts) for key, member in value.items()}
    return value


class _Library:
    """The library's reader, for the texts of one read_paper call."""

    def __init__(self, ctx: "Context") -> None:
        self.ctx = ctx
        self.schema_version: Optional[str] = None

    def formula(self, tex: str) -> "Formula":
        try:
            return self.ctx.formula_from_tex(tex)
        except QuorlinError as error:
            raise _LibraryRefused(tex, error) from None

    def ir(self, text: _Text) -> Any:
        formula = self.formula(text.tex())
        try:
            side = formula.to_json()
        finally:
            formula.close()
        document = json.loads(side)
        self.schema_version = document["schema_version"]
        value = document["ir"]
        if text.holes:
            parts = {}
            for name, part, binders in text.holes:
                ir = self.part(part)
                for symbol in reversed(binders):
                    ir = _bind(ir, symbol)
                parts[name] = ir
            value = _substitute(value, parts)
        return value

    def part(self, part: Tuple[Any, ...]) -> Any:
        kind = part[0]
        if kind == "binder":
            return self.ir(part[1])
        if kind == "name":
            return {"name": part[1], "op": "FreeVariable"}
        if kind == "indexed":
            return {"indices": [self.ir(t) for t in part[2]], "name": part[1], "op": "IndexedValue"}
        if kind == "power":
            return {"args": [self.ir(part[1]), self.ir(part[2])], "op": "Power"}
        return {"args": [self.ir(t) for t in part[2]], "name": part[1], "op": "FunctionCall"}


class _LibraryRefused(Exception):
    def __init__(self, tex: str, error: QuorlinError) -> None:
        super().__init__(error.text)
        self.tex, self.error = tex, error


# -- the written text and the text read ---------------------------------------

class _Spans:
    """Positions in paper_tex's text as positions in the written one: the
    rewrites, in order, each a span of the one text and of the other."""

    def __init__(self, written: str, read: str, rewrites: List[Tuple[str, str]]) -> None:
        self.pieces: List[Tuple[int, int, int, int]] = []  # read start, read end, written start, written end
        at_written = at_read = 0
        for before, after in rewrites:
            found = written.find(before, at_written)
            while found >= 0:
                gap = found - at_written
                if written[at_written:found] == read[at_read:at_read + gap] and read.startswith(after, at_read + gap):
                    break
                found = written.find(before, found + 1)
            if found < 0:
                self.pieces = []
                break
            read_start = at_read + found - at_written
            self.pieces.append((read_start, read_start + len(after), found, found + len(before)))
            at_written, at_read = found + len(before), read_start + len(after)

    def written(self, position: int, end: bool) -> int:
        shift = 0
        for read_start, read_end, written_start, written_end in self.pieces:
            if position < read_start or (position == read_start and not end):
                break
            if position < read_end or (position == read_end and end):
                return written_end if end else written_start
            shift = written_end - read_end
        return position + shift


# -- the entry point ----------------------------------------------------------

def _names_of(value: Union[str, Iterable[str], None], what: str) -> List[str]:
    if value is None:
        return []
    if isinstance(value, str):
        return [value]
    items = list(value)
    for item in items:
        if not isinstance(item, str) or not item:
            raise TypeError(f"{what} holds {item!r}: each is a non-empty str")
    return items


def read_paper(tex: Union[str, bytes], *, readings: Union[str, Iterable[str]] = (),
               functions: Union[str, Iterable[str]] = (), names: Optional[Mapping[str, str]] = None,
               ctx: Optional["Context"] = None) -> PaperFormula:
    """Reads TeX as a paper writes it under the readings named, and only
    those: :func:`~quorlin.paper_tex`, then each place a named reading
    applies to (docs/tex.md#readings-of-paper-tex), then the library's
    reader. Where no strict TeX holds the formula (a sum that does not stand
    first, a symbolic power, an indexed value with a free index), each part
    is read as a text of its own and the IR composed around it.

    ``readings`` names rows of :data:`READINGS` (:data:`COMMON_READINGS`
    names the conventional ones); a name the table does not hold raises
    ValueError. ``functions`` states the names that are functions: a name
    right before "(" is a call only when stated here (or when it is one of
    the library's function commands). ``names`` maps names the formula reads
    with to the names wanted (a SUM_RANGE bound, ``θ_t`` to ``theta_t``);
    a key the formula does not hold raises ValueError.

    A place no named reading reads raises :class:`~quorlin.PaperTexRefused`,
    whose ``needs`` lists every reading (or ``functions=`` entry) that would
    read it, all of them.

    >>> paper = read_paper(r"\\frac{1}{2} m v^2", readings=["IMPLICIT_PRODUCT"])
    >>> paper.strict_tex
    '\\\\frac{1}{2}·m·v^{2}'
    >>> paper.assumptions
    ['READING IMPLICIT_PRODUCT: \\\\frac{1}{2} m v^2 read as \\\\frac{1}{2}·m·v^{2}']
    >>> try:
    ...     read_paper("p(1-p)")
    ... except PaperTexRefused as refused:
    ...     refused.needs
    ('IMPLICIT_PRODUCT', 'functions=p')
    """
    if isinstance(tex, (bytes, bytearray, memoryview)):
        tex = bytes(tex).decode("utf-8")
    if not isinstance(tex, str):
        raise TypeError(f"read_paper reads TeX as a str, not {type(tex).__name__}")
    if "\0" in tex:
        raise ValueError("tex holds a NUL character, which a C string cannot carry")
    named = _names_of(readings, "readings")
    unknown = [name for name in named if name not in _BY_NAME]
    if unknown:
        raise ValueError(f"no reading is named {', '.join(map(repr, unknown))}: the readings are "
                         f"{', '.join(_BY_NAME)}")
    stated = _names_of(functions, "functions")
    if names is None:
        names = {}
    if not isinstance(names, Mapping) or not all(isinstance(k, str) and isinstance(v, str) for k, v in names.items()):
        raise TypeError("names must map names the formula reads with to names wanted, each a str")
    try:
        _tokens(tex)
    except _Refused as refused:
        # Too long to read: refused before any other work.
        if refused.reason.startswith("a formula of more than"):
            raise PaperTexRefused("PAPER_TEX_REFUSED: " + refused.reason) from None
    read_tex, rewrites = paper_tex(tex)
    spans = _Spans(tex, read_tex, rewrites)
    return _with_context(ctx, lambda c: _read(tex, read_tex, rewrites, spans, set(named), set(stated), names, c))


def _read(tex: str, read_tex: str, rewrites: List[Tuple[str, str]], spans: _Spans, readings: Set[str],
          functions: Set[str], names: Mapping[str, str], ctx: "Context") -> PaperFormula:
    reader = _Reader(read_tex, readings, functions, names)
    library = _Library(ctx)
    try:
        reader.marker = _marker(read_tex)
        tree = _Parser(_tokens(read_tex)).formula()
        reader.survey(tree)
        reader.write(tree)
    except _Refused as refused:
        raise _refusal(tex, read_tex, spans, reader, library, refused) from None
    if reader.needs:
        raise _refusal(tex, read_tex, spans, reader, library, None)
    unknown = [name for name in names if name not in reader.produced]
    if unknown:
        raise ValueError(f"names maps {', '.join(map(repr, unknown))}, which the formula does not hold as a free name")
    entries = []
    for reading, start, end, became in sorted(reader.entries, key=lambda e: (e[1], -e[2])):
        written_start, written_end = spans.written(start, False), spans.written(end, True)
        entries.append(ReadingEntry(reading, written_start, written_end, tex[written_start:written_end],
                                    reader.shown(became)))
    text = reader.text
    try:
        if not text.holes:
            strict: Optional[str] = text.tex()
            formula = library.formula(strict)
        else:
            strict = None
            value = library.ir(text)
            try:
                formula = ctx.formula_from_ir({"schema_version": library.schema_version, "kind": "MATHEMATICAL_IR",
                                               "payload": value})
            except QuorlinError as error:
                raise _LibraryRefused(reader.shown(text.tex()), error) from None
    except _LibraryRefused as refused:
        raise _library_refusal(refused) from None
    return PaperFormula(tex, formula, strict, rewrites, tuple(entries))


def _library_text(ctx: "Context", tex: str) -> Optional[QuorlinError]:
    try:
        ctx.formula_from_tex(tex).close()
    except QuorlinError as error:
        return error
    return None


def _refusal(tex: str, read_tex: str, spans: _Spans, reader: _Reader, library: _Library,
             refused: Optional[_Refused]) -> PaperTexRefused:
    """The refusal of a text: the library's own text for it (or, where the
    library reads it, read_paper's), its hint, and what it needs."""
    def written(start: int, end: int) -> str:
        begin, finish = spans.written(start, False), spans.written(end, True)
        text = tex[begin:finish].strip() or tex.strip()
        return text if len(text) <= 60 else text[:59] + "…"

    lines = []
    needs: List[str] = []
    if refused is not None:
        place = written(refused.start, refused.end)
        lines.append(f"`{place}` is refused: {refused.reason}" if place else f"refused: {refused.reason}")
    else:
        for need in reader.needs:
            lines.append(f"`{written(need.start, need.end)}` needs {' or '.join(need.options)}: {need.what}")
            for option in need.options:
                if option not in needs:
                    needs.append(option)
        order = {reading.name: index for index, reading in enumerate(READINGS)}
        needs.sort(key=lambda option: (order.get(option, len(order)), 0))
    error = _library_text(library.ctx, read_tex)
    if error is not None:
        text, hint = error.text, hint_for(read_tex, error.text)
    else:
        # The library reads the text (as it reads f(x) as a call): the
        # first place is the text.
        text, hint = ("PAPER_TEX_NEEDS_READING: " if needs else "PAPER_TEX_REFUSED: ") + lines.pop(0), None
    if needs:
        lines.insert(0, f"read_paper needs {', '.join(needs)} (see {ANCHOR})")
    return PaperTexRefused(text, tuple(needs), hint, lines)


def _library_refusal(refused: _LibraryRefused) -> PaperTexRefused:
    text = refused.error.text
    hint = hint_for(refused.tex, text)
    return PaperTexRefused(text, (), hint, [f"the library's reader refuses `{refused.tex}`, the strict TeX read"])
