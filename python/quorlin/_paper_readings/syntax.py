"""The second pass's tree: the nodes a syntax of TeX as papers write it is
made of, the tables its parser decides by, and the small readers of the tree
the readings share. The parser itself is ``parser._Parser`` over
``constructs`` and ``cursor``."""


from __future__ import annotations

import re
from typing import Any, Iterator, List, Optional, Tuple, Type, TypeVar, Union

from .._functions import TEX_FUNCTIONS
from .tokens import _Refused, _Tok


class _Node:
    __slots__ = ("start", "end")
    start: int
    end: int


class _Num(_Node):
    __slots__ = ("text",)
    text: str


class _Pi(_Node):
    __slots__ = ()


class _Let(_Node):
    __slots__ = ("char",)
    char: str


class _Name(_Node):
    """A name in \\mathrm{...}; ``name`` None when it is not one the
    library's reader reads as a name (the reader then refuses it)."""
    __slots__ = ("name", "raw")
    name: Optional[str]
    raw: str


class _Label(_Node):
    """\\mathcal{L} and its kind: only a definition's label."""
    __slots__ = ("raw",)
    raw: str


class _Group(_Node):
    __slots__ = ("kind", "inner")  # kind: paren, bracket, brace
    kind: str
    inner: Optional[_Node]


class _Abs(_Node):
    __slots__ = ("inner",)
    inner: _Node


class _Frac(_Node):
    __slots__ = ("num", "den")
    num: _Node
    den: _Node


class _Root(_Node):
    """\\sqrt{x}, \\sqrt[n]{x} (``degree`` n, else None) or \\abs{x}."""
    __slots__ = ("command", "arg", "degree")
    command: str
    arg: _Node
    degree: Optional[_Node]


class _Norm(_Node):
    """\\|x\\| or \\|x\\|_2: ``sub`` the subscript written after the bars."""
    __slots__ = ("inner", "sub")
    inner: _Node
    sub: Optional[_Script]


class _Func(_Node):
    """A function command: \\sin, ..., \\log; ``arg_kind`` is paren, brace,
    bracket, run (one letter or digits, which the reader reads unbraced) or
    factor (any other factor, which FUNC_ARG_FACTOR reads); ``base`` a
    logarithm's base other than e (\\log_2), else None."""
    __slots__ = ("name", "power", "arg", "arg_kind", "base")
    name: str
    power: Optional[_Script]
    base: Optional[_Node]
    arg: _Node
    arg_kind: str


class _Call(_Node):
    """A call the reader reads: \\operatorname{f}(...) or sin(...)."""
    __slots__ = ("name", "args", "spelled")
    name: str
    args: List[_Node]
    spelled: str


class _Apply(_Node):
    """A name before a parenthesis: a call or a product. ``post`` holds the
    scripts after the parenthesis."""
    __slots__ = ("head", "args", "group", "sup", "fact")
    head: _Node
    args: List[_Node]
    group: _Group
    sup: Optional[_Script]
    fact: bool


class _Script(_Node):
    """A subscript or superscript: its tokens, and its parse (None with the
    reason when it does not parse as expressions)."""
    __slots__ = ("tokens", "exprs", "error")
    tokens: List[_Tok]
    exprs: Optional[List[_Node]]
    error: Optional[_Refused]


class _Postfix(_Node):
    __slots__ = ("base", "sub", "primes", "sup", "fact")
    base: _Node
    sub: Optional[_Script]
    primes: int
    sup: Optional[_Script]
    fact: bool


class _Accent(_Node):
    __slots__ = ("command", "letter")
    command: str
    letter: str


class _Neg(_Node):
    __slots__ = ("operand",)
    operand: _Node


class _Chain(_Node):
    """Factors and what stands between them: "·", "/", "cdot", "times" or
    "juxt" (side by side)."""
    __slots__ = ("factors", "ops")
    factors: List[_Node]
    ops: List[Tuple[str, int, int]]


class _Sum(_Node):
    __slots__ = ("terms", "ops")
    terms: List[_Node]
    ops: List[str]


class _Binder(_Node):
    """\\sum, \\prod, \\int, \\lim or a derivative. ``lower`` None for a sum
    written without bounds; ``upper`` the string "infty" for \\infty. ``head_end``
    ends the part before the body; ``group`` names where the body ends."""
    __slots__ = ("kind", "symbol", "lower", "upper", "body", "head_end", "group")
    kind: str
    symbol: str
    lower: Union[_Node, str, None]
    upper: Union[_Node, str, None]
    body: _Node
    head_end: int
    group: str


class _Relation(_Node):
    """An equation: ``middle`` the sides between the first and the last of a
    chain (A = B = C), each labelling the last."""
    __slots__ = ("lhs", "rhs", "op_end", "middle")
    lhs: _Node
    rhs: _Node
    op_end: int
    middle: List[_Node]


class _Written(_Node):
    """A definition's left side the grammar does not read (``P(X = k)``),
    kept as written: one term, the label of the right side."""
    __slots__ = ()


class _Comparison(_Node):
    """A chain of comparisons, ``a < x \\le b``: its operands and the
    relation between each two (LessThan, LessEqual, ...)."""
    __slots__ = ("operands", "relations")
    operands: List[_Node]
    relations: List[str]


