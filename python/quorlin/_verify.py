"""Verification on a context: a formula on its own (``verify``), a theory
against an implementation (``verify_pair``, with the caller's renaming and
the functions it takes arbitrary), and what a front end of this package
adds to a result (``_with_caller_parts``). This layer's :class:`Context`
is the core's with these methods; the code verdict extends it with
``verify_code``.
"""

from __future__ import annotations

import collections.abc
import json
from typing import Any, Dict, Iterable, List, Mapping, Optional, Tuple, Union

from . import _api
from ._api import Formula, FormulaInput, FormulaWithAssumptions, Result
from ._assumption_texts import _free_names, _renamed, _renaming_assumption
from ._handles import _arbitrary_names, _check, _check_tex, _encode, _json_argument


class Context(_api.Context):
    # The core's docstring, read on the Context the package exports.
    __doc__ = _api.Context.__doc__

    def _formula(self, handle: int, value: FormulaInput, made: List[int], used: List["Formula"]) -> int:
        """The handle of a formula argument, reading TeX or IR into a new
        formula whose handle is added to ``made`` for the caller to free. A
        Formula's handle is in use until the call ends (``_end_call``), so
        closing it meanwhile (from a mapping's items(), say) cannot free it
        under the call."""
        if isinstance(value, FormulaWithAssumptions):
            value = value.formula
        if isinstance(value, Formula):
            formula = value._pin()
            used.append(value)
            return formula
        if isinstance(value, (str, bytes, bytearray, memoryview)):
            formula = self._lib.qz_formula_from_tex(handle, _encode(value, "a formula's TeX"))
            made.append(_check_tex(formula, self._lib, handle, value))
        elif isinstance(value, dict):
            formula = self._lib.qz_formula_from_json(handle, _json_argument(value, "a formula's IR"))
            made.append(_check(formula, self._lib, handle))
        else:
            raise TypeError(f"a formula must be a Formula, a PaperFormula, TeX text or an IR dict, not "
                            f"{type(value).__name__}")
        return formula

    def verify(self, theory: FormulaInput, implementation: Optional[FormulaInput] = None) -> "Result":
        """Verifies ``implementation`` against ``theory`` (as verify_pair).

        Given one formula alone, answers the library's unresolved result for a
        lone formula: a verification needs an independent theory and
        implementation.
        """
        if implementation is not None:
            return self.verify_pair(theory, implementation)
        lib = self._lib
        made: List[int] = []
        used: List[Formula] = []
        handle = self._acquire()
        try:
            formula = self._formula(handle, theory, made, used)
            result = Result._own(_check(lib.qz_verify(handle, formula), lib, None))
        finally:
            self._end_call(made, used)
        return self._with_assumptions(result, _reading_assumptions(theory))

    def _with_assumptions(self, result: "Result", assumptions: List[str],
                          arbitrary: Optional[List[str]] = None) -> "Result":
        """``result`` with assumptions a front end adds after its own (the
        caller's renaming, the paper readings of its sides) and the
        functions the caller takes arbitrary: a new result, ``result``
        closed; ``result`` itself when there are none."""
        if not assumptions and not arbitrary:
            return result
        try:
            return self._with_caller_parts(result, assumptions=assumptions, arbitrary_functions=arbitrary or ())
        finally:
            result.close()

    def _end_call(self, made: List[int], used: List["Formula"]) -> None:
        """Ends a call on formulas: frees the formulas read for it, ends the
        uses of the Formula arguments and releases the context."""
        try:
            for temporary in made:
                self._lib.qz_formula_free(temporary)
            for formula in used:
                formula._unpin()
        finally:
            self._leave()

    def _with_names(self, implementation: FormulaInput, rename: Mapping[str, str]) -> Dict[str, Any]:
        """The implementation as IR, or as a document keeping its version,
        with its free names renamed by ``rename``."""
        if not isinstance(rename, collections.abc.Mapping) or not all(
                isinstance(old, str) and isinstance(new, str) for old, new in rename.items()):
            raise TypeError("rename must map names of the implementation to names of the theory, each a str")
        if isinstance(implementation, FormulaWithAssumptions):
            implementation = implementation.formula
        if isinstance(implementation, dict):
            ir = implementation
        elif isinstance(implementation, Formula):
            side = json.loads(implementation.to_json())
            ir = side["ir"]
        elif isinstance(implementation, (str, bytes, bytearray, memoryview)):
            formula = self.formula_from_tex(implementation)
            try:
                side = json.loads(formula.to_json())
            finally:
                formula.close()
            ir = side["ir"]
        else:
            raise TypeError(f"a formula must be a Formula, TeX text or an IR dict, not {type(implementation).__name__}")
        # A key that names no free name would rename nothing, silently: a
        # mapping written for another implementation is refused instead.
        names = _free_names(ir, set())
        unknown = [old for old in rename if old not in names]
        if unknown:
            raise ValueError(f"rename maps {', '.join(map(repr, unknown))}, which the implementation does not hold "
                             "as a free name (no FreeVariable or IndexedValue of that name)")
        if ir is implementation:
            renamed: Dict[str, Any] = _renamed(implementation, rename)
            return renamed
        return {"schema_version": side["schema_version"], "kind": "MATHEMATICAL_IR", "payload": _renamed(ir, rename)}

    def verify_pair(self, theory: FormulaInput, implementation: FormulaInput,
                    rename: Optional[Mapping[str, str]] = None, *,
                    arbitrary: Union[str, Iterable[str]] = ()) -> "Result":
        """Compares a theory with an implementation and returns the Result.

        Each side is a :class:`Formula`, a :class:`~quorlin.PaperFormula`
        (what :func:`~quorlin.read_paper` returns: its readings are among the
        result's assumptions, the theory's first), TeX text or an IR dict. The status is
        one of four: EXACT_EQUALITY (the same formula read together),
        ALGEBRAIC_EQUALITY (equal exact algebraic normal forms, under the
        conditions the assumptions list), DIVERGED (a point where the values
        provably differ is in the evidence) or UNRESOLVED (nothing claimed).
        ``result.proven_equal`` is True for the first two; a Result has no
        truth value of its own.

        Free names that only one side uses are paired in the order they
        first appear in the sides' canonical forms (commutative operands
        sorted), and the result's assumptions then name every pair, the
        theory's name first ("FREE_NAMES_PAIRED_BY_ORDER: a=rate_b,
        b=rate_a"). ``rename`` states the pairing instead: it maps names of
        the implementation to names of the theory, and the implementation's
        free names (of FreeVariable and IndexedValue nodes) are renamed by it,
        all at once, before the two are compared. The verdict then rests on
        that renaming, and the result's assumptions say so after the
        library's own: "NAMES_RENAMED_BY_CALLER: rate_a=a, rate_b=b", each
        pair as the implementation's name and the theory's, in the mapping's
        order (a name mapped to itself renames nothing and is left out).

        ``arbitrary`` names the functions the formula leaves arbitrary (the
        ``f`` of a quadrature rule): where the pair would stay UNRESOLVED
        because a side calls them, the witness search gives them values of
        its own choosing, the same value for the same argument on both
        sides, and a point where the sides differ is DIVERGED, its witness
        listing the values given ("function_values") and the assumptions
        saying the witness holds for any function with them
        ("ARBITRARY_FUNCTION: f taken arbitrary; ..."). A proof or an
        UNRESOLVED verdict without such a point stands. A name with a
        meaning of its own (``factorial``, ``sinc``, ``sqrt``, ...), empty,
        named twice or called by neither side is refused
        (InvalidSemanticDocumentError).

        >>> with quorlin.Context() as ctx:
        ...     ctx.verify_pair("a - b", "p - q", rename={"p": "a", "q": "b"}).assumptions
        ['NAMES_RENAMED_BY_CALLER: p=a, q=b']
        >>> with quorlin.Context() as ctx:
        ...     ctx.verify_pair("f(x) + f(y)", "2·f(x)", arbitrary="f").status
        <Status.DIVERGED: 2>
        """
        names = _arbitrary_names(arbitrary)
        result, assumptions = self._compare(theory, implementation, rename)
        # The verdict rests on the caller's renaming and on the paper
        # readings of its sides: the library adds them to the result's
        # assumptions, so every road it writes the result on (its JSON, the
        # certificate, the function views, the bundle) says so.
        return self._with_assumptions(result, assumptions, names)

    def _compare(self, theory: FormulaInput, implementation: FormulaInput,
                 rename: Optional[Mapping[str, str]]) -> Tuple["Result", List[str]]:
        """The library's verdict on the pair (implementation renamed by
        ``rename``), and the assumptions it rests on that the package adds
        after the library's own: the renaming, then the paper readings of
        the sides. The caller adds them (``_with_caller_parts``) and closes
        the result."""
        readings = _reading_assumptions(theory, implementation)
        renaming = None
        if rename is not None:
            try:
                implementation = self._with_names(implementation, rename)
            except RecursionError:
                raise ValueError("the implementation nests too deeply to be renamed") from None
            renaming = _renaming_assumption(rename)
        lib = self._lib
        made: List[int] = []
        used: List[Formula] = []
        handle = self._acquire()
        try:
            left = self._formula(handle, theory, made, used)
            right = self._formula(handle, implementation, made, used)
            result = Result._own(_check(lib.qz_verify_pair(handle, left, right), lib, None))
        finally:
            self._end_call(made, used)
        return result, ([] if renaming is None else [renaming]) + readings

    def _with_caller_parts(self, result: "Result", *, assumptions: Iterable[str] = (),
                           reconstruction: Any = None, unresolved_reason: Optional[str] = None,
                           floating_point: Optional[Mapping[str, Any]] = None,
                           arbitrary_functions: Iterable[str] = (),
                           function_parameters: Iterable[str] = (),
                           code_arguments: Optional[Mapping[str, Any]] = None,
                           binomial_coefficients: bool = False) -> "Result":
        """A new Result: ``result`` with what a front end of this package
        adds to it (qz_result_with_caller_parts), so that the library writes
        the additions on every road, the certificate and the audit bundle
        included. ``assumptions`` are appended after the result's own;
        ``reconstruction`` (a reconstruction record as the kernel's
        RECONSTRUCT answers it, a dict or JSON text) becomes its
        reconstruction; ``unresolved_reason`` makes it UNRESOLVED and joins
        its diagnostics; ``floating_point`` ({"ranges", "implementation"} or
        {"ranges", "refusal"}) makes its error the bound of the code's
        rounding error over the ranges; ``arbitrary_functions`` names the
        functions the witness search gives values, which may raise an
        UNRESOLVED verdict to DIVERGED; ``function_parameters`` names those
        the code receives as parameters, taken arbitrary where both sides
        call them; ``code_arguments`` (the witness's values as the code
        takes them, by parameter) becomes the "code_arguments" of the
        evidence item holding the witness's point; ``binomial_coefficients``
        states that every n!/(k!·(n-k)!) of both sides is a binomial
        coefficient (math.comb, \\binom), 0 where k > n, which may raise an
        UNRESOLVED verdict to DIVERGED at such a point. ``result`` is left
        open and unchanged; the caller closes it."""
        if not isinstance(result, Result):
            raise TypeError(f"result must be a quorlin.Result, not {type(result).__name__}")
        texts = None if isinstance(assumptions, (str, bytes)) else list(assumptions)
        if texts is None or not all(isinstance(text, str) for text in texts):
            raise TypeError("assumptions must be an iterable of str (a list or tuple of texts)")
        if unresolved_reason is not None and not isinstance(unresolved_reason, str):
            raise TypeError(f"unresolved_reason must be a str or None, not {type(unresolved_reason).__name__}")
        parts: Dict[str, Any] = {"assumptions": texts}
        if reconstruction is not None:
            if isinstance(reconstruction, (str, bytes, bytearray)):
                reconstruction = json.loads(reconstruction)
            parts["reconstruction"] = reconstruction
        if unresolved_reason is not None:
            parts["unresolved_reason"] = unresolved_reason
        if floating_point is not None:
            parts["floating_point"] = floating_point
        arbitrary = _arbitrary_names(arbitrary_functions)
        if arbitrary:
            parts["arbitrary_functions"] = arbitrary
        parameters = list(function_parameters)
        if parameters:
            parts["function_parameters"] = parameters
        if code_arguments is not None:
            parts["code_arguments"] = dict(code_arguments)
        if binomial_coefficients:
            parts["binomial_coefficients"] = True
        data = _json_argument(parts, "caller parts")

        def add(handle: int) -> "Result":
            with self._use() as context:
                made = self._lib.qz_result_with_caller_parts(context, handle, data)
                return Result._own(_check(made, self._lib, context))
        return result._read(add)


def _reading_assumptions(*sides: Any) -> List[str]:
    """The assumptions the readings of the sides read with assumptions (a
    PaperFormula's) rest on, the theory's first."""
    return [text for side in sides if isinstance(side, FormulaWithAssumptions) for text in side.assumptions]
