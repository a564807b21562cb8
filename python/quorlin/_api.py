"""Contexts, formulas, results, semantic objects and functions over the C
interface.

Every handle the library returns is owned by one Python object, which frees
it exactly once: in ``close()`` or, failing that, when the object is
collected. Strings the library returns are copied and freed at once.

This is the package's core: it imports only the layer below it (the
library's loader, the errors and the TeX notation table of ``_paper_tex``)
and never a front end. The front ends above it (the readings of paper TeX,
the extractor of Python code, the code verdict) reach it, not it them: a
formula a front end read under assumptions is a :class:`FormulaWithAssumptions`,
and the heads of the assumptions they write are named here. The Context a
user gets is this one extended by the code verdict, which adds
``verify_code``.
"""

from __future__ import annotations

import collections.abc
import ctypes
import enum
import json
import threading
from contextlib import contextmanager
from typing import Any, Callable, Dict, Iterable, Iterator, List, Mapping, Optional, Set, Tuple, Type, TypeVar, Union

from . import _library
from ._display import shown_tex
from ._floating_point import summary, summary_latex
from ._paper_tex import with_hint
from .errors import ContextBusyError, ContextClosedError, QuorlinError, UnresolvedError, error_for

__all__ = ["Status", "Context", "Formula", "Result", "SemanticObject", "Function"]

#: JSON given as a value (a dict, list, number...) or as JSON text.
JsonInput = Union[Dict[str, Any], List[Any], str, bytes]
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


def _encode(text: Union[str, bytes], what: str) -> bytes:
    """The bytes handed to the library for a text argument.

    A str is written as UTF-8; lone surrogates are written as they stand, so
    that the library itself refuses the text as not UTF-8. Bytes are passed
    as they are (the library checks that they are UTF-8). A NUL character
    would end the C string early, so it is refused here.
    """
    if isinstance(text, str):
        data = text.encode("utf-8", "surrogatepass")
    elif isinstance(text, (bytes, bytearray, memoryview)):
        data = bytes(text)
    else:
        raise TypeError(f"{what} must be str or bytes, not {type(text).__name__}")
    if b"\0" in data:
        raise ValueError(f"{what} holds a NUL character, which a C string cannot carry")
    return data


def _json_argument(value: Any, what: str) -> bytes:
    """A JSON argument: text as it stands, any other value written as JSON."""
    if isinstance(value, (str, bytes, bytearray, memoryview)):
        return _encode(value, what)
    if value is None:
        raise TypeError(f"{what} must be a JSON value or JSON text, not None (JSON's null is the text \"null\")")
    if isinstance(value, (dict, list, tuple, int, float, bool)):
        try:
            return _encode(json.dumps(value, ensure_ascii=False, allow_nan=False, separators=(",", ":")), what)
        except RecursionError:
            raise ValueError(f"{what} nests too deeply to be written as JSON") from None
    raise TypeError(f"{what} must be a JSON value or JSON text, not {type(value).__name__}")


def _optional_json(value: Any, what: str) -> Optional[bytes]:
    """None for no text (NULL), else as _json_argument."""
    return None if value is None else _json_argument(value, what)


def _take_string(address: Optional[int]) -> Optional[str]:
    """Copies a string the library returned and frees it; None for NULL."""
    if address is None:
        return None
    lib = _library.library()
    try:
        return ctypes.string_at(address).decode("utf-8", "surrogateescape")
    finally:
        lib.qz_string_free(address)


#: How the assumption naming the free names a verification paired across
#: spellings begins ("FREE_NAMES_PAIRED_BY_ORDER: a=rate_b, b=rate_a").
_PAIRED_BY_ORDER = "FREE_NAMES_PAIRED_BY_ORDER: "

#: How the assumption of a paper reading's entry begins ("READING
#: IMPLICIT_PRODUCT: 2\pi r read as 2·\pi·r").
_READING = "READING "


#: How the assumption naming the code a verdict was read from begins
#: ("EXTRACTED: source sha256 <hex>, function <name>, read as <TeX>"), as
#: the code verdict writes it.
EXTRACTED = "EXTRACTED: "

#: How the assumption of one decision taken reading code begins ("EXTRACTION
#: INDEX_CONVENTION: line 3: ..."), as the extractor's Decision writes it.
DECISION = "EXTRACTION "


def extracted_parts(assumption: str) -> Tuple[str, str]:
    """The source's SHA-256 and the function's name an EXTRACTED assumption
    names."""
    head = assumption[len(EXTRACTED):].split(", read as ", 1)[0]
    digest, _, function = head.partition(", function ")
    return digest[len("source sha256 "):], function


#: How the assumption naming the names a caller renamed with verify_pair's
#: ``rename`` begins ("NAMES_RENAMED_BY_CALLER: p=a, q=b").
_RENAMED_BY_CALLER = "NAMES_RENAMED_BY_CALLER: "

