"""Assertions for a test suite: a function checked against a paper's formula.

    from quorlin.testing import assert_implements

    def test_mse_is_the_papers():
        assert_implements(r"\\frac{1}{n}\\sum_{i=1}^{n} (y_i - p_i)^2", mse,
                          readings=["IMPLICIT_PRODUCT"], rename={"n_y": "n"})

:func:`assert_implements` passes only when the library proves the code
equal to the formula; any other verdict fails the test with an
AssertionError that says why, as pytest's own assertion messages do.
"""

from __future__ import annotations

import json
from typing import Any, Dict, List, Optional, Tuple

from ._api import DECISION, EXTRACTED, Result, Status, _shown
from ._code_verdict import Context
from ._code_witness import GUESSED_PAIRING
from ._paper_readings import PaperFormula

__all__ = ["assert_implements"]

#: The statuses that pass: the sides proven equal (``Result.proven_equal``).
PROVEN = (Status.EXACT_EQUALITY, Status.ALGEBRAIC_EQUALITY)

# How the assumption of a paper reading begins ("READING IMPLICIT_PRODUCT: ...").
_READING = "READING "


def assert_implements(paper: Any, code: Any, **options: Any) -> Result:
    """Asserts that ``code`` implements the formula ``paper``, and returns
    the verdict's Result.

    ``paper`` and ``code`` are what :meth:`quorlin.Context.verify_code`
    takes (TeX as the paper writes it, a Formula, a PaperFormula or IR; a
    function or its source text, read and never run), and ``options`` its
    keywords (``readings``, ``functions``, ``rename``, ``entry``,
    ``constants``, ``ranges``, ``arbitrary``, ``preconditions``,
    ``present``), with ``ctx``, the Context to
    verify on (one of its own otherwise).

    Passes only when the verdict is proven equality: EXACT_EQUALITY or
    ALGEBRAIC_EQUALITY. On DIVERGED or UNRESOLVED it raises AssertionError
    whose message gives the verdict, the paper's formula and what the code
    was read as, the witness (the point, the value of each side there and,
    over arrays, the call of the code on the point as the code takes it)
    or why nothing was claimed, then each reading and each decision the
    verdict rests on. TeX or code that cannot be read is no verdict: its
    refusal (PaperTexRefused, ExtractionRefused, a QuorlinError) is raised
    as it stands, saying what to write instead.
    """
    __tracebackhide__ = True  # pytest shows the caller's line, not this one
    ctx: Optional[Context] = options.pop("ctx", None)
    if ctx is None:
        with Context() as own:
            return _checked(own, paper, code, options)
    return _checked(ctx, paper, code, options)


def _checked(ctx: Context, paper: Any, code: Any, options: Dict[str, Any]) -> Result:
    __tracebackhide__ = True
    result = ctx.verify_code(paper, code, **options)
    if result.status in PROVEN:
        return result
    raise AssertionError(failure_message(result, paper, code, options))


def _call(code: Any, options: Dict[str, Any]) -> str:
    """The verify_code call as the message's "where" line shows it."""
    name = getattr(code, "__name__", None) if callable(code) else None
    arguments = ["paper", name if isinstance(name, str) else "code"]
    arguments += [f"{key}={value!r}" for key, value in options.items()]
    return f"verify_code({', '.join(arguments)})"


def _value(value: Any) -> str:
    """A side's value at the witness: its exact rational where known, and
    the doubles that enclose it."""
    if not isinstance(value, dict):
        return json.dumps(value)
    exact, lower, upper = value.get("exact"), value.get("lower"), value.get("upper")
    if lower == upper:
        enclosure = json.dumps(lower)
        if exact is None or exact == enclosure:
            return enclosure
        return f"{exact} = {enclosure}"
    enclosure = f"in [{json.dumps(lower)}, {json.dumps(upper)}]"
    return enclosure if exact is None else f"{exact}, {enclosure}"


def _witness_lines(result: Result) -> List[str]:
    """The witness: the point, then each side's value there; none where
    the verdict was not claimed for resting on names paired by guess."""
    if any(str(reason).startswith(GUESSED_PAIRING) for reason in result.diagnostics or ()):
        return []
    for item in result.evidence:
        if isinstance(item, dict) and isinstance(item.get("point"), dict):
            point = ", ".join(f"{name} = {json.dumps(value)}" for name, value in sorted(item["point"].items()))
            lines = [f"  witness:   {point}",
                     f"    paper:   {_value(item.get('theory_value'))}",
                     f"    code:    {_value(item.get('implementation_value'))}"]
            # The witness as the code takes it: the call that gives the
            # code's value, its arrays indexed from 0.
            arguments = item.get("code_arguments")
            if isinstance(arguments, dict):
                extracted, _, _, _ = _groups(result.assumptions)
                function = _code_lines(extracted)[0].split("function ", 1)[1].split(",", 1)[0] if extracted else "f"
                call = ", ".join(f"{name}={json.dumps(value)}" for name, value in arguments.items())
                lines.append(f"    as run:  {function}({call})")
            return lines
    return []


def _paper_lines(result: Result, paper: Any) -> List[str]:
    """The paper's formula as written, and as read."""
    written = paper.tex if isinstance(paper, PaperFormula) else paper if isinstance(paper, str) else None
    lines = [f"  paper:     {written}"] if written is not None else []
    theory = result.theory
    if theory is not None:
        try:
            lines.append(f"    read as: {_shown(theory.ir, theory.to_tex)}")
        finally:
            theory.close()
    return lines


def _code_lines(extracted: Optional[str]) -> List[str]:
    """The code read: its function and source digest, and what it was read
    as (the EXTRACTED assumption)."""
    if extracted is None:
        return []
    head, _, read_as = extracted[len(EXTRACTED):].partition(", read as ")
    digest, _, function = head.partition(", function ")
    return [f"  code:      function {function}, {digest}", f"    read as: {read_as}"]


def _groups(assumptions: List[Any]) -> Tuple[Optional[str], List[str], List[str], List[str]]:
    """The assumptions sorted into the EXTRACTED entry, the readings, the
    decisions and the rest, each group in the order its entries stand."""
    extracted, readings, decisions, rest = None, [], [], []
    for assumption in assumptions:
        text = str(assumption)
        if text.startswith(EXTRACTED):
            extracted = text
        elif text.startswith(_READING):
            readings.append(text[len(_READING):])
        elif text.startswith(DECISION):
            decisions.append(text[len(DECISION):])
        else:
            rest.append(text)
    return extracted, readings, decisions, rest


def failure_message(result: Result, paper: Any, code: Any, options: Dict[str, Any]) -> str:
    """The message of a verdict that is not proven equality, in the shape of
    pytest's: what failed, the assertion with its "where", then the
    details, each on an indented line."""
    status = result.status.name
    extracted, readings, decisions, rest = _groups(result.assumptions)
    lines = [f"the code does not implement the paper's formula: {status}",
             f"assert {status} in ({', '.join(proven.name for proven in PROVEN)})",
             f" +  where {status} = {_call(code, options)}.status"]
    lines += _paper_lines(result, paper)
    lines += _code_lines(extracted)
    lines += _witness_lines(result)
    if result.status is Status.UNRESOLVED:
        lines += ["  nothing claimed:"] + [f"    {reason}" for reason in result.diagnostics or ["no reason given"]]
    for title, entries in (("readings", readings), ("decisions", decisions), ("also resting on", rest)):
        if entries:
            lines += [f"  {title}:"] + [f"    {entry}" for entry in entries]
    return "\n".join(lines)
