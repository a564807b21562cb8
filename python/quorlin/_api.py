"""Contexts, formulas, results, semantic objects and functions over the C
interface.

Every handle the library returns is owned by one Python object (an
``_Owned``, of ``_handles``), which frees it exactly once. This is the
package's core: it imports only the layer below it (the library's loader,
the errors, the TeX notation table, the handles' conventions and the
assumption texts) and never a front end. The front ends above it (the
readings of paper TeX, the extractor of Python code, the code verdict)
reach it, not it them: a formula a front end read under assumptions is a
:class:`FormulaWithAssumptions`. Its Context reads formulas, runs kernel
requests and makes functions; ``_verify`` extends it with the
verifications, and the code verdict with ``verify_code``: the Context the
package exports.
"""

from __future__ import annotations

import enum
import json
import threading
from contextlib import contextmanager
from typing import Any, Callable, Dict, Iterator, List, Optional, Tuple, TypeVar, Union

from . import _library
from ._assumption_texts import DECISION as DECISION
from ._assumption_texts import EXTRACTED as EXTRACTED
from ._assumption_texts import _PAIRED_BY_ORDER, _READING as _READING
from ._assumption_texts import _free_names as _free_names
from ._assumption_texts import _pairs
from ._assumption_texts import _renamed as _renamed
from ._assumption_texts import _spelled
from ._assumption_texts import extracted_parts
from ._display import _NOTHING, _rewrites, shown_tex
from ._floating_point import summary, summary_latex
from ._handles import _R, JsonInput as JsonInput
from ._handles import _arbitrary_names as _arbitrary_names
from ._handles import _check, _check_tex, _clipped, _encode, _json_argument, _optional_json, _Owned, _short
from ._handles import _take_string as _take_string
from .errors import ContextBusyError, ContextClosedError, QuorlinError, UnresolvedError, error_for

__all__ = ["Status", "Context", "Formula", "Result", "SemanticObject", "Function"]

#: A formula: a Formula, a PaperFormula (or another formula read with
#: assumptions), TeX text (str or UTF-8 bytes) or IR as a dict.
FormulaInput = Union["Formula", "FormulaWithAssumptions", str, bytes, Dict[str, Any]]


class Status(enum.IntEnum):
    """A result's status (the C interface's QZ_Status codes): one of
    EXACT_EQUALITY, ALGEBRAIC_EQUALITY, DIVERGED and UNRESOLVED. The first
    two say the sides were proven equal (``Result.proven_equal``)."""

    #: The two formulas have equal canonical forms and are the same formula
    #: read together.
    EXACT_EQUALITY = 1
    #: At a point named in the evidence their values provably differ.
    DIVERGED = 2
    #: Nothing is claimed.
    UNRESOLVED = 3
    #: Their canonical forms differ, but their exact algebraic normal forms
    #: agree: equal wherever both are defined, under the conditions listed
    #: in the assumptions. This library's addition to the C codes.
    ALGEBRAIC_EQUALITY = 6

    # The name, as print() and str() show it, on every Python version (an
    # IntEnum shows its number from 3.11 on); a number's format ("d", "x",
    # ...) gives the code.
    def __str__(self) -> str:
        return self.name

    def __format__(self, spec: str) -> str:
        if spec and spec[-1] in "bcdeEfFgGnoxX%":
            return format(self.value, spec)
        return format(self.name, spec)


_C = TypeVar("_C", bound="Context")


class FormulaWithAssumptions:
    """A formula a front end of this package read under assumptions a
    verdict on it rests on (the readings of paper TeX make one,
    :class:`~quorlin.PaperFormula`). ``formula`` is the :class:`Formula`;
    ``assumptions`` the texts a verification's result lists after the
    library's own. A Context takes one wherever it takes a formula."""

    __slots__ = ()

    formula: "Formula"

    @property
    def assumptions(self) -> List[str]:
        raise NotImplementedError


