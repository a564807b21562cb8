"""Finding and loading libquorlin.so, and the ctypes declarations of its exports.

Nothing here runs at import time: the library is loaded by :func:`load_library`
or by the first call that needs it.
"""

from __future__ import annotations

import ctypes
import os
import threading
from pathlib import Path
from typing import List, Optional, Tuple, Union

__all__ = ["LibraryNotFoundError", "load_library", "library"]

# The interface version this package is written against (QZ_ABI_VERSION).
ABI_VERSION = 1

# The name the system's loader is asked for: the soname of an installed copy.
SYSTEM_NAME = "libquorlin.so.0"

_handle = ctypes.c_void_p
# Returned strings are taken as addresses, not as Python bytes, so that each
# one can be copied and then given back to qz_string_free exactly once.
_string = ctypes.c_void_p
_text = ctypes.c_char_p
_int32 = ctypes.c_int32

# Every export of include/quorlin.h: name, result type, argument types.
_DECLARATIONS: Tuple[Tuple[str, object, List[object]], ...] = (
    ("qz_abi_version", _int32, []),
    ("qz_context_create", _handle, []),
    ("qz_context_free", None, [_handle]),
    ("qz_context_last_error", _string, [_handle]),
    ("qz_string_free", None, [_string]),
    ("qz_formula_from_json", _handle, [_handle, _text]),
    ("qz_formula_from_tex", _handle, [_handle, _text]),
    ("qz_formula_free", None, [_handle]),
    ("qz_verify", _handle, [_handle, _handle]),
    ("qz_verify_pair", _handle, [_handle, _handle, _handle]),
    ("qz_audit_ir_json", _handle, [_handle, _text]),
    ("qz_audit_project_ir_json", _handle, [_handle, _text]),
    ("qz_result_status", _int32, [_handle]),
    ("qz_result_to_json", _string, [_handle]),
    ("qz_result_assumptions_json", _string, [_handle]),
    ("qz_result_diagnostics_json", _string, [_handle]),
    ("qz_result_evidence_json", _string, [_handle]),
    ("qz_result_error_json", _string, [_handle]),
    ("qz_result_range_json", _string, [_handle]),
    ("qz_result_theory", _handle, [_handle]),
    ("qz_result_implementation", _handle, [_handle]),
    ("qz_result_to_tex", _string, [_handle]),
    ("qz_result_free", None, [_handle]),
    ("qz_semantic_object_to_json", _string, [_handle]),
    ("qz_semantic_object_to_tex", _string, [_handle]),
    ("qz_semantic_object_free", None, [_handle]),
    ("qz_function_from_json", _handle, [_handle, _text]),
    ("qz_function_from_ir_json", _handle, [_handle, _text, _text]),
    ("qz_function_evaluate_json", _string, [_handle, _handle, _text]),
    ("qz_function_substitute_json", _handle, [_handle, _handle, _text]),
    ("qz_function_inspect_json", _string, [_handle]),
    ("qz_function_to_json", _string, [_handle]),
    ("qz_function_to_tex", _string, [_handle]),
    ("qz_function_free", None, [_handle]),
    ("qz_result_theory_function", _handle, [_handle]),
    ("qz_result_implementation_function", _handle, [_handle]),
    ("qz_result_error_function", _handle, [_handle]),
    ("qz_result_range_lower_function", _handle, [_handle]),
    ("qz_result_range_upper_function", _handle, [_handle]),
    ("qz_result_to_audit_bundle_json", _string, [_handle, _handle, _text, _text, _text]),
    ("qz_result_with_caller_parts", _handle, [_handle, _handle, _text]),
    ("qz_kernel_execute_json", _string, [_handle, _text]),
)


#: The last line of the error that no place held a usable library: what to
#: do about it.
WHAT_TO_DO = ("set QUORLIN_LIBRARY to the path of libquorlin.so (a build writes build/libquorlin.so), or install "
              "the library where the system's loader finds it")


class LibraryNotFoundError(ImportError):
    """No usable libquorlin.so was found.

    ``places`` lists every place, in the order they were tried, each with
    the reason it was refused, or why it was not tried (QUORLIN_LIBRARY not
    set, a package that sits in no checkout and so has no build folder).
    """

    def __init__(self, places: List[Tuple[str, str]], what_to_do: str = WHAT_TO_DO) -> None:
        self.places = list(places)
        lines = "\n".join(f"  {place}: {reason}" for place, reason in self.places)
        super().__init__("libquorlin could not be loaded; places tried:\n" + lines + "\n" + what_to_do)


