"""Paper TeX read under readings the caller names.

Papers write formulas in conventions every reader applies without thinking:
``\\frac{1}{2} m v^2`` is a product, ``e^{-x}`` the exponential, ``\\theta_t``
one name, the left side of ``y_{n+1} = y_n + h f(t_n, y_n)`` a label. The
library's reader refuses each of them, since each could be read another way.
:func:`read_paper` reads such TeX once the caller names the conventions it
uses: one table, :data:`READINGS`, holds every reading (what papers write,
how it is read, what that assumes, the names it makes and what stays
refused), and docs/tex.md shows it (the package's tests check the page
against :func:`markdown_table`, row for row).

The text is read as text, in passes that read in order: :func:`paper_tex`,
then a syntax tree of the TeX as papers write it (nothing decided), then one
pass that decides each place a reading applies to, or refuses it, and writes
strict TeX. The library's reader reads that TeX. Where strict TeX cannot
hold the formula (a sum that does not stand first, a symbolic power, an
indexed value with a free index), each such part is read as a text of its
own by the library's reader, and the IR is composed around it: a free
variable stands in its place in the text around, and is then replaced by the
part's IR. Nothing here evaluates anything.

The package holds one module per pass and per family of readings: ``table``
(the table, its entries and the formula read), ``tokens`` and ``parser``
(the tree, nothing decided; ``syntax`` its nodes and their readers,
``cursor`` where the parser stands, ``constructs`` what it reads by rules of
their own), ``writer`` (what every family shares) and the
families, each the methods of one class over ``writer.Writer`` that
``reader.Reader`` puts together: ``names`` (SUBSCRIPT_NAME,
SUBSCRIPT_INDEX, PRIME_NAME, ACCENT_NAME, BAR_MEAN), ``products``
(IMPLICIT_PRODUCT, DOT_PRODUCT_SCALAR, ELEMENTWISE_PRODUCT), ``calls``
(MATHRM_CALL, FUNC_POWER, FUNC_ARG_FACTOR, MAX_MIN), ``powers`` (E_IS_EXP,
SUPERSCRIPT_LABEL, SYMBOLIC_POWER, FACTORIAL_CALL, BINOMIAL), ``groups``
(BRACKETS_GROUP, BARS_ABS, NORM), ``binders`` (SUM_RANGE, BINDER_BODY, and
MAX_MIN over an index), ``cases`` (CASES) and ``definitions``
(DEFINITION_RHS); then ``compose`` (the IR composed from the library's
readings of the texts) and ``spans`` (places in the text written).
SENTENCE_PUNCTUATION is read before the tree, by ``tokens``.
"""

from __future__ import annotations

import functools
from typing import Iterable, List, Mapping, Optional, Set, Tuple, Union

from .._api import Context, _with_context
from .._paper_tex import hint_for, paper_tex
from ..errors import PaperTexRefused, QuorlinError
from .compose import MAX_NESTING, _Library, _LibraryRefused, _TooDeep
from .reader import Reader
from .spans import _Spans
from .parser import _Parser
from .table import (ANCHOR, BY_NAME, COMMON_READINGS, READINGS, TABLE_HEADER, PaperFormula, Reading, ReadingEntry,
                    known_readings, markdown_table)
from .tokens import MAX_TOKENS, _Refused, _sentence_end, _Tok, _tokens
from .writer import MAX_WRITTEN, _marker, _TooLarge

__all__ = ["read_paper", "PaperFormula", "ReadingEntry", "Reading", "READINGS", "COMMON_READINGS",
           "markdown_table", "TABLE_HEADER", "ANCHOR", "MAX_TOKENS", "MAX_WRITTEN"]


def _names_of(value: Union[str, Iterable[str], None], what: str) -> List[str]:
    if value is None:
        return []
    if isinstance(value, str):
        return [value]
    items = list(value)
    for item in items:
        if not isinstance(item, str) or not item:
            raise TypeError(f"{what} holds {item!r}: each is a non-empty str")
    return items


