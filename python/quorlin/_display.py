"""How the package's own displays write a formula: the library's TeX
rendering of it, shown as the paper or the code wrote it.

The library's renderer writes a formula so that its TeX reader reads it
back: a number the reader read as a double keeps its decimal point
(``1.0``), and a finite sum's or product's exclusive upper bound ``b`` is
written ``b-1`` (``\\sum_{i=1}^{n+1-1}`` for ``\\sum_{i=1}^{n}``). Those
texts are the library's and stay as they are; a person reading a verdict
wants the formula as written. So the displays (a repr, the notebook's
LaTeX, the EXTRACTED assumption, an assertion's message) render through
:func:`shown_tex`, which hands the library a copy of the IR whose integral
numbers are integers and renders each such bound as the inclusive bound it
stands for: ``\\sum_{i=1}^{n}``, and each comparison (a condition of the
code's ``if``, of a paper's cases) as the relation it is, ``x \\ge 0``, where
the library writes the operation's general form
``\\operatorname{Compare}\\left[x, 0, \\mathrm{comparison}=\\text{GreaterEqual}\\right]``.
A sum or product of many terms in one node, which the library writes by
name, is shown as the chain the code wrote (``a+b-c``), each term grouped
as the library groups a sum's. Everything else is the library's rendering,
byte for byte.

Nothing here calls the library: ``render`` is the library's renderer, given
by the caller.
"""

from __future__ import annotations

import re
from typing import Any, Callable, Dict, List, Optional, Set, Tuple

__all__ = ["shown_tex"]

#: The binders whose index domain holds an exclusive upper bound.
_FINITE_BINDERS = ("FiniteSum", "FiniteProduct")

#: Each comparison of the IR's Compare, as its TeX relation.
_RELATIONS = {"LessThan": "<", "LessEqual": "\\le", "GreaterThan": ">", "GreaterEqual": "\\ge", "Equal": "=",
              "NotEqual": "\\ne"}
# The members a Compare shown as a relation may carry: any other is shown by
# the library's general form.
_COMPARE_MEMBERS = frozenset({"op", "comparison", "args", "source_span"})

# Integral doubles at most this large are integers exactly, so writing one as
# an integer names the same number.
_EXACT_INTEGERS = 2 ** 53


def _integral(node: Any) -> Optional[int]:
    """The integer a Constant node holds, when it holds one exactly and
    carries no literal text of its own; else None."""
    if not isinstance(node, dict) or node.get("op") != "Constant" or "literal_text" in node:
        return None
    value = node.get("value")
    if isinstance(value, bool) or not isinstance(value, (int, float)):
        return None
    if isinstance(value, float) and not (value.is_integer() and abs(value) <= _EXACT_INTEGERS):
        return None
    return int(value)


def _with_integers(value: Any) -> Any:
    """A copy of the IR with each integral double Constant an integer."""
    if isinstance(value, dict):
        number = _integral(value)
        if number is not None and isinstance(value.get("value"), float):
            return {**value, "value": number}
        return {key: _with_integers(member) for key, member in value.items()}
    if isinstance(value, list):
        return [_with_integers(element) for element in value]
    return value


def _constant(number: int) -> Dict[str, Any]:
    return {"op": "Constant", "value": number}


def _inclusive(upper_exclusive: Any) -> Optional[Any]:
    """The inclusive bound an exclusive upper bound stands for, where the
    difference folds away: ``b + 1`` is ``b``, ``b + c`` is ``b + (c-1)``
    and an integer ``c`` is ``c - 1``; None for any other bound, which the
    library's ``b-1`` shows best."""
    number = _integral(upper_exclusive)
    if number is not None:
        return _constant(number - 1)
    if not isinstance(upper_exclusive, dict) or upper_exclusive.get("op") != "Add":
        return None
    args = upper_exclusive.get("args")
    if not isinstance(args, list) or len(args) != 2:
        return None
    for at in (1, 0):
        number = _integral(args[at])
        if number is None:
            continue
        rest = args[1 - at]
        if number == 1:
            return rest
        if number > 1:
            return {"op": "Add", "args": [rest, _constant(number - 1)]}
        return {"op": "Subtract", "args": [rest, _constant(1 - number)]}
    return None


