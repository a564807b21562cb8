"""TeX as papers write it: what the reader refuses, what to write instead,
and a rewrite of the notation whose meaning is not in doubt.

One table, :data:`TEX_ROWS`, holds each form papers write that the reader
refuses: the form, the library's refusal, what to write instead, the IR that
spelling reads as, and whether :func:`paper_tex` rewrites it. The hints on
refused TeX, the rewrites of :func:`paper_tex` and the table "What to write
instead" of docs/tex.md all come from it (the package's tests check the page
against :func:`markdown_table`, row for row).

Nothing here calls the library: it reads no formula.
"""

from __future__ import annotations

import bisect
import itertools
import re
from dataclasses import dataclass
from typing import Callable, Dict, Iterable, Iterator, List, Optional, Sequence, Tuple

from ._functions import TEX_FUNCTIONS

__all__ = ["paper_tex", "TexRow", "TEX_ROWS", "markdown_table", "hint_for"]

#: Where the page's table stands.
ANCHOR = "docs/tex.md#what-to-write-instead"

#: The header of the table on the page, as the documentation test finds it.
TABLE_HEADER = "| Written in a paper | Refused with | Write instead | The formula (IR) | `paper_tex` |"

# The commands of the Greek letters, each to its letter as unicode-math sets
# it, so that two commands a paper tells apart stay two names (\epsilon is ϵ
# and \varepsilon ε, \phi is ϕ and \varphi φ). \pi is the constant π and is
# left alone.
GREEK: Dict[str, str] = {
    "alpha": "α", "beta": "β", "gamma": "γ", "delta": "δ", "epsilon": "ϵ", "varepsilon": "ε",
    "zeta": "ζ", "eta": "η", "theta": "θ", "vartheta": "ϑ", "iota": "ι", "kappa": "κ",
    "varkappa": "ϰ", "lambda": "λ", "mu": "μ", "nu": "ν", "xi": "ξ", "varpi": "ϖ", "rho": "ρ",
    "varrho": "ϱ", "sigma": "σ", "varsigma": "ς", "tau": "τ", "upsilon": "υ", "phi": "ϕ",
    "varphi": "φ", "chi": "χ", "psi": "ψ", "omega": "ω",
    "Gamma": "Γ", "Delta": "Δ", "Theta": "Θ", "Lambda": "Λ", "Xi": "Ξ", "Pi": "Π", "Sigma": "Σ",
    "Upsilon": "Υ", "Phi": "Φ", "Psi": "Ψ", "Omega": "Ω",
}

# The function commands the reader reads, with \ln, which paper_tex writes as
# \log: after one of them, \left( ... \right) is the call's parentheses.
FUNCTIONS = TEX_FUNCTIONS | {"ln"}

# Each command paper_tex rewrites: as written, what replaces it, and whether
# that is a letter.
_REWRITES: Dict[str, Tuple[str, str, bool]] = {
    **{name: ("\\" + name, letter, True) for name, letter in GREEK.items()},
    **{name: ("\\" + name, command, False) for name, command in
       (("ln", "\\log"), ("dfrac", "\\frac"), ("tfrac", "\\frac"))},
}

# Commands whose braced group holds a name or text, not notation: left as
# written, commands inside included.
_OPAQUE = frozenset({"mathrm", "operatorname", "text", "mathtt", "textrm", "mathit"})
_PAIRED_OR_OPAQUE = _OPAQUE | {"left", "right"}


# -- reading the text ---------------------------------------------------------

@dataclass(frozen=True)
class _Command:
    start: int  # the backslash
    end: int  # just after the name
    name: str
    index: int  # among the text's commands


class _Scan:
    """The commands of a TeX text, read left to right as TeX reads them (a
    command's name is the longest run of ASCII letters after its backslash;
    a backslash before any other character escapes that character), and the
    characters that are no notation: command names, comments, and the groups
    of names after \\mathrm and its kind.

    The text is read only as far as a question needs: a hint whose form
    stands near the start of a long text costs no more than that start."""

    def __init__(self, text: str) -> None:
        self.text = text
        # The commands read so far, in order: their backslashes, the ends of
        # their names and their names.
        self.starts: List[int] = []
        self.ends: List[int] = []
        self.names: List[str] = []
        # The text read so far that is no notation, as disjoint spans in order.
        self._span_starts: List[int] = []
        self._span_ends: List[int] = []
        self._lexemes = _LEXEME.finditer(text)
        self._read_to = -1  # where the last lexeme read starts; past the text at its end
        self._skip = 0  # the end of the last name group, whose commands are none
        # Each \\left's \\right, by the commands' indices: TeX pairs them
        # whatever their delimiters.
        self._open_lefts: List[int] = []
        self._right_of: Dict[int, int] = {}

    def _read(self, count: int = 64) -> bool:
        """Reads up to ``count`` more lexemes; False when none was left."""
        text, names = self.text, self.names
        span_ends = self._span_ends
        # The loop runs once a lexeme: its lists' appends are bound once.
        add_span_start, add_span_end = self._span_starts.append, span_ends.append
        add_start, add_end, add_name = self.starts.append, self.ends.append, names.append
        skip = self._skip
        read, start = 0, self._read_to
        for read, token in enumerate(itertools.islice(self._lexemes, count), 1):
            start, end = token.span()
            if start < skip:
                # Inside a name group, whose span is the last one; a comment
                # in it may run past its end.
                if end > span_ends[-1]:
                    span_ends[-1] = end
                continue
            add_span_start(start)
            add_span_end(end)
            name = token.group(1)
            if name is None:  # a comment or an escaped character
                continue
            if name in _PAIRED_OR_OPAQUE:
                if name == "left":
                    self._open_lefts.append(len(names))
                elif name == "right":
                    if self._open_lefts:
                        self._right_of[self._open_lefts.pop()] = len(names)
                elif text.startswith("{", start + 1 + len(name)):
                    skip = span_ends[-1] = _group_end(text, start + 1 + len(name))
            add_start(start)
            add_end(start + 1 + len(name))
            add_name(name)
        self._skip = skip
        self._read_to = start if read == count else len(text) + 1
        return read > 0

    def _read_past(self, position: int) -> None:
        """Reads every lexeme that starts at ``position`` or before it."""
        while self._read_to <= position and self._read():
            pass

    def command(self, index: int) -> _Command:
        return _Command(self.starts[index], self.ends[index], self.names[index], index)

    def has(self, index: int) -> bool:
        """Whether the text has a command of that index."""
        while index >= len(self.names):
            if not self._read():
                return False
        return True

    def plain(self, position: int) -> bool:
        """Whether the character at ``position`` is notation: outside any
        command name, comment or name group."""
        self._read_past(position)
        index = bisect.bisect_right(self._span_starts, position) - 1
        return index < 0 or position >= self._span_ends[index]

    def matches(self, pattern: "re.Pattern[str]", before: Optional[int] = None) -> Iterator["re.Match[str]"]:
        """The matches of ``pattern`` that start at a plain character or at a
        command's backslash, before ``before`` when it is given. Then the
        search stops a bounded way past ``before`` rather than at the end of
        the text."""
        end = len(self.text) if before is None else min(len(self.text), before + _REACH)
        for match in pattern.finditer(self.text, 0, end):
            if before is not None and match.start() >= before:
                return
            if self.plain(match.start()) or self.command_at(match.start()) is not None:
                yield match

    def _index_before(self, position: int) -> int:
        """The index of the last command starting before ``position``, -1
        when none does."""
        self._read_past(position)
        return bisect.bisect_left(self.starts, position) - 1

    def command_at(self, position: int) -> Optional[_Command]:
        index = self._index_before(position + 1)
        return self.command(index) if index >= 0 and self.starts[index] == position else None

    def right_of(self, left: int) -> Optional[int]:
        """The index of the \\right paired with the \\left of index
        ``left``, None when the text closes none."""
        while left not in self._right_of and self._read():
            pass
        return self._right_of.get(left)

    def after_space(self, position: int) -> int:
        return _space_end(self.text, position)