# The characters a name may hold to be written plain in an assumption; any
# other name (empty, or holding another ASCII character) is written as a JSON
# string, as the library writes the names it pairs by order.
_PLAIN_NAME = frozenset("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_.")


def _spelled(name: str) -> str:
    """A name as an assumption lists it: plain, or a JSON string."""
    if name and all(character in _PLAIN_NAME or ord(character) > 0x7F for character in name):
        return name
    return json.dumps(name, ensure_ascii=False)


def _renaming_assumption(rename: Mapping[str, str]) -> Optional[str]:
    """The assumption a verdict on names renamed by ``rename`` rests on: each
    pair as the implementation's name = the theory's, in the mapping's order;
    None when it renames nothing (no key, or each mapped to itself)."""
    pairs = [f"{_spelled(old)}={_spelled(new)}" for old, new in rename.items() if old != new]
    return _RENAMED_BY_CALLER + ", ".join(pairs) if pairs else None


def _renamed(value: Any, rename: Mapping[str, str]) -> Any:
    """A copy of the JSON value with every free name that ``rename`` maps (the
    "name" of a FreeVariable or IndexedValue node) replaced by its image, all
    at once, so that names may be swapped."""
    if isinstance(value, dict):
        copy = {key: _renamed(member, rename) for key, member in value.items()}
        name = value.get("name")
        if value.get("op") in ("FreeVariable", "IndexedValue") and isinstance(name, str) and name in rename:
            copy["name"] = rename[name]
        return copy
    if isinstance(value, (list, tuple)):
        return [_renamed(element, rename) for element in value]
    return value


def _free_names(value: Any, names: Set[str]) -> Set[str]:
    """Adds to ``names`` the free names of the JSON value, those ``_renamed``
    renames (the "name" of each FreeVariable and IndexedValue node)."""
    if isinstance(value, dict):
        name = value.get("name")
        if value.get("op") in ("FreeVariable", "IndexedValue") and isinstance(name, str):
            names.add(name)
        for member in value.values():
            _free_names(member, names)
    elif isinstance(value, (list, tuple)):
        for element in value:
            _free_names(element, names)
    return names


def _pairs(assumption: str) -> List[Any]:
    """The (theory, implementation) names a pairing assumption lists after
    its code: each plain, or a JSON string where it is not."""
    text, pairs, decoder = assumption[len(_PAIRED_BY_ORDER):], [], json.JSONDecoder()

    def name(at: int) -> Any:
        if text.startswith('"', at):
            return decoder.raw_decode(text, at)
        end = at
        while end < len(text) and text[end] not in "=,":
            end += 1
        return text[at:end], end

    at = 0
    while at < len(text):
        theory, at = name(at)
        implementation, at = name(at + 1)  # after the "="
        pairs.append((theory, implementation))
        at += 2  # after the ", "
    return pairs


def _last_error(lib: ctypes.CDLL, context: Optional[int]) -> Optional[str]:
    return _take_string(lib.qz_context_last_error(context)) if context else None


def _check(result: Optional[int], lib: ctypes.CDLL, context: Optional[int]) -> int:
    """``result`` when not NULL; else raises the context's last error."""
    if result is None:
        raise error_for(_last_error(lib, context))
    return result


def _check_tex(result: Optional[int], lib: ctypes.CDLL, context: Optional[int], tex: Union[str, bytes]) -> int:
    """``_check`` for a formula read from ``tex``: the error raised carries
    the hint of docs/tex.md's table for the form it refused."""
    if result is None:
        raise with_hint(error_for(_last_error(lib, context)), tex)
    return result


_T = TypeVar("_T", bound="_Owned")
_C = TypeVar("_C", bound="Context")
_R = TypeVar("_R")


