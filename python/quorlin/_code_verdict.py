"""The verdict on a formula against the user's own Python code, and what it
rests on.

``Context.verify_code`` reads the code with :func:`quorlin.extract` (a
syntax tree, never run), compares the theory with the extracted expression
by ``verify_pair`` and, where the code holds temporaries, loops or provider
calls, asks the kernel's RECONSTRUCT how the code relates to that
expression. The status is ``verify_pair``'s, or lower: this module adds no
claim of its own. What the verdict rests on (the source's digest, the
expression read from it, each decision taken reading it, and how the
reconstruction qualifies the verdict) becomes assumptions of the result,
which the library writes on every road.

``OUTCOMES`` is the one table from each reconstruction status to what the
result says; docs/python.md shows it.

This module is the package's top layer: it reads with both front ends (the
extractor and the readings of paper TeX) over the core, and the package's
__init__ attaches its :func:`verify_code` to ``Context.verify_code``
(``_api.attach_code_verdict``), so that the core imports none of them.
"""

from __future__ import annotations

import copy
import dataclasses
import json
import re
from typing import Any, Dict, Iterable, List, Mapping, NamedTuple, Optional, Set, Tuple, TypeVar, Union

from ._api import (_PAIRED_BY_ORDER, EXTRACTED, Context, Formula, FormulaWithAssumptions, Result, Status,
                   _arbitrary_names, _free_names, _pairs, _renamed, _renaming_assumption)
from ._extract import Extraction, extract
from ._extract.names import _paper_name
from ._extract.origins import READ_FROM_PAPER, code_arrays, counted_from, indexed_names, paper_origins
from ._extract.ir import _Nesting
from ._extract.records import MAX_NESTING, MAX_NODES
from ._floating_point import checked_ranges, not_as_computed
from ._paper_readings import read_paper
from ._paper_tex import page_table
from .errors import ExtractionRefused, PaperTexRefused, QuorlinError

#: How the assumption of a reconstruction that qualifies the verdict begins
#: ("RECONSTRUCTION ALGORITHMIC_REALIZATION_RECONSTRUCTED: ...").
RECONSTRUCTION = "RECONSTRUCTION "


class Outcome(NamedTuple):
    """What a result says for one reconstruction status: ``status`` (the
    reconstruction's), ``when`` (the reconstructions the row is for, where
    a status has several rows), ``verdict`` (``"stands"``: the status is
    ``verify_pair``'s; ``"UNRESOLVED"``: the result is made UNRESOLVED with
    the reason) and ``says``, the text the result carries (an assumption
    after the decisions where the verdict stands, the reason where it is
    lowered; empty for none)."""

    status: str
    when: str
    verdict: str
    says: str


# The reasons RECONSTRUCT gives when the code could not be read safely as an
# expression: a temporary graph with a safety flag set, a loop that does not
# fold. The inlined expression is then not what the code computes, so no
# verdict on it stands.
_UNSAFE_REASONS = ("INLINE_RECONSTRUCTION_UNRESOLVED", "LOOP_FOLD_RECONSTRUCTION_UNRESOLVED")

# What a verdict on the extracted formula says of code that computes
# something else from it.
_FORMULA_NOT_VALUE = "the verdict holds for the formula, not for the code's value"

#: Every reconstruction status and what the result says for it, in the
#: order of the statuses' indexes.
OUTCOMES: Tuple[Outcome, ...] = (
    Outcome("EXACT", "", "stands", ""),
    Outcome("EQUIVALENT_UNDER_ASSUMPTIONS", "", "stands",
            "the code's reconstruction equals the theory under the reconstruction's assumptions"),
    # What the code computes from the formula a provider's relation names.
    *(Outcome(status, "", "stands", f"the code computes {what} of the extracted formula: {_FORMULA_NOT_VALUE}")
      for status, what in (("APPROXIMATION_RECONSTRUCTED", "an approximation"),
                           ("DISCRETIZATION_RECONSTRUCTED", "a discretization"),
                           ("TRUNCATION_RECONSTRUCTED", "a truncation"),
                           ("SAMPLING_RECONSTRUCTED", "a sampling"))),
    Outcome("ALGORITHMIC_REALIZATION_RECONSTRUCTED", "", "stands",
            "the code computes the extracted formula in floating point: the verdict holds over the reals"),
    Outcome("COMPOSITE_RELATION_RECONSTRUCTED", "", "stands",
            f"the code relates to the extracted formula through several relations: {_FORMULA_NOT_VALUE}"),
    Outcome("CORRECTLY_UNRESOLVED", "unsafe: " + " or ".join(_UNSAFE_REASONS), "UNRESOLVED",
            "the code cannot be read safely as the extracted formula"),
    Outcome("CORRECTLY_UNRESOLVED", "any other reason", "stands",
            "the reconstruction established no relation between the code and the theory; the verdict rests on "
            "the extracted formula alone"),
    Outcome("FALSE_ACCEPTANCE", "", "UNRESOLVED", "the reconstruction reported a false acceptance"),
)