_SPACES = re.compile(r"\s*")


def _space_end(text: str, position: int = 0) -> int:
    """Where the white space from ``position`` ends (``position`` itself
    when none stands there)."""
    match = _SPACES.match(text, position)
    return position if match is None else match.end()


# How far past the first form found the patterns of the other rows still
# search: far enough for any form written across it, so that a form that
# starts first is not missed, and short beside a long text.
_REACH = 4096


# A comment, or a command (its name the longest run of ASCII letters), or a
# backslash escaping the character after it. A command takes with it the
# spaces after it when a parenthesis follows them, which go with a \\left or
# \\right that paper_tex drops.
_LEXEME = re.compile(r"%[^\n]*|\\(?:([A-Za-z]+)(?:\s*(?=[()]))?|[\s\S]?)")


def _group_end(text: str, start: int) -> int:
    """The index after the brace closing the group opened at ``start`` (the
    end of the text when it is not closed)."""
    depth = 0
    for i in range(start, len(text)):
        if text[i] == "{":
            depth += 1
        elif text[i] == "}":
            depth -= 1
            if depth == 0:
                return i + 1
    return len(text)


def _parenthesized_call(scan: _Scan, function: int) -> Optional[Tuple[int, int, int, int]]:
    """For the function command of index ``function`` followed by \\left(
    ... \\right), the spans of "\\left" (up to its parenthesis) and of
    "\\right" (up to its parenthesis): (left start, left parenthesis, right
    start, right parenthesis). None when the parentheses do not follow or do
    not pair."""
    text = scan.text
    left = function + 1
    if not scan.has(left) or scan.names[left] != "left" or scan.starts[left] != scan.after_space(scan.ends[function]):
        return None
    opening = scan.after_space(scan.ends[left])
    if opening >= len(text) or text[opening] != "(":
        return None
    right = scan.right_of(left)
    if right is None:
        return None
    closing = scan.after_space(scan.ends[right])
    if closing < len(text) and text[closing] == ")":
        return scan.starts[left], opening, scan.starts[right], closing
    return None


# -- the forms of the table ---------------------------------------------------

#: A form found in a text: where it starts, as written, and what to write
#: instead of it (None when the row's own spelling is the advice). A form is
#: asked for the first one in a text, and may be told to look only before a
#: position, where a form of another row already stands.
Found = Tuple[int, str, Optional[str]]
Form = Callable[..., Optional[Found]]


def _command_pattern(names: Iterable[str], group: str = "(") -> str:
    """The regular expression of the commands of these names, the name a
    group of its own (``group="(?:"`` leaves it none)."""
    return r"\\" + group + "|".join(sorted(names)) + r")(?![A-Za-z])"


def _pattern(regex: str, instead: Optional[Callable[["re.Match[str]"], object]] = None) -> Form:
    """The form of the first match of ``regex`` that starts in notation or
    at a command's backslash. ``instead`` gives, for a match, what to write
    instead: a text, None for the row's own spelling, or False when the
    match is not the row's form after all (an exponent that is a number,
    for one)."""
    compiled = re.compile(regex)

    def find(scan: _Scan, before: Optional[int] = None) -> Optional[Found]:
        for match in scan.matches(compiled, before):
            advice = instead(match) if instead else None
            if advice is not False:
                return match.start(), match.group(0), advice if isinstance(advice, str) else None
        return None
    return find


def _commands_named(names: Sequence[str], instead: Callable[[str], Optional[str]]) -> Form:
    """The form of the commands of these names."""
    return _pattern(_command_pattern(names), lambda match: instead(match.group(1)))


_greek = _pattern(_command_pattern(GREEK), lambda match: GREEK[match.group(1)])

_FUNCTION_BEFORE_LEFT = re.compile(_command_pattern(FUNCTIONS) + r"(?=\s*\\left\s*\()")


def _function_parentheses(scan: _Scan, before: Optional[int] = None) -> Optional[Found]:
    for match in scan.matches(_FUNCTION_BEFORE_LEFT, before):
        command = scan.command_at(match.start())
        if command is None:
            continue
        spans = _parenthesized_call(scan, command.index)
        if spans is not None:
            name = "log" if command.name == "ln" else command.name
            return command.start, scan.text[command.start:spans[1] + 1], f"\\{name}("
    return None


# A function command, the spaces after it, and its superscript.
_function_power = _pattern(_command_pattern(FUNCTIONS) + r"\s*\^(\{[^{}]*\}|\S)?",
                           lambda match: f"\\{match.group(1)}(…)^{match.group(2) or '2'}")


def _greek_argument(match: "re.Match[str]") -> str:
    name = "log" if match.group(1) == "ln" else match.group(1)
    return f"\\{name} {GREEK[match.group(2)]}"


# A function command and, right after its name, a Greek letter's command.
_function_command_argument = _pattern(_command_pattern(FUNCTIONS) + _command_pattern(GREEK), _greek_argument)


