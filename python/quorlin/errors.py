"""The exceptions of the package.

A failing library call raises :class:`QuorlinError`, or the subclass for its
kind of failure, carrying the library's own last-error text unchanged as
``text`` (and as ``str(error)``). The kind is read from that text: the C
interface reports it by the text alone.
"""

from __future__ import annotations

from typing import Dict, Optional, Sequence, Tuple, Type

__all__ = [
    "QuorlinError",
    "InvalidArgumentError",
    "InvalidJsonError",
    "UnresolvedError",
    "PanicContainedError",
    "UnsupportedNativeComponentError",
    "InvalidSemanticDocumentError",
    "ConstraintUnresolvedError",
    "NonExactMergeError",
    "InvalidBitVectorOperationError",
    "InvalidPackError",
    "ContextClosedError",
    "ContextBusyError",
    "PaperTexRefused",
    "ExtractionRefused",
]


class QuorlinError(Exception):
    """A call the library refused.

    ``text`` is the library's last-error text as it stored it; ``detail`` is
    what follows the kind's prefix (the whole text when it has none).
    ``hint``, on a refusal of TeX, names the form refused and what to write
    instead (docs/tex.md#what-to-write-instead); on an evaluation that left
    free names without a value, it names each. It is then also the last
    line of ``str(error)``; it is None when the table has no row for it and
    on every other call.
    """

    #: The prefix of the texts of this kind ("" for texts matched whole).
    prefix: str = ""
    #: What to write instead of the TeX refused; None when none is known.
    hint: Optional[str] = None

    def __init__(self, text: str) -> None:
        super().__init__(text)
        self.text = text
        self.detail = text[len(self.prefix):] if self.prefix and text.startswith(self.prefix) else text


class InvalidArgumentError(QuorlinError):
    """An argument the library could not take: a text not UTF-8, a missing
    handle ("QZ_STATUS_INVALID_ARGUMENT" or "INVALID_ARGUMENT")."""


class InvalidJsonError(QuorlinError):
    """A text that is not the JSON asked for ("QZ_STATUS_INVALID_JSON",
    "INVALID_JSON", "INVALID_JSON: " with the reader's message, or
    "invalid JSON: ")."""


class UnresolvedError(QuorlinError):
    """A function's evaluation failed ("QZ_STATUS_UNRESOLVED"): a missing
    value, a domain error, an unsupported node or a budget reached.

    ``missing_names`` lists the free names left without a value, in the
    function's order, when that was the failure (the library asks a value of
    each before it evaluates anything); ``hint`` then names them, and is the
    last line of ``str(error)``. It is empty for every other failure."""

    missing_names: Tuple[str, ...] = ()


class PanicContainedError(QuorlinError):
    """An internal failure the library contained ("PANIC_CONTAINED"), such as
    memory running out."""


class UnsupportedNativeComponentError(QuorlinError):
    """"unsupported native component: " and the component's name."""

    prefix = "unsupported native component: "


class InvalidSemanticDocumentError(QuorlinError):
    """"invalid semantic document: " and what was wrong with it."""

    prefix = "invalid semantic document: "


class ConstraintUnresolvedError(QuorlinError):
    """"constraint unresolved: " and the constraint."""

    prefix = "constraint unresolved: "


class NonExactMergeError(QuorlinError):
    """"non-exact relation cannot merge an exact e-class: " and the relation."""

    prefix = "non-exact relation cannot merge an exact e-class: "


class InvalidBitVectorOperationError(QuorlinError):
    """"invalid bit-vector operation: " and the operation's fault."""

    prefix = "invalid bit-vector operation: "


class InvalidPackError(QuorlinError):
    """"invalid pack: " and the pack's fault."""

    prefix = "invalid pack: "


