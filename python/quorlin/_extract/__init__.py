"""A Python function read into the library's expression IR, never run.

:func:`extract` reads a function object's source (``inspect.getsource``) or a
source text with :mod:`ast` and nothing else: no line of it is imported,
executed or evaluated, a decorator is not applied and a statement at the top
of the text is not run. The reading goes in passes, in order: parse, find
the entry function and what the text binds at its top level (imports of
``math`` and ``numpy``, module constants, the names it must not rebind), read
which parameters are arrays, then read the body statement by statement into
IR, each construct by one row of :data:`EXTRACTION_RULES`. Every choice a row
makes is a :class:`Decision` the result lists; where no row reads a
construct, the reading stops with :class:`~quorlin.ExtractionRefused` naming
the row, the line and the column. docs/python.md shows the table (the
package's tests check the page against :func:`markdown_table`, row for row).

The result, an :class:`Extraction`, holds the IR with every temporary
inlined and every loop folded into a finite sum or product, and the kernel's
RECONSTRUCT request that states what the code computes: its temporaries with
their uses, its loop folds and its NumPy reductions as provider projections.

The package holds one module per family of constructs, each the methods of
one class over ``base.ReaderBase`` that ``reader.Reader`` puts together:
``operators`` (literals, arithmetic, comparisons, conditional expressions),
``names`` (names, attributes, indexing, lengths), ``calls`` (the table of
callees read by name, helpers, opaque functions), ``reductions`` (the table
of NumPy reductions), ``loops`` (loops and their folds, ``sum`` and
``math.prod``), ``statements`` (blocks and assignments), ``refusals`` (the
constructs refused), ``validation`` (the calls ``preconditions=`` names,
optional parameters, array namespaces, a reduction's plain keywords) and
``function`` (the top of the text and the
signature); ``rules`` holds the table, ``records`` what an extraction
records, ``ir`` the IR written, ``source`` the text and its places,
``syntax`` what several families read of the tree, ``request`` the
RECONSTRUCT request, and ``origins`` the origin a paper's ranges give each
array and the reading moved to it.
"""

from __future__ import annotations

import ast
import hashlib
import inspect
import json
from typing import Any, Callable, Dict, FrozenSet, Iterable, List, Optional, Sequence, Set, Tuple, Union

from .._api import Context, Formula, _with_context
from ..errors import ExtractionRefused
from .ir import _copied, _Inliner, _written
from .reader import Reader
from .records import DECISION_PREFIX, MAX_TEXT, CodeReading, Decision, Extraction, _Refusal
from .request import _request
from .rules import ANCHOR, EXTRACTION_RULES, RULES, TABLE_HEADER, ExtractionRule, markdown_table
from .source import _Source

__all__ = ["extract", "read_code", "called_parameters", "CodeReading", "Extraction", "Decision", "ExtractionRule",
           "EXTRACTION_RULES", "markdown_table", "TABLE_HEADER", "ANCHOR", "DECISION_PREFIX"]


def _source_of(func_or_source: Any) -> Tuple[str, Optional[str]]:
    """The text to read and, for a function object, its name."""
    if isinstance(func_or_source, (bytes, bytearray)):
        try:
            return bytes(func_or_source).decode("utf-8"), None
        except UnicodeDecodeError as error:
            raise _refusal("SYNTAX", f"the source is not UTF-8: {error}",
                           "pass the text as a str, or as UTF-8 bytes") from None
    if isinstance(func_or_source, str):
        return func_or_source, None
    if inspect.isfunction(func_or_source) or inspect.ismethod(func_or_source):
        name = func_or_source.__name__
        if name == "<lambda>":
            raise _refusal("SOURCE", "a lambda is read only as a def",
                           "write def f(...): return ... and pass it or its text")
        try:
            return inspect.getsource(func_or_source), name
        except (OSError, TypeError) as error:
            raise _refusal("SOURCE", f"the source of {name} cannot be read ({error})",
                           f"pass the function's text instead, extract(\"def {name}(...): ...\")") from None
    raise TypeError(f"extract takes a function or its source text (str), not {type(func_or_source).__name__}")