class Context:
    """A library context: the place calls store their error text and take
    their working memory from (kept between calls, up to 128 MiB).

    Use it as a context manager, or call ``close()``; a closed context refuses
    further calls with :class:`ContextClosedError`.

    Threads: a context belongs to one thread at a time. A call on a context
    while another thread is inside a call on it, or inside its ``with``
    block, raises :class:`ContextBusyError` instead of corrupting it. Give
    each thread its own context; formulas, results and functions may be
    shared between threads.
    """

    def __init__(self) -> None:
        lib = _library.library()
        handle = lib.qz_context_create()
        if handle is None:
            raise error_for(None)
        self._lib = lib
        self._handle: Optional[int] = handle
        # Held through each call; its owner is the thread inside a call.
        self._guard = threading.RLock()
        # How many calls the thread holding the guard is inside: code run
        # inside a call (a mapping's items(), a finalizer, a gc callback, a
        # signal handler) may make calls of its own, or close the context.
        self._calls = 0
        # The handle of a context closed inside a call, freed when the
        # outermost call returns.
        self._closing: Optional[int] = None
        # The thread inside this context's ``with`` block, and how deep.
        self._owner: Optional[int] = None
        self._depth = 0

    # -- ownership ---------------------------------------------------------

    def _acquire(self) -> int:
        """Takes the context for one call and returns its handle; the caller
        releases ``_guard`` when the call is done."""
        if not self._guard.acquire(blocking=False):
            raise ContextBusyError("this Context is in use by another thread; give each thread its own Context")
        owner = self._owner
        handle = self._handle
        if handle is None or (owner is not None and owner != threading.get_ident()):
            self._guard.release()
            if handle is None:
                raise ContextClosedError("this Context is closed")
            raise ContextBusyError("this Context is entered by another thread; give each thread its own Context")
        self._calls += 1
        return handle

    def _leave(self) -> None:
        """Ends a call begun by ``_acquire``: the outermost call of a context
        closed meanwhile frees its handle, then the guard is released."""
        try:
            self._calls -= 1
            if self._calls == 0 and self._closing is not None:
                handle, self._closing = self._closing, None
                self._lib.qz_context_free(handle)
        finally:
            self._guard.release()

    @contextmanager
    def _use(self) -> Iterator[int]:
        """Holds the context for one call and yields its handle."""
        handle = self._acquire()
        try:
            yield handle
        finally:
            self._leave()

    def __enter__(self: _C) -> _C:
        with self._use():
            self._owner = threading.get_ident()
            self._depth += 1
        return self

    def __exit__(self, *exc: object) -> None:
        with self._guard:
            self._depth -= 1
            if self._depth == 0:
                self._owner = None
        if self._depth == 0:
            self.close()

    def close(self) -> None:
        """Frees the context and the memory it keeps. What its calls returned
        stays valid. Closing twice does nothing.

        Closed from inside a call on this thread (by a mapping's items(), a
        finalizer, a gc callback or a signal handler), the context refuses
        later calls at once and is freed when that call returns; the call
        itself answers. Closed while another thread is inside a call or the
        ``with`` block, it raises ContextBusyError and stays open."""
        if not self._guard.acquire(blocking=False):
            raise ContextBusyError("this Context is in use by another thread and cannot be closed now")
        try:
            owner = self._owner
            if owner is not None and owner != threading.get_ident():
                raise ContextBusyError("this Context is entered by another thread and cannot be closed now")
            handle, self._handle = self._handle, None
            if handle is not None:
                if self._calls:
                    self._closing = handle
                else:
                    self._lib.qz_context_free(handle)
        finally:
            self._guard.release()

    def __del__(self) -> None:
        # Collected only when no call is under way, so nothing is in use.
        handle, self._handle = getattr(self, "_handle", None), None
        if handle is not None:
            try:
                self._lib.qz_context_free(handle)
            except Exception:
                pass

    # A copy would hold the same handle under a guard of its own, and a
    # pickle an address that means nothing elsewhere: make a new Context.
    def __copy__(self) -> "Context":
        raise TypeError("a quorlin.Context cannot be copied: it belongs to one thread at a time; "
                        "make a new Context() instead")

    def __deepcopy__(self, memo: Dict[int, Any]) -> "Context":
        return self.__copy__()

    def __reduce_ex__(self, protocol: Any) -> Any:
        raise TypeError("a quorlin.Context cannot be pickled: it keeps only working memory and the last error; "
                        "make a new Context() where it is needed")

    @property
    def closed(self) -> bool:
        """True once ``close()`` has run."""
        return self._handle is None

    def __repr__(self) -> str:
        return "<quorlin.Context closed>" if self._handle is None else "<quorlin.Context>"

    # -- formulas and verification ----------------------------------------

    def formula_from_tex(self, tex: Union[str, bytes]) -> "Formula":
        """A formula read from TeX on this context (see Formula.from_tex)."""
        with self._use() as handle:
            formula = self._lib.qz_formula_from_tex(handle, _encode(tex, "tex"))
            return Formula._own(_check_tex(formula, self._lib, handle, tex))

    def formula_from_ir(self, ir: JsonInput) -> "Formula":
        """A formula read from IR on this context (see Formula.from_ir)."""
        with self._use() as handle:
            data = _json_argument(ir, "ir")
            return Formula._own(_check(self._lib.qz_formula_from_json(handle, data), self._lib, handle))

    def audit_ir(self, ir: JsonInput) -> "Result":
        """Reads IR and returns an unresolved result carrying its TeX: an
        independent theory is required (qz_audit_ir_json)."""
        with self._use() as handle:
            data = _json_argument(ir, "ir")
            return Result._own(_check(self._lib.qz_audit_ir_json(handle, data), self._lib, handle))

    def audit_project_ir(self, ir: JsonInput) -> "Result":
        """The same as audit_ir (qz_audit_project_ir_json)."""
        with self._use() as handle:
            data = _json_argument(ir, "ir")
            return Result._own(_check(self._lib.qz_audit_project_ir_json(handle, data), self._lib, handle))

    # -- kernel requests ---------------------------------------------------

    def kernel_json(self, request: JsonInput) -> str:
        """Runs one kernel request and returns the response text exactly as
        the library wrote it: {"kernel","operation","result","schema_version"}.

        ``request`` is a dict or JSON text. A refused request raises the
        QuorlinError of the library's text.
        """
        with self._use() as handle:
            data = _json_argument(request, "request")
            text = _take_string(_check(self._lib.qz_kernel_execute_json(handle, data), self._lib, handle))
        assert text is not None
        return text

    def kernel(self, request: JsonInput) -> Dict[str, Any]:
        """Runs one kernel request and returns the response as a dict."""
        response: Dict[str, Any] = json.loads(self.kernel_json(request))
        return response

    # -- functions ---------------------------------------------------------

    # ``call`` runs a function of the library on the context's handle: it
    # returns a handle or NULL, which ctypes gives no static type.
    def _function_call(self, call: Callable[[int], Any]) -> "Function":
        with self._use() as handle:
            return Function._own(_check(call(handle), self._lib, handle))

    def _text_call(self, call: Callable[[int], Any]) -> str:
        with self._use() as handle:
            text = _take_string(_check(call(handle), self._lib, handle))
        assert text is not None
        return text


