"""Both sides as ``verify_code`` reads them: the paper's TeX (by the strict
reader, or read_paper under the readings named, a name of the code read as
one), a ``rename`` that maps a name to an expression of the paper, the code
read once with what the theory says of its parameters (which it indexes,
and by which names), and the arrays counted from the origin the paper's
sums give them.

Part of the code verdict's layer: :mod:`quorlin._code_verdict` puts the
result together from what this module reads."""

from __future__ import annotations

import copy
import dataclasses
import re
from typing import Any, Dict, FrozenSet, Iterable, List, Mapping, NamedTuple, Optional, Set, Tuple, TypeVar, Union

from ._api import Formula, FormulaWithAssumptions, Result, Status
from ._assumption_texts import _free_names
from ._code_witness import _array_names, _nodes
from ._extract import CodeReading, called_parameters, read_code
from ._extract.ir import _Nesting
from ._extract.origins import READ_FROM_PAPER, code_arrays, counted_from, indexed_names, paper_origins
from ._extract.records import MAX_NESTING, MAX_NODES
from ._paper_readings import read_paper
from ._verify import Context
from .errors import ExtractionRefused, PaperTexRefused, QuorlinError

def _readings_hint(tex: str, functions: Iterable[str], code_names: Iterable[str] = ()) -> str:
    """What a refusal of the paper's TeX, read with no reading named, says
    of ``readings=``: the readings (and ``functions=`` entries) that would
    read it, as read_paper's refusal names them, or that none would."""
    try:
        read_paper(tex, functions=functions, _code_names=code_names).formula.close()
    except PaperTexRefused as refused:
        if not refused.needs:
            return "verify_code's readings= would not read it either: no reading reads it"
        return (f"verify_code reads a paper's notation under the readings named with readings= (and functions=): "
                f"{', '.join(refused.needs)} would read this text, and quorlin.read_paper names each place. "
                f"See docs/tex.md#readings-of-paper-tex")
    except QuorlinError:
        return "verify_code's readings= would not read it either"
    return ("verify_code reads TeX as written when no reading is named with readings=; quorlin.read_paper reads "
            "this text after quorlin.paper_tex's rewrites: pass what it returns as the theory")


def _spells_a_code_name(tex: str, code_names: Iterable[str]) -> bool:
    """Whether the TeX writes a name of the code as a run of letters."""
    return any(re.search(rf"(?<![\\A-Za-z]){re.escape(name)}(?![A-Za-z])", tex) for name in code_names)


def _theory(theory: Any, readings: Iterable[str], functions: Iterable[str], ctx: "Context",
            code_names: Iterable[str] = ()) -> Any:
    """The theory as verify_pair takes it: text with readings named is read
    by read_paper; TeX with none named by the strict reader, whose refusal
    names the readings that would read it, or, where it writes a name of
    the code as a run of letters, by read_paper with that name read as one
    (NAME_FROM_CODE); anything else as it stands."""
    names = [readings] if isinstance(readings, str) else list(readings)
    is_text = isinstance(theory, (str, bytes, bytearray, memoryview))
    if not names:
        if not is_text:
            return theory
        try:
            return ctx.formula_from_tex(theory)
        except QuorlinError as error:
            try:
                tex = theory if isinstance(theory, str) else bytes(theory).decode("utf-8")
            except UnicodeDecodeError:
                raise error from None  # not UTF-8: the library's text says so
            if _spells_a_code_name(tex, code_names):
                try:
                    return read_paper(tex, functions=functions, ctx=ctx, _code_names=code_names)
                except QuorlinError:
                    pass
            readings_hint = _readings_hint(tex, functions, code_names)
            hint = getattr(error, "hint", None)
            error.hint = f"{hint}\n{readings_hint}" if hint else readings_hint
            error.args = (f"{error.text}\n{error.hint}",)
            raise
    if isinstance(theory, (bytes, bytearray, memoryview)):
        theory = bytes(theory).decode("utf-8")
    if not isinstance(theory, str):
        raise ValueError("readings apply to a theory written as TeX; a PaperFormula carries its own readings, "
                         "and a Formula or IR has none to apply")
    return read_paper(theory, readings=names, functions=functions, ctx=ctx, _code_names=code_names)


#: How the assumption naming the code's names a caller's ``rename`` maps to
#: expressions of the paper begins ("NAMES_SUBSTITUTED_BY_CALLER: sigma2 =
#: \hat{\sigma}^2").
SUBSTITUTED_BY_CALLER = "NAMES_SUBSTITUTED_BY_CALLER: "

