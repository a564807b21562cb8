"""The second pass: a syntax tree of TeX as papers write it, decided by
TeX's own rules and the reader's precedence, with every choice a convention
makes left in the tree for the readings to decide; and the small readers of
the tree the readings share."""

from __future__ import annotations

import re
from typing import TYPE_CHECKING, Any, Callable, Dict, Iterator, List, Optional, Tuple, Type, TypeVar, Union

from .._functions import TEX_FUNCTIONS
from .tokens import _Refused, _Tok

if TYPE_CHECKING:
    from typing import TypeGuard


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
    __slots__ = ("command", "arg")
    command: str
    arg: _Node


class _Func(_Node):
    """A function command: \\sin, ..., \\log; ``arg_kind`` is paren, brace,
    bracket, run (one letter or digits, which the reader reads unbraced) or
    factor (any other factor, which FUNC_ARG_FACTOR reads)."""
    __slots__ = ("name", "power", "arg", "arg_kind")
    name: str
    power: Optional[_Script]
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
    __slots__ = ("lhs", "rhs", "op_end")
    lhs: _Node
    rhs: _Node
    op_end: int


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
_T = TypeVar("_T")
# A binder's bound as written: the range of its tokens and its span in the text.
_Bound = Tuple[int, int, int, int]


def _node(cls: Type[_N], start: int, end: int, **members: Any) -> _N:
    node = cls.__new__(cls)
    node.start, node.end = start, end
    for key, value in members.items():
        setattr(node, key, value)
    return node


