"""TeX written as it stands (numbers, π, a minus, sums, fractions, roots)
and the groups whose meaning a reading decides: brackets that group
(BRACKETS_GROUP) and bars that are the absolute value (BARS_ABS)."""

from __future__ import annotations

import functools

from .syntax import _Abs, _Frac, _Group, _inner, _Neg, _Node, _Num, _Pi, _Root, _Sum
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
        self.macro("\\" + node.command, _inner(node.arg))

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