# What a rename's value holds where it is an expression of the paper, not a
# name: a TeX command, a script, a group, an operator or a space.
_EXPRESSION = re.compile(r"[\\^{}()+\-*/·\s]")


def _substitutions(rename: Optional[Mapping[str, Any]], readings: Iterable[str], functions: Iterable[str],
                   ctx: "Context") -> Tuple[Optional[Mapping[str, Any]], Dict[str, Any], List[str]]:
    """``rename`` split: the names it maps to names (for verify_pair), the
    IR of each expression of the paper it maps a name to, read as the
    theory is, and the assumptions they rest on (the substitutions, then
    the readings of the expressions)."""
    if rename is None or not isinstance(rename, Mapping):
        return rename, {}, []  # verify_pair refuses what no mapping is
    plain: Dict[str, Any] = {}
    expressions: Dict[str, Any] = {}
    notes: List[str] = []
    readings_of: List[str] = []
    for old, new in rename.items():
        if not isinstance(old, str) or not isinstance(new, str) or not _EXPRESSION.search(new):
            plain[old] = new
            continue
        read = _theory(new, readings, functions, ctx)
        try:
            expressions[old] = read.ir if isinstance(read, Formula) else read.formula.ir
            readings_of += [a for a in getattr(read, "assumptions", ()) if a not in readings_of]
        finally:
            read.close()
        notes.append(f"{old} = {new}")
    if not expressions:
        return rename, {}, []
    return plain, expressions, [SUBSTITUTED_BY_CALLER + ", ".join(notes)] + readings_of


def _arrays_renamed(theory: Any, rename: Optional[Mapping[str, Any]], readings: Iterable[str],
                    functions: Iterable[str], ctx: "Context") -> Optional[Mapping[str, Any]]:
    """``rename`` with each expression of the paper that reads as one name
    the theory indexes (``\\hat{y}``, read as y_hat under ACCENT_NAME, where
    the paper writes y_hat_i) taken as that name: the code's array is the
    paper's, renamed as a name is, since no expression stands for an
    array. Other values are kept as given."""
    if not isinstance(rename, Mapping) or not any(isinstance(new, str) and _EXPRESSION.search(new)
                                                  for new in rename.values()):
        return rename
    try:
        read = _theory(theory, readings, functions, ctx)
    except Exception:
        return rename  # the theory's own error is raised where it is read
    try:
        arrays = indexed_names(read if isinstance(read, dict) else getattr(read, "ir", None))
    finally:
        if read is not theory:
            read.close()
    names: Dict[Any, Any] = {}
    for old, new in rename.items():
        names[old] = new
        if isinstance(old, str) and isinstance(new, str) and _EXPRESSION.search(new):
            try:
                expression = _theory(new, readings, functions, ctx)
            except Exception:
                continue  # refused where the substitutions read it
            try:
                ir = getattr(expression, "ir", None)
            finally:
                expression.close()
            if isinstance(ir, dict) and ir.get("op") == "FreeVariable" and ir.get("name") in arrays:
                names[old] = ir["name"]
    return names


def _size(value: Any, expressions: Mapping[str, int]) -> int:
    """How many IR nodes the JSON value holds once each free name
    ``expressions`` maps is replaced by an expression of the size given."""
    total, pending = 0, [value]
    while pending:
        item = pending.pop()
        if isinstance(item, list):
            pending.extend(item)
        elif isinstance(item, dict):
            if item.get("op") == "FreeVariable" and item.get("name") in expressions:
                total += expressions[item["name"]]
                continue
            total += 1
            pending.extend(item.values())
    return total


def _substituted(value: Any, expressions: Mapping[str, Any]) -> Any:
    """A copy of the JSON value with each free name ``expressions`` maps
    (a FreeVariable) replaced by its expression."""
    if isinstance(value, list):
        return [_substituted(element, expressions) for element in value]
    if not isinstance(value, dict):
        return value
    if value.get("op") == "FreeVariable" and value.get("name") in expressions:
        return copy.deepcopy(expressions[value["name"]])
    return {key: _substituted(member, expressions) for key, member in value.items()}



