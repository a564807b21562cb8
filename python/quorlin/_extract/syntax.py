"""Small readers of the syntax tree that several families of constructs
share: what a statement's subtree assigns, updates and indexes with, and
whether a statement is an accumulator's update."""

from __future__ import annotations

import ast
from typing import Dict, FrozenSet, Optional, Sequence, Set, Tuple


def _returns(statements: Sequence[ast.stmt]) -> bool:
    for statement in statements:
        for node in ast.walk(statement):
            if isinstance(node, ast.Return):
                return True
    return False


def _name_of(node: ast.AST) -> str:
    return getattr(node, "name", "the block")


class _Names:
    """What each statement's subtree assigns, updates and indexes with,
    computed once a node, so that loops nested in loops are not walked again
    at each level."""

    def __init__(self) -> None:
        self._facts: Dict[int, Tuple[FrozenSet[str], FrozenSet[str], FrozenSet[str]]] = {}

    def facts(self, node: ast.AST) -> Tuple[FrozenSet[str], FrozenSet[str], FrozenSet[str]]:
        known = self._facts.get(id(node))
        if known is not None:
            return known
        assigned: Set[str] = set()
        updated: Set[str] = set()
        indexing: Set[str] = set()
        if isinstance(node, ast.Name) and isinstance(node.ctx, ast.Store):
            assigned.add(node.id)
        if isinstance(node, ast.AugAssign) and isinstance(node.target, ast.Name):
            updated.add(node.target.id)
        elif isinstance(node, ast.Assign) and len(node.targets) == 1 and isinstance(node.targets[0], ast.Name) \
                and _accumulation(node, {node.targets[0].id}) is not None:
            updated.add(node.targets[0].id)
        if isinstance(node, ast.Subscript):
            indexing.update(n.id for n in ast.walk(node.slice) if isinstance(n, ast.Name))
        for child in ast.iter_child_nodes(node):
            a, u, i = self.facts(child)
            assigned |= a
            updated |= u
            indexing |= i
        result = (frozenset(assigned), frozenset(updated), frozenset(indexing))
        self._facts[id(node)] = result
        return result

    def assigned(self, nodes: Sequence[ast.AST]) -> Set[str]:
        return set().union(*(self.facts(node)[0] for node in nodes))

    def updated(self, nodes: Sequence[ast.AST]) -> Set[str]:
        return set().union(*(self.facts(node)[1] for node in nodes))

    def indexing(self, nodes: Sequence[ast.AST]) -> Set[str]:
        return set().union(*(self.facts(node)[2] for node in nodes))


def _accumulation(statement: ast.AST, accumulators: Set[str]) -> Optional[Tuple[str, str, ast.AST, bool]]:
    """(name, "ADD" or "MULTIPLY", the operand, negated) for ``s += e``,
    ``s -= e``, ``s *= e``, ``s = s + e``, ``s = e + s``, ``s = s - e``,
    ``s = s * e``, ``s = e * s``; else None."""
    if isinstance(statement, ast.AugAssign) and isinstance(statement.target, ast.Name) and \
            statement.target.id in accumulators:
        op = statement.op
        if isinstance(op, ast.Add):
            return statement.target.id, "ADD", statement.value, False
        if isinstance(op, ast.Sub):
            return statement.target.id, "ADD", statement.value, True
        if isinstance(op, ast.Mult):
            return statement.target.id, "MULTIPLY", statement.value, False
        return None
    if isinstance(statement, ast.Assign) and len(statement.targets) == 1 and \
            isinstance(statement.targets[0], ast.Name) and statement.targets[0].id in accumulators and \
            isinstance(statement.value, ast.BinOp):
        name, value = statement.targets[0].id, statement.value

        def is_name(node: ast.AST) -> bool:
            return isinstance(node, ast.Name) and node.id == name
        if isinstance(value.op, ast.Add):
            if is_name(value.left):
                return name, "ADD", value.right, False
            if is_name(value.right):
                return name, "ADD", value.left, False
        if isinstance(value.op, ast.Sub) and is_name(value.left):
            return name, "ADD", value.right, True
        if isinstance(value.op, ast.Mult):
            if is_name(value.left):
                return name, "MULTIPLY", value.right, False
            if is_name(value.right):
                return name, "MULTIPLY", value.left, False
    return None


# What an expression the reader has no row for is, for the refusal's text.
_CONSTRUCTS = {"List": "a list", "Tuple": "a tuple", "Dict": "a dict", "Set": "a set", "Lambda": "a lambda",
               "ListComp": "a list comprehension", "GeneratorExp": "a generator outside sum()",
               "DictComp": "a dict comprehension", "SetComp": "a set comprehension", "JoinedStr": "an f-string",
               "NamedExpr": "an assignment expression", "Starred": "a starred expression", "Await": "await",
               "Yield": "yield", "YieldFrom": "yield from"}


def _construct(node: ast.AST) -> str:
    return _CONSTRUCTS.get(type(node).__name__, type(node).__name__)
