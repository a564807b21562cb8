"""Definitions: an equation whose left side is a label, read as its right
side (DEFINITION_RHS)."""

from __future__ import annotations

from .syntax import _Accent, _Apply, _Call, _Label, _Let, _Name, _node, _Node, _Postfix, _Relation
from .tokens import _Refused
from .writer import Writer


def _label(node: _Node) -> bool:
    """Whether a definition's left side is a label: a name, a subscripted
    or primed name, or f(names)."""
    def name(item: _Node) -> bool:
        if isinstance(item, (_Let, _Name, _Label, _Accent)):
            return True
        return isinstance(item, _Postfix) and item.sup is None and not item.fact and name(item.base)
    if isinstance(node, _Apply):
        return node.sup is None and not node.fact and name(node.head) and all(name(arg) for arg in node.args)
    if isinstance(node, _Call):
        return node.spelled.startswith("\\operatorname") and all(name(arg) for arg in node.args)
    return name(node)


class Definitions(Writer):
    """Equations."""

    def write_relation(self, node: _Relation) -> None:
        if not _label(node.lhs):
            raise _Refused(node.start, node.op_end, "an equation whose left side is no label (a name, a subscripted "
                                                    "name or f(names))")
        self.decide(_node(_Node, node.start, node.op_end), ("DEFINITION_RHS",), "an equation")
        self.entries.append(("DEFINITION_RHS", node.start, node.op_end, "a label of the right side"))
        self.write(node.rhs)
