"""Products: factors side by side (IMPLICIT_PRODUCT), ``\\cdot`` or
``\\times`` between scalars (DOT_PRODUCT_SCALAR), ``\\odot`` between
arrays as the product of their elements (ELEMENTWISE_PRODUCT), and the
placements side by side that stay refused, which papers read more than one
way."""

from __future__ import annotations

from .syntax import _Chain, _Func, _Group, _Let, _Name, _Neg, _Node, _Num, _Postfix
from .tokens import _Refused
from .writer import Writer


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


class Products(Writer):
    """Chains of factors."""

    def write_chain(self, node: _Chain) -> None:
        kinds = [op[0] for op in node.ops]
        implicit = "juxt" in kinds
        dot = "cdot" in kinds or "times" in kinds or "*" in kinds
        elementwise = "odot" in kinds
        for index, kind in enumerate(kinds, 1):
            if kind == "juxt":
                self.check_side_by_side(node, index, node.factors[index])
        if dot:
            self.decide(node, ("DOT_PRODUCT_SCALAR",), "`*` between factors" if "*" in kinds else
                        "`\\cdot` or `\\times` between factors")
        if elementwise:
            self.decide(node, ("ELEMENTWISE_PRODUCT",), "`\\odot` between factors")
        if implicit:
            self.decide(node, ("IMPLICIT_PRODUCT",), "operands side by side")

        def chain() -> None:
            for index, factor in enumerate(node.factors):
                if index:
                    kind = kinds[index - 1]
                    self.put("·" if kind in ("juxt", "cdot", "times", "odot", "*") else kind)
                self.write(factor)
        became = self.captured(chain)
        if dot:
            self.entry("DOT_PRODUCT_SCALAR", node, became)
        if elementwise:
            self.entry("ELEMENTWISE_PRODUCT", node, f"{self.shown(became)}, one element of each multiplied: the "
                                                    "formula read for one element")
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
