"""The origin a paper counts each array's indexes from, read from the ranges
of its sums, and an extraction read again with the code's element 0 as the
paper's element at that origin (INDEX_CONVENTION).

The extractor reads ``x[0]`` as the paper's x_1, as a paper counting from 1
writes it. A paper that counts from 0 as Python does
(``\\sum_{i=0}^{n-1} x_i``) means by x_0 what the code means by ``x[0]``:
for each one-dimensional array the paper ranges over from 0, and over from 1
nowhere, every element the extraction reads is moved down by one and each
sum or product whose index then only appears moved down is counted from one
less, so that ``for i in range(n): s += x[i]`` reads as the sum over i from
0 to n - 1 of x_i. Where the paper ranges over an array from 0 in one place
and from 1 in another, or not at all, nothing is read and the rule from 1
stands; :func:`paper_origins` says which arrays those are, so that a
verdict is never DIVERGED by an origin taken rather than read.
"""

from __future__ import annotations

import dataclasses
from typing import Any, Dict, Iterable, List, Mapping, Optional, Set, Tuple, TypeVar

from .ir import _bound, _linear, _plus
from .records import CodeReading, Decision

#: The origins a paper counts an array from that the code's element 0 may
#: be read at: Python's own and the rule's.
_ORIGINS = (0, 1)

#: The rules of the decisions that read an array's elements: the first
#: places where the code counts from an origin.
_READS_ELEMENTS = ("INDEX_CONVENTION", "NUMPY_REDUCTION", "SUM_CALL", "LOOP_FOLD", "ZIP_LENGTH")

#: The origin every extraction reads arrays from.
_RULE_ORIGIN = 1


def _integer(ir: Any) -> Optional[int]:
    """The integer a Constant holds (a paper writes 0 or 0.0 alike)."""
    if not isinstance(ir, dict) or ir.get("op") != "Constant":
        return None
    value = ir.get("value")
    if isinstance(value, bool):
        return None
    if isinstance(value, int):
        return value
    if isinstance(value, float) and value.is_integer() and abs(value) < 2 ** 53:
        return int(value)
    return None


def _integral(ir: Any) -> Any:
    """A copy of an index expression with each Constant holding an integer
    (a paper's 1.0 as its reader writes it) holding it as an int."""
    if isinstance(ir, list):
        return [_integral(element) for element in ir]
    if not isinstance(ir, dict):
        return ir
    value = _integer(ir)
    if value is not None:
        return {"op": "Constant", "value": value}
    return {key: _integral(member) for key, member in ir.items()}


@dataclasses.dataclass(frozen=True)
class PaperOrigins:
    """What the paper says of the origin of each array it indexes by one
    index: ``read`` each name whose ranges all start at one origin (0 or 1)
    with that origin, ``unread`` each name it indexes whose ranges start at
    both, or at neither."""

    read: Dict[str, int]
    unread: Tuple[str, ...]


def paper_origins(ir: Any) -> PaperOrigins:
    """The origins the theory's IR ranges over its arrays from: for each
    sum or product and each array it indexes by its index plus an integer,
    the least element it reaches; an array whose sums all reach 0 first (or
    1 first) counts from there."""
    starts: Dict[str, Set[int]] = {}
    indexed: List[str] = []
    scopes: Dict[str, Tuple[int, Optional[int]]] = {}
    least: Dict[Tuple[int, str], int] = {}
    binders = [0]

    def visit(value: Any) -> None:
        if isinstance(value, list):
            for element in value:
                visit(element)
            return
        if not isinstance(value, dict):
            return
        name, indices = value.get("name"), value.get("indices")
        if value.get("op") == "IndexedValue" and isinstance(name, str) and isinstance(indices, list):
            if name not in indexed:
                indexed.append(name)
            linear = _linear(_integral(indices[0])) if len(indices) == 1 and isinstance(indices[0], dict) else None
            if linear is not None and len(linear[0]) == 1 and linear[0][0][1] == 1 and \
                    linear[0][0][2].get("op") == "BoundVariable":
                scope = scopes.get(str(linear[0][0][2].get("name")))
                if scope is not None and scope[1] is not None:
                    reached = scope[1] + linear[1]
                    place = (scope[0], name)
                    least[place] = min(least.get(place, reached), reached)
        index = value.get("bound_index")
        domain = value.get("index_domain")
        if isinstance(index, str) and isinstance(domain, dict):
            visit(domain)
            binders[0] += 1
            outer = scopes.get(index)
            scopes[index] = (binders[0], _integer(domain.get("lower")))
            for key, member in value.items():
                if key != "index_domain":
                    visit(member)
            if outer is None:
                del scopes[index]
            else:
                scopes[index] = outer
            return
        for member in value.values():
            visit(member)

    visit(ir)
    for (_, name), start in least.items():
        starts.setdefault(name, set()).add(start)
    read: Dict[str, int] = {}
    for name in indexed:
        origins = {start for start in starts.get(name, ()) if start in _ORIGINS}
        if len(origins) == 1:
            read[name] = origins.pop()
    return PaperOrigins(read, tuple(name for name in indexed if name not in read))