_NUMBER = r"(?:\d+(?:\.\d*)?|\.\d+)"


def _not_a_number(match: "re.Match[str]") -> object:
    exponent = match.group(1)
    body = exponent[1:-1] if exponent.startswith("{") else exponent
    if re.fullmatch(_NUMBER, body.strip()):
        return False
    return f"\\exp({body})"


def _juxtaposed(match: "re.Match[str]") -> str:
    return f"{match.group(1)}·{match.group(2)}"


def _binder_braced(match: "re.Match[str]") -> str:
    def braced(bound: str) -> str:
        return bound if bound.startswith("{") else "{" + bound + "}"
    return f"\\{match.group(1)}_{braced(match.group(2))}^{braced(match.group(3))}"


def _subscript(match: "re.Match[str]") -> str:
    return "\\mathrm{" + match.group(1) + "\\_" + (match.group(2) or match.group(3)) + "}"


def _accent(match: "re.Match[str]") -> str:
    return "\\mathrm{" + match.group(2) + "\\_" + match.group(1) + "}"


_EQUALS = re.compile("=")
_LOWER_BOUND = re.compile(r"_\{[^{}]*\}")


def _right_hand_side(scan: _Scan, before: Optional[int] = None) -> Optional[Found]:
    # An "=" inside a binder's lower bound (\\sum_{i=1}) is no equation. The
    # bounds are read along with the signs, each as far as the sign.
    bounds = _LOWER_BOUND.finditer(scan.text, 0, len(scan.text) if before is None else before + _REACH)
    bound = next(bounds, None)
    for match in scan.matches(_EQUALS, before):
        while bound is not None and bound.end() <= match.start():
            bound = next(bounds, None)
        if bound is None or match.start() < bound.start():
            end = scan.text.find("=", match.end())
            right = scan.text[match.end():None if end < 0 else end].strip()
            return match.start(), "=", right or None
    return None


# A binder anywhere but at the start of the text.
_binder_not_first = _pattern(_command_pattern(["sum", "prod", "int", "lim"]),
                             lambda match: None if match.start() > _space_end(match.string) else False)


def _whole(scan: _Scan, before: Optional[int] = None) -> Optional[Found]:
    return (0, scan.text.strip(), None) if scan.text.strip() else None


# The commands whose normalized text would run on from a letter before them.
_OPERAND_COMMANDS = frozenset({"sin", "cos", "tan", "log", "exp", "abs", "sqrt", "sinh", "cosh", "tanh", "frac",
                               "operatorname", "pi"})
_OPERAND_COMMAND = _command_pattern(_OPERAND_COMMANDS)
# A letter or \pi, then spaces (the thin space \, and the control space "\ "
# among them), then a command written as an operand.
_LETTER_BEFORE_OPERAND = re.compile(r"(\\pi(?![A-Za-z])|[^\W\d_])(?:\s|\\[, ])*" + _OPERAND_COMMAND)


def _letter_before_function(scan: _Scan, before: Optional[int] = None) -> Optional[Found]:
    """A one-letter name (or \\pi) right before a command written as an
    operand, spaces aside: σ\\sqrt{T}, k \\frac{q}{r}, a\\sin x."""
    text = scan.text
    for match in scan.matches(_LETTER_BEFORE_OPERAND, before):
        letter = match.start()
        if scan.command_at(match.end() - len(match.group(2)) - 1) is None:
            continue
        if letter > 0 and text[letter - 1].isalnum() and scan.plain(letter - 1):
            continue  # the last letter of a longer name
        return letter, match.group(0), f"{match.group(1)}·\\{match.group(2)}"
    return None


# What opens a call after a name: a parenthesis, or \left( .
_CALL_OPENING = re.compile(r"\(|\\left\s*\(")


def _one_letter_calls(scan: _Scan, before: Optional[int]) -> Iterator[Tuple[int, str]]:
    """Where each one-letter name before a call's opening stands, in order,
    and the text from the name to the opening's parenthesis."""
    text = scan.text
    for opening in scan.matches(_CALL_OPENING, before):
        # The spaces before the opening, looked at a bounded way back.
        reach = max(0, opening.start() - 64)
        name = reach + len(text[reach:opening.start()].rstrip()) - 1
        if (name >= 0 and text[name].isalpha() and scan.plain(name)
                and not (name > 0 and (text[name - 1].isalnum() or text[name - 1] == "\\"))):
            yield name, text[name:opening.end()]


def _used_as_variable(text: str, letter: str) -> bool:
    """Whether ``letter`` stands in ``text`` as a one-letter name that opens
    no call."""
    pattern = (re.escape(letter) + r"(?<![^\W_]" + re.escape(letter) + r")(?<!\\" + re.escape(letter) + r")"
               r"(?![^\W_])(?!\s*(?:\(|\\left\s*\())")
    return re.search(pattern, text) is not None


def _called_variable(scan: _Scan, before: Optional[int] = None) -> Optional[Found]:
    """A call of a one-letter name the formula also uses as a variable:
    p(1-p), \\frac{n(n+1)}{2}. A name declared by a binder only (the x of
    dx) is known from the text holding it elsewhere. The letters are read as
    letters: one met only in a comment or a name counts too."""
    calls = list(itertools.islice(_one_letter_calls(scan, before), _MOST_CALLS))
    for start, written in calls:
        if _used_as_variable(scan.text, written[0]):
            return start, written, written[0] + "·" + written[1:].lstrip()
    for start, written in calls:
        if scan.text.count(written[0]) > 1:
            return start, written, written[0] + "·" + written[1:].lstrip()
    return None


# How many calls of one-letter names a hint looks at, each asking the text
# for the name once.
_MOST_CALLS = 64


# -- the table ----------------------------------------------------------------

@dataclass(frozen=True)
class TexRow:
    """One row of the table "What to write instead" of docs/tex.md.

    ``written`` is the form as papers write it, ``refusal`` the library's
    last error for it, byte for byte, with ``refusal_note`` saying what it
    does not name; ``instead`` is the spelling that reads (None when TeX
    cannot write the formula), with ``instead_note``; ``ir`` is the IR the
    spelling reads as (or, with no spelling, the IR of the formula meant;
    None when no IR holds it); ``rewrite`` tells whether :func:`paper_tex`
    rewrites the form. ``form`` finds the row's form in a refused text, for
    its hint.
    """

    written: str
    refusal: str
    refusal_note: str
    instead: Optional[str]
    instead_note: str
    ir: Optional[str]
    rewrite: bool
    form: Form

    def cells(self) -> Tuple[str, str, str, str, str]:
        """The row's five cells on the page."""
        instead = ("not expressible" if self.instead is None else f"`{self.instead}`") + self.instead_note
        return (_code(self.written), _code(self.refusal) + self.refusal_note, instead,
                "—" if self.ir is None else _code(self.ir), "rewrites" if self.rewrite else "leaves")