def _outcome(record: Mapping[str, Any]) -> Outcome:
    """The row of OUTCOMES for a reconstruction record."""
    status = record.get("status")
    rows = [row for row in OUTCOMES if row.status == status]
    if not rows:
        raise ValueError(f"the reconstruction answered the status {status!r}, which no row of OUTCOMES names")
    if len(rows) == 1:
        return rows[0]
    reason = record.get("unresolved_reason")
    code = reason.get("code") if isinstance(reason, Mapping) else None
    return rows[0] if code in _UNSAFE_REASONS else rows[1]


def qualification(record: Mapping[str, Any], listed: Iterable[str] = ()) -> Tuple[Optional[str], Optional[str]]:
    """What a reconstruction record adds to the verdict: ``(assumption,
    unresolved_reason)``, each None when it adds none. The text names the
    status, then says what it means, then the reconstruction's own
    assumptions (those not among ``listed``, the result's other
    assumptions), obligations, relation kinds and blocking reason where it
    has them."""
    row = _outcome(record)
    if not row.says:
        return None, None
    details: List[str] = []
    shown = set(listed)
    for member, label in (("assumptions", "assumptions"), ("proof_obligations", "obligations")):
        texts = [text for text in record.get(member) or () if isinstance(text, str) and text not in shown]
        if texts:
            details.append(f"{label}: {'; '.join(texts)}")
    kinds = sorted({kind for link in record.get("relation_chain") or ()
                    if isinstance(link, Mapping) and isinstance(kind := link.get("kind"), str)})
    if kinds:
        details.append(f"relations: {', '.join(kinds)}")
    reason = record.get("unresolved_reason")
    if isinstance(reason, Mapping) and isinstance(reason.get("code"), str):
        details.append(f"reason: {reason['code']}")
    text = f"{RECONSTRUCTION}{row.status}: {row.says}" + (f" ({'; '.join(details)})" if details else "")
    if row.verdict == "UNRESOLVED":
        return None, text
    return text, None


#: The header of the table docs/python.md shows.
TABLE_HEADER = "| Reconstruction status | When | The result's status | What the result says |"


def markdown_table() -> str:
    """OUTCOMES as the table docs/python.md shows."""
    return page_table(TABLE_HEADER, ((row.status, row.when or "always",
                                      "`verify_pair`'s" if row.verdict == "stands" else "UNRESOLVED, with the reason",
                                      f"\"{RECONSTRUCTION}{row.status}: {row.says}\"" if row.says else "nothing more")
                                     for row in OUTCOMES))


def extracted_text(extraction: Any, tex: str) -> str:
    """The assumption naming the code the implementation was read from."""
    return f"{EXTRACTED}source sha256 {extraction.source_sha256}, function {extraction.entry}, read as {tex}"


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


#: The extraction's rule for a call of a function ``functions=`` names.
OPAQUE_FUNCTION = "OPAQUE_FUNCTION"


def theory_ranks(theory_ir: Any, rename: Optional[Mapping[str, str]]) -> Dict[str, int]:
    """How many indices the theory gives each of its names (0 for a name
    it never indexes, the most where it indexes one several ways), by the
    code's name for it: the theory's own, or the name ``rename`` maps to
    it (see _by_code_names)."""
    ranks: Dict[str, int] = {}
    for node in _nodes(theory_ir):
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


def theory_indices(theory_ir: Any, rename: Optional[Mapping[str, str]]) -> Dict[str, Tuple[str, ...]]:
    """The names the theory uses as the whole index of an array (``i`` in
    ``z_i``), each with the arrays it indexes, by the code's name for it
    (as :func:`theory_ranks`); a name indexing an array the theory also sums
    from 0 is left out, its numbering being the code's own."""
    indexed: Dict[str, List[str]] = {}
    from_zero: Set[str] = set()
    for node in _nodes(theory_ir):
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