# The library's function commands, which take an argument.
_FUNCTIONS = TEX_FUNCTIONS
# Names the reader calls when written bare before a parenthesis (sin(x)).
_BARE_CALLS = _FUNCTIONS | {"sqrt", "abs"}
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
        self.in_cases = 0  # how many \\begin{cases} the parser is inside
        self.partner: Dict[int, int] = {}
        opened: List[int] = []
        cases = 0
        for token in tokens:
            # Rows end and align only inside cases.
            if token.kind == "env" and token.content == "cases":
                cases += 1 if token.name == "begin" else -1
            elif token.kind == "op" and token.text == "\\\\" and cases <= 0:
                raise _Refused(token.start, token.end, "`\\\\`, a symbol no reading reads")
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
    def op(token: Optional[_Tok], text: str) -> TypeGuard[_Tok]:
        return token is not None and token.kind == "op" and token.text == text

    def end_of(self) -> int:
        """Where the text read so far ends."""
        return self.t[self.pos - 1].end if self.pos else 0

    def fail(self, token: Optional[_Tok], reason: str) -> "_Refused":
        if token is None:
            at = self.t[self.limit - 1].end if self.limit else 0
            return _Refused(at, at, reason)
        return _Refused(token.start, token.end, reason)

    def within(self, start: int, limit: int, read: Callable[[], _T]) -> _T:
        """``read()`` over tokens ``start`` to ``limit``, which it must use up."""
        saved = (self.pos, self.limit, self.bars)
        self.pos, self.limit, self.bars = start, limit, 0
        try:
            value = read()
            extra = self.peek()
            if extra is not None:
                raise self.fail(extra, f"`{extra.text}` where nothing more was expected")
            return value
        finally:
            self.pos, self.limit, self.bars = saved

    def nested(self) -> "_Depth":
        return _Depth(self)

    # -- the grammar

    def formula(self) -> _Node:
        if not self.t:
            raise _Refused(0, 0, "an empty formula")
        equals = self.equals_at()
        left = self.expression() if equals is None or equals == 0 else self.left_side(equals)
        token = self.peek()
        if token is None:
            return left
        if self.equals(self.pos):
            self.pos += 2 if self.op(token, ":") else 1
            op_end = self.end_of()
            right = self.expression()
            extra = self.peek()
            if extra is not None:
                raise self.fail(extra, "a second `=`: a chain of equations" if self.op(extra, "=")
                                else f"`{extra.text}` where the formula should end")
            return _node(_Relation, left.start, right.end, lhs=left, rhs=right, op_end=op_end)
        raise self.fail(token, f"`{token.text}` where the formula should end")

    def equals(self, index: int) -> bool:
        """Whether an equation's sign (=, := or \\coloneqq) starts at token
        ``index``."""
        token = self.t[index] if index < self.limit else None
        return self.op(token, "=") or (self.op(token, ":") and index + 1 < self.limit and
                                       self.op(self.t[index + 1], "=")) or \
            (token is not None and token.kind == "cmd" and token.name == "coloneqq")

    def equals_at(self) -> Optional[int]:
        """The token of the formula's first equation sign outside every
        group, or None."""
        depth = 0
        for index in range(self.limit):
            token = self.t[index]
            if token.kind == "op" and token.text in "([{":
                depth += 1
            elif token.kind == "op" and token.text in ")]}":
                depth -= 1
            elif token.kind == "env":
                depth += 1 if token.name == "begin" else -1
            elif depth == 0 and self.equals(index):
                return index
        return None

    def left_side(self, equals: int) -> _Node:
        """An equation's left side: read where the grammar reads it, else kept
        as written when it is one term (``P(X = k)``), which
        DEFINITION_RHS takes as the label of the right side."""
        try:
            left = self.within(0, equals, self.expression)
        except _Refused as refused:
            depth = 0
            for token in self.t[:equals]:
                if token.kind == "op" and token.text in "([{":
                    depth += 1
                elif token.kind == "op" and token.text in ")]}":
                    depth -= 1
                    if depth < 0:
                        raise refused from None
                elif depth == 0 and token.kind == "op" and token.text in "+-,":
                    raise refused from None
            if depth:
                raise refused from None
            left = _node(_Written, self.t[0].start, self.t[equals - 1].end)
        self.pos = equals
        return left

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
            if self.op(token, "·") or self.op(token, "/") or (token.kind == "cmd" and token.name in
                                                             ("cdot", "times", "odot")):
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
        if self.in_cases and ((token.kind == "group" and token.name in _TEXT_GROUPS) or
                              (token.kind == "cmd" and (token.name in _RELATIONS or token.name in _CONNECTIVES))):
            return False  # a condition's word, relation or connective
        if token.kind in ("num", "let", "group"):
            return True
        if token.kind == "env":
            return token.name == "begin"
        if token.kind == "cmd":
            return token.name not in ("cdot", "times", "odot", "to", "coloneqq")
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
        if token.kind in ("num", "let", "cmd", "group") and not (token.kind == "cmd" and token.name in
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
        if kind == "env":
            return self.environment()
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
        if name in ("binom", "tbinom", "dbinom"):
            top = self.braced_or_token("the binomial coefficient")
            bottom = self.braced_or_token("the binomial coefficient")
            return _node(_Binom, token.start, bottom.end, top=top, bottom=bottom)
        if name in ("max", "min"):
            return self.extremum(token)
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

    def extremum(self, token: _Tok) -> _Node:
        """\\max(a, b, ...) or \\min(...) of listed arguments."""
        nxt = self.peek()
        if self.op(nxt, "_") or self.op(nxt, "^"):
            raise self.fail(nxt, f"`\\{token.name}` over an index or a set, not of listed arguments")
        if not self.op(nxt, "("):
            raise self.fail(token, f"`\\{token.name}` without its parenthesized arguments")
        group, args = self.arguments()
        if len(args) < 2:
            raise _Refused(token.start, group.end, f"`\\{token.name}` of one argument, a collection whose "
                                                   f"elements are not listed")
        return _node(_Extremum, token.start, group.end, kind=token.name, args=args)

    def environment(self) -> _Node:
        token = self.take()
        if token.name == "end":
            raise _Refused(token.start, token.end, f"`{token.text}` without its \\begin")
        if token.content != "cases":
            raise _Refused(token.start, token.end, f"the environment {token.content or 'without a name'}, which "
                                                   "no reading reads")
        values: List[_Node] = []
        conditions: List[Optional[_Node]] = []
        self.in_cases += 1
        self.where.append("the cases")
        try:
            with self.nested():
                while True:
                    closing = self.peek()
                    if closing is not None and closing.kind == "env":
                        break
                    if conditions and conditions[-1] is None:
                        raise self.fail(closing, "a row of cases after the row that holds otherwise")
                    values.append(self.expression())
                    if self.op(self.peek(), ","):
                        self.pos += 1
                    if not self.op(self.peek(), "&"):
                        raise self.fail(self.peek(), "a row of cases without `&` before its condition")
                    self.pos += 1
                    conditions.append(self.case_condition())
                    if self.op(self.peek(), ",") or self.op(self.peek(), "."):
                        self.pos += 1
                    after = self.peek()
                    if self.op(after, "\\\\"):
                        self.pos += 1
                    elif not (after is not None and after.kind == "env"):
                        raise self.fail(after, "a row of cases that does not end with `\\\\`")
        finally:
            self.in_cases -= 1
            self.where.pop()
        closing = self.take()
        if closing.name != "end" or closing.content != "cases":
            raise _Refused(closing.start, closing.end, f"`{closing.text}` inside cases")
        if len(values) < 2:
            raise _Refused(token.start, closing.end, "cases of one row, which do not say what holds where its "
                                                     "condition fails")
        return _node(_Cases, token.start, closing.end, values=values, conditions=conditions)

    def case_condition(self) -> Optional[_Node]:
        """What follows a row's `&`: \\text{otherwise} (None), or a
        condition, after \\text{if} where it is written."""
        token = self.peek()
        if token is not None and token.kind == "group" and token.name in _TEXT_GROUPS:
            word: Optional[str] = token.content.strip()
            if word in _OTHERWISE_WORDS:
                self.pos += 1
                return None
            if word not in _CONDITION_WORDS:
                raise self.fail(token, f"`{token.text}` before a row's condition, where \\text{{if}} or "
                                       "\\text{otherwise} stands")
            self.pos += 1
        start = self.peek()
        parts = [self.comparison()]
        join: Optional[str] = None
        while True:
            token = self.peek()
            word = None
            if token is not None and token.kind == "cmd" and token.name in _CONNECTIVES:
                word = _CONNECTIVES[token.name]
            elif token is not None and token.kind == "group" and token.name in _TEXT_GROUPS and \
                    token.content.strip() in _CONNECTIVE_WORDS:
                word = token.content.strip()
            if word is None:
                break
            if join is not None and word != join:
                raise self.fail(token, "a condition joining with both and and or, which groups two ways")
            join = word
            self.pos += 1
            parts.append(self.comparison())
        assert start is not None
        return _node(_Condition, start.start, self.end_of(), join=join, parts=parts)

    def comparison(self) -> _Node:
        first = self.expression()
        operands, relations = [first], []
        while True:
            token = self.peek()
            relation = None
            if token is not None and token.kind == "op" and token.text in "<>=":
                relation = _RELATIONS[token.text]
            elif token is not None and token.kind == "cmd" and token.name in _RELATIONS:
                relation = _RELATIONS[token.name]
            if relation is None:
                break
            self.pos += 1
            relations.append(relation)
            operands.append(self.expression())
        if not relations:
            raise self.fail(self.peek() or None, "a condition that compares nothing")
        return _node(_Comparison, first.start, operands[-1].end, operands=operands, relations=relations)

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
        arg: _Node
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
            num: _Node = _node(_Num, nxt.start, nxt.start + 1, text=nxt.text[0])
            den: _Node = _node(_Num, nxt.start + 1, nxt.end, text=nxt.text[1])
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

    def bounds(self) -> Tuple[Optional[_Bound], Optional[_Bound]]:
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

    def raw_script(self) -> _Bound:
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

    def bound(self, script: _Bound, where: str) -> Union[_Node, str]:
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
        lower: Union[_Node, str, None] = None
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


def _leading_d(node: Optional[_Node]) -> bool:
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