class _Condition(_Node):
    """Comparisons joined by one connective: ``join`` "and" or "or" (None
    for one comparison)."""
    __slots__ = ("join", "parts")
    join: Optional[str]
    parts: List[_Node]


class _Cases(_Node):
    """\\begin{cases} ... \\end{cases}: each row's value and condition, in
    order; the condition None for the row \\text{otherwise}, which only the
    last row may be."""
    __slots__ = ("values", "conditions")
    values: List[_Node]
    conditions: List[Optional[_Node]]


class _Extremum(_Node):
    """\\max or \\min of listed arguments: ``kind`` "max" or "min"."""
    __slots__ = ("kind", "args")
    kind: str
    args: List[_Node]


class _Binom(_Node):
    """\\binom{n}{k}: ``top`` n and ``bottom`` k."""
    __slots__ = ("top", "bottom")
    top: _Node
    bottom: _Node


_N = TypeVar("_N", bound=_Node)


def _node(cls: Type[_N], start: int, end: int, **members: Any) -> _N:
    node = cls.__new__(cls)
    node.start, node.end = start, end
    for key, value in members.items():
        setattr(node, key, value)
    return node


# The library's function commands, which take an argument; the inverse
# trigonometric functions as papers write them (\arcsin is the IR's asin).
_FUNCTIONS = TEX_FUNCTIONS | {"arcsin", "arccos", "arctan"}
# Names the reader calls when written bare before a parenthesis (sin(x)).
_BARE_CALLS = frozenset({"sin", "cos", "tan", "log", "exp", "sinh", "cosh", "tanh", "sqrt", "abs"})
# Delimited functions: the command that opens each, the one that closes it,
# and the function it is.
_DELIMITED = {"lfloor": ("rfloor", "floor"), "lceil": ("rceil", "ceil")}
# Runs of letters that spell an operator, which no product of letters means.
_OPERATOR_WORDS = _BARE_CALLS | {"ln", "max", "min", "arg", "det", "lim", "sup", "inf", "mod", "exp"}
_ACCENTS = frozenset({"hat", "bar", "tilde", "overline", "widehat", "widetilde", "dot", "ddot", "vec", "check",
                      "breve"})
_LABELS = frozenset({"mathcal", "mathbf", "boldsymbol", "mathbb", "mathsf"})
# The styles of a letter; a subscript so styled is the letter it styles.
_STYLES = _LABELS
# Superscripts that are no exponent: a transpose, a conjugate, an iterate's label.
_NOT_EXPONENTS = frozenset({"T", "\\top", "\\intercal", "*", "\\ast", "\\dagger", "\\prime", "H"})
# What a row of cases says before its condition, and for the row that holds
# otherwise (\text{if } x > 0, \text{otherwise}).
_CONDITION_WORDS = frozenset({"if", "for", "when"})
_OTHERWISE_WORDS = frozenset({"otherwise", "else"})
# The relations a condition compares with, as the IR's Compare names them.
_RELATIONS = {"<": "LessThan", ">": "GreaterThan", "=": "Equal", "lt": "LessThan", "gt": "GreaterThan",
              "le": "LessEqual", "leq": "LessEqual", "leqslant": "LessEqual", "ge": "GreaterEqual",
              "geq": "GreaterEqual", "geqslant": "GreaterEqual", "ne": "NotEqual", "neq": "NotEqual"}
# The connectives of a condition, by command or by the word in \text.
_CONNECTIVES = {"land": "and", "wedge": "and", "lor": "or", "vee": "or"}
_CONNECTIVE_WORDS = frozenset({"and", "or"})
# The text groups of a condition's words.
_TEXT_GROUPS = frozenset({"text", "textrm"})
# How deep groups may nest: deeper TeX is refused, as the library refuses it.
_MAX_DEPTH = 100
_NESTING = "TeX nesting too deep"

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


# -- reading the tree ---------------------------------------------------------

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


def _styled(token: _Tok) -> Optional[str]:
    """The letters a style group sets (B for \\mathcal{B}), or None for any
    other token."""
    if token.kind == "group" and token.name in _STYLES and re.fullmatch(r"[A-Za-z0-9]+", token.content.strip()):
        return token.content.strip()
    return None


def _script_text(script: _Script) -> str:
    """A script as a name holds it: letters and digits as written, anything
    else braced; \\mathrm{w} and \\text{w} as w, a styled letter
    (\\mathcal{B}) as the letter; no spaces."""
    pieces = []
    for token in script.tokens:
        if token.kind == "group" and token.name in ("mathrm", "text"):
            pieces.append(token.content.replace(" ", ""))
        elif (letters := _styled(token)) is not None:
            pieces.append(letters)
        else:
            pieces.append(token.text)
    text = "".join(pieces)
    return text if re.fullmatch(r"\w+", text) else "{" + text + "}"


def _label_word(script: _Script) -> Optional[str]:
    """"0", "circ" or "ominus" for a superscript that is one of them alone
    (``E^0``, ``E^\\circ``, ``E^{\\ominus}``), which may label a standard
    state; else None."""
    if len(script.tokens) != 1:
        return None
    token = script.tokens[0]
    if token.kind == "num" and token.text == "0":
        return "0"
    if token.kind == "cmd" and token.name in ("circ", "ominus"):
        return token.name
    return None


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
