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
extractor and the readings of paper TeX) over the core, and its
:class:`Context`, the one the package exports, is the core's Context with
``verify_code`` added: the core imports none of the layers above it, and
the call from a Context to the code verdict is this module's own.
"""

from __future__ import annotations

import dataclasses
import re
from typing import Any, Dict, Iterable, List, Mapping, NamedTuple, Optional, Set, Tuple, Union

from . import _api, _verify
from ._api import Formula, FormulaWithAssumptions, Result, SemanticObject, Status
from ._assumption_texts import _PAIRED_BY_ORDER, EXTRACTED, _free_names, _pairs, _renamed, _renaming_assumption
from ._code_reading import (_arrays_renamed, _counted_as_the_paper, _read_as_the_theory_says, _substitutions, _theory,
                            _with_expressions, code_functions)
from ._code_witness import (SHADOWED_INDEX, _calls_renamed, binomials_on_both_sides, code_arguments,
                            function_parameters, guessed_pairing, renamed_calls, side_by_side, unbounded_range)
from ._extract import CodeReading
from ._floating_point import checked_ranges, not_as_computed
from ._handles import _arbitrary_names
from ._paper_readings import PaperFormula
from ._paper_tex import page_table
from .errors import ExtractionRefused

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


def extracted_text(reading: CodeReading, tex: str) -> str:
    """The assumption naming the code the implementation was read from."""
    return f"{EXTRACTED}source sha256 {reading.source_sha256}, function {reading.entry}, read as {tex}"


#: The extraction's rule for a call of a function ``functions=`` names.
OPAQUE_FUNCTION = "OPAQUE_FUNCTION"
#: The extraction's rule for a parameter read as an opaque function since
#: the theory calls a function of its name.
FUNCTIONS_FROM_THEORY = "FUNCTIONS_FROM_THEORY"


def _lengths(ir: Any, found: Set[str]) -> Set[str]:
    """The free names the index domains of the IR's sums and products read:
    lengths, which range over integers."""
    if isinstance(ir, dict):
        for key, member in ir.items():
            if key == "index_domain":
                _free_names(member, found)
            else:
                _lengths(member, found)
    elif isinstance(ir, list):
        for element in ir:
            _lengths(element, found)
    return found


def _named_ranges(box: Dict[str, List[Any]], placed: Any, compared: Result,
                  rename: Optional[Mapping[str, str]]) -> Dict[str, List[Any]]:
    """The ranges by the names the code as read holds (after ``rename``):
    a key may be such a name (``σ`` for the code's ``sigma``, ``n_x`` for
    the length of ``x``), the theory's name the verdict paired with one, or
    a name ``rename`` renamed; each with one meaning. An unknown or
    ambiguous key, two keys for one name, and a length's end that is no
    integer raise ValueError."""
    read = _free_names(placed, set())
    meanings: Dict[str, Set[str]] = {name: {name} for name in read}
    for old, new in (rename or {}).items():
        if new in read:
            meanings.setdefault(old, set()).add(new)
    side = compared.theory
    try:
        theory = _free_names(side.ir, set()) if side is not None else set()
    finally:
        if side is not None:
            side.close()
    paired = [pair for text in compared.assumptions if isinstance(text, str) and text.startswith(_PAIRED_BY_ORDER)
              for pair in _pairs(text)]
    for theory_name, code_name in paired:
        if theory_name in theory and theory_name not in read and code_name in read:
            meanings.setdefault(theory_name, set()).add(code_name)
    accepted = ", ".join(sorted(meanings))
    lengths = _lengths(placed, set())
    named: Dict[str, List[Any]] = {}
    keys: Dict[str, str] = {}
    for key, ends in box.items():
        meaning = meanings.get(key)
        if not meaning:
            raise ValueError(f"ranges names {key!r}, which the code does not read; the names accepted: {accepted}")
        if len(meaning) > 1:
            raise ValueError(f"ranges names {key!r}, which stands for {' and '.join(sorted(meaning))}: name one; "
                             f"the names accepted: {accepted}")
        name = next(iter(meaning))
        if name in keys:
            raise ValueError(f"ranges names {keys[name]!r} and {key!r}, both {name}: give one range")
        keys[name] = key
        if name in lengths:
            for end in ends:
                if not (isinstance(end, int) or float(end).is_integer()):
                    raise ValueError(f"ranges[{key!r}]: {end!r} is not an integer, and the length {name} ranges "
                                     "over integers")
        named[name] = ends
    return named


def floating_point_parts(reading: CodeReading, box: Dict[str, List[Any]], compared: Result, *,
                         rename: Optional[Mapping[str, str]]) -> Dict[str, Any]:
    """The "floating_point" caller part of ``verify_code(..., ranges=)``:
    the ranges (``box``, checked) by the names the code as read holds, and
    the code as read, with the places of its operations, renamed as the
    compared implementation was (a function the code takes as a parameter
    renamed in its calls), with the name of each array's length, renamed
    alike; or, for a call the library computes otherwise
    than it is read, the refusal that says so. ``reading`` is the code as
    read before a ``rename`` to expressions of the paper substitutes them,
    and before its arrays are counted from the paper's origins."""
    assert reading.placed is not None, "the code is read with its places where ranges are given"
    placed = _renamed(reading.placed, rename) if rename else reading.placed
    placed = _calls_renamed(placed, renamed_calls(reading, rename))
    named = _named_ranges(box, placed, compared, rename)
    # A function named in functions= is the caller's: its accuracy is
    # nobody's documented figure, whatever its name.
    opaque = [d for d in reading.decisions if d.rule in (OPAQUE_FUNCTION, FUNCTIONS_FROM_THEORY)]
    refusal = (f"no floating-point error bound: the code calls an opaque function ({opaque[0].text}), whose accuracy "
               "no library documents") if opaque else not_as_computed(placed)
    if refusal is not None:
        return {"ranges": named, "refusal": refusal}
    # Each array's length by the names the placed IR holds: a length renamed
    # to anything but a name is no length the bound can tell.
    renamed = dict(rename or {})
    lengths = {renamed.get(array, array): renamed.get(length, length) for array, length in reading.lengths}
    lengths = {array: length for array, length in lengths.items() if isinstance(array, str) and isinstance(length, str)}
    return {"ranges": named, "implementation": placed, "lengths": lengths}


