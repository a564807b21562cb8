"""The package's side of the C interface's conventions: the text and JSON
arguments handed to the library, the strings it returns (copied, then freed
at once), a NULL answer turned into the context's error, and the owner of
one library handle (``_Owned``), which frees it exactly once: in
``close()`` or, failing that, when the object is collected.

It imports only the library's loader, the errors and the TeX notation table,
so that the core (``_api``) and every layer above it read the same rules.
"""

from __future__ import annotations

import collections.abc
import ctypes
import json
import threading
from typing import Any, Callable, Dict, Iterable, List, Optional, Type, TypeVar, Union

from . import _library
from ._paper_tex import with_hint
from .errors import error_for

#: JSON given as a value (a dict, list, number...) or as JSON text.
JsonInput = Union[Dict[str, Any], List[Any], str, bytes]

_T = TypeVar("_T", bound="_Owned")
_R = TypeVar("_R")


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


def _clipped(text: object, limit: int = 100) -> str:
    text = str(text)
    return text if len(text) <= limit else text[: limit - 3] + "..."


def _short(text: str, limit: int = 60) -> str:
    return repr(_clipped(text, limit))