def _code(text: str) -> str:
    # A bar inside a table cell is written \| (GitHub ends the cell at a bare one).
    return "`" + text.replace("|", "\\|") + "`"


_DOT = "invalid semantic document: AMBIGUOUS_NOTATION: dot may denote scalar, inner, cross, tensor, or generic multiplication"
_SUPERSCRIPT = ("invalid semantic document: AMBIGUOUS_NOTATION: superscript may be power, inverse, transpose, or "
                "label")
_UNRESOLVED = "invalid semantic document: UNRESOLVED_TEX_COMMAND"
_APPLICATION = "invalid semantic document: AMBIGUOUS_NOTATION: function application"
_TRAILING = "invalid semantic document: AMBIGUOUS_FORMULA_PARSE: trailing tokens"
_TOKEN = "invalid semantic document: unsupported TeX token"
_BINDER_GROUP = "invalid semantic document: TeX binder group required"
_BINDER = "unsupported native component: binder TeX parser"
_OVERLOADED = "invalid semantic document: AMBIGUOUS_NOTATION: overloaded notation"

_JUXTAPOSED = "invalid semantic document: AMBIGUOUS_NOTATION: juxtaposition or multi-letter symbol"
_CALLED_VARIABLE = ("invalid semantic document: AMBIGUOUS_NOTATION: parenthesis after a variable may be a call or "
                    "a product")

# Two operands side by side: a number, \\pi or a closing parenthesis, then
# an operand (a function command among them); or a closing brace before an
# opening parenthesis or a function command.
_OPERAND = _command_pattern(_OPERAND_COMMANDS, group="(?:")
_juxtaposition = _pattern(r"(\d|\\pi(?![A-Za-z])|\)|\}(?=\s*(?:\\left\s*\(|\(|" + _OPERAND + r")))\s*"
                          r"(" + _OPERAND + r"|\\left\s*\(|[^\W\d_]|\()", _juxtaposed)
_binder_bounds = _pattern(r"\\(sum|prod|int)_(\{[^{}]*\}|[^\s{])\^(\{[^{}]*\}|[^\s{])",
                          lambda m: _binder_braced(m) if not (m.group(2).startswith("{")
                                                              and m.group(3).startswith("{")) else False)