class _Owned:
    """An object owning one library handle, freed once by ``close()`` or
    when the object is collected.

    The handle has exactly one owner: objects are made only by ``_own``,
    from a handle the library has just returned, never from a number a
    caller passes. They never change, so a copy or deep copy is the object
    itself; a pickle would carry an address that means nothing elsewhere,
    so pickling is refused with what to keep instead.

    Every use of the handle is counted (``_pin`` and ``_unpin``), so a close
    never frees it under a use: one on another thread, or one on the same
    thread that code run inside the use closes it from (a mapping's
    ``items()``, a finalizer, a gc callback, a signal handler). Such a close
    marks the object closed at once, so that later uses raise, and the last
    use to end frees the handle."""

    _free_name = ""
    #: How a caller makes one, named when a handle is passed to the class.
    _made_by = ""
    #: What to keep in place of a pickle.
    _keep = ""
    #: The handle; None once closed.
    _handle: Optional[int] = None
    #: A closed object's handle, freed when the uses under way end.
    _closing: Optional[int] = None
    #: How many uses of the handle are under way.
    _uses = 0
    _free: Callable[[int], None]
    _lock: threading.Lock

    def __init__(self, *args: Any, **kwargs: Any) -> None:
        raise TypeError(f"quorlin.{type(self).__name__} is not made by calling the class: {self._made_by}")

    @classmethod
    def _own(cls: Type[_T], handle: int) -> _T:
        """The owner of a handle the library has just returned."""
        owner = cls.__new__(cls)
        # Kept so that freeing at interpreter exit does not depend on module
        # globals that may already be gone.
        owner._free = getattr(_library.library(), cls._free_name)
        owner._lock = threading.Lock()
        owner._handle = handle
        return owner

    def __copy__(self: _T) -> _T:
        return self

    def __deepcopy__(self: _T, memo: Dict[int, Any]) -> _T:
        return self

    def __reduce_ex__(self, protocol: Any) -> Any:
        raise TypeError(f"a quorlin.{type(self).__name__} cannot be pickled: it is a handle into this process's "
                        f"library; {self._keep}")

    def _pin(self) -> int:
        """Starts a use of the handle and returns it; the caller ends the
        use with ``_unpin()``. A closed object raises ValueError."""
        with self._lock:
            handle = self._handle
            if handle is None:
                raise ValueError(f"this {type(self).__name__} is closed")
            self._uses += 1
        return handle

    def _unpin(self) -> None:
        """Ends a use; the last use of a closed object frees its handle."""
        handle = None
        with self._lock:
            self._uses -= 1
            if self._uses == 0:
                handle, self._closing = self._closing, None
        if handle is not None:
            self._release(handle)

    def _read(self, call: Callable[[int], _R]) -> _R:
        """``call(handle)`` under a use of the handle."""
        handle = self._pin()
        try:
            return call(handle)
        finally:
            self._unpin()

    def _release(self, handle: int) -> None:
        """Frees the handle: once, when it is closed and no use is under way."""
        self._free(handle)

    def close(self) -> None:
        """Frees the handle; later uses raise ValueError. A close while the
        handle is in use (a read on another thread, or the call that code
        running on this thread closes it from) marks the object closed now
        and leaves the free to the last use, when it ends. Closing twice, or
        from two threads at once, frees it once."""
        with self._lock:
            handle, self._handle = self._handle, None
            if handle is not None and self._uses:
                self._closing, handle = handle, None
        if handle is not None:
            self._release(handle)

    def __del__(self) -> None:
        # An object whose making failed (the class called directly) has no
        # lock and nothing to free.
        if "_lock" in self.__dict__:
            try:
                self.close()
            except Exception:
                pass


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
                           arbitrary_functions: Iterable[str] = ()) -> "Result":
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
        UNRESOLVED verdict to DIVERGED. ``result`` is left open and
        unchanged; the caller closes it."""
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
        data = _json_argument(parts, "caller parts")

        def add(handle: int) -> "Result":
            with self._use() as context:
                made = self._lib.qz_result_with_caller_parts(context, handle, data)
                return Result._own(_check(made, self._lib, context))
        return result._read(add)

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


def _reading_assumptions(*sides: Any) -> List[str]:
    """The assumptions the readings of the sides read with assumptions (a
    PaperFormula's) rest on, the theory's first."""
    return [text for side in sides if isinstance(side, FormulaWithAssumptions) for text in side.assumptions]


def _arbitrary_names(arbitrary: Union[str, Iterable[str]]) -> List[str]:
    """The names ``arbitrary=`` gives, a str standing for one name as in
    ``functions=``; the library refuses the names it cannot take
    arbitrary."""
    if isinstance(arbitrary, str):
        return [arbitrary]
    names = None
    if isinstance(arbitrary, collections.abc.Iterable) and not isinstance(
            arbitrary, (bytes, bytearray, collections.abc.Mapping)):
        names = list(arbitrary)
    if names is None or not all(isinstance(name, str) for name in names):
        raise TypeError("arbitrary must name functions: a str or an iterable of str, such as ('f',)")
    return names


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
    def shown(context: Context) -> str:
        def render(expression: Any) -> str:
            response = context.kernel({"kernel": "B", "operation": "RENDER_TEX", "expression": expression})
            tex: str = response["result"]["tex"]
            return tex
        return shown_tex(ir, render)
    try:
        return _with_context(ctx, shown)
    except QuorlinError:
        return library_tex()


def _clipped(text: object, limit: int = 100) -> str:
    text = str(text)
    return text if len(text) <= limit else text[: limit - 3] + "..."


def _short(text: str, limit: int = 60) -> str:
    return repr(_clipped(text, limit))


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
