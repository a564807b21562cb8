"""The witness of a verdict on code, as the code takes it, and whether it is
claimed: the witness's point as arguments of the code (its arrays indexed
from 0), the reasons a point is no witness against the code, a DIVERGED
verdict resting on names paired by order (a guess) or on what a reading took
rather than read (a range's bound, a sum's body over another of its index),
the functions the code takes as parameters, which the witness search
gives values, and whether both sides' n!/(k!(n-k)!) are binomial
coefficients (math.comb against \\binom), which it may take at k > n.

Part of the code verdict's layer (:mod:`quorlin._code_verdict` reads the
code and the theory and puts the result together); this module asks the
library nothing: it reads the IR, the result's evidence and its
assumptions."""

from __future__ import annotations

import json
import re
from typing import Any, Dict, Iterable, List, Mapping, Optional, Set, Tuple

from ._api import Result
from ._assumption_texts import _PAIRED_BY_ORDER, _free_names, _pairs
from ._extract import CodeReading, _source_of
from ._extract.names import _paper_name
from .errors import ExtractionRefused

#: The extraction's rule for an index parameter read in the paper's numbering.
INDEX_FROM_THEORY = "INDEX_FROM_THEORY"
#: The extraction's rules for a reading the theory decides.
THEORY_RULES = ("ARRAYS_FROM_THEORY", INDEX_FROM_THEORY, "FUNCTIONS_FROM_THEORY")


def code_arguments(result: "Result", extraction: Any,
                   rename: Optional[Mapping[str, str]]) -> Tuple[Optional[Dict[str, Any]], Optional[str]]:
    """The witness of a DIVERGED verdict on code that takes arrays, as the
    code takes it: each parameter by its Python name, an array as the code
    indexes it (from 0, as long as its length at the witness), an index
    read in the paper's numbering as the code counts it (from 0), a number
    as the witness gives it; None where the witness holds no array. Running
    the code on them gives the witness's value of the code's side. Then the
    reason the point is no witness against the code, where the code never
    takes it (an array's length no whole number, or past the elements the
    point lists; an index outside the arrays), else None."""
    point = next((item["point"] for item in result.evidence if isinstance(item, dict) and
                  isinstance(item.get("point"), dict)), None)
    if point is None or not any(isinstance(value, list) for value in point.values()):
        return None, None
    paired = {code: paper for text in result.assumptions if isinstance(text, str) and
              text.startswith(_PAIRED_BY_ORDER) for paper, code in _pairs(text)}

    def witness_name(name: str) -> str:
        renamed = (rename or {}).get(name, name)
        return paired.get(renamed, renamed)

    lengths = {array: bound for bound, arrays in _indexed_by_bounds(extraction.ir, {}).items() for array in arrays}
    # The length the reading named for each array it takes (n_x, or n_x_2
    # beside a name n_x of the code's own).
    stated = dict(getattr(extraction, "lengths", ()))
    # The witness lists an array by the paper's index, element k at place
    # k; the code's element 0 is the paper's first, x_1 where its sums
    # start at 1.
    # An array counted from the origin the paper's sums give it starts there.
    counted = dict(getattr(extraction, "origins", ()))
    origins: Dict[str, int] = {}
    for node in _nodes(extraction.ir):
        domain, index = node.get("index_domain"), node.get("bound_index")
        lower = domain.get("lower") if isinstance(domain, dict) else None
        if not isinstance(lower, dict) or lower.get("op") != "Constant" or not isinstance(index, str):
            continue
        for array in _indexed_arrays(node.get("body"), index):
            origins[array] = min(origins.get(array, 1), int(lower["value"]))
    indices = {decision.text.split(": ", 1)[1].split(" ", 1)[0] for decision in extraction.decisions
               if decision.rule == INDEX_FROM_THEORY}
    arguments: Dict[str, Any] = {}
    problems: List[str] = []
    for parameter in extraction.parameters:
        name = _paper_name(parameter)
        value = point.get(witness_name(name))
        if value is None:
            continue
        if isinstance(value, list):
            # The length a sum over the array runs to, or the one the code
            # reads of it otherwise (y[-1], len(y) outside a sum).
            own = lengths.get(name, stated.get(name, f"n_{name}"))
            length = point.get(witness_name(own))
            start = counted[name] if name in counted else origins.get(name, 1)
            if length is None:
                # The formula reads no length of it: every element listed.
                arguments[parameter] = value[start:]
                continue
            if not isinstance(length, int) or not 0 <= length <= len(value) - start:
                problems.append(f"{parameter} of length {json.dumps(length)}")
                continue
            arguments[parameter] = value[start:start + length]
        elif parameter in indices and isinstance(value, int):
            arguments[parameter] = value - 1
        else:
            arguments[parameter] = value
    if problems:
        return None, f"{NOT_A_WITNESS}: it takes {', '.join(problems)}, a length no array has"
    return arguments, _index_outside(arguments, extraction)