def _with_context(ctx: Optional[Context], work: Callable[[Context], _R]) -> _R:
    """Runs ``work`` on ``ctx``, or on a context of its own for this call."""
    if ctx is not None:
        if not isinstance(ctx, Context):
            raise TypeError(f"ctx must be a quorlin.Context or None, not {type(ctx).__name__}")
        return work(ctx)
    own = Context()
    try:
        return work(own)
    finally:
        own.close()


class SemanticObject(_Owned):
    """One side of a result: its IR, semantic hash and schema version."""

    _free_name = "qz_semantic_object_free"
    _made_by = "a result gives its sides as Result.theory and Result.implementation"
    _keep = "keep its ir (Formula.from_ir reads it back) or its to_json() text"

    def to_json(self) -> str:
        """{"schema_version","ir","semantic_hash"} as compact JSON text."""
        text = _take_string(self._read(_library.library().qz_semantic_object_to_json))
        if text is None:
            raise error_for(None)
        return text

    def to_tex(self) -> str:
        """The TeX rendering of the IR. Not safe to typeset when the IR comes
        from an untrusted source: names are copied unescaped."""
        text = _take_string(self._read(_library.library().qz_semantic_object_to_tex))
        if text is None:
            raise error_for(None)
        return text

    @property
    def json(self) -> Dict[str, Any]:
        """to_json() as a dict."""
        record: Dict[str, Any] = json.loads(self.to_json())
        return record

    @property
    def ir(self) -> Any:
        """The expression IR."""
        return self.json["ir"]

    @property
    def semantic_hash(self) -> str:
        """The SHA-256 of the canonical form, in hexadecimal."""
        digest: str = self.json["semantic_hash"]
        return digest

    def _shown_tex(self, ctx: Optional[Context] = None) -> str:
        """The TeX the displays show: as to_tex(), integers as integers and
        sums' bounds as written; rendered on ``ctx`` where one is given."""
        return _shown(self.ir, self.to_tex, ctx)

    def _repr_latex_(self) -> str:
        return f"${self._shown_tex()}$"

    def __repr__(self) -> str:
        if self._handle is None:
            return "<quorlin.SemanticObject closed>"
        return f"<quorlin.SemanticObject {_short(self._shown_tex())}>"


