"""TeX written as it stands (numbers, π, a minus, sums, fractions, roots)
and the groups whose meaning a reading decides: brackets that group
(BRACKETS_GROUP) and bars that are the absolute value (BARS_ABS)."""

from __future__ import annotations

import functools
from typing import List

from .syntax import _Abs, _Frac, _Group, _inner, _Let, _Neg, _Node, _Norm, _Num, _Pi, _Postfix, _Root, _Sum, _walk
from .tokens import _Refused
from .writer import Writer


class Groups(Writer):
    """Plain TeX, brackets and bars."""

    def write_num(self, node: _Num) -> None:
        self.put(node.text)

    def write_pi(self, node: _Pi) -> None:
        self.put("\\pi")

    def write_neg(self, node: _Neg) -> None:
        self.put("-")
        self.write(node.operand)

    def write_sum(self, node: _Sum) -> None:
        self.write(node.terms[0])
        for op, term in zip(node.ops, node.terms[1:]):
            self.put(f" {op} ")
            self.write(term)

    def write_frac(self, node: _Frac) -> None:
        self.put("\\frac{")
        self.write(_inner(node.num))
        self.put("}{")
        self.write(_inner(node.den))
        self.put("}")

    def write_root(self, node: _Root) -> None:
        degree = node.degree
        if degree is None or (isinstance(degree, _Num) and degree.text == "2"):
            self.macro("\\" + node.command, _inner(node.arg))
            return
        # The n-th root: the power 1/n, which the reader writes as no root.
        root: _Node = degree
        base = self.apart(lambda: self.write(_inner(node.arg)))
        exponent = self.apart(lambda: self.reciprocal(root))
        self.hole(("power", base, exponent), f"\\sqrt[{self.shown(exponent.tex())}]{{{base.tex()}}}")

    def reciprocal(self, node: _Node) -> None:
        self.put("\\frac{1}{")
        self.write(node)
        self.put("}")

    def norm_sum(self, inner: _Node) -> str:
        """The sum a norm of ``inner`` is, each letter in it indexed."""
        symbol = self.fresh_symbol(inner, "ijklmpqrstuvw")
        letters = sorted((leaf for leaf in _walk(inner) if isinstance(leaf, _Let)), key=lambda leaf: -leaf.start)
        text = self.source[inner.start:inner.end]
        for leaf in letters:
            at, end = leaf.start - inner.start, leaf.end - inner.start
            text = text[:at] + f"{leaf.char}_{symbol}" + text[end:]
        body = text if isinstance(inner, (_Let, _Postfix)) else f"({text})"
        return f"\\sqrt{{\\sum_{{{symbol}=1}}^{{n}} {body}^2}}"

    def write_norm(self, node: _Norm) -> None:
        """\\|x\\| and \\|x\\|_2 of an array x under NORM: the root of the sum
        of x's squared elements over its whole length."""
        written = self.source[node.start:node.end]
        sub = node.sub
        if sub is not None and not (len(sub.tokens) == 1 and sub.tokens[0].kind == "num" and
                                    sub.tokens[0].text == "2"):
            raise _Refused(node.start, node.end, "a norm other than the Euclidean one (`\\|x\\|_2`)")
        inner = node.inner
        array = inner.char if isinstance(inner, _Let) else None
        if array is None or array in self.scope:
            raise _Refused(node.start, node.end, "a norm of what is no one array's name, whose index no reading "
                                                 f"can say: write the sum it is, `{self.norm_sum(inner)}`")
        self.decide(node, ("NORM",), "a norm")
        symbol = self.fresh_symbol(node, "ijklmpqrstuvw")
        sums: List[str] = []

        def total() -> None:
            self.put(f"\\sum_{{{symbol}=1}}^{{")
            sums.append(self.captured(lambda: self.free_name(self.range_name)))
            self.put(f"}} {array}_{{{symbol}}}^{{2}}")
        text = self.apart(total)
        self.put("\\sqrt{")
        self.hole(("binder", text), text.tex())
        self.put("}")
        self.entry("NORM", node, f"\\sqrt{{\\sum_{{{symbol}=1}}^{{{self.shown(sums[0])}}} {array}"
                                 f"_{{{symbol}}}^{{2}}}}, {array}'s elements over its whole length")

    def write_group(self, node: _Group) -> None:
        # Only a call's parentheses hold no one expression, and they are
        # written as its arguments.
        assert node.inner is not None
        if node.kind == "bracket":
            self.decide(node, ("BRACKETS_GROUP",), "brackets")
            became = self.captured(functools.partial(self.parenthesized, node.inner))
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