TEX_ROWS: Tuple[TexRow, ...] = (
    TexRow("\\mu", _UNRESOLVED, ", naming no command: `\\mu`",
           "μ", ": every Greek letter but `\\pi` is written as the letter itself, a variable of that name",
           '{"name":"μ","op":"FreeVariable"}', True, _greek),
    TexRow("\\frac{x-\\mu}{\\sigma}", _UNRESOLVED, ", naming no command: the first one, `\\mu`",
           "\\frac{x-μ}{σ}", "",
           '{"args":[{"args":[{"name":"x","op":"FreeVariable"},{"name":"μ","op":"FreeVariable"}],"op":"Subtract"},'
           '{"name":"σ","op":"FreeVariable"}],"op":"Divide"}', True, _greek),
    TexRow("\\alpha", _UNRESOLVED, ", naming no command: `\\alpha`",
           "α", "", '{"name":"α","op":"FreeVariable"}', True, _greek),
    TexRow("\\ln x", _UNRESOLVED, ", naming no command: `\\ln`",
           "\\log x", ": `\\log` is the natural logarithm",
           '{"args":[{"name":"x","op":"FreeVariable"}],"name":"log","op":"FunctionCall"}', True,
           _commands_named(["ln"], lambda name: "\\log")),
    TexRow("\\dfrac{a}{b}", _UNRESOLVED, ", naming no command: `\\dfrac` (`\\tfrac` alike)",
           "\\frac{a}{b}", "",
           '{"args":[{"name":"a","op":"FreeVariable"},{"name":"b","op":"FreeVariable"}],"op":"Divide"}', True,
           _commands_named(["dfrac", "tfrac"], lambda name: "\\frac")),
    TexRow("a \\cdot b", _DOT, ", naming neither `\\cdot` nor `\\times`",
           "a·b", ", with the middle dot U+00B7, the one multiplication sign",
           '{"args":[{"name":"a","op":"FreeVariable"},{"name":"b","op":"FreeVariable"}],"op":"Multiply"}', False,
           _commands_named(["cdot"], lambda name: "·")),
    TexRow("a \\times b", _DOT, ", naming neither `\\cdot` nor `\\times`",
           "a·b", "",
           '{"args":[{"name":"a","op":"FreeVariable"},{"name":"b","op":"FreeVariable"}],"op":"Multiply"}', False,
           _commands_named(["times"], lambda name: "·")),
    TexRow("1.5 \\times 10^{-3}", _DOT, ", naming no command: `\\times`",
           "1.5e-3", ", one number", '{"literal_text":"1.5e-3","op":"Constant","value":0.0015}', False,
           _pattern(r"(" + _NUMBER + r")\s*\\times\s*10\^(?:\{\s*([-+]?\d+)\s*\}|(\d))",
                    lambda m: f"{m.group(1)}e{m.group(2) or m.group(3)}")),
    TexRow("a * b", "invalid semantic document: AMBIGUOUS_NOTATION: star role",
           ", naming no character: `*`, which may be a product, a convolution or a conjugate",
           "a·b", ", where the star is a product",
           '{"args":[{"name":"a","op":"FreeVariable"},{"name":"b","op":"FreeVariable"}],"op":"Multiply"}', False,
           _pattern(r"\*", lambda m: "·")),
    TexRow("\\exp\\left(-x\\right)", _APPLICATION,
           ", naming no function: after `\\exp` comes `(`, `{` or an unbraced letter or number, not `\\left(`",
           "\\exp(-x)", "",
           '{"args":[{"args":[{"name":"x","op":"FreeVariable"}],"op":"Negate"}],"name":"exp","op":"FunctionCall"}',
           True, _function_parentheses),
    TexRow("\\cos\\theta", _APPLICATION,
           ", naming no function: after `\\cos` comes a command, not a letter",
           "\\cos θ", "",
           '{"args":[{"name":"θ","op":"FreeVariable"}],"name":"cos","op":"FunctionCall"}', True,
           _function_command_argument),
    TexRow("\\sin^2 x", _APPLICATION, ", naming no function: `\\sin` takes no superscript",
           "\\sin(x)^2", "",
           '{"args":[{"args":[{"name":"x","op":"FreeVariable"}],"name":"sin","op":"FunctionCall"},'
           '{"op":"Constant","value":2.0}],"op":"Power"}', False, _function_power),
    TexRow("e^{-x^2/2}", _SUPERSCRIPT,
           ", naming no superscript: an exponent is a non-negative number, and `e` is a variable",
           "\\exp(-x^2/2)", "",
           '{"args":[{"args":[{"args":[{"args":[{"name":"x","op":"FreeVariable"},{"op":"Constant","value":2.0}],'
           '"op":"Power"}],"op":"Negate"},{"op":"Constant","value":2.0}],"op":"Divide"}],"name":"exp",'
           '"op":"FunctionCall"}', False,
           _pattern(r"(?<![A-Za-z\\])e\^(\{[^{}]*\}|[A-Za-z])", _not_a_number)),
    TexRow("\\sqrt{2\\pi}", "invalid semantic document: unclosed function call",
           ", naming neither the call nor its cause: 2 and `\\pi` side by side",
           "\\sqrt{2·\\pi}", "",
           '{"args":[{"args":[{"op":"Constant","value":2.0},{"op":"Constant","value":"pi"}],"op":"Multiply"}],'
           '"name":"sqrt","op":"FunctionCall"}', False, _juxtaposition),
    TexRow("2\\pi r", _TRAILING, ", naming no token: `\\pi` after 2, as operands side by side are no product",
           "2·\\pi·r", "",
           '{"args":[{"args":[{"op":"Constant","value":2.0},{"op":"Constant","value":"pi"}],"op":"Multiply"},'
           '{"name":"r","op":"FreeVariable"}],"op":"Multiply"}', False, _juxtaposition),
    TexRow("\\frac{(a+b)c}{2}", "invalid semantic document: unclosed parenthesis",
           ", naming neither the parenthesis nor its cause: `(a+b)` and c side by side",
           "\\frac{(a+b)·c}{2}", "",
           '{"args":[{"args":[{"args":[{"name":"a","op":"FreeVariable"},{"name":"b","op":"FreeVariable"}],"op":"Add"},'
           '{"name":"c","op":"FreeVariable"}],"op":"Multiply"},{"op":"Constant","value":2.0}],"op":"Divide"}', False,
           _juxtaposition),
    TexRow("σ\\sqrt{T}", _JUXTAPOSED,
           ", naming no command: `\\sqrt` right after the letter σ, with a space between or not (`\\exp`, `\\sin`, "
           "`\\log`, `\\operatorname{…}` and `\\pi` alike), as operands side by side are no product",
           "σ·\\sqrt{T}", "",
           '{"args":[{"name":"σ","op":"FreeVariable"},{"args":[{"name":"T","op":"FreeVariable"}],"name":"sqrt",'
           '"op":"FunctionCall"}],"op":"Multiply"}', False, _letter_before_function),
    TexRow("k\\frac{q}{r^2}", _JUXTAPOSED,
           ", naming no command: `\\frac` right after the letter k, which would otherwise read as a call of k",
           "k·\\frac{q}{r^2}", "",
           '{"args":[{"name":"k","op":"FreeVariable"},{"args":[{"name":"q","op":"FreeVariable"},{"args":[{"name":"r",'
           '"op":"FreeVariable"},{"op":"Constant","value":2.0}],"op":"Power"}],"op":"Divide"}],"op":"Multiply"}', False,
           _letter_before_function),
    TexRow("p(1-p)", _CALLED_VARIABLE,
           ", naming no name: `p`, which the formula both calls and uses as a variable",
           "p·(1-p)", ", the product; `\\operatorname{p}(1-p)` is the call",
           '{"args":[{"name":"p","op":"FreeVariable"},{"args":[{"op":"Constant","value":1.0},{"name":"p",'
           '"op":"FreeVariable"}],"op":"Subtract"}],"op":"Multiply"}', False, _called_variable),
    TexRow("2\\exp(x)", "invalid semantic document: invalid numeric literal",
           ", naming no literal: `2e`, as the `e` of `\\exp` runs on into the number (`\\operatorname{erf}` alike)",
           "2·\\exp(x)", "",
           '{"args":[{"op":"Constant","value":2.0},{"args":[{"name":"x","op":"FreeVariable"}],"name":"exp",'
           '"op":"FunctionCall"}],"op":"Multiply"}', False,
           _pattern(r"(\d\.?)\\(exp(?![A-Za-z])|operatorname(?=\{[eE]))", lambda m: f"{m.group(1)}·\\{m.group(2)}")),
    TexRow("\\frac12", "invalid semantic document: TeX group required",
           ", naming no command: `\\frac` takes two braced groups",
           "\\frac{1}{2}", "",
           '{"args":[{"op":"Constant","value":1.0},{"op":"Constant","value":2.0}],"op":"Divide"}', False,
           _pattern(r"\\frac(?![A-Za-z])\s*([^\s{}\\])\s*([^\s{}\\])",
                    lambda m: f"\\frac{{{m.group(1)}}}{{{m.group(2)}}}")),
    TexRow("\\left[a+b\\right]·c", _TOKEN, ", naming no character: `[`",
           "\\left(a+b\\right)·c", "",
           '{"args":[{"args":[{"name":"a","op":"FreeVariable"},{"name":"b","op":"FreeVariable"}],"op":"Add"},'
           '{"name":"c","op":"FreeVariable"}],"op":"Multiply"}', False,
           _pattern(r"[\[\]]", lambda m: "(" if m.group(0) == "[" else ")")),
    TexRow("a\\,b", _TRAILING, ", naming no token: `b`, as `\\,` is a space and operands side by side are no product",
           "a·b", "",
           '{"args":[{"name":"a","op":"FreeVariable"},{"name":"b","op":"FreeVariable"}],"op":"Multiply"}', False,
           _pattern(r"([^\W_]|\))\s*\\,\s*([^\W_]|\()", _juxtaposed)),
    TexRow("x_0", "invalid semantic document: AMBIGUOUS_NOTATION: undeclared subscript role",
           ": a subscript reads only as the index of a sum or product, in its body",
           "\\mathrm{x\\_0}", ", one variable of that name", '{"name":"x_0","op":"FreeVariable"}', False,
           _pattern(r"(?<![A-Za-z\\])([A-Za-z])_(?:\{([A-Za-z0-9]+)\}|([A-Za-z0-9]))", _subscript)),
    TexRow("\\sum_{i} x_i", "invalid semantic document: finite sum requires an explicit lower bound",
           ", naming no bound: a sum or product states the first and last value of its index",
           "\\sum_{i=1}^{n} x_i", ", with the bounds meant",
           '{"body":{"indices":[{"name":"i","op":"BoundVariable"}],"name":"x","op":"IndexedValue"},"bound_index":"i",'
           '"index_domain":{"lower":{"op":"Constant","value":1.0},"upper_exclusive":{"args":[{"name":"n",'
           '"op":"FreeVariable"},{"op":"Constant","value":1.0}],"op":"Add"}},"op":"FiniteSum"}', False,
           _pattern(r"\\(sum|prod)_(?:\{\s*([A-Za-z])\s*\}|([A-Za-z]))(?!\s*=)",
                    lambda m: f"\\{m.group(1)}_{{{m.group(2) or m.group(3)}=1}}^{{n}}")),
    TexRow("\\int_0^1 t^2\\,dt", _BINDER_GROUP, ", naming no bound: a binder's bounds are braced",
           "\\int_{0}^{1} t^2\\,dt", "",
           '{"body":{"args":[{"name":"t","op":"BoundVariable"},{"op":"Constant","value":2.0}],"op":"Power"},'
           '"bound_variable":"t","lower":{"op":"Constant","value":0.0},"op":"DefiniteIntegral",'
           '"upper":{"op":"Constant","value":1.0}}', False, _binder_bounds),
    TexRow("\\sum_{i=1}^n x_i", _BINDER_GROUP, ", naming no bound: a binder's bounds are braced",
           "\\sum_{i=1}^{n} x_i", ", whose IR holds the upper bound plus 1, exclusive",
           '{"body":{"indices":[{"name":"i","op":"BoundVariable"}],"name":"x","op":"IndexedValue"},"bound_index":"i",'
           '"index_domain":{"lower":{"op":"Constant","value":1.0},"upper_exclusive":{"args":[{"name":"n",'
           '"op":"FreeVariable"},{"op":"Constant","value":1.0}],"op":"Add"}},"op":"FiniteSum"}', False,
           _binder_bounds),
    TexRow("\\frac{\\mathrm{d}}{\\mathrm{d}x} x^2", "invalid semantic document: unclosed parenthesis",
           ", naming no command: a derivative is written `\\frac{d}{dx}` (`\\mathrm{d}x` reads only as an "
           "integral's differential)",
           "\\frac{d}{dx} x^2", "",
           '{"body":{"args":[{"name":"x","op":"BoundVariable"},{"op":"Constant","value":2.0}],"op":"Power"},'
           '"bound_variable":"x","op":"Derivative","order":1}', False,
           _pattern(r"\\frac\{\\mathrm\{d\}\}\{\\mathrm\{d\}\s*([A-Za-z])\}", lambda m: f"\\frac{{d}}{{d{m.group(1)}}}")),
    TexRow("f(x) = x^2", _TOKEN, ", naming no character: `=`",
           "x^2", ", the right-hand side: a formula is one expression, verified against its implementation",
           '{"args":[{"name":"x","op":"FreeVariable"},{"op":"Constant","value":2.0}],"op":"Power"}', False,
           _right_hand_side),
    TexRow("\\max(a,b)", _UNRESOLVED, ", naming no command: `\\max` (`\\min` alike)",
           None, ": `\\operatorname{max}(a,b)` reads as a call named max, which the evaluator does not compute, while "
           "it computes the IR's Maximum",
           '{"args":[{"name":"a","op":"FreeVariable"},{"name":"b","op":"FreeVariable"}],"op":"Maximum"}', False,
           _commands_named(["max", "min"], lambda name: None)),
    TexRow("x^{n}", _SUPERSCRIPT, ", naming no superscript: an exponent is a non-negative number",
           None, "",
           '{"args":[{"name":"x","op":"FreeVariable"},{"name":"n","op":"FreeVariable"}],"op":"Power"}', False,
           _pattern(r"\^\s*(\{[^{}]*\}|\\[A-Za-z]+|[^\s{\d])",
                    lambda m: False if re.fullmatch(r"\{\s*" + _NUMBER + r"\s*\}", m.group(1)) else None)),
    TexRow("\\frac{1}{n}\\sum_{i=1}^{n} x_i", _BINDER,
           ": a sum stands only first, and its body runs to the end of the formula",
           None, ": `\\sum_{i=1}^{n} \\frac{x_i}{n}` reads, the sum of the quotients, another formula",
           '{"args":[{"args":[{"op":"Constant","value":1.0},{"name":"n","op":"FreeVariable"}],"op":"Divide"},'
           '{"body":{"indices":[{"name":"i","op":"BoundVariable"}],"name":"x","op":"IndexedValue"},"bound_index":"i",'
           '"index_domain":{"lower":{"op":"Constant","value":1.0},"upper_exclusive":{"args":[{"name":"n",'
           '"op":"FreeVariable"},{"op":"Constant","value":1.0}],"op":"Add"}},"op":"FiniteSum"}],"op":"Multiply"}',
           False, _binder_not_first),
    TexRow("+".join(str(n) for n in range(1, 64)), "invalid semantic document: TeX nesting too deep",
           ": a flat sum of more than 62 terms",
           None, ": its IR would nest deeper than the 123 levels any formula may, in JSON too; a sum of grouped parts "
           "reads, another formula of the same real value", None, False, _whole),
    TexRow("f'(x)", _OVERLOADED, ", naming no character: `'`, a prime that may be a derivative or another name",
           "\\frac{d}{dx} f(x)", ", the derivative of the call",
           '{"body":{"args":[{"name":"x","op":"BoundVariable"}],"name":"f","op":"FunctionCall"},"bound_variable":"x",'
           '"op":"Derivative","order":1}', False,
           _pattern(r"([A-Za-z])'\s*\(\s*([A-Za-z])\s*\)",
                    lambda m: f"\\frac{{d}}{{d{m.group(2)}}} {m.group(1)}({m.group(2)})")),
    TexRow("\\hat{x}", _UNRESOLVED, ", naming no command: `\\hat` (`\\tilde`, `\\vec`, `\\dot` alike)",
           "\\mathrm{x\\_hat}", ", one variable of that name",
           '{"name":"x_hat","op":"FreeVariable"}', False,
           _pattern(r"\\(hat|widehat|tilde|widetilde|vec|dot|ddot|check|breve)\s*\{\s*([A-Za-z])\s*\}", _accent)),
    TexRow("\\bar{x}", "invalid semantic document: AMBIGUOUS_NOTATION: bar role",
           ", naming no command: `\\bar` (`\\overline` alike), which may be a mean, a conjugate or a name",
           "\\mathrm{x\\_bar}", ", one variable of that name",
           '{"name":"x_bar","op":"FreeVariable"}', False,
           _pattern(r"\\(bar|overline)\s*\{\s*([A-Za-z])\s*\}", _accent)),
    TexRow("x^\\top", _UNRESOLVED, ", naming no command: `\\top`",
           None, ": the reader reads scalars, and a scalar's transpose is itself; no IR holds a transpose", None,
           False, _pattern(r"\^\s*(?:\\top|\{\s*\\top\s*\}|\\intercal|\{\s*\\intercal\s*\})(?![A-Za-z])")),
    TexRow("|x|", _OVERLOADED, ", naming no character: the vertical bar, which may be an absolute value, a norm or a determinant",
           "\\abs{x}", ", the absolute value",
           '{"args":[{"name":"x","op":"FreeVariable"}],"name":"abs","op":"FunctionCall"}', False,
           _pattern(r"\|([^|]*)\|", lambda m: "\\abs{" + m.group(1).strip() + "}")),
    TexRow("n!", _TOKEN, ", naming no character: `!`",
           "\\prod_{k=1}^{n} k", ", for a whole number (the empty product, 0!, is 1)",
           '{"body":{"name":"k","op":"BoundVariable"},"bound_index":"k","index_domain":{"lower":{"op":"Constant",'
           '"value":1.0},"upper_exclusive":{"args":[{"name":"n","op":"FreeVariable"},{"op":"Constant","value":1.0}],'
           '"op":"Add"}},"op":"FiniteProduct"}', False,
           _pattern(r"([A-Za-z])\s*!", lambda m: f"\\prod_{{k=1}}^{{{m.group(1)}}} k")),
    TexRow("-\\sum_{i=1}^{n} x_i", _BINDER, ": a sum stands only first, and a leading minus comes before it",
           "\\sum_{i=1}^{n} (-x_i)", ", the sum of the negations",
           '{"body":{"args":[{"indices":[{"name":"i","op":"BoundVariable"}],"name":"x","op":"IndexedValue"}],'
           '"op":"Negate"},"bound_index":"i","index_domain":{"lower":{"op":"Constant","value":1.0},"upper_exclusive":'
           '{"args":[{"name":"n","op":"FreeVariable"},{"op":"Constant","value":1.0}],"op":"Add"}},"op":"FiniteSum"}',
           False, _pattern(r"^\s*-\s*\\(sum|prod)(?![A-Za-z])")),
    TexRow("\\log\\sum_{i} e^{x_i}", _BINDER, ": a sum stands only first, not as a call's argument",
           None, ": a sum reads only at the start of a formula or of a binder's bound or body; the IR is that of "
           "the sum over i from 1 to n",
           '{"args":[{"body":{"args":[{"indices":[{"name":"i","op":"BoundVariable"}],"name":"x","op":"IndexedValue"}],'
           '"name":"exp","op":"FunctionCall"},"bound_index":"i","index_domain":{"lower":{"op":"Constant","value":1.0},'
           '"upper_exclusive":{"args":[{"name":"n","op":"FreeVariable"},{"op":"Constant","value":1.0}],"op":"Add"}},'
           '"op":"FiniteSum"}],"name":"log","op":"FunctionCall"}', False,
           _pattern(r"\\(?:log|ln|exp|sqrt|sin|cos|tan|sinh|cosh|tanh)\s*(?:\\left\s*\(\s*|\(\s*|\{\s*)?"
                    r"\\(?:sum|prod)(?![A-Za-z])")),
    TexRow("\\mathrm{fp}(x)", _TRAILING, ", naming no token: `(x)`, as a name in `\\mathrm` is never a call",
           "\\operatorname{fp}(x)", ", a call of that name",
           '{"args":[{"name":"x","op":"FreeVariable"}],"name":"fp","op":"FunctionCall"}', False,
           _pattern(r"\\mathrm\{([A-Za-z][A-Za-z0-9]*)\}\s*\(", lambda m: f"\\operatorname{{{m.group(1)}}}(")),
)