def theory_ranks(theory_ir: Any, rename: Optional[Mapping[str, str]],
                 nodes: Optional[List[Dict[str, Any]]] = None) -> Dict[str, int]:
    """How many indices the theory gives each of its names (0 for a name
    it never indexes, the most where it indexes one several ways), by the
    code's name for it: the theory's own, or the name ``rename`` maps to
    it (see _by_code_names). ``nodes`` are the IR's nodes where the caller
    has them."""
    ranks: Dict[str, int] = {}
    for node in _nodes(theory_ir) if nodes is None else nodes:
        name = node.get("name")
        if not isinstance(name, str):
            continue
        if node.get("op") == "IndexedValue":
            ranks[name] = max(ranks.get(name, 0), len(node.get("indices") or ()))
        elif node.get("op") == "FreeVariable":
            ranks.setdefault(name, 0)
    return _by_code_names(ranks, rename)


_V = TypeVar("_V")


def _by_code_names(by_theory: Dict[str, _V], rename: Optional[Mapping[str, str]]) -> Dict[str, _V]:
    """What the theory says of each of its names, by the code's name for it:
    the theory's own, or the name ``rename`` maps to it; a name ``rename``
    maps elsewhere is the theory's no longer."""
    renamed = rename or {}
    by_code = {name: value for name, value in by_theory.items() if name not in renamed}
    by_code.update({old: by_theory[new] for old, new in renamed.items() if new in by_theory})
    return by_code


def theory_functions(theory_ir: Any, rename: Optional[Mapping[str, str]],
                     nodes: Optional[List[Dict[str, Any]]] = None) -> FrozenSet[str]:
    """The functions the theory calls (``f`` in f(x)), by the code's name
    for each (as :func:`theory_ranks`)."""
    called = {node["name"]: True for node in (_nodes(theory_ir) if nodes is None else nodes)
              if node.get("op") == "FunctionCall" and isinstance(node.get("name"), str)}
    return frozenset(_by_code_names(called, rename))


def code_functions(theory: Any, code: Any, *, entry: Optional[str], readings: Union[str, Iterable[str]],
                   stated: List[str], rename: Optional[Mapping[str, Any]], ctx: "Context") -> List[str]:
    """The functions ``stated`` to read the theory with, and the parameters
    the code calls that it does not state (``f`` of ``def newton(f,
    fprime, x)``), each by the paper's name ``rename`` pairs it with:
    TeX's ``f(x)`` is then a call of f, as the code's is, where the TeX so
    reads; the functions stated alone where it does not (``f`` standing
    as a variable too), and for a theory that is no text, whose calls are
    its own."""
    if not isinstance(theory, (str, bytes, bytearray, memoryview)):
        return stated
    renamed = rename if isinstance(rename, Mapping) else {}
    added = []
    for name in sorted(called_parameters(code, entry)):
        paper = renamed.get(name, name)
        if isinstance(paper, str) and paper.isidentifier() and paper not in stated and paper not in added:
            added.append(paper)
    if not added:
        return stated
    try:
        read = _theory(theory, readings, stated + added, ctx)
    except Exception:
        return stated  # the theory's reading with the functions stated stands
    if read is not theory:
        read.close()
    return stated + added


def theory_indices(theory_ir: Any, rename: Optional[Mapping[str, str]],
                   nodes: Optional[List[Dict[str, Any]]] = None) -> Dict[str, Tuple[str, ...]]:
    """The names the theory uses as the whole index of an array (``i`` in
    ``z_i``), each with the arrays it indexes, by the code's name for it
    (as :func:`theory_ranks`); a name indexing an array the theory also sums
    from 0 is left out, its numbering being the code's own."""
    indexed: Dict[str, List[str]] = {}
    from_zero: Set[str] = set()
    for node in _nodes(theory_ir) if nodes is None else nodes:
        if node.get("op") == "IndexedValue" and isinstance(node.get("name"), str):
            for index in node.get("indices") or ():
                if isinstance(index, dict) and index.get("op") == "FreeVariable" and isinstance(index.get("name"), str):
                    arrays = indexed.setdefault(index["name"], [])
                    if node["name"] not in arrays:
                        arrays.append(node["name"])
        domain = node.get("index_domain")
        if isinstance(domain, dict) and domain.get("lower") in ({"op": "Constant", "value": 0},
                                                                 {"op": "Constant", "value": 0.0}):
            from_zero |= _array_names(node.get("body"))
    return _by_code_names({name: tuple(arrays) for name, arrays in indexed.items() if not set(arrays) & from_zero},
                          rename)


