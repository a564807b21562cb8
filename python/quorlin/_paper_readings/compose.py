"""Composing the IR: the library's reader reads each text, and the IR of
each part read on its own replaces the free variable that stands for it."""

from __future__ import annotations

import json
from typing import Any, List, Mapping, Optional, Tuple

from .._api import Context, Formula
from ..errors import QuorlinError
from .writer import _Text

#: How deep, in JSON values, the IR of a part read on its own may nest: as
#: deep as the library reads a formula. A deeper part (a \max of thousands of
#: arguments folds into as many levels) is refused before it is written.
MAX_NESTING = 126


def _nesting(value: Any) -> int:
    """How deep a JSON value nests, counted without recursion."""
    if not isinstance(value, (dict, list)):
        return 0
    deepest, stack = 0, [(value, 1)]
    while stack:
        item, depth = stack.pop()
        if depth > deepest:
            deepest = depth
        # Only an object or an array nests: a number or a text adds no level.
        stack.extend((member, depth + 1) for member in (item.values() if isinstance(item, dict) else item)
                     if isinstance(member, (dict, list)))
    return deepest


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
        value = self.composed(part)
        if _nesting(value) > MAX_NESTING:
            raise _TooDeep()
        return value

    def composed(self, part: Tuple[Any, ...]) -> Any:
        kind = part[0]
        if kind == "binder":
            return self.ir(part[1])
        if kind == "name":
            return {"name": part[1], "op": "FreeVariable"}
        if kind == "indexed":
            return {"indices": [self.ir(t) for t in part[2]], "name": part[1], "op": "IndexedValue"}
        if kind == "power":
            return {"args": [self.ir(part[1]), self.ir(part[2])], "op": "Power"}
        if kind == "extremum":
            # Folded from the left, as the extractor reads max(a, b, c).
            value = self.ir(part[2][0])
            for text in part[2][1:]:
                value = {"args": [value, self.ir(text)], "op": part[1]}
            return value
        if kind == "cases":
            return self.cases(part[1])
        if kind == "over":
            # An extremum over an index: its range's end exclusive, its body
            # read with the index bound.
            _, operation, symbol, lower, upper, body = part
            end = {"args": [self.ir(upper), {"op": "Constant", "value": 1}], "op": "Add"}
            return {"body": _bind(self.ir(body), symbol), "bound_index": symbol,
                    "index_domain": {"lower": self.ir(lower), "upper_exclusive": end}, "op": operation}
        return {"args": [self.ir(t) for t in part[2]], "name": part[1], "op": "FunctionCall"}

    def cases(self, rows: List[Tuple[_Text, Optional[Tuple[Any, ...]]]]) -> Any:
        """IfThenElse of the rows in order; the last row's value is what holds
        otherwise (its condition, where written, is taken to hold there)."""
        value = self.ir(rows[-1][0])
        for text, condition in reversed(rows[:-1]):
            assert condition is not None
            value = {"condition": self.condition(condition), "else": value, "op": "IfThenElse",
                     "then": self.ir(text)}
        return value

    def condition(self, condition: Tuple[Any, ...]) -> Any:
        """Compare for each link of a chain (LogicalAnd of the links, as the
        extractor reads a < b <= c); LogicalAnd or LogicalOr of a join."""
        if condition[0] == "compare":
            _, operands, relations = condition
            values = [self.ir(operand) for operand in operands]
            links = [{"args": [values[at], values[at + 1]], "comparison": relation, "op": "Compare"}
                     for at, relation in enumerate(relations)]
            return links[0] if len(links) == 1 else {"args": links, "op": "LogicalAnd"}
        join, parts = condition
        return {"args": [self.condition(part) for part in parts], "op": "LogicalAnd" if join == "and" else "LogicalOr"}


class _TooDeep(Exception):
    """A part whose IR nests deeper than a formula may."""


class _LibraryRefused(Exception):
    def __init__(self, tex: str, error: QuorlinError) -> None:
        super().__init__(error.text)
        self.tex, self.error = tex, error