def verify_code(ctx: "Context", theory: Any, code: Any, *, readings: Union[str, Iterable[str]] = (),
                functions: Union[str, Iterable[str]] = (), rename: Optional[Mapping[str, str]] = None,
                entry: Optional[str] = None, constants: str = "symbolic", ranges: Any = None,
                arbitrary: Union[str, Iterable[str]] = (), preconditions: Union[str, Iterable[str]] = (),
                present: Union[str, Iterable[str]] = ()) -> "Result":
    """Context.verify_code: see its docstring."""
    stated = [functions] if isinstance(functions, str) else list(functions)
    taken = _arbitrary_names(arbitrary)
    asked = rename

    def read_both(said: List[str]) -> Tuple[List[str], Optional[Mapping[str, Any]], CodeReading, Any]:
        renamed = _arrays_renamed(theory, asked, readings, said, ctx)
        # The code is read once: the formula compared and, with ranges, the
        # places of its operations that the bound names.
        return (said, renamed) + _read_as_the_theory_says(code, theory, readings=readings, stated=stated,
                                                          rename=renamed, entry=entry, constants=constants, ctx=ctx,
                                                          places=ranges is not None, preconditions=preconditions,
                                                          present=present, said_functions=said)
    try:
        said, rename, extraction, kept = read_both(stated)
        again = None
    except ExtractionRefused as refused:
        # A call of a parameter no functions= entry names: the theory's TeX
        # read with those parameters stated functions too, where it so
        # reads, may call them, and the code is read so.
        again = code_functions(theory, code, entry=entry, readings=readings, stated=stated, rename=asked, ctx=ctx)
        if refused.rule != "UNKNOWN_CALL" or again == stated:
            raise
    if again is not None:
        said, rename, extraction, kept = read_both(again)
    try:
        box = None if ranges is None else checked_ranges(ranges)
        extracted, given = extraction, rename
        rename, expressions, substitution = _substitutions(rename, readings, said, ctx)
        if expressions:
            extraction = _with_expressions(extraction, expressions)
        # The code's names, where the theory is read with them or may read
        # otherwise with them.
        code_names: Set[str] = set()
        if kept is None or kept.letters is not None:
            renamed = rename or {}
            code_names = {renamed.get(name, name) for name in _free_names(extraction.ir, set())}
            code_names = {name for name in code_names if isinstance(name, str) and re.fullmatch(r"[A-Za-z]{2,}", name)}
        # The theory as the code's names read it: as read for the code's
        # reading where they would read it no otherwise.
        if kept is not None and not kept.read_alike(code_names):
            if kept.theory is not theory:
                kept.theory.close()
            kept = None
        read = kept.theory if kept is not None else _theory(theory, readings, said, ctx, code_names)
        bound = getattr(read, "range_bound", None)
        body_read = any(getattr(entry, "reading", None) == "BINDER_BODY" for entry in getattr(read, "readings", ()))
        binomials = binomials_on_both_sides(read, extraction, code, given)
    except BaseException:
        if kept is not None and kept.theory is not theory:
            kept.theory.close()
        raise
    known = kept.ir if kept is not None and isinstance(read, (Formula, FormulaWithAssumptions)) else None
    # A result's theory is the formula compared as it was read: the package's
    # own formulas give that IR as theirs, read already.
    compared_ir = known if type(read) in (Formula, PaperFormula) else None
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
                                                                           (names or None) if calls else rename,
                                                                           known)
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
        # The bound over the ranges named as the compared pair names them
        # (the caller's rename, as given).
        floating = None if box is None else floating_point_parts(extracted, box, compared, rename=given)
        side = compared.implementation
        try:
            # The TeX of the implementation compared: the extracted formula
            # as compared (renamed, substituted, counted), rendered once.
            tex = "" if side is None else side._shown_tex(ctx)
        finally:
            if side is not None:
                side.close()
        # The theory's IR as compared, read where the request or a DIVERGED
        # verdict needs it.
        theory_ir = None
        if extraction.request is not None:
            theory_ir = compared_ir if compared_ir is not None else _side_ir(compared.theory)
        added.append(extracted_text(extraction, tex))
        added.extend(text for text in substitution if text not in added)
        added.extend(extraction.assumptions)
        record, reason = None, None
        if extraction.request is not None:
            # The code's names renamed as the implementation's were (a
            # copy; the calls were renamed in the extraction already); the
            # theory set after, so that no renaming touches it, on a copy of
            # the request's top, the reading left as it was.
            request: Dict[str, Any] = _renamed(extraction.request, rename) if rename else dict(extraction.request)
            request["request"] = {**request["request"], "original_theory": theory_ir}
            record = ctx.kernel(request)["result"]
            # The request states the decisions it rests on as their texts,
            # which the result lists already.
            assumption, lowered = qualification(record, added + [decision.text for decision in extraction.decisions])
            reason = lowered
            if assumption is not None:
                added.append(assumption)
        if origin_reason is not None:
            reason = origin_reason if reason is None else f"{reason}; {origin_reason}"
        # The functions taken arbitrary, or received as parameters, are given
        # values by one search on the pair compared; each result below adds
        # the rest to that one.
        searched = ctx._with_caller_parts(compared, arbitrary_functions=taken, function_parameters=parameters,
                                          binomial_coefficients=binomials) \
            if taken or parameters or binomials else compared
        try:
            if extraction.request is None:
                theory_ir = compared_ir  # the IR read, or none: read from the result where a DIVERGED needs it
            return _code_result(ctx, searched, compared, added, record, reason, floating, extraction, rename,
                                theory_ir, bound, body_read, (names or None) if calls else rename)
        finally:
            if searched is not compared:
                searched.close()
    finally:
        compared.close()