def called_parameters(func_or_source: Any, entry: Optional[str] = None) -> FrozenSet[str]:
    """The parameters of the function read that it calls by name (f and
    fprime in ``def newton(f, fprime, x): return x - f(x) / fprime(x)``),
    found from the syntax tree alone; none where the text is not read (too
    large, no Python, no one function to read), as read_code refuses it
    then."""
    try:
        text, own_name = _source_of(func_or_source)
    except (ExtractionRefused, TypeError):
        return frozenset()
    text = text[1:] if text.startswith("\ufeff") else text
    if len(text) > MAX_TEXT:
        return frozenset()
    try:
        tree = ast.parse(_Source(text).dedented)
    except (SyntaxError, ValueError, RecursionError, MemoryError):
        return frozenset()
    defined = [s for s in tree.body if isinstance(s, ast.FunctionDef)]
    name = entry if entry is not None else own_name
    chosen = [s for s in defined if s.name == name] if name is not None else defined
    if name is None and len(chosen) != 1 or not chosen:
        return frozenset()
    function = chosen[-1]
    arguments = function.args
    parameters = {a.arg for a in [*arguments.posonlyargs, *arguments.args, *arguments.kwonlyargs]}
    return frozenset(node.func.id for node in ast.walk(function)
                     if isinstance(node, ast.Call) and isinstance(node.func, ast.Name) and node.func.id in parameters)


def _check_dotted(names: Iterable[str]) -> None:
    """Refuses a functions= entry that is no name, and two dotted names a
    call by their last name would not tell apart."""
    last: Dict[str, str] = {}
    for name in names:
        if not all(part.isidentifier() for part in name.split(".")):
            raise ValueError(f"functions holds {name!r}, which is no name: give a name (f) or a dotted name "
                             "(scipy.special.erf)")
        if "." in name:
            end = name.rsplit(".", 1)[1]
            if last.setdefault(end, name) != name:
                raise ValueError(f"functions names {last[end]} and {name}, which a call of {end} would not tell "
                                 "apart: name one")


def _refusal(rule: str, what: str, instead: Optional[str] = None, line: Optional[int] = None,
             col: Optional[int] = None) -> ExtractionRefused:
    """The refusal the caller sees: the place, what is refused, then what to
    write instead (where the site says nothing of its own, what the rule's
    row says)."""
    instead = instead or RULES[rule].instead
    place = f"line {line}, column {col}: " if line is not None else ""
    return ExtractionRefused(f"{place}{what}; {instead}", rule, line, col, instead)


def _refused(refusal: _Refusal, source: Optional[_Source]) -> ExtractionRefused:
    if refusal.node is None or source is None or not hasattr(refusal.node, "lineno"):
        return _refusal(refusal.rule, refusal.what, refusal.instead)
    line, col = source.place(refusal.node)
    return _refusal(refusal.rule, refusal.what, refusal.instead, line, col)


def _names(names: Iterable[str], what: str) -> List[str]:
    """A keyword's names: one str, or an iterable of str."""
    listed = [names] if isinstance(names, str) else list(names)
    if not all(isinstance(name, str) and name for name in listed):
        raise TypeError(f"{what} must name each one as a non-empty str")
    return listed


def _names_read(parts: Sequence[Any]) -> Set[str]:
    """The free names of the parts, each part shared between places walked
    once."""
    names: Set[str] = set()
    seen: Set[int] = set()
    stack: List[Any] = list(parts)
    while stack:
        value = stack.pop()
        if not isinstance(value, (dict, list)) or id(value) in seen:
            continue
        seen.add(id(value))
        if isinstance(value, dict):
            if value.get("op") in ("FreeVariable", "IndexedValue") and isinstance(value.get("name"), str):
                names.add(value["name"])
            stack.extend(value.values())
        else:
            stack.extend(value)
    return names


def _shared_lengths(length_names: Dict[str, str], joined: Sequence[Tuple[str, str, int]],
                    read: Set[str]) -> Dict[str, str]:
    """The length each array parameter takes where the code gives arrays
    one length: the joined length names grouped, each group the length of
    its first parameter; only the groups of which the formula ``read``
    names two or more (elsewhere one name stands for them all already)."""
    group = {name: name for name in length_names.values()}

    def root(name: str) -> str:
        while group[name] != name:
            name = group[name]
        return name

    order = {name: at for at, name in enumerate(length_names.values())}
    for first, other, _ in joined:
        a, b = root(first), root(other)
        if a != b:
            group[max(a, b, key=order.__getitem__)] = min(a, b, key=order.__getitem__)
    counts: Dict[str, int] = {}
    for name in read & set(length_names.values()):
        counts[root(name)] = counts.get(root(name), 0) + 1
    return {python: root(name) for python, name in length_names.items()
            if root(name) != name and counts.get(root(name), 0) > 1}