#: The extraction's rule for an index parameter read in the paper's numbering.
INDEX_FROM_THEORY = "INDEX_FROM_THEORY"
#: The extraction's rules for a reading the theory decides.
THEORY_RULES = ("ARRAYS_FROM_THEORY", INDEX_FROM_THEORY)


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
            own = lengths.get(name, f"n_{name}")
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


def _read_as_the_theory_says(code: Any, theory: Any, *, readings: Union[str, Iterable[str]], stated: List[str],
                             rename: Optional[Mapping[str, str]], entry: Optional[str], constants: str,
                             ctx: "Context", preconditions: Union[str, Iterable[str]] = (),
                             present: Union[str, Iterable[str]] = ()) -> Tuple[Any, Dict[str, Any]]:
    """The code's extraction, and what it was read with from the theory:
    its unannotated parameters as arrays and numbers as the theory indexes
    them, and an index parameter in the paper's numbering where the theory
    indexes its arrays by that name. Where that reading is refused, or
    changes nothing, the code is read alone, as without a theory; the code
    alone's refusal stands where the theory does not read it either, or
    cannot be read, and a name the theory indexes twice is refused where
    the code alone is refused too."""
    refused: Optional[ExtractionRefused] = None
    try:
        plain = extract(code, entry=entry, functions=stated, constants=constants, ctx=ctx,
                        preconditions=preconditions, present=present)
    except ExtractionRefused as refusal:
        plain, refused = None, refusal
    try:
        read = _theory(theory, readings, stated, ctx)
    except Exception:
        # The theory's own error, whatever it is, is raised where
        # verify_code reads it, after the code's.
        read = None
    if read is None:
        if plain is None:
            assert refused is not None
            raise refused
        return plain, {}
    try:
        ir = getattr(read, "ir", read)
        hints: Dict[str, Any] = {"_theory_ranks": theory_ranks(ir, rename),
                                 "_theory_indices": theory_indices(ir, rename)}
    finally:
        if read is not theory:
            read.close()
    if plain is not None and not {_paper_name(p) for p in plain.parameters} & set(hints["_theory_ranks"]):
        return plain, {}
    try:
        again = extract(code, entry=entry, functions=stated, constants=constants, ctx=ctx,
                        preconditions=preconditions, present=present, **hints)
    except ExtractionRefused as refusal:
        if plain is not None:
            return plain, {}
        assert refused is not None
        if refusal.rule == "INDEXED_TWICE":
            raise refusal from None
        raise refused from None
    if plain is not None and not any(d.rule in THEORY_RULES for d in again.decisions):
        return plain, {}
    return again, hints


def floating_point_parts(code: Any, ranges: Any, *, entry: Optional[str], functions: Iterable[str],
                         constants: str, rename: Optional[Mapping[str, str]], ctx: "Context",
                         preconditions: Union[str, Iterable[str]] = (),
                         present: Union[str, Iterable[str]] = (),
                         hints: Optional[Dict[str, Any]] = None) -> Dict[str, Any]:
    """The "floating_point" caller part of ``verify_code(..., ranges=)``:
    the ranges and the code read again with the places of its operations,
    renamed as the compared implementation was; or, for a call the library
    computes otherwise than it is read, the refusal that says so."""
    box = checked_ranges(ranges)
    extraction = extract(code, entry=entry, functions=list(functions), constants=constants, ctx=ctx, _places=True,
                         preconditions=preconditions, present=present, **(hints or {}))
    placed = _renamed(extraction.ir, rename) if rename else extraction.ir
    placed = _calls_renamed(placed, renamed_calls(extraction, rename))
    # A function named in functions= is the caller's: its accuracy is
    # nobody's documented figure, whatever its name.
    opaque = [d for d in extraction.decisions if d.rule == OPAQUE_FUNCTION]
    refusal = (f"no floating-point error bound: the code calls an opaque function ({opaque[0].text}), whose accuracy "
               "no library documents") if opaque else not_as_computed(placed)
    if refusal is not None:
        return {"ranges": box, "refusal": refusal}
    return {"ranges": box, "implementation": placed}


def _too_deep(ir: Any, request: Any, read: Extraction) -> bool:
    """Whether a formula and request made from the extraction ``read`` nest
    deeper than a formula may (the request deeper than it may or than the
    extraction's own)."""
    if _Nesting([])(ir) > MAX_NESTING:
        return True
    return request is not None and _Nesting([])(request) > max(MAX_NESTING, _Nesting([])(read.request))