def read_paper(tex: Union[str, bytes], *, readings: Union[str, Iterable[str]] = (),
               functions: Union[str, Iterable[str]] = (), names: Optional[Mapping[str, str]] = None,
               ctx: Optional["Context"] = None, _code_names: Iterable[str] = ()) -> PaperFormula:
    """Reads TeX as a paper writes it under the readings named, and only
    those: :func:`~quorlin.paper_tex`, then each place a named reading
    applies to (docs/tex.md#readings-of-paper-tex), then the library's
    reader. Where no strict TeX holds the formula (a sum that does not stand
    first, a symbolic power, an indexed value with a free index), each part
    is read as a text of its own and the IR composed around it.

    ``readings`` names rows of :data:`READINGS` (:data:`COMMON_READINGS`
    names the conventional ones); a name the table does not hold raises
    ValueError. ``functions`` states the names that are functions: a name
    right before "(" is a call only when stated here (or when it is one of
    the library's function commands); a dotted name, which names a function
    of the code (``scipy.special.erf``), states its last name (``erf``). ``names`` maps names the formula reads
    with to the names wanted (a SUM_RANGE bound, ``θ_t`` to ``theta_t``);
    a key the formula does not hold raises ValueError.

    A place no named reading reads raises :class:`~quorlin.PaperTexRefused`,
    whose ``needs`` lists every reading (or ``functions=`` entry) that would
    read it, all of them.

    >>> paper = read_paper(r"\\frac{1}{2} m v^2", readings=["IMPLICIT_PRODUCT"])
    >>> paper.strict_tex
    '\\\\frac{1}{2}·m·v^{2}'
    >>> paper.assumptions
    ['READING IMPLICIT_PRODUCT: \\\\frac{1}{2} m v^2 read as \\\\frac{1}{2}·m·v^{2}']
    >>> try:
    ...     read_paper("p(1-p)")
    ... except PaperTexRefused as refused:
    ...     refused.needs
    ('IMPLICIT_PRODUCT', 'functions=p')
    """
    if isinstance(tex, (bytes, bytearray, memoryview)):
        tex = bytes(tex).decode("utf-8")
    if not isinstance(tex, str):
        raise TypeError(f"read_paper reads TeX as a str, not {type(tex).__name__}")
    if "\0" in tex:
        raise ValueError("tex holds a NUL character, which a C string cannot carry")
    named = _names_of(readings, "readings")
    known_readings(named)
    # A dotted name states a function of the code (scipy.special.erf): the
    # formula calls it by its last name.
    stated = [name.rsplit(".", 1)[-1] for name in _names_of(functions, "functions")]
    if names is None:
        names = {}
    if not isinstance(names, Mapping) or not all(isinstance(k, str) and isinstance(v, str) for k, v in names.items()):
        raise TypeError("names must map names the formula reads with to names wanted, each a str")
    tokens: Optional[List[_Tok]] = None
    try:
        tokens = _tokens(tex)
    except _Refused as refused:
        # Too long to read: refused before any other work.
        if refused.reason.startswith("a formula of more than"):
            raise PaperTexRefused("PAPER_TEX_REFUSED: " + refused.reason) from None
    read_tex, rewrites = paper_tex(tex)
    spans = _Spans(tex, read_tex, rewrites)
    # The names of the code verify_code compares with (private): a run of
    # letters spelling one of them is that name.
    code_names = set(_code_names)
    # A text paper_tex leaves as it is has the tokens read already.
    return _with_context(ctx, functools.partial(_read, tex, read_tex, rewrites, spans, set(named), set(stated), names,
                                                code_names=code_names,
                                                tokens=tokens if read_tex == tex else None))