def _free(value: Any) -> Any:
    """A copy of a bound with its bound variables written as free names,
    which the renderer writes alike, so that it renders on its own."""
    if isinstance(value, dict):
        copy = {key: _free(member) for key, member in value.items()}
        if value.get("op") == "BoundVariable":
            copy["op"] = "FreeVariable"
        return copy
    if isinstance(value, list):
        return [_free(element) for element in value]
    return value


def _names(value: Any, found: Set[str]) -> Set[str]:
    """Every text a formula holds, so that no placeholder spells one."""
    if isinstance(value, dict):
        for member in value.values():
            _names(member, found)
    elif isinstance(value, list):
        for element in value:
            _names(element, found)
    elif isinstance(value, str):
        found.add(value)
    return found


def _placeholder(base: str, taken: Set[str]) -> str:
    """A name no text of the formula spells, nor any placeholder before."""
    placeholder = base
    while placeholder in taken:
        placeholder += "'"
    taken.add(placeholder)
    return placeholder


def _comparison(value: Dict[str, Any]) -> bool:
    """Whether a node is a comparison of two operands shown as its relation."""
    args = value.get("args")
    return value.get("op") == "Compare" and value.get("comparison") in _RELATIONS and isinstance(args, list) and \
        len(args) == 2 and set(value) <= _COMPARE_MEMBERS


def _marked(value: Any, bounds: List[Any], taken: Set[str], comparisons: List[Tuple[str, Dict[str, Any]]]) -> Any:
    """A copy of the IR in which each finite binder's exclusive upper bound
    that folds is a placeholder name, and so is each comparison; ``bounds``
    receives the inclusive bounds and ``comparisons`` the comparisons, in the
    placeholders' order."""
    if isinstance(value, list):
        return [_marked(element, bounds, taken, comparisons) for element in value]
    if not isinstance(value, dict):
        return value
    if _comparison(value):
        # A call in its place renders the operands where they stand, in the
        # scope of the binders around.
        placeholder = _placeholder(f"compare{len(comparisons)}", taken)
        comparisons.append((placeholder, value))
        return {"op": "FunctionCall", "name": placeholder,
                "args": [_marked(operand, bounds, taken, comparisons) for operand in value["args"]]}
    copy = {key: _marked(member, bounds, taken, comparisons) for key, member in value.items()}
    domain = copy.get("index_domain")
    if value.get("op") in _FINITE_BINDERS and isinstance(domain, dict) and set(domain) == {"lower", "upper_exclusive"}:
        inclusive = _inclusive(domain["upper_exclusive"])
        if inclusive is not None:
            placeholder = _placeholder(f"upper{len(bounds)}", taken)
            bounds.append((placeholder, inclusive))
            copy["index_domain"] = {**domain, "upper_exclusive": {"op": "FreeVariable", "name": placeholder}}
    return copy


#: The operations a node of many operands is shown as a chain of, and the
#: sign the library writes between two of their operands.
_CHAINED = {"Add": "+", "Multiply": "·"}


def _is_chain(value: Any) -> bool:
    """Whether ``value`` is a sum or product of more than two operands in
    one node (as the reader of code writes one too long to nest)."""
    return isinstance(value, dict) and value.get("op") in _CHAINED and isinstance(value.get("args"), list) and \
        len(value["args"]) > 2 and set(value) == {"op", "args"}