class TheoryRead(NamedTuple):
    """The theory as read for the code's reading: ``theory`` as verify_pair
    takes it, the caller's own or one to close, and ``ir``, its IR.
    ``letters`` is the text whose runs of letters the code's names may read
    otherwise (TeX read under readings named), None where they read it no
    otherwise (a theory given as a formula, TeX the strict reader reads)."""

    theory: Any
    ir: Any
    letters: Optional[str] = None

    def read_alike(self, code_names: Iterable[str]) -> bool:
        """Whether reading the theory again with the code's names would
        give the same formula: no name of the code is spelled by the
        letters of the text (its letters alone, so that spaces and braces
        between letters hide no run)."""
        if self.letters is None:
            return True
        letters = re.sub(r"[^A-Za-z]", "", self.letters)
        return not any(name in letters for name in code_names)


def _read_as_the_theory_says(code: Any, theory: Any, *, readings: Union[str, Iterable[str]], stated: List[str],
                             rename: Optional[Mapping[str, str]], entry: Optional[str], constants: str,
                             ctx: "Context", places: bool, preconditions: Union[str, Iterable[str]] = (),
                             present: Union[str, Iterable[str]] = (),
                             said_functions: Optional[List[str]] = None
                             ) -> Tuple[CodeReading, Optional[TheoryRead]]:
    """The code as read (with the places of its operations where
    ``places``), with what the theory says of it: its unannotated
    parameters as arrays and numbers as the theory indexes them, and an
    index parameter in the paper's numbering where the theory indexes its
    arrays by that name, and a parameter the code calls as an opaque
    function where the theory calls a function of its name (each recorded
    as a decision of THEORY_RULES; with none, the reading is the code's
    alone). The theory is read with ``said_functions`` stated (``stated``
    where None; see code_functions). The code is read once; only
    where that reading is refused is it read again, alone, as without a
    theory: the code alone's refusal stands where the theory does not read
    it either, or cannot be read, and a name the theory indexes twice is
    refused where the code alone is refused too. Then the theory as read,
    where the code's names would read it no otherwise (see TheoryRead; the
    caller closes it), else None."""
    def read(hints: Mapping[str, Any]) -> CodeReading:
        return read_code(code, entry=entry, functions=stated, constants=constants, places=places,
                         preconditions=preconditions, present=present, **hints)

    try:
        said = _theory(theory, readings, stated if said_functions is None else said_functions, ctx)
    except Exception:
        # The theory's own error, whatever it is, is raised where
        # verify_code reads it, after the code's.
        said = None
    if said is None:
        return read({}), None
    # Read with no reading named, TeX the strict reader reads, or a formula
    # as it stands, reads alike whatever names the code holds.
    named = [readings] if isinstance(readings, str) else list(readings)
    # TeX read under readings named may read otherwise once the code's
    # names are known (NAME_FROM_CODE): kept with its text, for the caller
    # to tell.
    letters = theory if named and said is not theory and isinstance(theory, str) else None
    kept = True
    try:
        ir = getattr(said, "ir", said)
        nodes = _nodes(ir)
        hints: Dict[str, Any] = {"_theory_ranks": theory_ranks(ir, rename, nodes),
                                 "_theory_indices": theory_indices(ir, rename, nodes),
                                 "_theory_functions": theory_functions(ir, rename, nodes)}
        try:
            reading = read(hints)
        except ExtractionRefused as refusal:
            try:
                reading = read({})
            except ExtractionRefused as alone:
                if refusal.rule == "INDEXED_TWICE":
                    raise refusal from None
                raise alone from None
    except BaseException:
        kept = False
        raise
    finally:
        if not kept and said is not theory:
            said.close()
    return reading, TheoryRead(said, ir, letters) if kept else None


def _too_deep(ir: Any, request: Any, read: CodeReading) -> bool:
    """Whether a formula and request made from the extraction ``read`` nest
    deeper than a formula may (the request deeper than it may or than the
    extraction's own)."""
    if _Nesting([])(ir) > MAX_NESTING:
        return True
    return request is not None and _Nesting([])(request) > max(MAX_NESTING, _Nesting([])(read.request))