def _side_ir(side: Optional[SemanticObject]) -> Any:
    """The IR of a result's side, closed once read; None for no side."""
    if side is None:
        return None
    try:
        return side.ir
    finally:
        side.close()


def _code_result(ctx: "Context", searched: "Result", compared: "Result", added: List[str], record: Any,
                 reason: Optional[str], floating: Any, extraction: Any, rename: Optional[Mapping[str, Any]],
                 theory_ir: Any, bound: Any, body_read: bool, calls_renamed: Optional[Mapping[str, Any]]) -> "Result":
    """verify_code's result: the pair compared (``compared``), with the
    functions taken arbitrary given values (``searched``), and the parts
    the code verdict adds; a DIVERGED verdict lowered where it rests on a
    guess or a point the code never takes."""
    result = ctx._with_caller_parts(searched, assumptions=added, reconstruction=record, unresolved_reason=reason,
                                    floating_point=floating)
    if result.status is not Status.DIVERGED:
        return result
    if theory_ir is None:
        theory_ir = _side_ir(compared.theory)
    # A witness found by the comparison or by values given to arbitrary
    # functions alike: none is claimed against the code on a guess.
    implementation = _renamed(extraction.ir, rename) if rename else extraction.ir
    guess = guessed_pairing(compared.assumptions, theory_ir, implementation, rename) or \
        unbounded_range(bound, compared.assumptions, theory_ir, implementation) or \
        shadowed_index(ctx, body_read, theory_ir, extraction.ir, calls_renamed)
    if guess is not None:
        result.close()
        return ctx._with_caller_parts(searched, assumptions=added, reconstruction=record, unresolved_reason=guess,
                                      floating_point=floating)
    arguments, outside = code_arguments(result, extraction, rename)
    if arguments is None and outside is None:
        return result
    try:
        if outside is not None:
            # A point where Python would raise, or wrap a negative index,
            # is no witness against the code.
            return ctx._with_caller_parts(searched, assumptions=added, reconstruction=record,
                                          unresolved_reason=outside, floating_point=floating)
        assert arguments is not None
        return ctx._with_caller_parts(result, code_arguments=arguments)
    finally:
        result.close()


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
    apart, changed = side_by_side(theory_ir)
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


