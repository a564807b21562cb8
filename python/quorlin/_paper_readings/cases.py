"""Cases: ``\\begin{cases} … \\end{cases}`` with a condition on each row,
``\\text{otherwise}`` on the last, read as the IR's IfThenElse, the rows in
order, as the extractor reads an ``if``/``elif``/``else`` (CASES). The
conditions are comparisons (``<``, ``\\le``, ``=``, ``\\ne``, ...), chained
or joined by one connective; each side is a text the library reads on its
own, and the IR is composed around them."""

from __future__ import annotations

import functools
from typing import Any, List, Optional, Tuple

from .syntax import _Cases, _Comparison, _Condition, _Node
from .writer import Writer, _Text

# How an entry shows each relation.
_SHOWN = {"LessThan": "<", "LessEqual": "\\le", "GreaterThan": ">", "GreaterEqual": "\\ge", "Equal": "=",
          "NotEqual": "\\ne"}


class Cases(Writer):
    """Cases and their conditions."""

    def write_cases(self, node: _Cases) -> None:
        self.decide(node, ("CASES",), "cases")
        rows: List[Tuple[_Text, Optional[Any]]] = []
        for value, condition in zip(node.values, node.conditions):
            text = self.apart(functools.partial(self.write, value))
            rows.append((text, None if condition is None else self.condition(condition)))
        shown = [(self.shown(text.tex()), None if condition is None else self.condition_shown(condition))
                 for text, condition in rows]
        display = "\\begin{cases} " + " \\\\ ".join(
            f"{value} & " + (f"\\text{{if }} {condition}" if condition is not None else "\\text{otherwise}")
            for value, condition in shown) + " \\end{cases}"
        self.hole(("cases", rows), display)
        *chosen, last = shown
        said = ", ".join(f"{value} if {condition}" for value, condition in chosen) + f", else {last[0]}"
        if last[1] is None:
            became = f"{said}: the first condition that holds chooses"
        else:
            became = (f"{said}: the first condition that holds chooses, and the last row's, {last[1]}, is taken "
                      "to hold wherever none above does")
        self.entry("CASES", node, became)

    def condition(self, node: _Node) -> Tuple[Any, ...]:
        """A condition as the parts the library reads: ("compare",
        operands, relations) or (join, conditions)."""
        if isinstance(node, _Condition):
            if node.join is None:
                return self.condition(node.parts[0])
            return (node.join, [self.condition(part) for part in node.parts])
        assert isinstance(node, _Comparison)
        operands = [self.apart(functools.partial(self.write, operand)) for operand in node.operands]
        return ("compare", operands, list(node.relations))

    def condition_shown(self, condition: Tuple[Any, ...]) -> str:
        if condition[0] == "compare":
            _, operands, relations = condition
            texts = [self.shown(operand.tex()) for operand in operands]
            return texts[0] + "".join(f" {_SHOWN[relation]} {text}" for relation, text in zip(relations, texts[1:]))
        join, parts = condition
        return f" \\text{{ {join} }} ".join(self.condition_shown(part) for part in parts)
