"""Definitions: an equation whose left side is one term, a label, read as
its right side (DEFINITION_RHS)."""

from __future__ import annotations

from .syntax import _node, _Node, _Relation, _Sum
from .tokens import _Refused
from .writer import Writer


class Definitions(Writer):
    """Equations."""

    def write_relation(self, node: _Relation) -> None:
        if isinstance(node.lhs, _Sum):
            raise _Refused(node.start, node.op_end, "an equation whose left side is no label: a sum or difference "
                                                    "relates quantities, it names none")
        self.decide(_node(_Node, node.start, node.op_end), ("DEFINITION_RHS",),
                    "a chain of equations" if node.middle else "an equation")
        self.entries.append(("DEFINITION_RHS", node.start, node.op_end,
                             "labels of the last side, which the formula is" if node.middle else
                             "a label of the right side"))
        self.write(node.rhs)