def markdown_table() -> str:
    """The table "What to write instead" of docs/tex.md, as the page holds it."""
    lines = [TABLE_HEADER, "|---|---|---|---|---|"]
    lines += ["| " + " | ".join(row.cells()) + " |" for row in TEX_ROWS]
    return "\n".join(lines) + "\n"


def page_table(header: str, rows: Iterable[Sequence[str]]) -> str:
    """A table as the pages hold it: ``header``, its separator and one line
    of cells a row, each bar in a cell escaped (GitHub ends a table cell at
    a bare bar, also inside a code span)."""
    lines = [header, "|" + "---|" * header.count(" | ") + "---|"]
    lines += ["| " + " | ".join(cell.replace("|", "\\|") for cell in row) + " |" for row in rows]
    return "\n".join(lines) + "\n"


# -- hints --------------------------------------------------------------------

def hint_for(tex: str, refusal: str) -> Optional[str]:
    """The hint for TeX the library refused with the last error ``refusal``:
    what in ``tex`` was refused and what to write instead, with the page's
    anchor. None when no row of the table refuses with that text a form the
    text holds. Of the forms found, the one that stands first is named: the
    reader reads from left to right, so it is most often the one it stopped
    at."""
    scan = _Scan(tex)
    best: Optional[Tuple[int, TexRow, Found]] = None
    for row in TEX_ROWS:
        if row.refusal != refusal:
            continue
        found = row.form(scan, None if best is None else best[0])
        if found is not None and (best is None or found[0] < best[0]):
            best = (found[0], row, found)
    if best is None:
        return None
    _, row, (_, written, instead) = best
    if len(written) > 40:
        written = written[:39] + "…"
    if row.instead is None:
        text = f"`{written}` is refused, and the TeX the reader reads cannot write it{row.instead_note}"
        if row.ir is not None:
            text += "; its IR, which the table gives, reads with Formula.from_ir"
    elif instead is None:
        text = f"`{written}` is refused: write it as `{row.instead}` is written for `{row.written}`{row.instead_note}"
    else:
        text = f"`{written}` is refused: write `{instead}` instead{row.instead_note}"
    if row.rewrite:
        text += "; quorlin.paper_tex rewrites it"
    return f"{text}. See {ANCHOR}"


