"""Statements: blocks and their returns, an ``if`` that returns or assigns
(CONDITIONAL), assignments (TEMPORARY, ARRAY_TEMPORARY, ALIASING, MUTATION)
and an expression statement. Each statement is read by the method named
after its node type (``statement_Assign``); the families of loops and of
refusals add theirs."""

from __future__ import annotations

import ast
from typing import Dict, Optional, Sequence, Tuple

from .base import ReaderBase
from .names import _paper_name
from .records import IR, _Array, _Refusal, _Scalar, _Unbound, _Value
from .refusals import _has_effect
from .syntax import _name_of, _returns


class Statements(ReaderBase):
    """Blocks, assignments and the statements that hold no loop or refusal."""

    def block(self, statements: Sequence[ast.stmt], env: Dict[str, _Value], owner: ast.AST,
              needs_return: bool = True, start: int = 0,
              after: Tuple[Tuple[Sequence[ast.stmt], int], ...] = ()) -> Optional[IR]:
        """The value returned by running ``statements`` from ``start``, then
        each of the statement lists ``after`` from its own start, from
        ``env`` (which they update); None when they end without a return
        and none is needed. The lists after are read in place, never copied:
        each early return reads the rest of the function once more."""
        for at in range(start, len(statements)):
            statement = statements[at]
            self.step(statement)
            if isinstance(statement, ast.Return):
                if not needs_return:
                    raise _Refusal("UNSUPPORTED", statement, "a return inside a loop: the loop's count would not "
                                   "be its range", "fold in the loop and return after it")
                if statement.value is None:
                    raise _Refusal("NO_RETURN", statement, "return without a value", "return the formula's value")
                return self.result(statement.value, env)
            if isinstance(statement, ast.If) and (taken := self.branch_taken(statement.test, env)) is not None:
                # A test of an optional parameter: the caller's branch, read
                # in place of the if.
                rest = ((statements, at + 1),) + after
                return self.block(statement.body if taken else statement.orelse, env, owner, needs_return, 0, rest)
            if isinstance(statement, ast.If):
                if _returns(statement.body) or _returns(statement.orelse):
                    if not needs_return:
                        raise _Refusal("UNSUPPORTED", statement, "a return inside a loop: the loop's count would "
                                       "not be its range", "fold in the loop and return after it")
                    condition = self.condition(statement.test, env)
                    rest = ((statements, at + 1),) + after
                    then = self.block(statement.body, dict(env), statement, True, 0, rest)
                    otherwise = self.block(statement.orelse, dict(env), statement, True, 0, rest)
                    return {"op": "IfThenElse", "condition": condition, "then": then, "else": otherwise}
                self.merge_if(statement, env)
                continue
            self.statement(statement, env)
        if after:
            (following, resume), later = after[0], after[1:]
            return self.block(following, env, owner, needs_return, resume, later)
        if needs_return:
            last = statements[-1] if statements else owner
            raise _Refusal("NO_RETURN", last, f"{_name_of(owner)} can end without a return")
        return None

    def merge_if(self, statement: ast.If, env: Dict[str, _Value]) -> None:
        condition = self.condition(statement.test, env)
        then_env, else_env = dict(env), dict(env)
        self.block(statement.body, then_env, statement, needs_return=False)
        self.block(statement.orelse, else_env, statement, needs_return=False)
        for name in sorted(self.names.assigned(list(statement.body) + list(statement.orelse))):
            a, b = then_env.get(name), else_env.get(name)
            if a is b:
                continue
            if a is None or b is None or isinstance(a, _Unbound) or isinstance(b, _Unbound):
                env[name] = _Unbound(f"{name} is assigned on one branch of the if at line "
                                     f"{self.source.place(statement)[0]} only")
                continue
            if isinstance(a, _Scalar) and isinstance(b, _Scalar):
                value = {"op": "IfThenElse", "condition": condition, "then": a.ir, "else": b.ir}
                env[name] = self.temporary(name, _Scalar(value, a.exact and b.exact), statement)
                continue
            raise _Refusal("ARRAY_RESULT", statement, f"{name} holds an array on a branch of the if: a "
                           "formula holds numbers", f"index or reduce {name} in each branch")

    def statement(self, statement: ast.stmt, env: Dict[str, _Value]) -> None:
        reader = getattr(self, f"statement_{type(statement).__name__}", None)
        if reader is None:
            raise _Refusal("UNSUPPORTED", statement, f"the statement {type(statement).__name__.lower()}",
                           "write the function's body with assignments, if, for and return")
        reader(statement, env)

    def statement_Pass(self, statement: ast.Pass, env: Dict[str, _Value]) -> None:
        return

    def statement_Import(self, statement: ast.stmt, env: Dict[str, _Value]) -> None:
        self.imports(statement)

    statement_ImportFrom = statement_Import

    def statement_Assign(self, statement: ast.Assign, env: Dict[str, _Value]) -> None:
        value = statement.value
        if isinstance(value, ast.Call) and self.precondition_callee(value) is not None:
            self.precondition(statement, value, statement.targets, env)
            return
        if self.array_namespace(statement, env):
            return
        for target in statement.targets:
            if isinstance(target, ast.Tuple) and isinstance(value, ast.Tuple) and \
                    len(target.elts) == len(value.elts) and len(statement.targets) == 1:
                values = [self.expression(element, env) for element in value.elts]
                for element, read in zip(target.elts, values):
                    self.assign(element, read, env, statement)
                return
        read = self.expression(value, env)
        for target in statement.targets:
            self.assign(target, read, env, statement)

    def statement_AnnAssign(self, statement: ast.AnnAssign, env: Dict[str, _Value]) -> None:
        if statement.value is not None:
            self.assign(statement.target, self.expression(statement.value, env), env, statement)

    def statement_AugAssign(self, statement: ast.AugAssign, env: Dict[str, _Value]) -> None:
        target = statement.target
        if isinstance(target, ast.Name):
            current = self.lookup(target, env)
            if isinstance(current, _Array):
                raise _Refusal("MUTATION", statement, f"{self.code(statement)} mutates the array "
                               f"{target.id} in place")
            value = self.binary(statement.op, current, self.expression(statement.value, env), statement)
            self.assign(target, value, env, statement)
            return
        self.assign(target, None, env, statement)

    def statement_Expr(self, statement: ast.Expr, env: Dict[str, _Value]) -> None:
        value = statement.value
        if isinstance(value, ast.Call) and self.precondition_callee(value) is not None:
            self.precondition(statement, value, (), env)
            return
        if isinstance(value, ast.Call):
            callee = self.qualified(value.func)
            if callee is not None and _has_effect(callee):
                raise _Refusal("SIDE_EFFECT", statement, f"{self.code(value)} has an effect a formula "
                               "cannot hold")
            if isinstance(value.func, ast.Attribute) and isinstance(value.func.value, ast.Name) and \
                    value.func.value.id in env:
                raise _Refusal("MUTATION", statement, f"{self.code(value)} may change "
                               f"{value.func.value.id} in place")
            raise _Refusal("SIDE_EFFECT", statement, f"{self.code(value)} is called for its effect (its "
                           "value is dropped)", "assign its value to a name, or leave the call out")
        if isinstance(value, ast.Constant) and isinstance(value.value, str):
            return
        raise _Refusal("UNSUPPORTED", statement, f"the expression statement {self.code(value)}",
                       "assign it to a name, or leave it out")

    def assign(self, target: ast.AST, value: Optional[_Value], env: Dict[str, _Value], statement: ast.stmt) -> None:
        if isinstance(target, ast.Subscript):
            base = target.value
            while isinstance(base, ast.Subscript):
                base = base.value
            owner = base.id if isinstance(base, ast.Name) else self.code(base)
            whose = "parameter " if isinstance(base, ast.Name) and base.id in self.parameter_names else ""
            raise _Refusal("MUTATION", target, f"{self.code(statement)} mutates {whose}{owner}")
        if isinstance(target, ast.Attribute):
            raise _Refusal("MUTATION", target, f"{self.code(statement)} mutates {self.code(target.value)}")
        if not isinstance(target, ast.Name):
            raise _Refusal("UNSUPPORTED", target, f"the assignment target {self.code(target)}",
                           "assign each value to a name of its own")
        name = target.id
        assert value is not None
        if isinstance(value, _Array):
            if isinstance(statement.value if hasattr(statement, "value") else None, ast.Name):
                raise _Refusal("ALIASING", statement, f"{self.code(statement)} makes {name} a second name of the "
                               f"array {value.text}", f"use {value.text}")
            self.decide("ARRAY_TEMPORARY", statement, f"{name} holds an array: read elementwise where it is used")
            env[name] = _Array(value.element, value.length, value.bases, name)
            return
        if not isinstance(value, _Scalar):
            raise _Refusal("UNSUPPORTED", statement, f"{self.code(statement)} binds {name} to a module",
                           "call the module's functions by its own name")
        env[name] = self.temporary(name, value, statement)

    def temporary(self, python_name: str, value: _Scalar, node: ast.AST) -> _Scalar:
        base = _paper_name(python_name)
        name = self.fresh(base)
        if name != base:
            self.decide("TEMPORARY", node, f"{python_name} assigned again: the new value is the temporary {name}")
        elif base != python_name:
            self.decide("GREEK_NAME", node, f"{python_name} read as {base}")
        self.temporaries.append({"name": name, "expression": value.ir, "node": node})
        return _Scalar({"op": "Temporary", "name": name}, value.exact)