class Context(_verify.Context):
    # The core's docstring, with what this layer adds.
    __doc__ = (_api.Context.__doc__ or "") + """
    ``verify_code`` verifies the user's own Python code against a formula:
    the code verdict adds it to the core's Context, reading the code and the
    paper's TeX with the package's front ends.
    """

    def verify_code(self, theory: _api.FormulaInput, code: Any, *, readings: Union[str, Iterable[str]] = (),
                    functions: Union[str, Iterable[str]] = (), rename: Optional[Mapping[str, str]] = None,
                    entry: Optional[str] = None, constants: str = "symbolic",
                    ranges: Optional[Mapping[str, Any]] = None,
                    arbitrary: Union[str, Iterable[str]] = (), preconditions: Union[str, Iterable[str]] = (),
                    present: Union[str, Iterable[str]] = ()) -> "Result":
        """Verifies the user's own Python code against a formula.

        ``theory`` is TeX, IR, a :class:`Formula` or a
        :class:`~quorlin.PaperFormula`; TeX with ``readings`` named is read
        by :func:`~quorlin.read_paper` under them. ``code`` is a function or
        its source text, read by :func:`~quorlin.extract` as a syntax tree
        and never run (``entry`` names the function where the text holds
        several; ``constants`` is ``"symbolic"`` or ``"inline"``).
        ``functions`` names the opaque functions of both sides (a dotted
        name, ``scipy.special.erf``, names a function the code calls and the
        formula's ``erf``); ``rename``
        maps the code's names to the theory's (or to a TeX expression of the
        paper, substituted for the name), and ``arbitrary`` names the
        functions the formula leaves arbitrary, as in ``verify_pair``. A
        function the code takes as a parameter and calls is given values
        at witness points, and needs no ``functions`` entry where the
        theory calls a function of its name (or the name ``rename`` pairs
        it with): it is read as an opaque function, recorded as
        FUNCTIONS_FROM_THEORY, and TeX is read with that name a function.
        One named in ``functions`` alone that the code does not receive is
        never given values. TeX
        that reads only under readings not named is refused with the
        library's error, whose hint names the ``readings=`` that would read
        it. ``preconditions`` and ``present`` are :func:`~quorlin.extract`'s:
        the calls that only check their arguments, and the optional
        parameters the caller gives.

        The status is ``verify_pair``'s on the theory against the extracted
        expression (EXACT_EQUALITY or ALGEBRAIC_EQUALITY when proven equal, a
        slip DIVERGED with its witness, UNRESOLVED when nothing is claimed),
        or lower: where the code holds temporaries, loops or provider calls,
        the kernel's RECONSTRUCT relates the code to that expression, its
        record becomes the result's ``reconstruction`` and a status other
        than EXACT qualifies the verdict, or leaves it UNRESOLVED where the
        code cannot be read safely (docs/python.md has the table). A DIVERGED
        verdict resting on a number's or a function's name paired by order (a
        guess) is UNRESOLVED, its reason naming the ``rename=`` that states
        the pairing taken. The
        result's assumptions, after the library's own, name the renaming,
        each paper reading, the source's SHA-256 with the expression read
        from it, each decision taken reading the code, and the
        reconstruction's qualification. In a test,
        :func:`quorlin.testing.assert_implements` asserts the verdict proven.

        ``ranges`` maps each of the theory's free names (after ``rename``),
        or the code's name for it, to ``(lower, upper)`` (an unknown or
        ambiguous name raises ValueError listing the names accepted): an array's name to the range of its elements,
        its length to an integer range. Given ranges, the result's ``error``
        is the library's sound bound of |the code in binary64 − the formula
        over the reals| over that box, with what it assumes and the
        operations that contribute most (docs/python.md, "How accurate is
        my code"); where the verdict is not EXACT_EQUALITY or
        ALGEBRAIC_EQUALITY, or no bound can be proven, it says why there is
        none.

        >>> with quorlin.Context() as ctx:
        ...     squares = "def f(x):\\n    return sum(x[i] ** 2 for i in range(len(x)))\\n"
        ...     ctx.verify_code(r"\\sum_{i=1}^{n} x_{i}^{2}", squares, rename={"n_x": "n"}).status
        <Status.EXACT_EQUALITY: 1>
        """
        return verify_code(self, theory, code, readings=readings, functions=functions, rename=rename, entry=entry,
                           constants=constants, ranges=ranges, arbitrary=arbitrary, preconditions=preconditions,
                           present=present)
