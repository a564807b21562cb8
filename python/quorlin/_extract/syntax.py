"""Small readers of the syntax tree that several families of constructs
share: what a statement's subtree assigns, updates and indexes with, and
whether a statement is an accumulator's update."""

from __future__ import annotations

import ast
from typing import Dict, FrozenSet, List, Optional, Sequence, Set, Tuple


# The nodes whose names a scope binds beside its assignments' targets.
_NAMED_BINDERS = frozenset(getattr(ast, name) for name in ("ExceptHandler", "MatchAs", "MatchStar", "MatchMapping")
                           if hasattr(ast, name))
_SCOPES = frozenset((ast.FunctionDef, ast.AsyncFunctionDef, ast.ClassDef))
_COMPREHENSIONS = frozenset((ast.ListComp, ast.SetComp, ast.GeneratorExp, ast.DictComp))
_IMPORTS = frozenset((ast.Import, ast.ImportFrom))
_DECLARATIONS = frozenset((ast.Global, ast.Nonlocal))
# The fields of each kind of node that may hold a node a binding can stand
# in (never a context, an operator or a bare value), found once a kind.
_FIELDS: Dict[type, Tuple[str, ...]] = {}


def _children(node: ast.AST) -> List[ast.AST]:
    kind = type(node)
    fields = _FIELDS.get(kind)
    if fields is None:
        fields = _FIELDS[kind] = tuple(f for f in kind._fields if f not in ("ctx", "op"))
    children: List[ast.AST] = []
    for field in fields:
        value = getattr(node, field, None)
        if isinstance(value, list):
            children.extend(child for child in value if isinstance(child, ast.AST))
        elif isinstance(value, ast.AST):
            children.append(value)
    return children


def _bindings(statements: Sequence[ast.AST]) -> Tuple[Dict[str, List[ast.AST]], FrozenSet[str]]:
    """The names one scope's statements bind, as Python binds them, each
    with the nodes that bind it in the order written (the target of an
    assignment, a for loop, a with or an assignment expression, an import, a
    def or class, an except's or a match's name; a star import binds the
    name "*"), and the names the scope declares global or nonlocal. A nested
    def, lambda, class or comprehension binds its own names in a scope of
    its own: only its name, and what its defaults, decorators, bases and
    first iterable evaluate, belong to this one. Each node is met once, its
    kind looked up rather than tried in turn: the walk is the reading's
    first over the whole text."""
    bound: Dict[str, List[ast.AST]] = {}
    declared: Set[str] = set()
    pending: List[ast.AST] = list(reversed(statements))
    while pending:
        node = pending.pop()
        kind = type(node)
        if kind is ast.Name:
            if type(node.ctx) is not ast.Load:  # type: ignore[attr-defined]
                bound.setdefault(node.id, []).append(node)  # type: ignore[attr-defined]
            continue
        if kind is ast.Constant:
            continue
        children: List[ast.AST]
        if kind in _SCOPES:
            bound.setdefault(node.name, []).append(node)  # type: ignore[attr-defined]
            children = list(node.decorator_list)  # type: ignore[attr-defined]
            if kind is ast.ClassDef:
                children += list(node.bases) + [keyword.value for keyword in node.keywords]  # type: ignore
            else:
                arguments = node.args  # type: ignore[attr-defined]
                children += list(arguments.defaults) + [d for d in arguments.kw_defaults if d is not None]
        elif kind is ast.Lambda:
            arguments = node.args  # type: ignore[attr-defined]
            children = list(arguments.defaults) + [d for d in arguments.kw_defaults if d is not None]
        elif kind in _COMPREHENSIONS:
            # Its targets are its own; an assignment expression inside binds
            # in the scope around it.
            generators = node.generators  # type: ignore[attr-defined]
            children = [part for generator in generators for part in [generator.iter, *generator.ifs]]
            children += [node.key, node.value] if kind is ast.DictComp else [node.elt]  # type: ignore[attr-defined]
        elif kind in _IMPORTS:
            for alias in node.names:  # type: ignore[attr-defined]
                bound.setdefault(alias.asname or alias.name.split(".")[0], []).append(node)
            continue
        elif kind in _DECLARATIONS:
            declared.update(node.names)  # type: ignore[attr-defined]
            continue
        else:
            if kind in _NAMED_BINDERS:
                name = getattr(node, "rest" if kind.__name__ == "MatchMapping" else "name", None)
                if name:
                    bound.setdefault(name, []).append(node)
            children = _children(node)
        pending.extend(reversed(children))
    return bound, frozenset(declared)


def _body(function: ast.FunctionDef) -> List[ast.stmt]:
    """A function's statements, its docstring left out."""
    return function.body[1:] if ast.get_docstring(function, clean=False) is not None else list(function.body)


def _walked(root: ast.AST) -> List[ast.AST]:
    """The syntax nodes under ``root``, itself first, in the order
    ``ast.walk`` gives them (breadth first, each node's children in the
    order of its fields), gathered into a list without a generator per
    node."""
    found = [root]
    for node in found:  # the list grows as it is read
        for field in node._fields:
            value = getattr(node, field, None)
            if isinstance(value, ast.AST):
                found.append(value)
            elif isinstance(value, list):
                found.extend(item for item in value if isinstance(item, ast.AST))
    return found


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