def _chains_marked(value: Any, chains: List[Tuple[str, str, Any]], taken: Set[str]) -> Any:
    """A copy of the IR in which each sum or product of many operands is two
    placeholder names added (multiplied), so that the library groups it as it
    groups a sum (product); ``chains`` receives each placeholder pair with
    its node."""
    if isinstance(value, list):
        return [_chains_marked(element, chains, taken) for element in value]
    if not isinstance(value, dict):
        return value
    if _is_chain(value):
        names = []
        for side in ("head", "rest"):
            name = f"{side}{len(chains)}"
            while name in taken:
                name += "'"
            taken.add(name)
            names.append(name)
        chains.append((names[0], names[1], value))
        return {"op": value["op"], "args": [{"op": "FreeVariable", "name": name} for name in names]}
    return {key: _chains_marked(member, chains, taken) for key, member in value.items()}


def _outer_free(value: Any, bound: Tuple[str, ...] = ()) -> Any:
    """A copy of a part cut from its formula with each bound variable that no
    binder inside the part binds written as a free name, which the renderer
    writes alike (an index of a sum around the part); the names a binder
    inside it binds stay bound there, its bounds read outside it."""
    if isinstance(value, list):
        return [_outer_free(element, bound) for element in value]
    if not isinstance(value, dict):
        return value
    index = value.get("bound_index")
    inner = bound + (index,) if isinstance(index, str) else bound
    copy = {key: _outer_free(member, bound if key == "index_domain" else inner) for key, member in value.items()}
    if value.get("op") == "BoundVariable" and value.get("name") not in bound:
        copy["op"] = "FreeVariable"
    return copy


def _chain_text(node: Any, render: Callable[[Any], str], taken: Set[str]) -> Optional[str]:
    """A sum or product of many operands as the chain the code wrote,
    ``a+b-c`` for Add(a, b, -c): each operand shown as the library writes it
    beside a placeholder name in the same place of a binary node, its
    placeholder cut away; None where a placeholder is not where it is
    expected."""
    op, sign = node["op"], _CHAINED[node["op"]]
    name = "other"
    while name in taken:
        name += "'"
    other = {"op": "FreeVariable", "name": name}
    placeholder = render(other)
    operands = _outer_free(node["args"])
    first = shown_tex({"op": op, "args": [operands[0], other]}, render)
    suffix = sign + placeholder
    if not first.endswith(suffix):
        return None
    parts = [first[:-len(suffix)]]
    for operand in operands[1:]:
        negated = op == "Add" and isinstance(operand, dict) and operand.get("op") == "Negate" and \
            isinstance(operand.get("args"), list) and len(operand["args"]) == 1
        pair = {"op": "Subtract", "args": [other, operand["args"][0]]} if negated else \
            {"op": op, "args": [other, operand]}
        text = shown_tex(pair, render)
        if not text.startswith(placeholder):
            return None
        parts.append(text[len(placeholder):])
    return "".join(parts)


#: What shown_tex rewrites in a formula, as _rewrites finds it: nothing,
#: integral doubles only, or more (a finite binder's bound, a comparison, a
#: chain of many operands).
_NOTHING, _INTEGERS, _MORE = 0, 1, 2


def _rewrites(ir: Any) -> int:
    """What shown_tex has to rewrite in the formula (_NOTHING, _INTEGERS or
    _MORE), in one walk without recursion: where it is _NOTHING the
    formula is shown as the library renders it, and where it is _INTEGERS
    as it renders the formula with its integral doubles written as
    integers, each rendered once."""
    found = _NOTHING
    pending = [ir]
    while pending:
        value = pending.pop()
        if isinstance(value, list):
            pending.extend(value)
        elif isinstance(value, dict):
            op = value.get("op")
            if op in _FINITE_BINDERS or op == "Compare" or _is_chain(value):
                return _MORE
            if op == "Constant" and isinstance(value.get("value"), float) and _integral(value) is not None:
                found = _INTEGERS
            pending.extend(value.values())
    return found