def _counted_as_the_paper(ctx: "Context", read: Any, extraction: Extraction, rename: Optional[Mapping[str, Any]]) \
        -> Tuple[Result, List[str], Extraction, Optional[str]]:
    """``verify_pair``'s verdict on the theory against the extraction, with
    each array the code indexes counted from the origin the paper's ranges
    give it (the extraction so read, INDEX_CONVENTION), and the reason the
    verdict is UNRESOLVED where it would be DIVERGED only by the origin
    taken for an array whose origin the paper does not give."""
    formula = read.formula if isinstance(read, FormulaWithAssumptions) else read
    compared: Optional[Result] = None
    if isinstance(formula, Formula):
        theory_ir = formula.ir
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
    paper = {name: renamed.get(name, name) for name in code_arrays(extraction.ir)}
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


def _side_by_side(ir: Any) -> Tuple[Any, bool]:
    """The IR with each sum whose body adds another sum over its own index
    (Σ_i (p_i + Σ_i g_i)) written as the sums side by side (Σ_i p_i +
    Σ_i g_i), and whether any was."""
    if isinstance(ir, list):
        elements = [_side_by_side(element) for element in ir]
        return [part for part, _ in elements], any(changed for _, changed in elements)
    if not isinstance(ir, dict):
        return ir, False
    members = {key: _side_by_side(value) for key, value in ir.items()}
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


def shadowed_index(ctx: "Context", body_read: bool, theory_ir: Any, implementation_ir: Any,
                   rename: Optional[Mapping[str, Any]]) -> Optional[str]:
    """The reason a DIVERGED verdict is not claimed when the paper's reading
    ran a sum's body to the end of its group (BINDER_BODY, ``body_read``)
    over another sum over the same index (``\\sum_i p_i + \\sum_i g_i``
    read as Σ_i (p_i + Σ_i g_i)), which a paper writing the sums side by
    side does not mean, and the pair so read is not DIVERGED: either
    reading's witness then stands, and none where they disagree. None
    where no sum holds one over its own index."""
    if not body_read:
        return None
    apart, changed = _side_by_side(theory_ir)
    if not changed:
        return None
    other, _ = ctx._compare(apart, implementation_ir, rename)
    try:
        status = other.status
    finally:
        other.close()
    if status == Status.DIVERGED:
        return None
    return (f"{SHADOWED_INDEX}: as a sum's body runs to the end of its group (BINDER_BODY), a sum over an index "
            f"holds another over the same index, which a paper writing the sums side by side does not mean: write "
            f"each sum in parentheses, \\left(\\sum_{{i=1}}^{{n}} p_i\\right) + "
            f"\\left(\\sum_{{i=1}}^{{n}} g_i\\right) (read side by side the pair is {status.name})")


def renamed_calls(extraction: Extraction, rename: Optional[Mapping[str, str]]) -> Dict[str, str]:
    """The entries of ``rename`` that pair a function the code receives as
    a parameter with the paper's function of another name."""
    if not isinstance(rename, Mapping):
        return {}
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


def function_parameters(extraction: Extraction) -> List[str]:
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


