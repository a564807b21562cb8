"""The constructs of TeX a parser reads by their own rules: functions,
fractions and derivatives, binders (sums, products, integrals, limits),
listed extrema, and cases with their conditions."""

from __future__ import annotations

from typing import List, Optional, Tuple, Union

from .cursor import _Cursor
from .syntax import (_CONDITION_WORDS, _CONNECTIVE_WORDS, _CONNECTIVES, _OTHERWISE_WORDS, _RELATIONS, _TEXT_GROUPS,
                     _Binder, _Cases, _Chain, _Comparison, _Condition, _Extremum, _Frac, _Func, _Group, _Let, _Name,
                     _node, _Node, _Num, _Postfix, _walk)
from .tokens import _Refused, _Tok

# A binder's bound as written: the range of its tokens and its span in the text.
_Bound = Tuple[int, int, int, int]


class _Constructs(_Cursor):
    """The constructs read by rules of their own, over the cursor."""

    def extremum(self, token: _Tok) -> _Node:
        """\\max(a, b, ...) or \\min(...) of listed arguments; \\max_i x_i
        over an index, a binder; \\max(|y_i - z_i|) of one indexed
        expression, over the one letter its subscripts index with."""
        nxt = self.peek()
        if self.op(nxt, "_"):
            return self.indexed_binder(token)
        if self.op(nxt, "^"):
            raise self.fail(nxt, f"`\\{token.name}` with a superscript, over no index")
        if not self.op(nxt, "("):
            raise self.fail(token, f"`\\{token.name}` without its parenthesized arguments")
        group, args = self.arguments()
        if len(args) == 1:
            letters = _index_letters(args[0])
            if len(letters) != 1:
                raise _Refused(token.start, group.end, f"`\\{token.name}` of one argument, a collection whose "
                                                       "elements are not listed" if not letters else
                                                       f"`\\{token.name}` of one argument indexed by several "
                                                       "letters, over which it does not say")
            self.check_symbol(letters[0], token.start, group.end)
            return _node(_Binder, token.start, group.end, kind=token.name, symbol=letters[0], lower=None,
                         upper=None, body=group, head_end=token.end, group=self.where[-1])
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
        base: Optional[_Node] = None
        for _ in range(2):
            nxt = self.peek()
            if self.op(nxt, "^") and power is None:
                self.pos += 1
                power = self.script()
            elif self.op(nxt, "_") and token.name == "log" and base is None:
                self.pos += 1
                base = self.log_base()
            elif self.op(nxt, "_"):
                raise self.fail(nxt, f"a subscript on `\\{token.name}`, such as a logarithm's base")
        if self.op(self.peek(), "_") or self.op(self.peek(), "^"):
            raise self.fail(self.peek(), f"a second script on `\\{token.name}`")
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
        if base is not None and isinstance(base, _Let) and base.char == "e":
            base = None  # \\log_e, the natural logarithm
        return _node(_Func, token.start, arg.end, name=token.name, power=power, arg=arg, arg_kind=kind, base=base)

    def log_base(self) -> _Node:
        """A logarithm's base, the one expression of its subscript."""
        script = self.script()
        if script.exprs is None or len(script.exprs) != 1:
            raise script.error or _Refused(script.start, script.end, "a logarithm's base of several parts")
        return script.exprs[0]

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
        if lower_script is None and upper_script is None:
            return self.unindexed_binder(token)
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

    def unindexed_binder(self, token: _Tok) -> _Node:
        """`\\sum x_i` with no index written: over the one letter the
        subscripts of its body index with, its range as SUM_RANGE reads
        `\\sum_i`."""
        head_end = self.end_of()
        body = self.expression()
        letters = _index_letters(body)
        if len(letters) != 1:
            raise _Refused(token.start, body.end, f"`\\{token.name}` without its index, and its body's subscripts "
                                                  f"name {'no letter' if not letters else 'several letters'} it "
                                                  "could run over")
        self.check_symbol(letters[0], token.start, token.end)
        return _node(_Binder, token.start, body.end, kind=token.name, symbol=letters[0], lower=None, upper=None,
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


def _index_letters(node: _Node) -> List[str]:
    """The letters the subscripts in ``node`` hold, sorted."""
    return sorted({t.text for item in _walk(node) if isinstance(item, _Postfix) and item.sub is not None
                   for t in item.sub.tokens if t.kind == "let"})