# -- the rewrite --------------------------------------------------------------

def paper_tex(text: str) -> Tuple[str, List[Tuple[str, str]]]:
    """Rewrites the TeX notation whose meaning is not in doubt, as the table
    of docs/tex.md#what-to-write-instead writes it, and returns the new TeX
    with the list of ``(written, rewritten)`` pairs, one per rewrite, in the
    order they stand in the text.

    Rewritten: the commands of the Greek letters but ``\\pi``, upper case
    too, to the letters themselves (``\\mu`` to ``μ``; ``\\epsilon`` is ``ϵ``
    and ``\\varepsilon`` ``ε``, as unicode-math sets them); ``\\ln`` to
    ``\\log``; ``\\dfrac`` and ``\\tfrac`` to ``\\frac``; and ``\\left(`` ...
    ``\\right)`` after a function command (``\\exp``, ``\\sin``, ...) to plain
    parentheses, its ``\\left(`` and its ``\\right)`` each listed as a
    rewrite. Everything else is left as written, what the reader refuses
    as ambiguous included (``\\cdot``, ``\\times``, operands side by side,
    ``e^{...}``, subscripts), so it is still refused, with its hint. Comments
    and the names in ``\\mathrm{...}`` and ``\\operatorname{...}`` are left
    alone, so TeX that reads comes back unchanged, with no rewrite; a second
    pass rewrites nothing. No formula is read and no library is needed.

    >>> paper_tex(r"\\frac{x-\\mu}{\\sigma}")
    ('\\\\frac{x-μ}{σ}', [('\\\\mu', 'μ'), ('\\\\sigma', 'σ')])
    >>> paper_tex(r"\\ln\\left(1+x\\right) \\cdot 2")
    ('\\\\log(1+x) \\\\cdot 2', [('\\\\ln', '\\\\log'), ('\\\\left(', '('), ('\\\\right)', ')')])
    """
    if not isinstance(text, str):
        raise TypeError(f"paper_tex reads TeX as a str, not {type(text).__name__}")
    # A \\left( right after a function command is dropped, with its
    # parenthesis kept, when its \\right is followed by ")". Until that \\right
    # is read, the \\left stands in the text as a mark that holds its place,
    # and in the rewrites as None.
    mark = _mark_absent_from(text) if "\\left" in text else ""
    # Per mark: where its \\left and its "(" stand, and its place in the rewrites.
    pending: List[Tuple[int, int, int]] = []
    dropped: List[bool] = []  # per mark: whether its \\left is dropped
    lefts: List[Optional[int]] = []  # the open \\lefts, a mark's number or None
    rewrites: List[Optional[Tuple[str, str]]] = []
    skip = 0  # the end of the last name group, whose commands are none
    previous_end, previous_letter = -1, False
    function_end = -1  # the end of the last command, when it is a function command

    # Each lexeme as it is rewritten; the text runs through the regular
    # expression's own loop, a lexeme at a time, read as _Scan reads it.
    def rewritten(lexeme: "re.Match[str]") -> str:
        nonlocal skip, previous_end, previous_letter, function_end
        start, name = lexeme.start(), lexeme.group(1)
        if name is None or start < skip:  # a comment, an escaped character, or inside a name
            return lexeme.group(0)
        end = start + 1 + len(name)
        rewrite = _REWRITES.get(name)
        if rewrite is not None:
            written, replacement, letter = rewrite
            # Right after another command's name a letter would lengthen that
            # name (in TeX engines that read Unicode letters), so a space
            # keeps the two apart: \sin\theta is \sin θ.
            if letter and previous_end == start and not previous_letter:
                replacement = " " + replacement
            previous_end, previous_letter = end, letter
            function_end = end if name in FUNCTIONS else -1  # \\ln is one
            rewrites.append((written, replacement))
            return replacement + text[end:lexeme.end()]
        after_function = function_end >= 0 and _space_end(text, function_end) == start
        previous_end, previous_letter = end, False
        function_end = end if name in FUNCTIONS else -1
        if name == "left":
            if after_function and text.startswith("(", lexeme.end()):
                lefts.append(len(pending))
                pending.append((start, lexeme.end(), len(rewrites)))
                dropped.append(False)
                rewrites.append(None)
                return f"{mark}{len(pending) - 1}{mark}"
            lefts.append(None)
        elif name == "right" and lefts:
            left = lefts.pop()
            if left is not None and text.startswith(")", lexeme.end()):
                dropped[left] = True
                # Each half is listed as it stands, not the span between
                # them: listing the span would make nested calls cost the
                # square of the text's length.
                left_start, opening, place = pending[left]
                rewrites[place] = (text[left_start:opening + 1], "(")
                rewrites.append((text[start:lexeme.end() + 1], ")"))
                return ""
        elif name in _OPAQUE and text.startswith("{", end):
            skip = _group_end(text, end)
        return lexeme.group(0)

    out = _LEXEME.sub(rewritten, text)
    if pending:
        def left_as_read(number: "re.Match[str]") -> str:
            left_start, opening, _ = pending[int(number.group(1))]
            return "" if dropped[int(number.group(1))] else text[left_start:opening]
        out = re.sub(f"{mark}(\\d+){mark}", left_as_read, out)
    return out, [rewrite for rewrite in rewrites if rewrite is not None]


def _mark_absent_from(text: str) -> str:
    """A character the text does not hold, to mark places in it."""
    held = set(text)
    return next(chr(code) for code in itertools.count(0xE000) if chr(code) not in held)


def with_hint(error: BaseException, tex: object) -> BaseException:
    """``error``, refused for reading ``tex``, with its hint: ``hint`` is set
    (None when no row applies) and, when there is one, appended to the
    message on a line of its own, after the library's text."""
    text = getattr(error, "text", None)
    if isinstance(tex, (bytes, bytearray, memoryview)):
        try:
            tex = bytes(tex).decode("utf-8")
        except UnicodeDecodeError:
            tex = None
    hint = hint_for(tex, text) if isinstance(tex, str) and isinstance(text, str) else None
    error.hint = hint  # type: ignore[attr-defined]
    if hint is not None:
        error.args = (f"{text}\n{hint}",)
    return error
