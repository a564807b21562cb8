"""Composing the IR: the library's reader reads each text, and the IR of
each part read on its own replaces the free variable that stands for it."""

from __future__ import annotations

import json
from typing import Any, Mapping, Optional, Tuple

from .._api import Context, Formula
from ..errors import QuorlinError
from .writer import _Text


def _bind(value: Any, symbol: str) -> Any:
    """A copy of an IR value with the free uses of ``symbol`` bound, as the
    reader binds the body of a binder over it."""
    if isinstance(value, list):
        return [_bind(item, symbol) for item in value]
    if isinstance(value, dict):
        if value.get("op") == "FreeVariable" and value.get("name") == symbol:
            return {"name": symbol, "op": "BoundVariable"}
        return {key: _bind(member, symbol) for key, member in value.items()}
    return value


def _substitute(value: Any, parts: Mapping[str, Any]) -> Any:
    if isinstance(value, list):
        return [_substitute(item, parts) for item in value]
    if isinstance(value, dict):
        if value.get("op") == "FreeVariable" and value.get("name") in parts:
            return parts[value["name"]]
        return {key: _substitute(member, parts) for key, member in value.items()}
    return value


class _Library:
    """The library's reader, for the texts of one read_paper call."""

    def __init__(self, ctx: "Context") -> None:
        self.ctx = ctx
        self.schema_version: Optional[str] = None

    def formula(self, tex: str) -> "Formula":
        try:
            return self.ctx.formula_from_tex(tex)
        except QuorlinError as error:
            raise _LibraryRefused(tex, error) from None

    def ir(self, text: _Text) -> Any:
        formula = self.formula(text.tex())
        try:
            side = formula.to_json()
        finally:
            formula.close()
        document = json.loads(side)
        self.schema_version = document["schema_version"]
        value = document["ir"]
        if text.holes:
            parts = {}
            for name, part, binders in text.holes:
                ir = self.part(part)
                for symbol in reversed(binders):
                    ir = _bind(ir, symbol)
                parts[name] = ir
            value = _substitute(value, parts)
        return value

    def part(self, part: Tuple[Any, ...]) -> Any:
        kind = part[0]
        if kind == "binder":
            return self.ir(part[1])
        if kind == "name":
            return {"name": part[1], "op": "FreeVariable"}
        if kind == "indexed":
            return {"indices": [self.ir(t) for t in part[2]], "name": part[1], "op": "IndexedValue"}
        if kind == "power":
            return {"args": [self.ir(part[1]), self.ir(part[2])], "op": "Power"}
        return {"args": [self.ir(t) for t in part[2]], "name": part[1], "op": "FunctionCall"}


class _LibraryRefused(Exception):
    def __init__(self, tex: str, error: QuorlinError) -> None:
        super().__init__(error.text)
        self.tex, self.error = tex, error
