"""Constructs no rule reads as a formula, refused with the row that says
why: loops without a known count (WHILE_LOOP, BREAK_CONTINUE), exceptions
(EXCEPTION), effects (SIDE_EFFECT), names whose value is not known when the
function runs (REBOUND_GLOBAL, CLOSURE), deletions (MUTATION). Each
statement refused is one method named after its node type; the callees with
an effect are one table each."""

from __future__ import annotations

import ast
from typing import Dict, Union

from .base import ReaderBase
from .records import _Refusal, _Value

#: The builtins that act on the world, refused as SIDE_EFFECT wherever
#: called, and the modules all of whose functions do.
EFFECTS = {"print", "open", "input", "exec", "eval", "compile", "setattr", "delattr", "__import__", "breakpoint",
           "exit", "quit"}
EFFECT_MODULES = ("random", "numpy.random", "os", "sys", "time", "subprocess", "shutil", "pathlib", "socket",
                  "io", "builtins")


def _has_effect(callee: str) -> bool:
    """Whether a dotted callee is a builtin with an effect or a function of
    a module all of whose functions have one (``os.remove``, never
    ``osc``)."""
    return callee in EFFECTS or any(callee == module or callee.startswith(f"{module}.") for module in EFFECT_MODULES)


class Refusals(ReaderBase):
    """The statements refused, each by its node type."""

    def statement_While(self, statement: ast.While, env: Dict[str, _Value]) -> None:
        raise _Refusal("WHILE_LOOP", statement, "a while loop runs an unknown number of times")

    def statement_Break(self, statement: ast.stmt, env: Dict[str, _Value]) -> None:
        word = "break" if isinstance(statement, ast.Break) else "continue"
        raise _Refusal("BREAK_CONTINUE", statement, f"{word} makes the loop's count other than its range")

    statement_Continue = statement_Break

    def statement_Try(self, statement: ast.stmt, env: Dict[str, _Value]) -> None:
        word = {ast.Raise: "raise", ast.Assert: "assert"}.get(type(statement), "try")
        raise _Refusal("EXCEPTION", statement, f"{word}: the formula would not say when the code raises")

    statement_Raise = statement_Assert = statement_TryStar = statement_Try

    def statement_With(self, statement: ast.With, env: Dict[str, _Value]) -> None:
        raise _Refusal("SIDE_EFFECT", statement, f"{self.code(statement.items[0].context_expr)} enters a "
                       "context, an effect a formula cannot hold", "compute outside the with block, in a function "
                       "of its own")

    statement_AsyncWith = statement_With

    def statement_Global(self, statement: Union[ast.Global, ast.Nonlocal], env: Dict[str, _Value]) -> None:
        word = "global" if isinstance(statement, ast.Global) else "nonlocal"
        raise _Refusal("REBOUND_GLOBAL", statement, f"{word} {', '.join(statement.names)}: its value when the "
                       "function runs is not known")

    statement_Nonlocal = statement_Global

    def statement_FunctionDef(self, statement: Union[ast.FunctionDef, ast.AsyncFunctionDef, ast.ClassDef],
                              env: Dict[str, _Value]) -> None:
        raise _Refusal("CLOSURE", statement, f"the nested definition {statement.name}",
                       "define it at the top of the text, or name it in functions=")

    statement_AsyncFunctionDef = statement_ClassDef = statement_FunctionDef

    def statement_Delete(self, statement: ast.Delete, env: Dict[str, _Value]) -> None:
        raise _Refusal("MUTATION", statement, f"{self.code(statement)} deletes a name",
                       "leave the del out: a name no longer read needs no deleting")
