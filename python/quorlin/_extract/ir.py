"""The IR the extractor writes: its nodes, index arithmetic as a paper
writes it, the inlining of temporaries, and the short texts decisions show
IR with."""

from __future__ import annotations

import json
from typing import Any, Dict, List, Optional, Sequence, Set, Tuple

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
    value = ir.get("value")
    if ir.get("op") == "Constant" and isinstance(value, int) and not isinstance(value, bool):
        return value
    return None


# The most terms an index expression is read as a sum of: past them it is
# kept as written (an index built by doubling a name in a loop would
# otherwise be read as a sum of one term for each of its leaves).
_MAX_TERMS = 1024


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
        left = _linear(ir["args"][0])
        right = None if left is None else _linear(ir["args"][1])
        if left is None or right is None or len(left[0]) + len(right[0]) > _MAX_TERMS:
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
    which copies it). A part the reading shares between several places (a
    helper's argument at each use of its parameter) is inlined once too, so
    the work is that of the parts, however often each stands."""

    def __init__(self, temporaries: Sequence[Dict[str, Any]]) -> None:
        self.expressions = {t["name"]: t["expression"] for t in temporaries}
        self.values: Dict[str, Any] = {}
        self.done: Dict[int, Tuple[Any, Any]] = {}

    def __call__(self, value: Any) -> Any:
        if not isinstance(value, (dict, list)):
            return value
        known = self.done.get(id(value))
        if known is not None:
            return known[1]
        if isinstance(value, dict):
            if value.get("op") == "Temporary" and value.get("name") in self.expressions:
                name = value["name"]
                if name not in self.values:
                    self.values[name] = self(self.expressions[name])
                inlined: Any = self.values[name]
            else:
                inlined = {key: self(member) for key, member in value.items()}
        else:
            inlined = [self(element) for element in value]
        # The part is kept with its value, so that no other takes its id.
        self.done[id(value)] = (value, inlined)
        return inlined


def _written(value: Any) -> str:
    """A JSON value as text, each shared part written at each place."""
    return json.dumps(value, ensure_ascii=False)


def _copied(value: Any) -> Any:
    """A JSON value no part of which is shared with another."""
    return json.loads(_written(value))


def _parts(value: Any) -> List[Any]:
    """Every dict and list of a JSON value, each once however many places
    share it."""
    seen: Set[int] = set()
    found: List[Any] = []
    pending = [value]
    while pending:
        part = pending.pop()
        if not isinstance(part, (dict, list)) or id(part) in seen:
            continue
        seen.add(id(part))
        found.append(part)
        pending.extend(part.values() if isinstance(part, dict) else part)
    return found


def _mentions(value: Any, name: str) -> bool:
    """Whether the temporary ``name`` stands in ``value``."""
    return any(isinstance(part, dict) and part.get("op") == "Temporary" and part.get("name") == name
               for part in _parts(value))


def _inlined_size(value: Any, sizes: Dict[str, int], known: Dict[int, Tuple[Any, int]], bound: int) -> int:
    """How many JSON values ``value`` holds once the temporaries of
    ``sizes`` (their inlined sizes) are inlined, each place a part stands
    counted (a part shared by several places is measured once: ``known``
    keeps each part measured, with its size). The count stops once past
    ``bound``: it is then some number past ``bound``."""
    if not isinstance(value, (dict, list)):
        return 1
    measured = known.get(id(value))
    if measured is not None:
        return measured[1]
    if isinstance(value, dict) and value.get("op") == "Temporary" and value.get("name") in sizes:
        return sizes[value["name"]]
    size = 1
    for member in (value.values() if isinstance(value, dict) else value):
        size += _inlined_size(member, sizes, known, bound)
        if size > bound:
            return size
    known[id(value)] = (value, size)
    return size


# The n-ary node a chain of binary nodes is written as, by the operation of
# each link: a sum's terms are added, a subtracted one added negated (a - b
# is a + (-b) exactly, in binary64 too), a product's multiplied. A division
# ends a product's chain: a / b is not a · (1/b) in binary64.
_CHAINS = {"Add": "Add", "Subtract": "Add", "Multiply": "Multiply"}


def _is_chain_link(value: Any, kind: str) -> bool:
    """Whether ``value`` is a link of a chain written with ``kind``: a
    binary node of its operations, or the n-ary node of ``kind`` a chain
    already became."""
    if not isinstance(value, dict) or _CHAINS.get(value.get("op", "")) != kind:
        return False
    args = value.get("args")
    return isinstance(args, list) and (len(args) == 2 or (len(args) > 2 and value["op"] == kind))


def _is_many(value: Any, kind: str) -> bool:
    """Whether ``value`` is the node of more than two terms a chain written
    with ``kind`` became."""
    return isinstance(value, dict) and value.get("op") == kind and isinstance(value.get("args"), list) and \
        len(value["args"]) > 2


def _chain_terms(ir: IR) -> List[Any]:
    """The terms of the chain ``ir`` heads, left to right as the code
    computes them: ``a - b + c`` gives a, -b, c. A term that is itself a sum
    in parentheses, ``a + (b + c)``, stays one term."""
    kind = _CHAINS[ir["op"]]
    later: List[Any] = []
    link: Any = ir
    while _is_chain_link(link, kind):
        args = link["args"]
        if link["op"] == "Subtract":
            later.append(_node("Negate", args[1]))
        else:
            later.extend(reversed(args[1:]))
        link = args[0]
    return [link] + later[::-1]


def _flatten_chains(roots: Sequence[Any]) -> None:
    """Writes each chain of three terms or more among ``roots`` as its one
    n-ary node, in place, so that every place sharing a part sees the same
    node; each part visited once."""
    seen: Set[int] = set()
    pending = list(roots)
    while pending:
        part = pending.pop()
        if not isinstance(part, (dict, list)) or id(part) in seen:
            continue
        seen.add(id(part))
        if isinstance(part, dict) and _is_chain_link(part, _CHAINS.get(part.get("op", ""), "")):
            terms = _chain_terms(part)
            if len(terms) > 2:
                part["op"] = _CHAINS[part["op"]]
                part["args"] = terms
        pending.extend(part.values() if isinstance(part, dict) else part)


class _Nesting:
    """How many levels values nest as JSON once the temporaries are inlined
    (each object and each array one level, a number or a text none), each
    part measured once and without recursion, however deep the value."""

    def __init__(self, temporaries: Sequence[Dict[str, Any]]) -> None:
        self.temporaries = temporaries
        self.expressions: Dict[str, Any] = {}
        self.known: Dict[int, Tuple[Any, int]] = {}

    def members(self, part: Any) -> Tuple[List[Any], int]:
        """What ``part`` holds and the level it adds: a temporary stands for
        its expression, adding none."""
        if isinstance(part, dict):
            if part.get("op") == "Temporary":
                name = part.get("name")
                if name not in self.expressions:
                    self.expressions.update((t["name"], t["expression"]) for t in self.temporaries)
                if name in self.expressions:
                    return [self.expressions[name]], 0
            return list(part.values()), 1
        return list(part), 1

    def __call__(self, value: Any) -> int:
        if not isinstance(value, (dict, list)):
            return 0
        known = self.known
        measured = known.get(id(value))
        if measured is not None:
            return measured[1]
        pending = [value]
        while pending:
            part = pending[-1]
            if id(part) in known:
                pending.pop()
                continue
            members, level = self.members(part)
            # The part's level is its own and its deepest member's, once
            # each member is measured.
            deepest, waiting = 0, False
            for member in members:
                if isinstance(member, (dict, list)):
                    inner = known.get(id(member))
                    if inner is None:
                        pending.append(member)
                        waiting = True
                    elif inner[1] > deepest:
                        deepest = inner[1]
            if waiting:
                continue
            pending.pop()
            known[id(part)] = (part, level + deepest)
        return known[id(value)][1]


def _operation_nesting(nesting: _Nesting, ir: IR) -> int:
    """``nesting(ir)`` for an operation just written (``_node``: its op and
    its operands, no temporary): one level for the node and one for its
    operands' array, over the deepest operand, each part measured once."""
    args = ir["args"]
    deepest = max((nesting(arg) for arg in args), default=0)
    nesting.known[id(args)] = (args, 1 + deepest)
    nesting.known[id(ir)] = (ir, 2 + deepest)
    return 2 + deepest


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
    return any(isinstance(part, dict) and part.get("op") == "BoundVariable" for part in _parts(ir))


# The most nodes a decision's text shows of an expression; past them it
# shows "…".
_SHOWN = 2000


def _show(ir: Any, room: Optional[List[int]] = None) -> str:
    """A short plain rendering of index IR for decision texts."""
    room = [_SHOWN] if room is None else room
    room[0] -= 1
    if room[0] < 0:
        return "…"
    op = ir.get("op") if isinstance(ir, dict) else None
    if op == "Constant":
        value = ir.get("value")
        return "π" if value == "pi" else (ir.get("literal_text") or json.dumps(value))
    if op in ("FreeVariable", "BoundVariable", "Temporary"):
        return str(ir.get("name"))
    if op == "IndexedValue":
        return f"{ir.get('name')}_{{{', '.join(_show(i, room) for i in ir.get('indices', []))}}}"
    symbols = {"Add": " + ", "Subtract": " - ", "Multiply": "·", "Divide": "/", "Power": "^"}
    if op in symbols and len(ir.get("args", [])) == 2:
        return _show(ir["args"][0], room) + symbols[op] + _wrapped(ir["args"][1], room)
    if op == "Negate":
        return "-" + _wrapped(ir["args"][0], room)
    if op == "FunctionCall":
        return f"{ir.get('name')}({', '.join(_show(a, room) for a in ir.get('args', []))})"
    if op in ("FiniteSum", "FiniteProduct"):
        return ("Σ" if op == "FiniteSum" else "Π") + "(...)"
    return op or "?"


def _wrapped(ir: Any, room: List[int]) -> str:
    text = _show(ir, room)
    return f"({text})" if isinstance(ir, dict) and ir.get("op") in ("Add", "Subtract", "Negate") else text


def _binder_text(index: str, domain: Dict[str, IR]) -> str:
    return f"over {index} from {_show(domain['lower'])} to {_show(_plus(domain['upper_exclusive'], -1))}"
