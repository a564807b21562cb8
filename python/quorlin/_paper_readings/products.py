"""Products: factors side by side (IMPLICIT_PRODUCT), ``\\cdot`` or
``\\times`` between scalars (DOT_PRODUCT_SCALAR), ``\\odot`` between
arrays as the product of their elements (ELEMENTWISE_PRODUCT), and the
placements side by side that stay refused, which papers read more than one
way."""

from __future__ import annotations

from typing import List, Optional, Tuple

from .syntax import _Chain, _Func, _Group, _Let, _Name, _Neg, _Node, _node, _Num, _Postfix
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
        merged = self.letter_runs(node)
        if not isinstance(merged, _Chain):
            self.write(merged)
            return
        node = merged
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

    def letter_runs(self, node: _Chain) -> _Node:
        """The chain with each run of letters written together (``llf``,
        ``values_t``) that is read as one name made that name: a name of the
        code verified against (NAME_FROM_CODE), or any run under
        LETTER_RUN_NAME named without IMPLICIT_PRODUCT; with neither named a
        run is a product or a name, which the need says. The chain as it
        stands where no run is one name; the one name where the chain was
        that run."""
        factors: List[_Node] = []
        ops: List[Tuple[str, int, int]] = []
        at = 0
        while at < len(node.factors):
            end = at
            while end + 1 < len(node.factors) and self.bare_letter(node.factors[end]) and \
                    node.ops[end][0] == "juxt" and node.factors[end].end == node.factors[end + 1].start and \
                    (self.bare_letter(node.factors[end + 1]) or self.scripted_letter(node.factors[end + 1])):
                end += 1
                if not self.bare_letter(node.factors[end]):
                    break
            run = node.factors[at:end + 1]
            name = self.run_name(run) if len(run) > 1 else None
            if at:
                ops.append(node.ops[at - 1])
            if name is None:
                factors += run
                ops += node.ops[at:end]
            else:
                factors.append(name)
            at = end + 1
        if len(factors) == len(node.factors):
            return node
        if len(factors) == 1:
            return factors[0]
        return _node(_Chain, node.start, node.end, factors=factors, ops=ops)

    def bare_letter(self, node: _Node) -> bool:
        return isinstance(node, _Let) and node.char.isascii() and node.char.isalpha()

    def scripted_letter(self, node: _Node) -> bool:
        return isinstance(node, _Postfix) and self.bare_letter(node.base) and not node.primes and not node.fact

    def run_name(self, run: List[_Node]) -> Optional[_Node]:
        """A run of letters as one name, where it is read so; None where
        its letters stand side by side, a product."""
        last = run[-1]
        letters = [n for n in run[:-1]] + [last.base if isinstance(last, _Postfix) else last]
        word = "".join(n.char for n in letters if isinstance(n, _Let))
        start, end = run[0].start, letters[-1].end
        if word in self.code_names:
            reading = "NAME_FROM_CODE"
        elif any(n.char in self.scope for n in letters if isinstance(n, _Let)):
            return None  # a binder's index among the letters: a product, as they stand
        elif self.given("LETTER_RUN_NAME") and not self.given("IMPLICIT_PRODUCT"):
            reading = "LETTER_RUN_NAME"
        elif self.given("IMPLICIT_PRODUCT"):
            return None
        else:
            self.decide(_node(_Name, start, end, name=word, raw=word), ("IMPLICIT_PRODUCT", "LETTER_RUN_NAME"),
                        "letters written together (a product or one name)")
            return None
        name = _node(_Name, start, end, name=word, raw=word)
        self.entry(reading, name, f"the name {word}" + (", one name of the code" if reading == "NAME_FROM_CODE"
                                                        else ""))
        if isinstance(last, _Postfix):
            return _node(_Postfix, start, last.end, base=name, sub=last.sub, primes=0, sup=last.sup, fact=False)
        return name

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