def shown_tex(ir: Any, render: Callable[[Any], str], rewrites: Optional[int] = None) -> str:
    """The TeX a display shows for the formula ``ir``: ``render(ir)``, the
    library's rendering, with integral numbers written as integers and each
    finite sum's or product's bound written inclusive (``\\sum_{i=1}^{n}``,
    not ``\\sum_{i=1.0}^{n+1.0-1}``).

    Each comparison of two operands is shown as its relation between them:
    ``x \\ge 0``.

    Each bound and comparison is found in the rendering by a placeholder
    name that the formula does not hold, rendered in its place; where a
    placeholder is not found exactly once (a name whose rendering happens to
    spell it), the formula is left as the library writes it.

    ``rewrites`` is what _rewrites finds in ``ir``, where the caller has
    looked already (to show the library's own text where it is _NOTHING)."""
    if rewrites is None:
        rewrites = _rewrites(ir)
    if rewrites == _NOTHING:
        return render(ir)
    whole = _with_integers(ir)
    if rewrites == _INTEGERS:
        return render(whole)
    taken: Set[str] = _names(whole, set())
    chains: List[Tuple[str, str, Any]] = []
    named = set(taken)
    chained = _chains_marked(whole, chains, named)
    if chains:
        tex = _with_bounds(chained, render, named)
        for head, rest, node in chains:
            stand_in = render({"op": node["op"], "args": [{"op": "FreeVariable", "name": head},
                                                          {"op": "FreeVariable", "name": rest}]})
            text = _chain_text(node, render, taken)
            if text is None or tex.count(stand_in) != 1:
                return _with_bounds(whole, render, taken)
            tex = tex.replace(stand_in, text)
        return tex
    return _with_bounds(whole, render, taken)


def _with_bounds(whole: Any, render: Callable[[Any], str], taken: Set[str]) -> str:
    """``render(whole)`` with each finite sum's or product's bound written
    inclusive (see shown_tex)."""
    bounds: List[Tuple[str, Any]] = []
    comparisons: List[Tuple[str, Dict[str, Any]]] = []
    marked = _marked(whole, bounds, taken, comparisons)
    if not bounds and not comparisons:
        return render(whole)
    tex = render(marked)
    for placeholder, inclusive in bounds:
        shown = "^{" + render({"op": "FreeVariable", "name": placeholder}) + "-1}"
        if tex.count(shown) != 1:
            return render(whole)
        tex = tex.replace(shown, "^{" + render(_free(inclusive)) + "}")
    for placeholder, comparison in comparisons:
        call = render({"op": "FunctionCall", "name": placeholder, "args": []})
        if not call.endswith("()") or tex.count(call[:-1]) != 1:
            return render(whole)
        start = tex.index(call[:-1])
        operands = _two_arguments(tex, start + len(call) - 2)
        if operands is None:
            return render(whole)
        left, right, end = operands
        relation = f"{left} {_RELATIONS[comparison['comparison']]} {right}"
        # After a command's name a letter would lengthen the name (\land x).
        if re.search(r"\\[A-Za-z]+$", tex[:start]):
            relation = " " + relation
        tex = tex[:start] + relation + tex[end + 1:]
    return tex


_CLOSING = {"(": ")", "[": "]", "{": "}"}


def _two_arguments(tex: str, opening: int) -> Optional[Tuple[str, str, int]]:
    """The two arguments of the call whose "(" stands at ``opening``, and
    where its ")" stands; None where the text does not part so (a name
    holding a bracket the rendering leaves unpaired)."""
    expected: List[str] = []
    comma = -1
    at = opening
    while at < len(tex):
        char = tex[at]
        if char == "\\":
            # A command's name is read as text; an escaped character skipped.
            at += 1 if at + 1 < len(tex) and tex[at + 1].isalpha() else 2
            continue
        if char in _CLOSING:
            expected.append(_CLOSING[char])
        elif char in ")]}":
            if not expected or expected.pop() != char:
                return None
            if not expected:
                return (tex[opening + 1:comma], tex[comma + 1:at], at) if comma >= 0 else None
        elif char == "," and expected == [")"]:
            if comma >= 0:
                return None
            comma = at
        at += 1
    return None
