"""What an extraction records and what the reading knows of a value: the
decisions, the result, the values an expression reads as, the refusal that
stops a reading, how the text binds a name and the rows of NumPy's
reductions (which the families of the reader hand one another), and the
bounds of what is read."""

from __future__ import annotations

import ast
import copy
from dataclasses import dataclass, field
from typing import Any, Callable, Dict, List, Optional, Sequence, Tuple, Union

from .._api import DECISION, Context, Formula, _free_names

IR = Dict[str, Any]

#: What every decision a result lists starts with, before its rule.
DECISION_PREFIX = DECISION


@dataclass(frozen=True)
class Decision:
    """One choice the reading made: ``rule`` (a row of
    :data:`EXTRACTION_RULES`), ``line`` and ``col`` where it applied (line
    from 1, column from 0), ``text`` ("line 3: `s = 0.0` read as the integer
    0 with floating_point true") and ``assumption``: whether a verdict on the
    extracted formula rests on it, so that a result lists it among its
    assumptions (as :attr:`assumption_text`)."""

    rule: str
    line: int
    col: int
    text: str
    assumption: bool

    @property
    def assumption_text(self) -> str:
        """The text a result lists: ``EXTRACTION RULE: line 3: ...``."""
        return f"{DECISION_PREFIX}{self.rule}: {self.text}"

    def __str__(self) -> str:
        return self.text


@dataclass(frozen=True)
class CodeReading:
    """A function read into IR, before the library sees it: what an
    :class:`Extraction` holds but the library's hash and TeX of the formula.

    ``ir`` is the formula, temporaries inlined and loops folded into finite
    sums and products; ``request`` the kernel's RECONSTRUCT request stating
    how the code computes it (None when the code holds no temporary, loop or
    NumPy reduction), whose "original_theory" is null until a theory is
    given (:meth:`reconstruct_request`); ``decisions`` every choice the
    reading made; ``source_sha256`` the SHA-256 of the UTF-8 text as given
    (or as ``inspect.getsource`` returned it, before any dedent); ``entry``
    the function's name; ``parameters`` its parameters as written; and
    ``placed``, where the reading kept places, ``ir`` with the place of each
    operation in the code ("source_span": its line, column and a call's
    callee), else None; ``origins`` the arrays counted from another origin
    than 1. ``ir`` and ``request`` never carry places: one reading gives the
    formula compared and the one a floating-point bound locates its
    contributors in."""

    ir: Dict[str, Any]
    request: Optional[Dict[str, Any]]
    decisions: Tuple[Decision, ...]
    source_sha256: str
    entry: str
    parameters: Tuple[str, ...]
    placed: Optional[Dict[str, Any]]
    #: The arrays counted from another origin than 1 (the code's element 0
    #: the paper's element at the origin), each with its origin.
    origins: Tuple[Tuple[str, int], ...] = ()
    #: Each array the function takes, by the formula's name for it, with
    #: the name of its length (n_x): the count of its elements, which a sum
    #: to that name runs over whole.
    lengths: Tuple[Tuple[str, str], ...] = ()

    @property
    def assumptions(self) -> Tuple[str, ...]:
        """The texts of the decisions a verdict rests on, in order."""
        return tuple(d.assumption_text for d in self.decisions if d.assumption)

    @property
    def free_names(self) -> Tuple[str, ...]:
        """The formula's free names, sorted (as :attr:`Formula.free_names`)."""
        return tuple(sorted(_free_names(self.ir, set())))

    def reconstruct_request(self, theory: Any) -> Optional[Dict[str, Any]]:
        """``request`` with ``theory`` (IR) as its "original_theory"; None
        when there is no request."""
        if self.request is None:
            return None
        request = copy.deepcopy(self.request)
        request["request"]["original_theory"] = copy.deepcopy(theory)
        return request


@dataclass(frozen=True)
class Extraction(CodeReading):
    """A function read into IR: the :class:`CodeReading` (``ir``,
    ``request``, ``decisions``, ``source_sha256``, ``entry``,
    ``parameters``), with ``ir_hash``, the library's semantic hash of
    ``ir``, and ``tex``, its TeX as the package's displays show it (the
    library's rendering, integers written as integers and sums' bounds as
    the code wrote them).

    >>> e = quorlin.extract("def f(x, mu, sigma):\\n    return (x - mu) / sigma")
    >>> e.tex
    '\\\\frac{x-\\\\mathrm{μ}}{\\\\mathrm{σ}}'
    >>> [d.text for d in e.decisions]
    ['line 1: mu read as μ', 'line 1: sigma read as σ']
    """

    # Keywords only: they follow the reading's members, the last of which
    # has a default.
    ir_hash: str = field(kw_only=True)
    tex: str = field(kw_only=True)

    def formula(self, ctx: Optional["Context"] = None) -> "Formula":
        """The formula as a :class:`~quorlin.Formula` (the caller closes it)."""
        return Formula.from_ir(self.ir, ctx)

    def _repr_latex_(self) -> str:
        return f"${self.tex}$"

    def __repr__(self) -> str:
        return f"<quorlin.Extraction {self.entry}: {self.tex!r}>"