def _shown(ir: Any, library_tex: Callable[[], str], ctx: Optional[Context] = None) -> str:
    """The TeX the package's displays show for the formula ``ir``: the
    library's rendering, its integral numbers written as integers and its
    sums' bounds as written (see _display), rendered on ``ctx`` or a context
    of its own; ``library_tex()``, the library's own text, where the
    renderer refuses the copy."""
    rewrites = _rewrites(ir)
    if rewrites == _NOTHING:
        # Nothing to rewrite: the library's own text is the one shown (its
        # renderer's, which RENDER_TEX writes too), with no request made.
        return library_tex()

    def shown(context: Context) -> str:
        def render(expression: Any) -> str:
            response = context.kernel({"kernel": "B", "operation": "RENDER_TEX", "expression": expression})
            tex: str = response["result"]["tex"]
            return tex
        return shown_tex(ir, render, rewrites)
    try:
        return _with_context(ctx, shown)
    except QuorlinError:
        return library_tex()


class Formula(_Owned):
    """A formula read from TeX or from expression IR. Immutable: it may be
    read by several threads at once."""

    _free_name = "qz_formula_free"
    _made_by = "use Formula.from_tex() or Formula.from_ir()"
    _keep = "keep formula.ir, its expression IR, and read it back with Formula.from_ir()"

    #: The formula as a semantic object, made when first asked for.
    _side: Optional[SemanticObject] = None

    @classmethod
    def from_tex(cls, tex: Union[str, bytes], ctx: Optional[Context] = None) -> "Formula":
        """Reads a formula from TeX. The reader is strict: it refuses what it
        could read more than one way (InvalidSemanticDocumentError) and what
        it does not read (UnsupportedNativeComponentError). Without ``ctx`` a
        context of its own is used for this call."""
        return _with_context(ctx, lambda c: c.formula_from_tex(tex))

    @classmethod
    def from_ir(cls, ir: JsonInput, ctx: Optional[Context] = None) -> "Formula":
        """Reads a formula from expression IR (a dict, or JSON text) or a
        whole semantic document. Without ``ctx`` a context of its own is used
        for this call."""
        return _with_context(ctx, lambda c: c.formula_from_ir(ir))

    def _semantic(self, read: Callable[[SemanticObject], _R]) -> _R:
        """``read`` of the formula as a semantic object: the side of its
        comparison with itself, computed once. The formula's handle is in use
        throughout, so a close meanwhile leaves the side to the free."""
        handle = self._pin()
        try:
            side = self._side
            if side is None:
                lib = _library.library()
                result = Result._own(_check(lib.qz_verify_pair(None, handle, handle), lib, None))
                try:
                    side = result.theory
                finally:
                    result.close()
                if side is None:
                    raise error_for(None)
                self._side = side
            return read(side)
        finally:
            self._unpin()

    def to_json(self) -> str:
        """{"schema_version","ir","semantic_hash"} as compact JSON text."""
        return self._semantic(SemanticObject.to_json)

    def to_tex(self) -> str:
        """The library's TeX rendering of the formula (raw: not safe to
        typeset when the IR comes from an untrusted source)."""
        return self._semantic(SemanticObject.to_tex)

    @property
    def ir(self) -> Any:
        """The formula's expression IR."""
        def side_ir(side: SemanticObject) -> Any:
            return side.ir
        return self._semantic(side_ir)

    @property
    def semantic_hash(self) -> str:
        """The SHA-256 of the canonical form, in hexadecimal."""
        return self._semantic(lambda side: side.semantic_hash)

    @property
    def free_names(self) -> Tuple[str, ...]:
        """The formula's free names, sorted: the "name" of each FreeVariable
        and IndexedValue node, the names a caller gives values to and that
        ``verify_pair``'s ``rename`` may map. A sum's or an integral's bound
        variable is not free; an indexed value's name is.

        >>> quorlin.Formula.from_tex(r"\\sum_{i=0}^{n} x_{i} + y").free_names
        ('n', 'x', 'y')
        """
        # The library holds no formula deeper than 123 levels, well within
        # Python's recursion limit.
        return tuple(sorted(_free_names(self.ir, set())))

    def _release(self, handle: int) -> None:
        super()._release(handle)
        side = self.__dict__.pop("_side", None)
        if side is not None:
            side.close()

    def _shown_tex(self) -> str:
        """The TeX the displays show: as to_tex(), integers as integers and
        sums' bounds as written."""
        return self._semantic(SemanticObject._shown_tex)

    def _repr_latex_(self) -> str:
        return f"${self._shown_tex()}$"

    def __repr__(self) -> str:
        if self._handle is None:
            return "<quorlin.Formula closed>"
        return f"<quorlin.Formula {_short(self._shown_tex())}>"