#: How the reason begins where a witness is a point the code never takes.
NOT_A_WITNESS = "DIVERGED not claimed: the point is none the code takes"


def _index_outside(arguments: Mapping[str, Any], extraction: Any) -> Optional[str]:
    """Why the witness is none where an index parameter read in the
    paper's numbering falls outside an array it indexes as the code takes
    them (0 <= i < the array's length); None where each falls inside."""
    for decision in extraction.decisions:
        if decision.rule != INDEX_FROM_THEORY:
            continue
        index = decision.text.split(": ", 1)[1].split(" ", 1)[0]
        value = arguments.get(index)
        for array in arguments.values():
            if isinstance(value, int) and isinstance(array, list) and not 0 <= value < len(array):
                return (f"{NOT_A_WITNESS}: it takes the code's {index} = {value}, outside an array of "
                        f"{len(array)} elements it indexes, where Python would raise or wrap the index")
    return None


#: How the reason begins that lowers a DIVERGED verdict resting on names the
#: library paired by order: its witness is no witness against the code.
GUESSED_PAIRING = "DIVERGED not claimed: the witness rests on names the library paired by order, a guess"


def _indexed_arrays(body: Any, index: str) -> Set[str]:
    """The arrays the body indexes by the bound index ``index``."""
    return {node["name"] for node in _nodes(body)
            if node.get("op") == "IndexedValue" and isinstance(node.get("name"), str) and
            any(part.get("op") == "BoundVariable" and part.get("name") == index
                for position in node.get("indices") or () for part in _nodes(position))}


def _indexed_by_bounds(ir: Any, found: Dict[str, Set[str]]) -> Dict[str, Set[str]]:
    """For each free name in the upper bound of a sum or product, the arrays
    the binder's body indexes by its index (``n`` -> {y} in
    ``\\sum_{i=1}^{n} y_i``)."""
    if isinstance(ir, dict):
        domain = ir.get("index_domain")
        index = ir.get("bound_index")
        if isinstance(domain, dict) and isinstance(index, str):
            arrays = _indexed_arrays(ir.get("body"), index)
            for node in _nodes(domain.get("upper_exclusive")):
                if node.get("op") == "FreeVariable" and isinstance(node.get("name"), str):
                    found.setdefault(node["name"], set()).update(arrays)
        for member in ir.values():
            _indexed_by_bounds(member, found)
    elif isinstance(ir, list):
        for element in ir:
            _indexed_by_bounds(element, found)
    return found


def _nodes(ir: Any) -> List[Dict[str, Any]]:
    """Every node of the JSON value, itself first."""
    nodes: List[Dict[str, Any]] = []
    stack = [ir]
    while stack:
        value = stack.pop()
        if isinstance(value, dict):
            nodes.append(value)
            stack.extend(value.values())
        elif isinstance(value, list):
            stack.extend(value)
    return nodes


def _array_names(ir: Any) -> Set[str]:
    return {node["name"] for node in _nodes(ir) if node.get("op") == "IndexedValue" and isinstance(node.get("name"), str)}


