"""The IR the extractor writes: its nodes, index arithmetic as a paper
writes it, the inlining of temporaries, and the short texts decisions show
IR with."""

from __future__ import annotations

import json
from typing import Any, Dict, List, Optional, Sequence, Tuple

from .records import IR


def _constant(value: Any) -> IR:
    return {"op": "Constant", "value": value}


def _free(name: str) -> IR:
    return {"op": "FreeVariable", "name": name}


def _bound(name: str) -> IR:
    return {"op": "BoundVariable", "name": name}


def _node(op: str, *args: IR) -> IR:
    return {"op": op, "args": list(args)}


def _call(name: str, *args: IR) -> IR:
    return {"op": "FunctionCall", "name": name, "args": list(args)}


def _is_int_constant(ir: IR) -> Optional[int]:
    if ir.get("op") == "Constant" and isinstance(ir.get("value"), int) and not isinstance(ir.get("value"), bool):
        return ir["value"]
    return None


def _linear(ir: IR) -> Optional[Tuple[List[Tuple[str, int, IR]], int]]:
    """An index expression as a sum of integer multiples of leaves and an
    integer, or None when it is not one."""
    k = _is_int_constant(ir)
    if k is not None:
        return [], k
    op = ir.get("op")
    if op in ("BoundVariable", "FreeVariable", "Temporary"):
        return [(json.dumps(ir, sort_keys=True), 1, ir)], 0
    if op in ("Add", "Subtract") and len(ir.get("args", ())) == 2:
        left, right = _linear(ir["args"][0]), _linear(ir["args"][1])
        if left is None or right is None:
            return None
        sign = 1 if op == "Add" else -1
        terms = list(left[0])
        for key, c, leaf in right[0]:
            terms.append((key, sign * c, leaf))
        return terms, left[1] + sign * right[1]
    if op == "Negate" and len(ir.get("args", ())) == 1:
        inner = _linear(ir["args"][0])
        if inner is None:
            return None
        return [(key, -c, leaf) for key, c, leaf in inner[0]], -inner[1]
    return None


def _plus(ir: IR, k: int) -> IR:
    """ir + k, an index expression written as a paper writes it: leaves
    first in the order they stand, then the integer (i - 1 + 1 is i)."""
    linear = _linear(ir)
    if linear is None:
        return ir if k == 0 else _node("Add" if k > 0 else "Subtract", ir, _constant(abs(k)))
    terms, constant = linear
    merged: Dict[str, List[Any]] = {}
    for key, c, leaf in terms:
        if key in merged:
            merged[key][0] += c
        else:
            merged[key] = [c, leaf]
    constant += k
    result: Optional[IR] = None
    for c, leaf in merged.values():
        if c == 0:
            continue
        term = leaf if abs(c) == 1 else _node("Multiply", _constant(abs(c)), leaf)
        if result is None:
            result = term if c > 0 else _node("Negate", term)
        else:
            result = _node("Add" if c > 0 else "Subtract", result, term)
    if result is None:
        return _constant(constant)
    if constant:
        result = _node("Add" if constant > 0 else "Subtract", result, _constant(abs(constant)))
    return result


class _Inliner:
    """Replaces each Temporary by its expression, itself inlined, as
    RECONSTRUCT substitutes them; each temporary is inlined once, when first
    used, and its value shared by every use (the result is written as JSON,
    which copies it)."""

    def __init__(self, temporaries: Sequence[Dict[str, Any]]) -> None:
        self.expressions = {t["name"]: t["expression"] for t in temporaries}
        self.values: Dict[str, Any] = {}

    def __call__(self, value: Any) -> Any:
        if isinstance(value, dict):
            if value.get("op") == "Temporary" and value.get("name") in self.expressions:
                name = value["name"]
                if name not in self.values:
                    self.values[name] = self(self.expressions[name])
                return self.values[name]
            return {key: self(member) for key, member in value.items()}
        if isinstance(value, list):
            return [self(element) for element in value]
        return value


def _copied(value: Any) -> Any:
    """A JSON value no part of which is shared with another."""
    return json.loads(json.dumps(value, ensure_ascii=False))


def _count(value: Any, name: str) -> int:
    if isinstance(value, dict):
        own = 1 if value.get("op") == "Temporary" and value.get("name") == name else 0
        return own + sum(_count(member, name) for member in value.values())
    if isinstance(value, list):
        return sum(_count(element, name) for element in value)
    return 0


def _inlined_size(value: Any, sizes: Dict[str, int]) -> int:
    """How many JSON values ``value`` holds once the temporaries of
    ``sizes`` (their inlined sizes) are inlined."""
    if isinstance(value, dict):
        if value.get("op") == "Temporary" and value.get("name") in sizes:
            return sizes[value["name"]]
        return 1 + sum(_inlined_size(member, sizes) for member in value.values())
    if isinstance(value, list):
        return 1 + sum(_inlined_size(element, sizes) for element in value)
    return 1


def _temporary_uses(value: Any, uses: Dict[str, int]) -> None:
    if isinstance(value, dict):
        if value.get("op") == "Temporary" and value.get("name") in uses:
            uses[value["name"]] += 1
        for member in value.values():
            _temporary_uses(member, uses)
    elif isinstance(value, list):
        for element in value:
            _temporary_uses(element, uses)


def _holds_bound(ir: Any) -> bool:
    if isinstance(ir, dict):
        return ir.get("op") == "BoundVariable" or any(_holds_bound(v) for v in ir.values())
    if isinstance(ir, list):
        return any(_holds_bound(v) for v in ir)
    return False


def _show(ir: Any) -> str:
    """A short plain rendering of index IR for decision texts."""
    op = ir.get("op") if isinstance(ir, dict) else None
    if op == "Constant":
        value = ir.get("value")
        return "π" if value == "pi" else (ir.get("literal_text") or json.dumps(value))
    if op in ("FreeVariable", "BoundVariable", "Temporary"):
        return str(ir.get("name"))
    if op == "IndexedValue":
        return f"{ir.get('name')}_{{{', '.join(_show(i) for i in ir.get('indices', []))}}}"
    symbols = {"Add": " + ", "Subtract": " - ", "Multiply": "·", "Divide": "/", "Power": "^"}
    if op in symbols and len(ir.get("args", [])) == 2:
        return _show(ir["args"][0]) + symbols[op] + _wrapped(ir["args"][1])
    if op == "Negate":
        return "-" + _wrapped(ir["args"][0])
    if op == "FunctionCall":
        return f"{ir.get('name')}({', '.join(_show(a) for a in ir.get('args', []))})"
    if op in ("FiniteSum", "FiniteProduct"):
        return ("Σ" if op == "FiniteSum" else "Π") + "(...)"
    return op or "?"


def _wrapped(ir: Any) -> str:
    text = _show(ir)
    return f"({text})" if isinstance(ir, dict) and ir.get("op") in ("Add", "Subtract", "Negate") else text


def _binder_text(index: str, domain: Dict[str, IR]) -> str:
    return f"over {index} from {_show(domain['lower'])} to {_show(_plus(domain['upper_exclusive'], -1))}"
