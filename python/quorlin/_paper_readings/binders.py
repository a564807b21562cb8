"""Binders: sums, products, integrals, limits and derivatives; a sum
written without its range (SUM_RANGE) and a binder that does not stand
first, read as a text of its own (BINDER_BODY)."""

from __future__ import annotations

import functools
from typing import Callable, List, Union

from .syntax import _Binder, _node, _Node
from .tokens import _Refused
from .writer import Writer


class Binders(Writer):
    """Binders and the scope of their symbols."""

    def write_binder(self, node: _Binder) -> None:
        if node.kind in ("max", "min"):
            self.write_extremum_over(node)
            return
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

        def body() -> None:
            written.append(self.captured(lambda: self.in_region(
                lambda: self.in_scope(symbol, lambda: self.write(node.body), native=True))))

        def bound(value: Union[_Node, str, None]) -> None:
            if isinstance(value, str):
                self.put("\\infty")
                return
            assert value is not None  # a binder's lower bound, and a sum's upper one with it
            self.in_region(functools.partial(self.write, value))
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

    def write_extremum_over(self, node: _Binder) -> None:
        """\\max_i x_i (\\min alike): the largest of the body over the index's
        range, written or, with no bounds, from 1 to n as SUM_RANGE reads a
        sum's; the IR's FiniteMaximum (FiniteMinimum), as the extractor
        reads np.max over an array."""
        symbol = node.symbol
        self.decide(node, ("MAX_MIN",), f"`\\{node.kind}` over an index")
        if node.lower is None:
            self.decide(_node(_Node, node.start, node.head_end), ("SUM_RANGE",), f"`\\{node.kind}` without its "
                                                                                  "bounds")
        lower = self.apart(lambda: self.put("1") if node.lower is None else self.write_bound(node.lower))
        upper = self.apart(lambda: self.free_name(self.range_name) if node.lower is None else
                           self.write_bound(node.upper))
        if node.lower is None:
            self.entries.append(("SUM_RANGE", node.start, node.head_end,
                                 f"\\{node.kind}_{{{symbol}=1}}^{{{self.shown(upper.tex())}}}"))
        body = self.apart(lambda: self.in_scope(symbol, lambda: self.write(node.body)))
        shown = f"\\{node.kind}_{{{symbol}={self.shown(lower.tex())}}}^{{{self.shown(upper.tex())}}} " \
                f"{self.shown(body.tex())}"
        self.hole(("over", "FiniteMaximum" if node.kind == "max" else "FiniteMinimum", symbol, lower, upper, body),
                  shown)
        self.entry("MAX_MIN", node, f"the {'largest' if node.kind == 'max' else 'smallest'} of "
                                    f"{self.shown(body.tex())} for {symbol} from {self.shown(lower.tex())} to "
                                    f"{self.shown(upper.tex())}")

    def write_bound(self, value: Union[_Node, str, None]) -> None:
        if not isinstance(value, _Node):
            raise _Refused(0, len(self.source), "an extremum over an infinite range")
        self.write(value)