def code_arrays(ir: Any) -> List[str]:
    """The arrays the extracted IR reads elements of, each by one index
    wherever it does, in the order they first stand."""
    found: List[str] = []
    other: Set[str] = set()

    def visit(value: Any) -> None:
        if isinstance(value, list):
            for element in value:
                visit(element)
        elif isinstance(value, dict):
            name, indices = value.get("name"), value.get("indices")
            if value.get("op") == "IndexedValue" and isinstance(name, str) and isinstance(indices, list):
                if len(indices) == 1:
                    if name not in found:
                        found.append(name)
                else:
                    other.add(name)
            for member in value.values():
                visit(member)

    visit(ir)
    return [name for name in found if name not in other]


def indexed_names(ir: Any) -> Set[str]:
    """The names the IR reads elements of."""
    found: Set[str] = set()

    def visit(value: Any) -> None:
        if isinstance(value, list):
            for element in value:
                visit(element)
        elif isinstance(value, dict):
            if value.get("op") == "IndexedValue" and isinstance(value.get("name"), str):
                found.add(value["name"])
            for member in value.values():
                visit(member)

    visit(ir)
    return found


def _moved(value: Any, shifts: Mapping[str, int]) -> Any:
    """A copy of the JSON value with each element of an array ``shifts``
    names read ``shifts[name]`` further on, and each sum, product or loop
    whose index then appears only so moved counted from as much further."""
    if isinstance(value, list):
        return [_moved(element, shifts) for element in value]
    if not isinstance(value, dict):
        return value
    copy = {key: _moved(member, shifts) for key, member in value.items()}
    name, indices = value.get("name"), copy.get("indices")
    if value.get("op") == "IndexedValue" and name in shifts and isinstance(indices, list) and len(indices) == 1:
        copy["indices"] = [_plus(indices[0], shifts[str(name)])]
    return _rebased(copy, shifts)


def _rebased(binder: Dict[str, Any], shifts: Mapping[str, int]) -> Dict[str, Any]:
    """A sum, product or loop counted from its lower bound plus d, where
    every use of its index i in its body is i + d: each becomes i, and the
    bounds move by d. Anything else as it stands."""
    index = binder.get("bound_index", binder.get("loop_variable"))
    domain = binder.get("index_domain")
    body_key = "body" if "body" in binder else "contribution"
    if not isinstance(index, str) or not isinstance(domain, dict) or body_key not in binder or \
            not {"lower", "upper_exclusive"} <= domain.keys():
        return binder
    for d in sorted(set(shifts.values())):
        moved, bare = _plus(_bound(index), d), _bound(index)
        uses: List[int] = [0, 0]

        def replaced(value: Any) -> Any:
            if isinstance(value, list):
                return [replaced(element) for element in value]
            if not isinstance(value, dict):
                return value
            if value == moved:
                uses[0] += 1
                return _bound(index)
            if value == bare:
                uses[1] += 1
                return value
            return {key: replaced(member) for key, member in value.items()}

        body = replaced(binder[body_key])
        if uses[0] and not uses[1]:
            return {**binder, body_key: body,
                    "index_domain": {**domain, "lower": _plus(domain["lower"], d),
                                     "upper_exclusive": _plus(domain["upper_exclusive"], d)}}
    return binder


def _listed(names: Iterable[str]) -> str:
    shown = list(names)
    return shown[0] if len(shown) == 1 else ", ".join(shown[:-1]) + " and " + shown[-1]


#: A reading of the code, or an extraction (the one counted_from answers).
_Read = TypeVar("_Read", bound=CodeReading)


def counted_from(extraction: _Read, origins: Mapping[str, int], why: str) -> _Read:
    """The extraction with each array ``origins`` names counted from its
    origin: the code's element 0 the paper's element at the origin, in the
    formula and the RECONSTRUCT request alike, recorded as the decision
    INDEX_CONVENTION (``why`` says whence the origin). The decisions that
    read those arrays from 1 give way to it where every array the code
    indexes is so counted."""
    shifts = {name: origin - _RULE_ORIGIN for name, origin in origins.items() if origin != _RULE_ORIGIN}
    if not shifts:
        return extraction
    names = list(shifts)
    first = names[0]
    origin = origins[first]
    text = (f"{_listed(names)} counted from {origin}, {why}: Python's {first}[0] is the paper's "
            f"{first}_{origin}" if len({origins[n] for n in names}) == 1 else
            f"{', '.join(f'{n} from {origins[n]}' for n in names)}, {why}")
    everything = set(names) >= set(code_arrays(extraction.ir))
    kept = tuple(d for d in extraction.decisions if not (everything and d.rule == "INDEX_CONVENTION"))
    line, col = next(((d.line, d.col) for d in extraction.decisions if d.rule in _READS_ELEMENTS), (0, 0))
    decision = Decision("INDEX_CONVENTION", line, col, f"line {line}: {text}" if line else text, True)
    decisions = kept + (decision,)
    request = None
    if extraction.request is not None:
        request = _moved(extraction.request, shifts)
        stated = request.get("request", {}).get("assumptions")
        if isinstance(stated, list):
            request["request"]["assumptions"] = [d.assumption_text for d in decisions if d.assumption]
    counted = dict(extraction.origins)
    counted.update((name, origins[name]) for name in names)
    return dataclasses.replace(extraction, ir=_moved(extraction.ir, shifts), request=request, decisions=decisions,
                               origins=tuple(counted.items()))


#: What a decision names as whence an origin read from the paper comes.
READ_FROM_PAPER = "as the paper's sums run"