def _with_expressions(extraction: CodeReading, expressions: Mapping[str, Any]) -> CodeReading:
    """The extraction with each free name ``expressions`` maps replaced by
    the expression of the paper a ``rename`` gives it, in the formula and
    the RECONSTRUCT request; a name that is no free name of one number, and
    expressions that would take the implementation past the nodes or the
    nesting a formula may hold, raise ValueError."""
    held = _free_names(extraction.ir, set())
    arrays = indexed_names(extraction.ir)
    wrong = [name for name in expressions if name not in held or name in arrays]
    if wrong:
        raise ValueError(f"rename maps {', '.join(map(repr, wrong))} to an expression: only a free name of the "
                         "implementation that holds one number (no array) is substituted")
    # Each use of a name holds its expression: the implementation and its
    # reconstruction stay within the bound an extraction keeps to.
    sizes = {name: _size(expression, {}) for name, expression in expressions.items()}
    if _size([extraction.ir, extraction.request], sizes) > MAX_NODES:
        raise ValueError(f"rename's expressions, one at each use of the names they replace, would make the "
                         f"implementation hold more than {MAX_NODES:,} nodes: substitute a shorter expression, or "
                         "rename to a name and verify the expression apart")
    ir = _substituted(extraction.ir, expressions)
    restated = None if extraction.request is None else _substituted(extraction.request, expressions)
    # Nor deeper than a formula may nest (the request as deep as it was,
    # or as a formula may).
    if _too_deep(ir, restated, extraction):
        raise ValueError(f"rename's expressions, each in place of the name it replaces, would nest the "
                         f"implementation deeper than the {MAX_NESTING} levels a formula may: substitute a "
                         "shallower expression, or rename to a name and verify the expression apart")
    return dataclasses.replace(extraction, ir=ir, request=restated)


def _counted_as_the_paper(ctx: "Context", read: Any, extraction: CodeReading, rename: Optional[Mapping[str, Any]],
                          theory_ir: Any = None) -> Tuple[Result, List[str], CodeReading, Optional[str]]:
    """``verify_pair``'s verdict on the theory against the extraction, with
    each array the code indexes counted from the origin the paper's ranges
    give it (the extraction so read, INDEX_CONVENTION), and the reason the
    verdict is UNRESOLVED where it would be DIVERGED only by the origin
    taken for an array whose origin the paper does not give. ``theory_ir``
    is the IR of a theory that is a formula, where it was read already."""
    arrays = code_arrays(extraction.ir)
    if not arrays:
        # No array of the code is indexed: no origin to read.
        alone, added = ctx._compare(read, extraction.ir, rename)
        return alone, added, extraction, None
    formula = read.formula if isinstance(read, FormulaWithAssumptions) else read
    compared: Optional[Result] = None
    if isinstance(formula, Formula):
        theory_ir = formula.ir if theory_ir is None else theory_ir
    else:
        compared, added = ctx._compare(read, extraction.ir, rename)
        theory_side = compared.theory
        if theory_side is None:
            return compared, added, extraction, None
        try:
            theory_ir = theory_side.ir
        finally:
            theory_side.close()
    origins = paper_origins(theory_ir)
    renamed = rename or {}
    paper = {name: renamed.get(name, name) for name in arrays}
    taken = {name: origins.read[spelled] for name, spelled in paper.items()
             if isinstance(spelled, str) and spelled in origins.read}
    counted = counted_from(extraction, taken, READ_FROM_PAPER) if any(o != 1 for o in taken.values()) else None
    if counted is not None and _too_deep(counted.ir, counted.request, extraction):
        # Moved by one, an element would nest past what a formula may: the
        # arrays are read from 1, an origin taken.
        taken, counted = {}, None
    if counted is not None:
        extraction = counted
        if compared is not None:
            compared.close()
            compared = None
    if compared is None:
        compared, added = ctx._compare(read, extraction.ir, rename)
    if compared.status != Status.DIVERGED:
        return compared, added, extraction, None
    unread = [name for name in paper if name not in taken]
    if not unread:
        return compared, added, extraction, None
    trial = counted_from(extraction, {name: 0 for name in unread}, "")
    if _too_deep(trial.ir, trial.request, extraction):
        status = Status.UNRESOLVED  # nothing is read from 0, so nothing excludes it
    else:
        other, _ = ctx._compare(read, trial.ir, rename)
        try:
            status = other.status
        finally:
            other.close()
    if status == Status.DIVERGED:
        return compared, added, extraction, None
    named = ", ".join(unread)
    return compared, added, extraction, (
        f"DIVERGED only with {named} counted from 1, an origin taken, not read: the paper's ranges for "
        f"{'it' if len(unread) == 1 else 'them'} start at both 0 and 1, or at neither (counted from 0 the pair "
        f"is {status.name})")