def extract(func_or_source: Union[Callable[..., Any], str, bytes], *, entry: Optional[str] = None,
            functions: Iterable[str] = (), constants: str = "symbolic",
            ctx: Optional["Context"] = None, _places: bool = False, preconditions: Iterable[str] = (),
            present: Iterable[str] = (), _theory_ranks: Optional[Dict[str, int]] = None,
            _theory_indices: Optional[Dict[str, Tuple[str, ...]]] = None,
            _theory_functions: Optional[FrozenSet[str]] = None) -> Extraction:
    """Reads a Python function into the library's IR without running any of
    it.

    ``func_or_source`` is a function object (its text is read with
    ``inspect.getsource``) or the source text; ``entry`` names the function
    when the text defines several; ``functions`` names the callables to read
    as opaque functions (parameters such as ``f``, or functions of the
    module), and by dotted names the functions the code calls
    (``scipy.special.erf``, read by its row where one reads it, else as the
    opaque function of its last name), however the text spells the call
    (``erf(x)`` where the import stands outside the text); a dotted name the
    code never calls is refused; ``constants`` is ``"symbolic"`` (a top-level constant stays a
    free name, its value recorded) or ``"inline"`` (its value replaces it,
    recorded). ``preconditions`` names the calls that only check their
    arguments (``_check_reg_targets``, by name or dotted name): a statement
    calling one is skipped, and an assignment from one leaves each target
    naming an argument as that argument (PRECONDITION); ``present`` names
    the optional parameters (a None default the function tests or passes as
    weights) the caller gives, each other read as omitted
    (OPTIONAL_ARGUMENT). Raises :class:`~quorlin.ExtractionRefused` with the
    rule, line and column of the first construct no rule reads.

    >>> e = quorlin.extract('''
    ... def mean(x):
    ...     s = 0.0
    ...     for i in range(len(x)):
    ...         s += x[i]
    ...     return s / len(x)
    ... ''')
    >>> e.tex
    '\\\\frac{\\\\sum_{i=1}^{\\\\mathrm{n\\\\_x}} x_{i}}{\\\\mathrm{n\\\\_x}}'
    """
    reading = read_code(func_or_source, entry=entry, functions=functions, constants=constants, places=_places,
                        preconditions=preconditions, present=present, _theory_ranks=_theory_ranks,
                        _theory_indices=_theory_indices, _theory_functions=_theory_functions)
    # Read with places (for the package's own tests of them), the formula
    # measured is the one that carries them.
    ir = reading.placed if reading.placed is not None else reading.ir

    def measure(context: "Context") -> Tuple[str, str]:
        formula = Formula.from_ir(ir, context)
        try:
            return formula.semantic_hash, formula._shown_tex()
        finally:
            formula.close()
    ir_hash, tex = _with_context(ctx, measure)
    return Extraction(ir, reading.request, reading.decisions, reading.source_sha256, reading.entry,
                      reading.parameters, reading.placed, reading.origins, reading.lengths, ir_hash=ir_hash, tex=tex)


def _without_places(node: Dict[str, Any]) -> Dict[str, Any]:
    """A JSON object as read back, less the place the reading recorded."""
    node.pop("source_span", None)
    return node