def guessed_pairing(assumptions: Iterable[str], theory_ir: Any, implementation_ir: Any,
                    rename: Optional[Mapping[str, str]]) -> Optional[str]:
    """The reason a DIVERGED verdict is not claimed when it rests on names
    the library paired by order, or None where no pair is a guess.

    Names that match, and names the caller paired with ``rename``, are
    never paired by order. Of the pairs the library took, an array's name
    is not a guess, nor is a length paired with the bound of a range that
    indexes its array on both sides (the code's ``n_y`` bounding a sum over
    ``y``, the paper's ``n`` bounding ``\\sum_{i=1}^{n} y_i``): the indexing
    forces that pairing. Any other name paired by order, a number's or a
    function's, is a guess. The reason names the names of each side that
    match none of the other's and the ``rename=`` that states the pairing
    taken, so that the caller confirms it (or states another) in one edit."""
    pairs = [pair for text in assumptions if text.startswith(_PAIRED_BY_ORDER) for pair in _pairs(text)]
    if not pairs:
        return None
    partner = {code: paper for paper, code in pairs}
    code_arrays = _array_names(implementation_ir)
    paper_bounds: Dict[str, Set[str]] = _indexed_by_bounds(theory_ir, {})
    code_bounds: Dict[str, Set[str]] = _indexed_by_bounds(implementation_ir, {})

    def forced(paper: str, code: str) -> bool:
        if code in code_arrays:
            return True
        indexed = {partner.get(array, array) for array in code_bounds.get(code, ())}
        return bool(indexed & paper_bounds.get(paper, set()))

    if all(forced(paper, code) for paper, code in pairs):
        return None
    paper_names, code_names = _free_names(theory_ir, set()), _free_names(implementation_ir, set())
    paper_only = [paper for paper, _ in pairs] + sorted(paper_names - code_names - set(partner.values()))
    code_only = [code for _, code in pairs] + sorted(code_names - paper_names - set(partner))
    # The rename= that states the pairing taken: the caller's own, each
    # name it gave that the library paired again taken to its partner.
    stated = dict(rename or {})
    for paper, code in pairs:
        given = [old for old, new in stated.items() if new == code]
        for old in given:
            stated[old] = paper
        if not given:
            stated[code] = paper
    taken = ", ".join(f"{paper}={code}" for paper, code in pairs)
    return (f"{GUESSED_PAIRING}: the paper's {', '.join(paper_only)} and the code's {', '.join(code_only)} match no "
            f"name of the other side, and were paired as {taken}. Where that pairing is right, state it with "
            f"rename={stated!r}; where it is not, rename= the code's names to the paper's as they correspond")


#: How the reason begins that lowers a DIVERGED verdict resting on the bound
#: a reading named for a range the paper writes without bounds.
UNBOUNDED_RANGE = "DIVERGED not claimed: the witness rests on a bound the paper does not write"

# A name a paper gives a length, as the reader names a range's bound.
_LENGTH_NAME = re.compile(r"n|N|n_[0-9]+")


def unbounded_range(bound: Optional[str], assumptions: Iterable[str], theory_ir: Any,
                    implementation_ir: Any) -> Optional[str]:
    """The reason a DIVERGED verdict is not claimed when the theory holds
    ``bound``, the name a reading (SUM_RANGE) gave a range the paper writes
    without bounds, and the witness may rest on its being a length of its
    own: where no name of the code stands for it, or where the paper's own
    length name it was chosen beside (the n of 1/n, the bound being N)
    stands for none. The paper never said the two differ. None where there
    is no such name, or the code's names stand for both (by match,
    ``rename`` or the pairing), as the code's length bounding the same
    array's range does."""
    if bound is None:
        return None
    pairs = [pair for text in assumptions if text.startswith(_PAIRED_BY_ORDER) for pair in _pairs(text)]
    code_names = _free_names(implementation_ir, set())
    standing = code_names | {paper for paper, _ in pairs}
    # The paper's own names of a length (n, N, n_2, ...), which the reader
    # passed over for the bound, standing for no name of the code.
    beside = sorted(name for name in _free_names(theory_ir, set())
                    if name != bound and _LENGTH_NAME.fullmatch(name) and name not in standing)
    if bound in standing and not beside:
        return None
    if beside:
        length = beside[0]
    else:
        # The paper's name the code's lengths stand for, where one does.
        partner = {code: paper for paper, code in pairs}
        lengths = sorted({partner.get(name, name) for name in _indexed_by_bounds(implementation_ir, {})})
        length = lengths[0] if len(lengths) == 1 else "its length"
    stands = f"stands beside the paper's {length}" if beside else "stands for no name of the code"
    return (f"{UNBOUNDED_RANGE}: {bound}, the bound a reading named for a range written without bounds, {stands}. "
            f"Where the range runs to {length}, pass quorlin.read_paper(tex, readings=..., "
            f"names={{{bound!r}: {length!r}}}) as the theory, or write the range's bounds")


#: How the reason begins that lowers a DIVERGED verdict resting on a sum's
#: body read to hold another sum over the same index.
SHADOWED_INDEX = "DIVERGED not claimed: a sum's body was read to hold another sum over its own index"


def _signed_terms(node: Any, sign: int) -> List[Tuple[int, Any]]:
    """The terms of a chain of Add and Subtract, each with its sign."""
    if isinstance(node, dict) and node.get("op") == "Add":
        return [term for arg in node["args"] for term in _signed_terms(arg, sign)]
    if isinstance(node, dict) and node.get("op") == "Subtract" and len(node["args"]) == 2:
        return _signed_terms(node["args"][0], sign) + _signed_terms(node["args"][1], -sign)
    return [(sign, node)]


def _chained(terms: List[Tuple[int, Any]]) -> Any:
    """The signed terms added and subtracted in order."""
    sign, total = terms[0]
    if sign < 0:
        total = {"op": "Negate", "args": [total]}
    for sign, term in terms[1:]:
        total = {"op": "Add" if sign > 0 else "Subtract", "args": [total, term]}
    return total


