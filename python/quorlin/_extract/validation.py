"""Validation as a project writes it around a formula: calls the caller
names in ``preconditions=`` as checking their arguments only
(PRECONDITION), optional parameters a caller omits or names
(OPTIONAL_ARGUMENT), and the keywords of a reduction that leave a
one-dimensional result as it is."""

from __future__ import annotations

import ast
from typing import Dict, List, Optional, Sequence, Set, Tuple

from .base import ReaderBase
from .records import _Refusal, _Unbound, _Value

#: The keywords of a reduction that do not change what it computes over a
#: one-dimensional array, with the values read: ``axis=0`` (or -1, or
#: None, the whole array), ``keepdims=False``, ``dtype=float``.
_WHOLE_AXES = (0, -1, None)
#: The calls that give the array namespace of their arguments.
_NAMESPACE_CALLS = ("array_namespace", "get_namespace")
_FLOAT_TYPES = ("float", "np.float64", "numpy.float64", "np.double", "numpy.double")


class Validation(ReaderBase):
    """Preconditions, optional parameters and a reduction's plain keywords."""

    def precondition_callee(self, node: ast.AST) -> Optional[str]:
        """How the code spells a call of a function ``preconditions=``
        names: the name as the code or its imports spell it, or its end
        (``_check_reg_targets`` for a dotted name ending so, and the other
        way round); None for any other call."""
        if not isinstance(node, ast.Call) or not self.preconditions:
            return None
        spelled = self.code(node.func)
        for name in (spelled, self.qualified(node.func) or spelled):
            parts = name.split(".")
            for named in self.preconditions:
                end = named.split(".")
                shorter = min(len(parts), len(end))
                if parts[-shorter:] == end[-shorter:]:
                    return spelled
        return None

    def precondition(self, statement: ast.stmt, call: ast.Call, targets: Sequence[ast.expr],
                     env: Dict[str, _Value]) -> None:
        """A call that only checks its arguments: skipped as a statement; in
        an assignment each target naming an argument keeps that argument's
        value, any other an unknown the formula may not read."""
        callee = self.code(call.func)
        arguments = [a.id for a in call.args if isinstance(a, ast.Name)] + \
            [k.value.id for k in call.keywords if isinstance(k.value, ast.Name)]
        names: List[ast.Name] = []
        for target in targets:
            elements = target.elts if isinstance(target, (ast.Tuple, ast.List)) else [target]
            for element in elements:
                if not isinstance(element, ast.Name):
                    raise _Refusal("UNSUPPORTED", element, f"the target {self.code(element)} of {callee}(...)",
                                   "assign what the check returns to names")
                names.append(element)
        shown = f"{callee}({', '.join(a for a in arguments if a in env)})"
        unknown = []
        for name in names:
            if name.id in arguments and name.id in env:
                continue
            unknown.append(name.id)
            env[name.id] = _Unbound(f"{name.id} is what {callee} returns, which is not known (preconditions= names "
                                    f"{callee} as checking its arguments only)",
                                    instead=f"read the argument itself, not what {callee} returns besides it")
        text = f"{shown} taken to return its arguments unchanged or raise"
        if unknown:
            text += f"; {', '.join(unknown)} not known"
        self.decide("PRECONDITION", statement, text)

    def namespace_target(self, statement: ast.AST) -> Optional[str]:
        """The name ``xp = array_namespace(...)`` (or ``xp, _ =
        get_namespace(...)``) binds to the namespace; None for any other
        statement."""
        if not isinstance(statement, ast.Assign) or len(statement.targets) != 1 or \
                not isinstance(statement.value, ast.Call):
            return None
        callee = self.code(statement.value.func).rsplit(".", 1)[-1]
        if callee not in _NAMESPACE_CALLS:
            return None
        target = statement.targets[0]
        if isinstance(target, ast.Tuple) and target.elts:
            target = target.elts[0]
        return target.id if isinstance(target, ast.Name) else None

    def array_namespaces(self, function: ast.FunctionDef) -> Set[str]:
        """The names the function binds to the array namespace of its
        arguments, each bound so once and no other way."""
        bound = [self.namespace_target(node) for node in self.nodes_of(function) if isinstance(node, ast.Assign)]
        names = {name for name in bound if name is not None}
        if not names:
            return names
        stores = [node.id for node in self.nodes_of(function) if isinstance(node, ast.Name) and
                  isinstance(node.ctx, ast.Store)] + [a.arg for a in self.nodes_of(function) if isinstance(a, ast.arg)]
        return {name for name in names if stores.count(name) == 1}

    def array_namespace(self, statement: ast.Assign, env: Dict[str, _Value]) -> bool:
        """``xp = array_namespace(y_true, y_pred)``: xp read as NumPy
        (``xp.mean`` is np.mean), recorded; what else the call returns an
        unknown. False for any other statement."""
        name = self.namespace_target(statement)
        if name is None or name not in self.namespaces:
            return False
        target = statement.targets[0]
        for other in target.elts[1:] if isinstance(target, ast.Tuple) else []:
            if isinstance(other, ast.Name):
                env[other.id] = _Unbound(f"{other.id} is what {self.code(statement.value)} returns besides the "
                                         "namespace, which is not known")
        self.decide("ARRAY_NAMESPACE", statement, f"{name}, the array namespace of "
                    f"{self.code(statement.value)}, read as NumPy")
        return True

    def optional_parameters(self, function: ast.FunctionDef, defaults: Dict[str, ast.expr]) -> Set[str]:
        """The parameters with a None default that the function tests
        (``p is None``, ``p is not None``) or passes as a reduction's
        weights: a caller may omit them."""
        nullable = {name for name, default in defaults.items()
                    if isinstance(default, ast.Constant) and default.value is None}
        if not nullable:
            return set()
        tested: Set[str] = set()
        for node in self.nodes_of(function):
            if isinstance(node, ast.Compare) and self.none_test(node) is not None:
                tested.add(node.left.id if isinstance(node.left, ast.Name) else self.code(node.comparators[0]))
            elif isinstance(node, ast.keyword) and node.arg == "weights" and isinstance(node.value, ast.Name):
                tested.add(node.value.id)
        return nullable & tested

    def none_test(self, test: ast.AST) -> Optional[Tuple[str, bool]]:
        """``(name, True)`` for ``name is None``, ``(name, False)`` for
        ``name is not None``; None for any other test."""
        if not isinstance(test, ast.Compare) or len(test.ops) != 1 or \
                not isinstance(test.ops[0], (ast.Is, ast.IsNot)):
            return None
        left, right = test.left, test.comparators[0]
        if isinstance(left, ast.Constant) and left.value is None:
            left, right = right, left
        if not isinstance(left, ast.Name) or not (isinstance(right, ast.Constant) and right.value is None):
            return None
        return left.id, isinstance(test.ops[0], ast.Is)

    def optional_argument(self, parameter: ast.arg, default: ast.expr, env: Dict[str, _Value]) -> bool:
        """Reads an optional parameter as the caller takes it: omitted, it
        is None (an unknown the formula may not read, whose tests are read
        on the branch it takes); named in ``present=``, as any parameter.
        False where the parameter is no optional one."""
        name = parameter.arg
        if name not in self.optional:
            return False
        if name in self.present:
            self.decide("OPTIONAL_ARGUMENT", default, f"{name} given: the branches a caller naming it takes are read")
            return False
        self.decide("OPTIONAL_ARGUMENT", default, f"{name} omitted: None, the branches a caller omitting it takes "
                    "are read")
        marker = _Unbound(f"{name} is None: the caller omits it", instead=f"name it in present=[{name!r}] to read "
                          "the code a caller naming it runs")
        self.omitted[name] = marker
        env[name] = marker
        return True

    def branch_taken(self, test: ast.AST, env: Dict[str, _Value]) -> Optional[bool]:
        """Whether the body of ``if test:`` runs, where the test asks if an
        optional parameter is None: known from whether the caller omits it;
        None for any other test."""
        found = self.none_test(test)
        if found is None or found[0] not in self.optional:
            return None
        name, is_none = found
        omitted = name in self.omitted and env.get(name) is self.omitted[name]
        if not omitted and name not in self.present:
            return None
        return omitted == is_none

    def is_omitted(self, node: ast.AST, env: Dict[str, _Value]) -> bool:
        """Whether the argument is None: the literal, or an optional
        parameter the caller omits."""
        if isinstance(node, ast.Constant) and node.value is None:
            return True
        return isinstance(node, ast.Name) and node.id in self.omitted and env.get(node.id) is self.omitted[node.id]

    def plain_keyword(self, keyword: ast.keyword) -> bool:
        """Whether a reduction's keyword leaves a one-dimensional result as
        it is: ``axis=0``, ``keepdims=False``, ``dtype=float``."""
        value = keyword.value
        if keyword.arg == "axis":
            if isinstance(value, ast.UnaryOp) and isinstance(value.op, ast.USub) and \
                    isinstance(value.operand, ast.Constant) and value.operand.value == 1:
                return True
            return isinstance(value, ast.Constant) and not isinstance(value.value, bool) and \
                value.value in _WHOLE_AXES and (value.value is None or isinstance(value.value, int))
        if keyword.arg == "keepdims":
            return isinstance(value, ast.Constant) and value.value is False
        if keyword.arg == "dtype":
            return self.code(value) in _FLOAT_TYPES
        return False