class PaperTexRefused(QuorlinError):
    """TeX :func:`~quorlin.read_paper` does not read under the readings
    named.

    ``text`` is the library's last-error text for the TeX as written (after
    :func:`~quorlin.paper_tex`), and ``hint`` its hint; where the library
    reads that TeX (as it reads ``f(x)`` as a call), ``text`` is read_paper's
    own: "PAPER_TEX_NEEDS_READING: " or "PAPER_TEX_REFUSED: " and the place.
    ``needs`` lists every reading of the table (or ``functions=`` entry,
    written ``functions=p``) that would read the places refused, all of them;
    it is empty when a place stays refused under every reading. The message
    names each place and what it needs, then the hint.
    """

    #: The readings (and functions= entries) that would read the input.
    needs: Tuple[str, ...] = ()

    def __init__(self, text: str, needs: Tuple[str, ...] = (), hint: Optional[str] = None,
                 places: Sequence[str] = ()) -> None:
        super().__init__(text)
        self.needs = tuple(needs)
        self.hint = hint
        self.places = tuple(places)
        self.args = ("\n".join([text, *self.places] + ([hint] if hint else [])),)


class ExtractionRefused(QuorlinError):
    """Python source :func:`~quorlin.extract` does not read into a formula.

    ``rule`` names the row of :data:`~quorlin.EXTRACTION_RULES` that refused
    it; ``line`` and ``col`` place the construct in the text read (the line
    counted from 1, the column from 0, as Python's ``ast`` counts them), both
    None where no place in the text is at fault. ``instead`` says what to
    write or pass instead, or why nothing can be written. The message names
    the place first, then what was refused, then ``instead``: "line 2,
    column 4: x[0] = 1 mutates parameter x; compute the new values under a
    name of their own ...".
    """

    rule: str = ""
    line: Optional[int] = None
    col: Optional[int] = None
    instead: str = ""

    def __init__(self, text: str, rule: str = "", line: Optional[int] = None, col: Optional[int] = None,
                 instead: str = "") -> None:
        super().__init__(text)
        self.rule = rule
        self.line = line
        self.col = col
        self.instead = instead


class ContextClosedError(ValueError):
    """A call on a :class:`~quorlin.Context` after its ``close()``."""


class ContextBusyError(RuntimeError):
    """A :class:`~quorlin.Context` used by a second thread while another
    thread is inside a call on it or inside its ``with`` block. A context
    belongs to one thread at a time; give each thread its own."""


# Texts matched whole.
_WHOLE: Dict[str, Type[QuorlinError]] = {
    "QZ_STATUS_INVALID_ARGUMENT": InvalidArgumentError,
    "INVALID_ARGUMENT": InvalidArgumentError,
    "QZ_STATUS_INVALID_JSON": InvalidJsonError,
    "INVALID_JSON": InvalidJsonError,
    "QZ_STATUS_UNRESOLVED": UnresolvedError,
    "PANIC_CONTAINED": PanicContainedError,
}

# Texts matched by their prefix.
_PREFIXED: Tuple[Tuple[str, Type[QuorlinError]], ...] = (
    ("INVALID_JSON: ", InvalidJsonError),
    ("invalid JSON: ", InvalidJsonError),
    (UnsupportedNativeComponentError.prefix, UnsupportedNativeComponentError),
    (InvalidSemanticDocumentError.prefix, InvalidSemanticDocumentError),
    (ConstraintUnresolvedError.prefix, ConstraintUnresolvedError),
    (NonExactMergeError.prefix, NonExactMergeError),
    (InvalidBitVectorOperationError.prefix, InvalidBitVectorOperationError),
    (InvalidPackError.prefix, InvalidPackError),
)


def error_for(text: Optional[str]) -> QuorlinError:
    """The exception for a last-error text. A call that failed without
    storing a text (the exports that have no context to store it in fail
    only by an internal failure) gives PanicContainedError."""
    if not text:
        return PanicContainedError("PANIC_CONTAINED")
    kind = _WHOLE.get(text)
    if kind is None:
        kind = next((k for prefix, k in _PREFIXED if text.startswith(prefix)), QuorlinError)
    return kind(text)