_lock = threading.Lock()
_loaded: Optional[ctypes.CDLL] = None
_loaded_from: Optional[str] = None


def _checkout_library() -> Path:
    """python/../build/libquorlin.so of the checkout this package sits in."""
    return Path(__file__).resolve().parent.parent.parent / "build" / "libquorlin.so"


def _declare(candidate: ctypes.CDLL) -> None:
    """Declares every export on ``candidate``; raises OSError for a library
    that is not libquorlin of this interface version."""
    for name, restype, argtypes in _DECLARATIONS:
        try:
            function = getattr(candidate, name)
        except AttributeError:
            raise OSError(f"not libquorlin: it has no {name}") from None
        function.restype = restype
        function.argtypes = argtypes
    version = candidate.qz_abi_version()
    if version != ABI_VERSION:
        raise OSError(f"interface version {version}, this package reads version {ABI_VERSION}")


def _places(path: Union[str, "os.PathLike[str]", None]) -> List[Tuple[str, str, Optional[str]]]:
    """The places to try, in order, each with the name it is known by and,
    for a place not to be tried, why not (None for one to try). The places
    a caller may have expected are named even when not tried, so that the
    error says where to put the library."""
    places: List[Tuple[str, str, Optional[str]]] = []
    if path is not None:
        places.append(("the path passed", os.fspath(path), None))
    from_environment = os.environ.get("QUORLIN_LIBRARY")
    if from_environment:
        places.append(("QUORLIN_LIBRARY", from_environment, None))
    else:
        places.append(("QUORLIN_LIBRARY", "", "not set"))
    checkout_library = _checkout_library()
    # Only a package that sits in a checkout (beside include/quorlin.h) has
    # a build folder to look in; an installed one does not.
    header = checkout_library.parent.parent / "include" / "quorlin.h"
    places.append(("the checkout's build folder", str(checkout_library),
                   None if header.exists() else f"not looked in: this package sits in no checkout (no {header})"))
    places.append(("the system's loader", SYSTEM_NAME, None))
    return places


def load_library(path: Union[str, "os.PathLike[str]", None] = None) -> ctypes.CDLL:
    """Loads libquorlin and returns it; later calls return the same library.

    The places tried, in order: ``path``, the environment variable
    ``QUORLIN_LIBRARY``, ``python/../build/libquorlin.so`` when this package
    sits in a checkout, then the system's loader (an installed
    ``libquorlin.so.0``). The first that loads and has every export of
    interface version 1 is used. When none does, raises
    :class:`LibraryNotFoundError` (an ImportError) listing every place tried
    and why it was refused, QUORLIN_LIBRARY and the build folder named even
    when they were not tried, and what to do.

    Once a library is loaded it stays: calling again with another ``path``
    raises LibraryNotFoundError rather than mixing handles of two libraries.
    """
    global _loaded, _loaded_from
    with _lock:
        if _loaded is not None:
            if path is not None and os.path.realpath(os.fspath(path)) != os.path.realpath(_loaded_from or ""):
                raise LibraryNotFoundError(
                    [(f"the path passed, {os.fspath(path)}", f"a library is already loaded from {_loaded_from}")],
                    "a process uses one library: load the other in a new process")
            return _loaded
        tried: List[Tuple[str, str]] = []
        for where, name, not_tried in _places(path):
            label = f"{where}, {name}" if name else where
            if not_tried is not None:
                tried.append((label, not_tried))
                continue
            if "/" in name and not os.path.exists(name):
                tried.append((label, "no such file"))
                continue
            try:
                candidate = ctypes.CDLL(name)
                _declare(candidate)
            except OSError as error:
                tried.append((label, str(error)))
                continue
            _loaded, _loaded_from = candidate, name
            return candidate
        raise LibraryNotFoundError(tried)


def library() -> ctypes.CDLL:
    """The loaded library, loading it from the default places when needed."""
    loaded = _loaded
    return loaded if loaded is not None else load_library()


def loaded_from() -> Optional[str]:
    """Where the loaded library came from; None before it is loaded."""
    return _loaded_from