class Result(_Owned):
    """A verification result. Immutable: it may be read by several threads
    at once. Its parts are read from the library when asked for.

    Its ``status`` is one of four: EXACT_EQUALITY, ALGEBRAIC_EQUALITY,
    DIVERGED or UNRESOLVED; ``proven_equal`` is True for the first two. A
    result has no truth value (``bool(result)`` raises TypeError), so that
    ``assert result`` cannot pass a DIVERGED verdict."""

    _free_name = "qz_result_free"
    _made_by = "a Context's verify_pair(), verify(), verify_code(), audit_ir() and audit_project_ir() make one"
    _keep = "keep result.to_json(), the whole result as JSON text"

    def _text(self, name: str) -> str:
        text = _take_string(self._read(getattr(_library.library(), name)))
        if text is None:
            raise error_for(None)
        return text

    def _json_part(self, name: str) -> Any:
        text = self._text(name)
        if text == "":
            raise error_for(None)
        return json.loads(text)

    @property
    def status(self) -> Status:
        """EXACT_EQUALITY, ALGEBRAIC_EQUALITY, DIVERGED or UNRESOLVED."""
        return Status(self._read(_library.library().qz_result_status))

    @property
    def proven_equal(self) -> bool:
        """Whether the two sides were proven equal: the status is
        EXACT_EQUALITY or ALGEBRAIC_EQUALITY.

        >>> import quorlin
        >>> with quorlin.Context() as ctx:
        ...     ctx.verify_pair("x + x", "2·x").proven_equal
        True
        """
        return self.status in (Status.EXACT_EQUALITY, Status.ALGEBRAIC_EQUALITY)

    def __bool__(self) -> bool:
        # A verdict has four values, so ``assert result`` or ``if result:``
        # would pass a DIVERGED one: as NumPy does for an array's ambiguous
        # truth value, the question is refused with the two that answer it.
        try:
            status = f" (this one is {self.status.name})"
        except ValueError:
            status = ""
        raise TypeError(f"the truth value of a quorlin.Result is ambiguous: use result.proven_equal (True for "
                        f"EXACT_EQUALITY and ALGEBRAIC_EQUALITY) or result.status{status}")

    def to_json(self) -> str:
        """The whole result as the library writes it: compact JSON, members
        in declared order."""
        return self._text("qz_result_to_json")

    @property
    def json(self) -> Dict[str, Any]:
        """The whole result as a dict (see to_json)."""
        record: Dict[str, Any] = json.loads(self.to_json())
        return record

    @property
    def tex(self) -> str:
        """The result's LaTeX verification certificate (a fragment without
        preamble). Texts in it are escaped, so it is safe to typeset whatever
        the result holds."""
        return self._text("qz_result_to_tex")

    def assumptions_json(self) -> str:
        """The assumptions as the library's compact JSON array text."""
        return self._text("qz_result_assumptions_json")

    def diagnostics_json(self) -> str:
        """The diagnostics as the library's compact JSON array text."""
        return self._text("qz_result_diagnostics_json")

    def evidence_json(self) -> str:
        """The evidence as the library's compact JSON array text."""
        return self._text("qz_result_evidence_json")

    def error_json(self) -> str:
        """The error member as the library's JSON text; "null" when absent."""
        return self._text("qz_result_error_json")

    def range_json(self) -> str:
        """The range member as the library's JSON text; "null" when absent."""
        return self._text("qz_result_range_json")

    @property
    def assumptions(self) -> List[Any]:
        """The assumptions, as a list."""
        part: List[Any] = self._json_part("qz_result_assumptions_json")
        return part

    @property
    def diagnostics(self) -> List[Any]:
        """The diagnostics, as a list of texts."""
        part: List[Any] = self._json_part("qz_result_diagnostics_json")
        return part

    @property
    def evidence(self) -> List[Any]:
        """The evidence records, as a list of dicts."""
        part: List[Any] = self._json_part("qz_result_evidence_json")
        return part

    @property
    def error(self) -> Optional[Dict[str, Any]]:
        """The error member (an error bound's record); None when absent."""
        part: Optional[Dict[str, Any]] = self._json_part("qz_result_error_json")
        return part

    @property
    def range(self) -> Optional[Dict[str, Any]]:
        """The range member; None when absent."""
        part: Optional[Dict[str, Any]] = self._json_part("qz_result_range_json")
        return part

    def _side(self, name: str) -> Optional[SemanticObject]:
        handle = self._read(getattr(_library.library(), name))
        return None if handle is None else SemanticObject._own(handle)

    @property
    def theory(self) -> Optional[SemanticObject]:
        """A copy of the theory side; None when absent."""
        return self._side("qz_result_theory")

    @property
    def implementation(self) -> Optional[SemanticObject]:
        """A copy of the implementation side; None when absent."""
        return self._side("qz_result_implementation")

    def _function(self, name: str) -> Optional["Function"]:
        handle = self._read(getattr(_library.library(), name))
        return None if handle is None else Function._own(handle)

    def theory_function(self) -> Optional["Function"]:
        """A function of the theory carrying the result's assumptions,
        evidence and provenance; None when there is no theory."""
        return self._function("qz_result_theory_function")

    def implementation_function(self) -> Optional["Function"]:
        """A function of the implementation, as theory_function."""
        return self._function("qz_result_implementation_function")

    def error_function(self) -> Optional["Function"]:
        """A function of the error bound's expression, when the error member
        holds one under a bound status; else None."""
        return self._function("qz_result_error_function")

    def range_lower_function(self) -> Optional["Function"]:
        """A function of the range's lower bound; None when absent."""
        return self._function("qz_result_range_lower_function")

    def range_upper_function(self) -> Optional["Function"]:
        """A function of the range's upper bound; None when absent."""
        return self._function("qz_result_range_upper_function")

    def audit_bundle_json(self, source_context: Any = None, environment: Any = None,
                          artifact_lineage: Any = None, ctx: Optional[Context] = None) -> str:
        """The result sealed as an audit bundle, as the library writes it.

        Each section is a JSON value or JSON text; None gives the empty
        object. The bundle ends with its payload_hash.
        """
        def seal(handle: int) -> str:
            sections = [_optional_json(source_context, "source_context"), _optional_json(environment, "environment"),
                        _optional_json(artifact_lineage, "artifact_lineage")]
            return _with_context(ctx, lambda c: c._text_call(
                lambda h: c._lib.qz_result_to_audit_bundle_json(h, handle, *sections)))
        return self._read(seal)

    def audit_bundle(self, source_context: Any = None, environment: Any = None,
                     artifact_lineage: Any = None, ctx: Optional[Context] = None) -> Dict[str, Any]:
        """audit_bundle_json() as a dict."""
        bundle: Dict[str, Any] = json.loads(self.audit_bundle_json(source_context, environment, artifact_lineage, ctx))
        return bundle

    def _repr_latex_(self) -> str:
        """One formula in math mode: both sides and the status, or the
        result's TeX and the status, or the status alone. The status is
        upright text with its underscore escaped, valid LaTeX and MathJax."""
        theory, implementation = self.theory, self.implementation
        status = r"\mathrm{" + self.status.name.replace("_", r"\_") + "}"
        try:
            if theory is not None and implementation is not None:
                return (rf"${theory._shown_tex()} \text{{ against }} {implementation._shown_tex()} \text{{: }} {status}"
                        rf"{self._pairs_latex()}{self._readings_latex()}{self._extraction_latex()}"
                        rf"{summary_latex(self.error)}$")
            tex = self.json.get("tex")
            return rf"${tex} \text{{: }} {status}$" if isinstance(tex, str) and tex else f"${status}$"
        finally:
            for side in (theory, implementation):
                if side is not None:
                    side.close()

    def _pairs_latex(self) -> str:
        """The names the verdict read as one variable, each pair as the
        theory's name and the implementation's, in the renderer's spelling
        of names; empty when the names matched."""
        pairs = [pair for a in self.assumptions if isinstance(a, str) and a.startswith(_PAIRED_BY_ORDER)
                 for pair in _pairs(a)]
        if not pairs:
            return ""

        def spelled(name: str) -> str:
            variable = Formula.from_ir({"op": "FreeVariable", "name": name})
            try:
                return variable.to_tex()
            finally:
                variable.close()
        shown = r",\ ".join(rf"{spelled(theory)} \leftrightarrow {spelled(implementation)}"
                            for theory, implementation in pairs)
        return rf" \text{{, names paired by order: }} {shown}"

    def _readings_latex(self) -> str:
        """The paper readings the verdict rests on, by name, in the order
        their entries stand; empty when there are none."""
        names: List[str] = []
        for assumption in self.assumptions:
            if isinstance(assumption, str) and assumption.startswith(_READING):
                name = assumption[len(_READING):].split(":", 1)[0]
                if name not in names:
                    names.append(name)
        if not names:
            return ""
        return r" \text{, read with: } " + r",\ ".join(r"\mathrm{" + name.replace("_", r"\_") + "}" for name in names)

    def _extraction_latex(self) -> str:
        """The code the implementation was extracted from (its function, the
        source's SHA-256) and the rules of the decisions taken reading it,
        in the order their entries stand; empty for a result not read from
        code."""
        shown, rules = "", []
        for assumption in self.assumptions:
            if not isinstance(assumption, str):
                continue
            if assumption.startswith(EXTRACTED):
                digest, function = extracted_parts(assumption)
                function = function.replace("_", r"\_")
                shown = (rf" \text{{, extracted from }} \mathtt{{{function}}}"
                         rf" \text{{, source sha256 }} \mathtt{{{digest}}}")
            elif assumption.startswith(DECISION):
                rule = assumption[len(DECISION):].split(":", 1)[0]
                if rule not in rules:
                    rules.append(rule)
        if rules:
            shown += r" \text{, decisions: } " + r",\ ".join(
                r"\mathrm{" + rule.replace("_", r"\_") + "}" for rule in rules)
        return shown

    def __repr__(self) -> str:
        if self._handle is None:
            return "<quorlin.Result closed>"
        # The status and every assumption the verdict rests on: the names it
        # read as one variable, and what the caller assumed before it. The
        # entry naming extracted code is kept long enough to show the
        # expression read from it after the source's digest.
        words = [self.status.name] + [
            f"({_clipped(a, 400 if isinstance(a, str) and a.startswith(EXTRACTED) else 100)})"
            for a in self.assumptions]
        bound = summary(self.error)
        if bound is not None:
            words.append(f"[{bound}]")
        return f"<quorlin.Result {' '.join(words)}>"


