"""The second pass: a syntax tree of TeX as papers write it, decided by
TeX's own rules and the reader's precedence, with every choice a convention
makes left in the tree for the readings to decide."""

from __future__ import annotations

from typing import List, Optional, Tuple

from .constructs import _Constructs
from .syntax import (_ACCENTS, _BARE_CALLS, _CONNECTIVES, _DELIMITED, _FUNCTIONS, _LABELS, _MAX_DEPTH, _NESTING,
                     _OPERATOR_WORDS, _RELATIONS, _TEXT_GROUPS, _Abs, _Accent, _Apply, _Binom, _Call, _Chain, _Func,
                     _Group, _inner, _Label, _Let, _Name, _name_in, _Neg, _node, _Node, _Norm, _Num, _Pi, _Postfix,
                     _Relation, _Root, _Script, _Sum, _Written)
from .tokens import _nesting, _Refused, _Tok


class _Parser(_Constructs):
    """The syntax of TeX as papers write it, decided by TeX's own rules and
    the reader's precedence (a prefix minus binds tighter than · and /,
    looser than a power), with every choice a convention makes left in the
    tree for the readings to decide."""

    def __init__(self, tokens: List[_Tok]) -> None:
        super().__init__(_without_empty_groups(tokens))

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
            middle: List[_Node] = []
            # A chain, A = B = C: each side before the last one labels it.
            while self.op(self.peek(), "="):
                self.pos += 1
                middle.append(right)
                op_end = self.end_of()
                right = self.expression()
            extra = self.peek()
            if extra is not None:
                raise self.fail(extra, f"`{extra.text}` where the formula should end")
            return _node(_Relation, left.start, right.end, lhs=left, rhs=right, op_end=op_end, middle=middle)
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
            change = _nesting(self.t[index])
            depth += change
            if not change and depth == 0 and self.equals(index):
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
            if self.op(token, "·") or self.op(token, "/") or self.op(token, "*") or (
                    token.kind == "cmd" and token.name in ("cdot", "times", "odot")):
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
            return token.name not in ("cdot", "times", "odot", "to", "coloneqq") and token.name not in _CLOSING
        if token.kind == "op" and token.text == "‖":
            return not self.norms  # inside a norm, it closes the norm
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
        if text == "‖":
            return self.norm()
        raise self.fail(token, f"`{text}` where an operand should stand")

    def norm(self) -> _Node:
        """\\|x\\|, and the subscript after its bars (\\|x\\|_2)."""
        opening = self.take()
        if self.norms:
            raise self.fail(opening, "a norm inside a norm")
        self.norms += 1
        self.where.append("the norm")
        try:
            inner = self.expression()
            closing = self.peek()
            if not self.op(closing, "‖"):
                raise self.fail(closing, "an unclosed norm")
            self.pos += 1
        finally:
            self.norms -= 1
            self.where.pop()
        sub = None
        if self.op(self.peek(), "_"):
            self.pos += 1
            sub = self.script()
        return _node(_Norm, opening.start, self.end_of(), inner=inner, sub=sub)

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
            degree = None
            if self.op(self.peek(), "[") and name == "sqrt":
                degree = _inner(self.group("]", "bracket", "the root's degree"))
            elif self.op(self.peek(), "["):
                raise self.fail(self.peek(), "`\\abs` with an option")
            arg = self.braced_or_token("the square root")
            return _node(_Root, token.start, arg.end, command=name, arg=arg, degree=degree)
        if name in _DELIMITED:
            closing_name, function = _DELIMITED[name]
            self.where.append(f"`\\{name}`")
            try:
                inner = self.expression()
            finally:
                self.where.pop()
            closing = self.peek()
            if closing is None or closing.kind != "cmd" or closing.name != closing_name:
                raise self.fail(closing, f"`\\{name}` without its `\\{closing_name}`")
            self.pos += 1
            return _node(_Func, token.start, closing.end, name=function, power=None, arg=inner, arg_kind="paren",
                         base=None)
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


# The commands that close a delimited function, which no factor starts.
_CLOSING = frozenset(closing for closing, _ in _DELIMITED.values())
# What takes a braced argument, which may be empty: `x^{}` and `\\frac{}{x}`
# are refused as written, not read as something else.
_TAKES_GROUP = frozenset({"frac", "sqrt", "binom", "tbinom", "dbinom", "abs"}) | _ACCENTS


def _without_empty_groups(tokens: List[_Tok]) -> List[_Tok]:
    """The tokens with each empty group `{}` that stands where an operand
    or a space may (``x{}``, ``a = {} b``, ``{{}}``) left out, as TeX sets
    nothing for it; one that is an argument stays."""
    kept: List[_Tok] = []
    for token in tokens:
        if token.kind == "op" and token.text == "}" and kept and kept[-1].kind == "op" and kept[-1].text == "{":
            before = kept[-2] if len(kept) > 1 else None
            argument = before is not None and ((before.kind == "op" and before.text in "^_}]") or
                                               (before.kind == "cmd" and before.name in _TAKES_GROUP))
            if not argument:
                kept.pop()
                continue
        kept.append(token)
    return kept