def _read(tex: str, read_tex: str, rewrites: List[Tuple[str, str]], spans: _Spans, readings: Set[str],
          functions: Set[str], names: Mapping[str, str], ctx: "Context", code_names: Set[str],
          tokens: Optional[List[_Tok]] = None) -> PaperFormula:
    # A sentence's punctuation, and what a \quad sets apart after the
    # formula, are no part of it: dropped, and recorded.
    if tokens is None:
        try:
            tokens = _tokens(read_tex)
        except _Refused:
            tokens = None  # refused again where the tree is read
    cut = _sentence_end(read_tex, tokens) if tokens is not None else len(read_tex)
    dropped = read_tex[cut:]
    read_tex = read_tex[:cut]
    reader = Reader(read_tex, readings, functions, names)
    reader.code_names = code_names
    if dropped:
        start = cut + len(dropped) - len(dropped.lstrip())
        reader.entries.append(("SENTENCE_PUNCTUATION", start, cut + len(dropped.rstrip()),
                               "nothing: the sentence's, after the formula"))
    library = _Library(ctx)
    try:
        reader.marker = _marker(read_tex)
        tree = _Parser(_tokens(read_tex) if tokens is None or dropped else tokens).formula()
        reader.survey(tree)
        reader.write(tree)
    except _TooLarge as refused:
        # Refused as soon as the text written passes the bound, before the
        # rest is written: nothing of it is read.
        raise PaperTexRefused("PAPER_TEX_REFUSED: too large: " + refused.reason) from None
    except _Refused as refused:
        raise _refusal(tex, read_tex, spans, reader, library, refused) from None
    if reader.needs:
        raise _refusal(tex, read_tex, spans, reader, library, None)
    unknown = [name for name in names if name not in reader.produced]
    if unknown:
        raise ValueError(f"names maps {', '.join(map(repr, unknown))}, which the formula does not hold as a free name")
    entries = []
    for reading, start, end, became in sorted(reader.entries, key=lambda e: (e[1], -e[2])):
        written_start, written_end = spans.written(start, False), spans.written(end, True)
        entries.append(ReadingEntry(reading, written_start, written_end, tex[written_start:written_end],
                                    reader.shown(became)))
    text = reader.text
    try:
        strict: Optional[str] = None
        if not text.holes:
            strict = text.tex()
            formula = library.formula(strict)
        else:
            value = library.ir(text)
            try:
                formula = ctx.formula_from_ir({"schema_version": library.schema_version, "kind": "MATHEMATICAL_IR",
                                               "payload": value})
            except QuorlinError as error:
                raise _LibraryRefused(reader.shown(text.tex()), error) from None
    except _LibraryRefused as refused:
        raise _library_refusal(refused) from None
    except _TooDeep:
        raise PaperTexRefused(f"PAPER_TEX_REFUSED: the formula read nests deeper than the {MAX_NESTING} levels a "
                              "formula may (a \\max or cases of that many arguments or rows)") from None
    # The name a reading gave an unbounded range is none the paper writes:
    # the reader picks one the formula does not hold.
    bound = reader.range_name if reader.range_name not in names and reader.range_name in formula.free_names else None
    return PaperFormula(tex, formula, strict, rewrites, tuple(entries), bound)


def _library_text(ctx: "Context", tex: str) -> Optional[QuorlinError]:
    try:
        ctx.formula_from_tex(tex).close()
    except QuorlinError as error:
        return error
    return None


def _refusal(tex: str, read_tex: str, spans: _Spans, reader: Reader, library: _Library,
             refused: Optional[_Refused]) -> PaperTexRefused:
    """The refusal of a text: the library's own text for it (or, where the
    library reads it, read_paper's), its hint, and what it needs."""
    def written(start: int, end: int) -> str:
        begin, finish = spans.written(start, False), spans.written(end, True)
        text = tex[begin:finish].strip() or tex.strip()
        return text if len(text) <= 60 else text[:59] + "…"

    lines = []
    needs: List[str] = []
    places: List[str] = []  # the text read at each place named
    if refused is not None:
        places.append(read_tex[refused.start:refused.end])
        place = written(refused.start, refused.end)
        lines.append(f"`{place}` is refused: {refused.reason}" if place else f"refused: {refused.reason}")
    else:
        for need in reader.needs:
            places.append(read_tex[need.start:need.end])
            lines.append(f"`{written(need.start, need.end)}` needs {' or '.join(need.options)}: {need.what}")
            for option in need.options:
                if option not in needs:
                    needs.append(option)
        order = {reading.name: index for index, reading in enumerate(READINGS)}
        needs.sort(key=lambda option: (order.get(option, len(order)), 0))
    error = _library_text(library.ctx, read_tex)
    if error is not None:
        text, hint = error.text, _hint_at(read_tex, error.text, places)
    else:
        # The library reads the text (as it reads f(x) as a call): the
        # first place is the text.
        text, hint = ("PAPER_TEX_NEEDS_READING: " if needs else "PAPER_TEX_REFUSED: ") + lines.pop(0), None
    if needs:
        lines.insert(0, f"read_paper needs {', '.join(needs)} (see {ANCHOR})")
    return PaperTexRefused(text, tuple(needs), hint, lines)


def _hint_at(read_tex: str, refusal: str, places: List[str]) -> Optional[str]:
    """The hint for the library's refusal of the text, where it is about a
    place named: a hint about another (the sum read_paper reads as a text of
    its own, the x_i a product indexes) would hide the cause named."""
    hint = hint_for(read_tex, refusal)
    if hint is None or not places or not hint.startswith("`"):
        return hint
    written = hint[1:hint.index("`", 1)].rstrip("…")
    return hint if any(written in place for place in places) else None


def _library_refusal(refused: _LibraryRefused) -> PaperTexRefused:
    text = refused.error.text
    hint = hint_for(refused.tex, text)
    return PaperTexRefused(text, (), hint, [f"the library's reader refuses `{refused.tex}`, the strict TeX read"])