class Function(_Owned):
    """A function object: an expression with its parameters, domain,
    assumptions, evidence and provenance. Immutable: it may be read by
    several threads at once."""

    _free_name = "qz_function_free"
    _made_by = "use Function.from_ir() or Function.from_json(); a Result's theory_function() and the like give one"
    _keep = "keep function.to_json(), its record, and read it back with Function.from_json()"

    @classmethod
    def from_ir(cls, ir: JsonInput, metadata: Any = None, ctx: Optional[Context] = None) -> "Function":
        """A function of the free variables of an IR expression. ``metadata``
        may carry "assumptions" (a list of texts), "evidence" (a list) and
        "provenance"."""
        expression = _json_argument(ir, "ir")
        extra = _optional_json(metadata, "metadata")
        return _with_context(ctx, lambda c: c._function_call(
            lambda h: c._lib.qz_function_from_ir_json(h, expression, extra)))

    @classmethod
    def from_json(cls, record: JsonInput, ctx: Optional[Context] = None) -> "Function":
        """A function read from its JSON record (as to_json writes it)."""
        data = _json_argument(record, "record")
        return _with_context(ctx, lambda c: c._function_call(lambda h: c._lib.qz_function_from_json(h, data)))

    def evaluate_json(self, bindings: JsonInput, ctx: Optional[Context] = None) -> str:
        """The value, as the library's JSON text, with ``bindings`` (name to
        value) added to the parameters. A failed evaluation raises
        UnresolvedError; when free names were left without a value, its
        ``missing_names`` lists each and its ``hint`` names them."""
        # The bindings are written while the handle is in use, so that code
        # they run (a mapping's items()) cannot free it under the call.
        sent: List[bytes] = []

        def evaluate(handle: int) -> str:
            sent.append(_json_argument(bindings, "bindings"))
            return _with_context(ctx, lambda c: c._text_call(
                lambda h: c._lib.qz_function_evaluate_json(h, handle, sent[0])))
        try:
            return self._read(evaluate)
        except UnresolvedError as error:
            # The library read the bindings sent as one JSON object to get
            # here. A function closed meanwhile has no record left to name
            # the names from; the library's error stands alone.
            try:
                missing = self._missing_names(json.loads(sent[0]))
            except ValueError:
                missing = ()
            if missing:
                error.missing_names = missing
                plural = "s" if len(missing) > 1 else ""
                error.hint = (f"no value given for the free name{plural} {', '.join(map(_spelled, missing))}: "
                              f"give {'each' if plural else 'it'} a value in the bindings")
                error.args = (f"{error.text}\n{error.hint}",)
            raise

    def _missing_names(self, bindings: Dict[str, Any]) -> Tuple[str, ...]:
        """The function's variables that neither its parameters nor
        ``bindings`` give a value, in the record's order: the library asks a
        value of each before it evaluates anything."""
        record = self.json
        parameters = record.get("parameters") or {}
        return tuple(name for name in record.get("variables") or ()
                     if name not in parameters and name not in bindings)

    def evaluate(self, bindings: Optional[JsonInput] = None, ctx: Optional[Context] = None, **values: Any) -> Any:
        """The value with ``bindings`` (a dict or JSON text) and keyword
        values added to the parameters: ``f.evaluate(x=2)``."""
        if values:
            merged = dict(json.loads(bindings) if isinstance(bindings, (str, bytes)) else (bindings or {}))
            merged.update(values)
            bindings = merged
        return json.loads(self.evaluate_json({} if bindings is None else bindings, ctx))

    def substitute(self, bindings: JsonInput, ctx: Optional[Context] = None) -> "Function":
        """A new function with the bound names replaced in the expression and
        added to the parameters; this one is unchanged."""
        def substitute(handle: int) -> "Function":
            data = _json_argument(bindings, "bindings")
            return _with_context(ctx, lambda c: c._function_call(
                lambda h: c._lib.qz_function_substitute_json(h, handle, data)))
        return self._read(substitute)

    def inspect_json(self) -> str:
        """The summary as the library's JSON text."""
        text = _take_string(self._read(_library.library().qz_function_inspect_json))
        if text is None:
            raise QuorlinError("the function's expression cannot be hashed")
        return text

    def inspect(self) -> Dict[str, Any]:
        """A summary: assumptions, codomain, domain, dtype, evidence,
        numeric_domain, parameters, provenance, semantic_hash, shape, units
        and variables."""
        summary: Dict[str, Any] = json.loads(self.inspect_json())
        return summary

    def to_json(self) -> str:
        """The function's record as compact JSON text."""
        text = _take_string(self._read(_library.library().qz_function_to_json))
        if not text:
            raise error_for(None)
        return text

    @property
    def json(self) -> Dict[str, Any]:
        """to_json() as a dict."""
        record: Dict[str, Any] = json.loads(self.to_json())
        return record

    def to_tex(self) -> str:
        """The TeX rendering of the expression (raw: not safe to typeset
        when the IR comes from an untrusted source)."""
        text = _take_string(self._read(_library.library().qz_function_to_tex))
        if text is None:
            raise error_for(None)
        return text

    def _shown_tex(self) -> str:
        """The TeX the displays show: as to_tex(), integers as integers and
        sums' bounds as written."""
        return _shown(self.json["expression"], self.to_tex)

    def _repr_latex_(self) -> str:
        return f"${self._shown_tex()}$"

    def __repr__(self) -> str:
        if self._handle is None:
            return "<quorlin.Function closed>"
        return f"<quorlin.Function {_short(self._shown_tex())}>"