# -- what the reading knows of a value ---------------------------------------

@dataclass
class _Scalar:
    ir: IR
    #: Provably an exact Python integer.
    exact: bool = False


@dataclass
class _Array:
    #: The element at a 1-based index (IR).
    element: Callable[[IR], "_Scalar"]
    length: IR
    #: The names of the arrays it is made of, for the shape decision.
    bases: Tuple[str, ...]
    text: str


@dataclass
class _Module:
    name: str  # "math", "numpy", "numpy.linalg", ...


@dataclass
class _Unbound:
    why: str
    rule: str = "UNBOUND_NAME"
    #: What to write instead; None for what the rule's row says.
    instead: Optional[str] = None


_Value = Union[_Scalar, _Array, _Module, _Unbound]


class _Refusal(Exception):
    """A construct no rule reads: the rule that refuses it, where, what it
    is, and what to write instead (None for what the rule's row says)."""

    def __init__(self, rule: str, node: Optional[ast.AST], what: str, instead: Optional[str] = None) -> None:
        super().__init__(what)
        self.rule, self.node, self.what, self.instead = rule, node, what, instead


# -- what the families of the reader share --------------------------------

@dataclass(frozen=True)
class _Binding:
    """How the text binds a name where a function reads it: ``kind`` is
    "local" (the function binds it, otherwise than by an import), "imported"
    (the text binds it only by importing math or numpy, each import to the
    same), "helper" (a function the top of the text defines and binds no
    other way), "rebound" (the top binds it more than one way, or a function
    declares it global), "other" (the top binds it once some other way, or
    the text imports it, each import alike, from another module) or "" (the
    text never binds it: Python's builtin of that name, or math, np and
    numpy); ``nodes`` the nodes that bind it."""

    kind: str
    nodes: Sequence[ast.AST] = ()


#: The term of a reduction's sum at index i: from ``at`` (an array's element
#: at an index, as IR), the arrays, i, the keywords read and ``refuse`` (the
#: refusal of a term it cannot write, given what is wrong).
Term = Callable[[Callable[[_Array, IR], IR], List[_Array], IR, Dict[str, _Value], Callable[[str], _Refusal]], IR]


@dataclass(frozen=True)
class Reduction:
    """One reduction: ``operation`` is the provider's operation the
    RECONSTRUCT request names; ``arrays`` how many arrays it takes;
    ``keywords`` the keywords it reads (any other is refused as AXIS);
    ``term`` the sum's term; ``pairs`` whether it sums over adjacent pairs
    (one term fewer than the length); ``value`` what the sum becomes, from
    the sum and the length; ``binder`` FiniteSum, or FiniteProduct for a
    product of the terms; ``rule`` the row of the table it fires."""

    operation: str
    arrays: Tuple[int, ...]
    term: Term
    value: Callable[[IR, IR], IR]
    keywords: Tuple[str, ...] = ()
    pairs: bool = False
    binder: str = "FiniteSum"
    rule: str = "NUMPY_REDUCTION"


# -- the bounds of what is read -----------------------------------------------

#: The most JSON values the formula an extraction writes and its
#: temporaries, each inlined, come to: what verifying the code writes (the
#: formula, the reconstruction of it and of each temporary, their texts)
#: stays within a second and 1 MB of result.
MAX_NODES = 32_768
#: The deepest loop nesting read.
MAX_DEPTH = 100
#: The longest text read, in characters, and the most syntax nodes read in
#: the function: reading stays well under a second.
MAX_TEXT = 1 << 20
MAX_SYNTAX_NODES = 20_000
#: The most syntax nodes the function holds with the helpers it calls read
#: in place, each call of a helper counting its body (and the helpers that
#: body calls) again: measured before a helper's body is read, so helpers
#: that each call the one before twice are refused before they are read.
MAX_EXPANSION = 50_000
#: The most steps a reading takes, a step being an expression or statement
#: read or an array temporary's element written: the rest of a function after
#: an early return is read once on each side of the if, and an array
#: temporary's expression at each use, so a reading may take more steps than
#: the text holds nodes, never more than this.
MAX_STEPS = 50_000
#: The deepest a formula nests once its temporaries are inlined, in JSON
#: levels (each object and each array one, so each operation two: its node
#: and its list of operands): the most the library reads of a formula's IR,
#: so that every request, record and answer around it reads back.
MAX_NESTING = 123
#: The most decimal digits a number literal is read with exactly (an
#: integer's digits, or a decimal's digits and the places its exponent moves
#: the point): Python's own bound on an integer written in decimal
#: (``sys.int_info.default_max_str_digits``), so no literal costs more to
#: read than an integer its parser accepts.
MAX_LITERAL_DIGITS = 4300
