"""How far the user's code can stray from the formula in floating point.

``Context.verify_code(..., ranges=...)`` hands the library the box of inputs
the code runs on, with the code as read, each operation recording where it
is written; the library bounds the rounding error of the
code's binary64 evaluation against the formula over the box and states the
bound as the result's error (docs/python.md, "How accurate is my code").
This module checks the ranges, names the calls no bound is asked for, and
shows what comes back; it imports only the table of library functions, so
the core's displays and the code verdict both read it.

``NOT_AS_COMPUTED`` (the table of library functions' rows read as a formula
the library does not compute them by): a bound over that formula would not
bound the call, so none is asked for.
"""

from __future__ import annotations

import collections.abc
import math
import operator
import sys
from typing import Any, Dict, List, Mapping, Optional

from ._functions import NOT_AS_COMPUTED


#: The number of contributors a Result's repr names.
SHOWN_CONTRIBUTORS = 1


def _number(end: Any) -> Any:
    """An end as JSON writes it exactly: a float (NumPy's float64 is one) or
    an integer (NumPy's too, by its index); None for anything else."""
    if isinstance(end, bool):
        return None
    if isinstance(end, (int, float)):
        return end
    try:
        return operator.index(end)
    except TypeError:
        return None


def _digits(integer: int) -> str:
    """How many decimal digits an integer has, counted without writing it
    (Python refuses to write one of more than 4,300)."""
    digits = max(1, math.floor((abs(integer).bit_length() - 1) * math.log10(2)) + 1)
    if abs(integer) >= 10 ** digits:
        digits += 1
    return f"{digits:,}"


def checked_ranges(ranges: Any) -> Dict[str, List[Any]]:
    """``ranges`` as the library reads it: each name (the theory's, after
    ``rename``) to ``[lower, upper]``, two real numbers (int or float). The
    library reads the numbers, rounding each end outward."""
    if not isinstance(ranges, collections.abc.Mapping):
        raise TypeError(f"ranges must map each name to (lower, upper), not {type(ranges).__name__}")
    out: Dict[str, List[Any]] = {}
    for name, ends in ranges.items():
        if not isinstance(name, str):
            raise TypeError(f"ranges must name each variable as a str, not {type(name).__name__}")
        pair = [_number(end) for end in ends] if isinstance(ends, (tuple, list)) else None
        if pair is None or len(pair) != 2 or any(end is None for end in pair):
            raise TypeError(f"ranges[{name!r}] must be (lower, upper), two numbers")
        if not all(isinstance(end, int) or math.isfinite(end) for end in pair):
            raise ValueError(f"ranges[{name!r}] must be finite: a bound over an unbounded range is none")
        for which, end in zip(("lower", "upper"), pair):
            if abs(end) > sys.float_info.max:
                raise ValueError(f"ranges[{name!r}]: the {which} end, an integer of {_digits(end)} digits, is past "
                                 f"the largest double ({sys.float_info.max!r}), the largest end the library reads")
        out[name] = pair
    return out


def not_as_computed(ir: Any) -> Optional[str]:
    """Why no bound is asked for the code read as ``ir`` (with its places):
    the first call of ``NOT_AS_COMPUTED`` it holds; None when it holds
    none."""
    callees: List[str] = []
    _callees(ir, callees)
    for row in NOT_AS_COMPUTED:
        if row.callee in callees:
            return (f"no floating-point error bound: the code calls {row.callee}, read as {row.read_as}, which the "
                    f"library computes {row.how}")
    return None


def _callees(ir: Any, found: List[str]) -> None:
    if isinstance(ir, dict):
        span = ir.get("source_span")
        if isinstance(span, dict) and isinstance(span.get("callee"), str):
            found.append(span["callee"])
        for value in ir.values():
            _callees(value, found)
    elif isinstance(ir, list):
        for value in ir:
            _callees(value, found)


def _place(contributor: Mapping[str, Any]) -> str:
    line, column = contributor.get("line"), contributor.get("column")
    where = f"line {line}, column {column}" if line is not None else str(contributor.get("path"))
    return f"{contributor.get('operation')} at {where}"


def summary(error: Optional[Mapping[str, Any]]) -> Optional[str]:
    """The floating-point bound of a result's error in a few words (the
    bound, the top contributor and its share), or why there is none; None
    for an error that is no such record."""
    if not isinstance(error, collections.abc.Mapping):
        return None
    parameters = error.get("parameters")
    if not isinstance(parameters, collections.abc.Mapping):
        return None
    if "absolute_bound" in parameters:
        shown = f"floating-point error <= {parameters['absolute_bound']:.3g}"
        relative = parameters.get("relative_bound")
        if isinstance(relative, float):
            shown += f" (relative <= {relative:.3g})"
        contributors = parameters.get("contributors") or []
        for contributor in contributors[:SHOWN_CONTRIBUTORS]:
            shown += f", mostly the {_place(contributor)} ({contributor.get('share', 0):.0%})"
        return shown
    reason = parameters.get("reason")
    return reason if isinstance(reason, str) else None


def summary_latex(error: Optional[Mapping[str, Any]]) -> str:
    """The summary as text within a formula in math mode; empty for none."""
    shown = summary(error)
    if shown is None:
        return ""
    escaped = shown.replace("\\", r"\textbackslash ").replace("_", r"\_").replace("%", r"\%").replace("<=", "≤")
    return rf" \text{{, {escaped}}}"