def side_by_side(ir: Any) -> Tuple[Any, bool]:
    """The IR with each sum whose body adds another sum over its own index
    (Σ_i (p_i + Σ_i g_i)) written as the sums side by side (Σ_i p_i +
    Σ_i g_i), and whether any was."""
    if isinstance(ir, list):
        elements = [side_by_side(element) for element in ir]
        return [part for part, _ in elements], any(changed for _, changed in elements)
    if not isinstance(ir, dict):
        return ir, False
    members = {key: side_by_side(value) for key, value in ir.items()}
    node = {key: part for key, (part, _) in members.items()}
    changed = any(moved for _, moved in members.values())
    index = node.get("bound_index")
    if node.get("op") != "FiniteSum" or not isinstance(index, str):
        return node, changed
    terms = _signed_terms(node["body"], 1)
    apart = [(sign, term) for sign, term in terms
             if isinstance(term, dict) and term.get("op") == "FiniteSum" and term.get("bound_index") == index]
    kept = [(sign, term) for sign, term in terms if not any(term is other for _, other in apart)]
    if not apart or not kept:
        return node, changed
    return _chained([(1, dict(node, body=_chained(kept)))] + apart), True


def renamed_calls(extraction: CodeReading, rename: Optional[Mapping[str, str]]) -> Dict[str, str]:
    """The entries of ``rename`` that pair a function the code receives as
    a parameter with the paper's function of another name."""
    if not isinstance(rename, Mapping) or not any(old in extraction.parameters for old in rename):
        return {}  # no parameter of the code renamed: no call to look for
    parameters = function_parameters(extraction)
    return {old: new for old, new in rename.items() if old in parameters and isinstance(new, str)}


def _calls_renamed(value: Any, calls: Mapping[str, str]) -> Any:
    """A copy of the JSON value with the "name" of each FunctionCall that
    ``calls`` maps replaced by its image."""
    if not calls:
        return value
    if isinstance(value, dict):
        copy = {key: _calls_renamed(member, calls) for key, member in value.items()}
        name = value.get("name")
        if value.get("op") == "FunctionCall" and isinstance(name, str) and name in calls:
            copy["name"] = calls[name]
        return copy
    if isinstance(value, list):
        return [_calls_renamed(element, calls) for element in value]
    return value


def function_parameters(extraction: CodeReading) -> List[str]:
    """The parameters of the code that it calls as functions (``f`` in
    ``def newton(f, fprime, x)``): the code works for any function passed,
    so the witness search gives them values as it does the functions named
    in ``arbitrary=``, where the paper calls a function of the same name;
    each witness that rests on one says "ARBITRARY_FUNCTION: f is a
    parameter of the code"."""
    called: Set[str] = set()
    stack: List[Any] = [extraction.ir]
    while stack:
        value = stack.pop()
        if isinstance(value, dict):
            if value.get("op") == "FunctionCall" and isinstance(value.get("name"), str):
                called.add(value["name"])
            stack.extend(value.values())
        elif isinstance(value, list):
            stack.extend(value)
    return [name for name in extraction.parameters if name in called]


#: The extraction's rule and the paper reading that read a binomial
#: coefficient (math.comb, \binom) as n! / (k!·(n - k)!).
BINOMIAL = "BINOMIAL"


def binomials_on_both_sides(theory: Any, extraction: CodeReading, code: Any,
                            rename: Optional[Mapping[str, Any]]) -> bool:
    """Whether every n! / (k!·(n - k)!) of both sides is a binomial
    coefficient, 0 where k > n, so that the witness search may take it
    there: the paper (read with its readings) writes \\binom and no
    factorial of its own (no ``!``, no ``factorial``), and the code calls
    math.comb (or SciPy's comb or binom) and no factorial of its own, nor
    does a ``rename`` expression. A quotient written out by hand has no
    value where k > n (Python's math.factorial raises there), so none may
    be taken so."""
    tex = getattr(theory, "tex", None)
    if not isinstance(tex, str) or "!" in tex or "factorial" in tex:
        return False
    if not any(getattr(entry, "reading", None) == BINOMIAL for entry in getattr(theory, "readings", ())):
        return False
    if not any(decision.rule == BINOMIAL for decision in extraction.decisions):
        return False
    if any(isinstance(value, str) and ("!" in value or "factorial" in value) for value in (rename or {}).values()):
        return False
    try:
        text, _ = _source_of(code)
    except (ExtractionRefused, TypeError):
        return False
    return "factorial" not in text