def read_code(func_or_source: Union[Callable[..., Any], str, bytes], *, entry: Optional[str] = None,
              functions: Iterable[str] = (), constants: str = "symbolic", places: bool = False,
              preconditions: Iterable[str] = (), present: Iterable[str] = (),
              _theory_ranks: Optional[Dict[str, int]] = None,
              _theory_indices: Optional[Dict[str, Tuple[str, ...]]] = None,
              _theory_functions: Optional[FrozenSet[str]] = None) -> CodeReading:
    """What :func:`extract` reads, without asking the library anything:
    the formula and request never carry places; with ``places``, the
    reading's ``placed`` is the formula with the place of each operation
    (one reading gives both, so they are the same formula). The other
    keywords are :func:`extract`'s; ``_theory_ranks``,
    ``_theory_indices`` and ``_theory_functions`` are what a theory says of
    the code's names (how many indices it gives each, the names it indexes
    arrays by, and the functions it calls), read with the parameters it
    indexes as arrays and the parameters the code calls that it calls as
    opaque functions. Refuses as :func:`extract` does."""
    if constants not in ("symbolic", "inline"):
        raise ValueError(f"constants must be \"symbolic\" or \"inline\", not {constants!r}")
    if isinstance(functions, (str, bytes)):
        functions = [functions]
    names = list(functions)
    if not all(isinstance(name, str) for name in names):
        raise TypeError("functions must name each function as a str")
    _check_dotted(names)
    checks, optional = _names(preconditions, "preconditions"), _names(present, "present")
    if entry is not None and not isinstance(entry, str):
        raise TypeError(f"entry must be a str or None, not {type(entry).__name__}")
    text, own_name = _source_of(func_or_source)
    given = bytes(func_or_source) if isinstance(func_or_source, (bytes, bytearray)) else \
        text.encode("utf-8", "surrogatepass")
    sha = hashlib.sha256(given).hexdigest()
    # A byte-order mark is no character of the code (an editor's mark of
    # UTF-8); the digest keeps it, as it is of the text given.
    text = text[1:] if text.startswith("\ufeff") else text
    if entry is None:
        entry = own_name
    if len(text) > MAX_TEXT:
        raise _refusal("TOO_LARGE", f"the text holds {len(text):,} characters, more than the {MAX_TEXT:,} read",
                       "pass the function's own text, or verify it in parts")
    source = _Source(text)
    try:
        tree = ast.parse(source.dedented)
    except SyntaxError as error:
        line = error.lineno or 1
        col = max((error.offset or 1) - 1, 0) + (source.margins[line - 1] if 0 < line <= len(source.margins) else 0)
        raise _refusal("SYNTAX", f"not Python: {error.msg}", None, line, col) from None
    except ValueError as error:
        raise _refusal("SYNTAX", f"not Python: {error}") from None
    except (RecursionError, MemoryError) as error:
        raise _refusal("TOO_LARGE", f"the text nests too deeply to be parsed ({type(error).__name__})") from None
    try:
        reader = Reader(tree, source, entry, names, constants, places, checks, optional)
        reader.theory_ranks, reader.theory_indices = _theory_ranks, _theory_indices
        reader.theory_functions = _theory_functions
        result, parameters = reader.read()
        if set(optional) - reader.optional:
            raise ValueError(f"present= names {', '.join(sorted(set(optional) - reader.optional))}, which is no "
                             "parameter with a None default that the function tests (p is None) or passes as "
                             "weights")
        # Lengths no reading joined are each their own: no name the formula
        # reads changes that.
        shared = _shared_lengths(reader.length_names, reader.joined_lengths,
                                 _names_read([result] + [t["expression"] for t in reader.temporaries])) \
            if reader.joined_lengths else {}
        if shared:
            # Arrays the code gives one length are read again, each with
            # that one length from the start.
            joined = frozenset(place for _, _, place in reader.joined_lengths)
            reader = Reader(tree, source, entry, names, constants, places, checks, optional, shared, joined)
            reader.theory_ranks, reader.theory_indices = _theory_ranks, _theory_indices
            reader.theory_functions = _theory_functions
            result, parameters = reader.read()
        reader.check_size(result)
        reader.check_nesting(result)
        unused = sorted(reader.dotted - reader.called)
        if unused:
            raise _Refusal("UNKNOWN_CALL", None, f"functions= names {', '.join(unused)}, which the code does not "
                           "call", "call it in the code as the text imports it, by its name or its last names "
                           "(erf(x), special.erf(x)), or leave it out of functions=")
        # Without temporaries there is nothing to inline: the result is
        # written as it stands (writing copies every part).
        inlined = _Inliner(reader.temporaries)(result) if reader.temporaries else result
        decisions = tuple(reader.decisions)
        assumptions = [d.assumption_text for d in decisions if d.assumption]
        request = _request(reader, result, sha, reader.function.name, assumptions)
        # Written as JSON once, read back as copies no part of which is
        # shared: with places kept, the formula compared and the request are
        # read back without them.
        written = _written(inlined)
        placed = json.loads(written) if places else None
        ir = json.loads(written, object_hook=_without_places) if places else json.loads(written)
        if request is not None:
            request = json.loads(_written(request), object_hook=_without_places) if places else _copied(request)
    except _Refusal as refusal:
        raise _refused(refusal, source) from None
    except RecursionError:
        raise _refusal("TOO_LARGE", "the code nests too deeply to be read") from None
    lengths = tuple((reader.array_names[python], length) for python, length in reader.length_names.items())
    return CodeReading(ir, request, decisions, sha, reader.function.name, parameters, placed, lengths=lengths)