def verify_code(ctx: "Context", theory: Any, code: Any, *, readings: Union[str, Iterable[str]] = (),
                functions: Union[str, Iterable[str]] = (), rename: Optional[Mapping[str, str]] = None,
                entry: Optional[str] = None, constants: str = "symbolic", ranges: Any = None,
                arbitrary: Union[str, Iterable[str]] = (), preconditions: Union[str, Iterable[str]] = (),
                present: Union[str, Iterable[str]] = ()) -> "Result":
    """Context.verify_code: see its docstring."""
    stated = [functions] if isinstance(functions, str) else list(functions)
    taken = _arbitrary_names(arbitrary)
    rename = _arrays_renamed(theory, rename, readings, stated, ctx)
    extraction, hints = _read_as_the_theory_says(code, theory, readings=readings, stated=stated, rename=rename,
                                                 entry=entry, constants=constants, ctx=ctx,
                                                 preconditions=preconditions, present=present)
    floating = None
    if ranges is not None:
        floating = floating_point_parts(code, ranges, entry=entry, functions=stated, constants=constants,
                                        rename=rename, ctx=ctx, preconditions=preconditions, present=present,
                                        hints=hints)
    extracted = extraction
    rename, expressions, substitution = _substitutions(rename, readings, stated, ctx)
    if expressions:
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
        extraction = dataclasses.replace(extraction, ir=ir, request=restated)
    renamed = rename or {}
    code_names = {renamed.get(name, name) for name in _free_names(extraction.ir, set())}
    code_names = {name for name in code_names if isinstance(name, str) and re.fullmatch(r"[A-Za-z]{2,}", name)}
    read = _theory(theory, readings, stated, ctx, code_names)
    bound = getattr(read, "range_bound", None)
    body_read = any(getattr(entry, "reading", None) == "BINDER_BODY" for entry in getattr(read, "readings", ()))
    # A function parameter that rename= pairs with the paper's function of
    # another name is renamed in the calls; the other names as free names.
    calls = renamed_calls(extraction, rename)
    parameters = [calls.get(name, name) for name in function_parameters(extraction)]
    names = {old: new for old, new in rename.items() if old not in calls} if calls and rename else rename
    if calls:
        extraction = dataclasses.replace(
            extraction, ir=_calls_renamed(extraction.ir, calls),
            request=None if extraction.request is None else _calls_renamed(extraction.request, calls))
    try:
        compared, added, extraction, origin_reason = _counted_as_the_paper(ctx, read, extraction,
                                                                           (names or None) if calls else rename)
    finally:
        if read is not theory:
            read.close()
    renaming = _renaming_assumption(rename) if calls and rename else None
    if renaming is not None:
        # The renaming as the caller stated it, the calls' pairs with the rest.
        if names and _renaming_assumption(names) is not None:
            added[0] = renaming
        else:
            added.insert(0, renaming)
    try:
        side = compared.implementation
        theory_side = compared.theory
        try:
            # Without a renaming the side compared is the extraction's own
            # formula, whose TeX the extraction holds: not written twice.
            tex = "" if side is None else side._shown_tex() if rename or extraction is not extracted \
                else extraction.tex
            theory_ir = theory_side.ir if theory_side is not None else None
        finally:
            for opened in (side, theory_side):
                if opened is not None:
                    opened.close()
        added.append(extracted_text(extraction, tex))
        added.extend(text for text in substitution if text not in added)
        added.extend(extraction.assumptions)
        record, reason = None, None
        reconstruct = extraction.reconstruct_request(None)
        if reconstruct is not None:
            # The code's names renamed as the implementation's were; the
            # theory set after, so that no renaming touches it.
            # (The calls were renamed in the extraction already.)
            request: Dict[str, Any] = _renamed(reconstruct, rename) if rename else reconstruct
            request["request"]["original_theory"] = theory_ir
            record = ctx.kernel(request)["result"]
            # The request states the decisions it rests on as their texts,
            # which the result lists already.
            assumption, lowered = qualification(record, added + [decision.text for decision in extraction.decisions])
            reason = lowered
            if assumption is not None:
                added.append(assumption)
        if origin_reason is not None:
            reason = origin_reason if reason is None else f"{reason}; {origin_reason}"
        result = ctx._with_caller_parts(compared, assumptions=added, reconstruction=record, unresolved_reason=reason,
                                        floating_point=floating, arbitrary_functions=taken,
                                        function_parameters=parameters)
        if result.status is not Status.DIVERGED:
            return result
        # A witness found by the comparison or by values given to arbitrary
        # functions alike: none is claimed against the code on a guess.
        implementation = _renamed(extraction.ir, rename) if rename else extraction.ir
        guess = guessed_pairing(compared.assumptions, theory_ir, implementation, rename) or \
            unbounded_range(bound, compared.assumptions, theory_ir, implementation) or \
            shadowed_index(ctx, body_read, theory_ir, extraction.ir, (names or None) if calls else rename)
        if guess is not None:
            result.close()
            return ctx._with_caller_parts(compared, assumptions=added, reconstruction=record, unresolved_reason=guess,
                                          floating_point=floating, arbitrary_functions=taken,
                                        function_parameters=parameters)
        arguments, outside = code_arguments(result, extraction, rename)
        if arguments is None and outside is None:
            return result
        try:
            if outside is not None:
                # A point where Python would raise, or wrap a negative index,
                # is no witness against the code.
                return ctx._with_caller_parts(compared, assumptions=added, reconstruction=record,
                                              unresolved_reason=outside, floating_point=floating,
                                              arbitrary_functions=taken, function_parameters=parameters)
            assert arguments is not None
            return ctx._with_caller_parts(result, code_arguments=arguments)
        finally:
            result.close()
    finally:
        compared.close()
