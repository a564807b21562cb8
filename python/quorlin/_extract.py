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
"""

from __future__ import annotations

import ast
import copy
import hashlib
import inspect
import json
import re
import textwrap
from dataclasses import dataclass
from decimal import Decimal
from fractions import Fraction
from typing import (TYPE_CHECKING, Any, Callable, Dict, FrozenSet, Iterable, List, Optional, Sequence, Set, Tuple,
                    Union)

from ._paper_tex import GREEK, page_table
from .errors import ExtractionRefused

if TYPE_CHECKING:  # the formula objects, which this module makes on demand
    from ._api import Context, Formula

__all__ = ["extract", "Extraction", "Decision", "ExtractionRule", "EXTRACTION_RULES", "markdown_table"]


# -- the table ----------------------------------------------------------------

@dataclass(frozen=True)
class ExtractionRule:
    """One row of the table of docs/python.md: ``name`` is the rule a
    decision or refusal names, ``reads`` the code it reads, ``becomes`` what
    that becomes, ``text`` the decision it records or the refusal it makes
    (— when it records nothing). ``refusal`` marks the rows that refuse;
    ``assumption`` the decisions a verdict rests on, which a result lists
    among its assumptions."""

    name: str
    reads: str
    becomes: str
    text: str
    refusal: bool = False
    assumption: bool = False

    def cells(self) -> Tuple[str, ...]:
        kind = "refused" if self.refusal else ("decision, an assumption" if self.assumption else
                                               ("decision" if self.text != "—" else "—"))
        return (f"`{self.name}`", self.reads, self.becomes, self.text, kind)


#: Where the page's table stands.
ANCHOR = "docs/python.md#rules-of-extraction"

#: The header of the table on the page.
TABLE_HEADER = "| Rule | The code | Becomes | Decision or refusal | Kind |"

EXTRACTION_RULES: Tuple[ExtractionRule, ...] = (
    ExtractionRule("LITERAL", "`2`, `0.5`, `1e-3`", "a Constant as written: an integer stays an integer, a decimal "
                   "no double holds keeps its text", "—"),
    ExtractionRule("OPERATOR", "`a + b`, `a - b`, `a * b`, `a / b`, `a ** b`, `-a`, `a % b`",
                   "Add, Subtract, Multiply, Divide, Power, Negate, Modulo", "—"),
    ExtractionRule("FLOOR_DIVISION", "`a // b`", "`floor(a / b)`", "`a // b` read as floor(a / b)"),
    ExtractionRule("COMPARISON", "`a < b`, `a == b`, `a < b <= c`, and `and`, `or`, `not` in a condition",
                   "Compare (a chain as LogicalAnd of its links), LogicalAnd, LogicalOr, LogicalNot", "—"),
    ExtractionRule("CONDITIONAL", "`a if c else b`; `if c: return a` / `else: return b`; `if c: return a` then "
                   "the rest; a name assigned in the branches of an `if`", "IfThenElse", "—"),
    ExtractionRule("MATH_FUNCTION", "`math.`, `np.`, `numpy.` `exp`, `log`, `sqrt`, `sin`, `cos`, `tan`, `sinh`, "
                   "`cosh`, `tanh`, `floor`, `ceil`, `log1p`, `expm1`, `fabs`, `abs`, `erf`, `erfc`, `gamma`, "
                   "`lgamma`, `square`, `power`, `pow`, `hypot`, `minimum`, `maximum`; `abs`, `min`, `max`; "
                   "with or without an import in the text",
                   "the FunctionCall of the same name; `square(x)` x², `pow`/`power` Power, `hypot(a, b)` "
                   "√(a²+b²), `min`/`max` Minimum/Maximum", "—"),
    ExtractionRule("LOG_BASE", "`math.log(x, b)`, `log2(x)`, `log10(x)`", "`log(x) / log(b)`",
                   "`log2(x)` read as log(x) / log(2)"),
    ExtractionRule("MATH_CONSTANT", "`math.pi`, `np.pi`, `math.e`, `math.tau`", "π, exp(1), 2·π",
                   "`math.e` read as exp(1)"),
    ExtractionRule("CONVERSION", "`float(x)`", "x", "`float(x)` read as x", assumption=True),
    ExtractionRule("MODULE_CONSTANT", "`C = 0.5` at the top of the text, read by the function, with "
                   "`constants=\"symbolic\"`", "the free name C", "C kept as the free name C (its value in the "
                   "text is 0.5)"),
    ExtractionRule("CONSTANT_INLINED", "the same with `constants=\"inline\"`", "the IR of its value",
                   "C read as 0.5, its value in the text", assumption=True),
    ExtractionRule("TEMPORARY", "`t = e`, each name assigned once; a name assigned again",
                   "a temporary with its uses, inlined in the IR; a rebinding is a new name (t_2), never a "
                   "parameter's", "t assigned again: the new value is the temporary t_2"),
    ExtractionRule("ARRAY_TEMPORARY", "`d = x - mu` where x is an array", "inlined elementwise where it is "
                   "reduced or indexed", "d holds an array: read elementwise where it is used"),
    ExtractionRule("LOOP_FOLD", "`for i in range(a, b)`, `for v in x`, `for i, v in enumerate(x)` whose body "
                   "updates accumulators with `s += e`, `s -= e`, `s *= e` (or `s = s + e`), locals, `if` and "
                   "nested loops inside", "FiniteSum or FiniteProduct (a Loop of RECONSTRUCT); `-=` adds the "
                   "negation; an update under `if c` adds IfThenElse(c, e, 0)",
                   "the loop read as the sum over i from 1 to n of its contribution"),
    ExtractionRule("ZIP_LENGTH", "`for a, b in zip(x, y)`", "a sum over the length of x, a and b the elements "
                   "at its index", "x, y read as arrays of equal length n_x", assumption=True),
    ExtractionRule("FOLD_INITIAL", "`s = 0.0` (or 1.0) before the loop; `s = b`",
                   "the fold's initial value JSON 0 or 1; floating_point true unless every value s takes is an "
                   "exact integer; another b as b + the fold (b · the fold)",
                   "`s = 0.0` read as the integer 0 with floating_point true"),
    ExtractionRule("SUM_CALL", "`sum(e for i in range(n))`, `sum(e for v in x if c)`, `sum(x)`, "
                   "`math.prod(...)`", "FiniteSum (FiniteProduct); a filter as IfThenElse(c, e, 0)",
                   "read as the sum over i from 1 to n"),
    ExtractionRule("INDEX_CONVENTION", "`x[k]`, `x[i, j]`, `x[i][j]`, `x[-1]`",
                   "the paper's 1-based x_{k+1} (IndexedValue); a loop index read as 1-based where it "
                   "indexes, `x[-1]` as x_{n_x}", "`x[i]` read as x_{i+1}: Python counts from 0, the paper from 1",
                   assumption=True),
    ExtractionRule("LENGTH", "`len(x)`, `x.size`, `x.shape[0]`", "the free name n_x", "`len(x)` read as the free name n_x",
                   assumption=True),
    ExtractionRule("NUMPY_REDUCTION", "`np.sum`, `np.mean`, `np.dot`, `a @ b`, `np.linalg.norm` (2-norm), "
                   "`np.trapezoid`, `np.trapz`, `x.sum()`, `x.mean()`, `x.dot(y)`, on arrays and their elementwise expressions",
                   "a provider projection whose target is the sum (mean, dot product, 2-norm, trapezoid sum) "
                   "over i from 1 to n, relation ALGORITHMICALLY_REALIZED_BY",
                   "the arrays read as one-dimensional and of equal length n_x", assumption=True),
    ExtractionRule("ARRAY_PARAMETER", "a parameter indexed, measured with `len`, iterated, reduced by NumPy "
                   "by name, an operand of `@`, or annotated `np.ndarray`, `list`, `Sequence`...",
                   "an array: its elements x_1 ... x_n", "—"),
    ExtractionRule("GREEK_NAME", "`mu`, `sigma`, `theta`, `eps`/`epsilon`, `lam`/`lambda_`, `Sigma`, ...; each "
                   "part of a name between underscores (`sigma_hat`, `theta_t`)",
                   "the letter as `paper_tex` writes the command (μ, σ, θ, ϵ, λ, Σ; `varepsilon` ε), the "
                   "other parts as written: σ_hat, θ_t", "sigma read as σ", assumption=True),
    ExtractionRule("ACCENT_NAME", "`m_hat`, `x_bar`, `y_tilde`", "the names the paper reading ACCENT_NAME "
                   "makes of `\\hat{m}`, `\\bar{x}`, `\\tilde{y}`", "—"),
    ExtractionRule("OTHER_NAME", "any other name", "the name as written", "—"),
    ExtractionRule("HELPER_FUNCTION", "`g(x)` where the text defines `def g(...)` at its top level and "
                   "`functions=` does not name g", "g's body with its parameters bound to the arguments",
                   "`g(x)` read as the body of g, defined at line 1"),
    ExtractionRule("OPAQUE_FUNCTION", "`f(x)` where `functions=` names f", "the FunctionCall of f",
                   "f read as an opaque function", assumption=True),
    ExtractionRule("DECORATOR", "`@decorator` on the function", "nothing: the function is read as written",
                   "the decorator is not applied", assumption=True),
    ExtractionRule("DEFAULT_VALUE", "`def f(x, a=2)`", "the free name a", "a's default 2 is not used: a stays a "
                   "free name"),
    ExtractionRule("SOURCE", "a function typed at a plain prompt, a builtin", "—",
                   "refused: its source cannot be read; pass the text", refusal=True),
    ExtractionRule("SYNTAX", "text that is not Python", "—", "refused with Python's own message", refusal=True),
    ExtractionRule("ENTRY", "a text without a function, or with several and no `entry=`", "—",
                   "refused: name the function with entry=", refusal=True),
    ExtractionRule("MUTATION", "`x[0] = 1`, `x += 1` on an array, `x.a = 1`, `del x`, a method call as a "
                   "statement", "—", "refused: x[0] = 1 mutates parameter x", refusal=True),
    ExtractionRule("ALIASING", "`y = x` where x is an array", "—", "refused: y would be a second name of the "
                   "array x", refusal=True),
    ExtractionRule("SIDE_EFFECT", "`print(...)`, `open(...)`, `random`, `np.random`, `input`, `with`, a call "
                   "whose value is dropped", "—", "refused: print(x) has an effect a formula cannot hold",
                   refusal=True),
    ExtractionRule("EXCEPTION", "`raise`, `try`, `assert`", "—", "refused: the formula would not say when the "
                   "code raises", refusal=True),
    ExtractionRule("WHILE_LOOP", "`while`", "—", "refused: a while loop's count is not known; use "
                   "`for i in range(n)`", refusal=True),
    ExtractionRule("BREAK_CONTINUE", "`break`, `continue`", "—", "refused: the loop's range would not be "
                   "its count", refusal=True),
    ExtractionRule("LOOP_SHAPE", "a loop whose body reads its accumulator, mixes `+=` and `*=`, a range "
                   "step other than 1, `for ... else`, a loop-local name read after the loop or its `if`", "—",
                   "refused: not a fold", refusal=True),
    ExtractionRule("UNKNOWN_CALL", "a call of a name no row reads", "—",
                   "refused: name it in `functions=` to read it as an opaque function", refusal=True),
    ExtractionRule("CLOSURE", "a nested `def`, `lambda`, a name the function reads that neither it nor the "
                   "top of the text binds", "—", "refused: pass it as a parameter", refusal=True),
    ExtractionRule("REBOUND_GLOBAL", "`global`, `nonlocal`, a top-level name assigned more than once", "—",
                   "refused: its value when the function runs is not known", refusal=True),
    ExtractionRule("MODULE_REBOUND", "`np = ...`, `import torch as np`, `def math(...)`", "—",
                   "refused: math, np and numpy are read as the modules of those names", refusal=True),
    ExtractionRule("SLICE", "`x[1:]`, `x[::2]`", "—", "refused: a slice's shape is not known; index the "
                   "elements or sum over a range", refusal=True),
    ExtractionRule("AXIS", "`axis=` and other keywords of a NumPy reduction", "—",
                   "refused: the arrays are read as one-dimensional", refusal=True),
    ExtractionRule("ARRAY_RESULT", "a function returning an array, a tuple or a list", "—",
                   "refused: verify one element or a reduction", refusal=True),
    ExtractionRule("UNBOUND_NAME", "a name read where some path has not assigned it", "—",
                   "refused: assign it on every path before reading it", refusal=True),
    ExtractionRule("NO_RETURN", "a path that ends without `return`", "—", "refused: every path returns a "
                   "value", refusal=True),
    ExtractionRule("UNSUPPORTED", "any other construct (strings, `True`, lists, dicts, bit operations, "
                   "`int(x)`, star arguments, ...)", "—", "refused, naming the construct", refusal=True),
    ExtractionRule("TOO_LARGE", "a text over 1 MiB, a function over 20,000 syntax nodes, a formula over 100,000 "
                   "nodes, code nested past what Python parses", "—",
                   "refused: the formula is too large", refusal=True),
)

_RULES: Dict[str, ExtractionRule] = {rule.name: rule for rule in EXTRACTION_RULES}


def markdown_table() -> str:
    """The table of rules of docs/python.md, as the page holds it."""
    return page_table(TABLE_HEADER, (rule.cells() for rule in EXTRACTION_RULES))


# -- what an extraction records -----------------------------------------------

#: What every decision a result lists starts with, before its rule.
DECISION_PREFIX = "EXTRACTION "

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
class Extraction:
    """A function read into IR.

    ``ir`` is the formula, temporaries inlined and loops folded into finite
    sums and products; ``request`` the kernel's RECONSTRUCT request stating
    how the code computes it (None when the code holds no temporary, loop or
    NumPy reduction), whose "original_theory" is null until a theory is
    given (:meth:`reconstruct_request`); ``decisions`` every choice the
    reading made; ``source_sha256`` the SHA-256 of the UTF-8 text as given
    (or as ``inspect.getsource`` returned it, before any dedent);
    ``ir_hash`` the library's semantic hash of ``ir``; ``tex`` its TeX;
    ``entry`` the function's name and ``parameters`` its parameters as
    written.

    >>> e = quorlin.extract("def f(x, mu, sigma):\\n    return (x - mu) / sigma")
    >>> e.tex
    '\\\\frac{x-\\\\mathrm{μ}}{\\\\mathrm{σ}}'
    >>> [d.text for d in e.decisions]
    ['line 1: mu read as μ', 'line 1: sigma read as σ']
    """

    ir: Dict[str, Any]
    request: Optional[Dict[str, Any]]
    decisions: Tuple[Decision, ...]
    source_sha256: str
    ir_hash: str
    tex: str
    entry: str
    parameters: Tuple[str, ...]

    @property
    def assumptions(self) -> Tuple[str, ...]:
        """The texts of the decisions a verdict rests on, in order."""
        return tuple(d.assumption_text for d in self.decisions if d.assumption)

    @property
    def free_names(self) -> Tuple[str, ...]:
        """The formula's free names, sorted (as :attr:`Formula.free_names`)."""
        from ._api import _free_names
        return tuple(sorted(_free_names(self.ir, set())))

    def formula(self, ctx: Optional["Context"] = None) -> "Formula":
        """The formula as a :class:`~quorlin.Formula` (the caller closes it)."""
        from ._api import Formula
        return Formula.from_ir(self.ir, ctx)

    def reconstruct_request(self, theory: Any) -> Optional[Dict[str, Any]]:
        """``request`` with ``theory`` (IR) as its "original_theory"; None
        when there is no request."""
        if self.request is None:
            return None
        request = copy.deepcopy(self.request)
        request["request"]["original_theory"] = copy.deepcopy(theory)
        return request

    def _repr_latex_(self) -> str:
        return f"${self.tex}$"

    def __repr__(self) -> str:
        return f"<quorlin.Extraction {self.entry}: {self.tex!r}>"


# -- IR helpers ---------------------------------------------------------------

IR = Dict[str, Any]


def _constant(value: Any) -> IR:
    return {"op": "Constant", "value": value}


def _free(name: str) -> IR:
    return {"op": "FreeVariable", "name": name}


def _bound(name: str) -> IR:
    return {"op": "BoundVariable", "name": name}


def _node(op: str, *args: IR) -> IR:
    return {"op": op, "args": list(args)}


def _call(name: str, *args: IR) -> IR:
    return {"op": "FunctionCall", "name": name, "args": list(args)}


def _is_int_constant(ir: IR) -> Optional[int]:
    if ir.get("op") == "Constant" and isinstance(ir.get("value"), int) and not isinstance(ir.get("value"), bool):
        return ir["value"]
    return None


def _linear(ir: IR) -> Optional[Tuple[List[Tuple[str, int, IR]], int]]:
    """An index expression as a sum of integer multiples of leaves and an
    integer, or None when it is not one."""
    k = _is_int_constant(ir)
    if k is not None:
        return [], k
    op = ir.get("op")
    if op in ("BoundVariable", "FreeVariable", "Temporary"):
        return [(json.dumps(ir, sort_keys=True), 1, ir)], 0
    if op in ("Add", "Subtract") and len(ir.get("args", ())) == 2:
        left, right = _linear(ir["args"][0]), _linear(ir["args"][1])
        if left is None or right is None:
            return None
        sign = 1 if op == "Add" else -1
        terms = list(left[0])
        for key, c, leaf in right[0]:
            terms.append((key, sign * c, leaf))
        return terms, left[1] + sign * right[1]
    if op == "Negate" and len(ir.get("args", ())) == 1:
        inner = _linear(ir["args"][0])
        if inner is None:
            return None
        return [(key, -c, leaf) for key, c, leaf in inner[0]], -inner[1]
    return None


def _plus(ir: IR, k: int) -> IR:
    """ir + k, an index expression written as a paper writes it: leaves
    first in the order they stand, then the integer (i - 1 + 1 is i)."""
    linear = _linear(ir)
    if linear is None:
        return ir if k == 0 else _node("Add" if k > 0 else "Subtract", ir, _constant(abs(k)))
    terms, constant = linear
    merged: Dict[str, List[Any]] = {}
    for key, c, leaf in terms:
        if key in merged:
            merged[key][0] += c
        else:
            merged[key] = [c, leaf]
    constant += k
    result: Optional[IR] = None
    for c, leaf in merged.values():
        if c == 0:
            continue
        term = leaf if abs(c) == 1 else _node("Multiply", _constant(abs(c)), leaf)
        if result is None:
            result = term if c > 0 else _node("Negate", term)
        else:
            result = _node("Add" if c > 0 else "Subtract", result, term)
    if result is None:
        return _constant(constant)
    if constant:
        result = _node("Add" if constant > 0 else "Subtract", result, _constant(abs(constant)))
    return result


class _Inliner:
    """Replaces each Temporary by its expression, itself inlined, as
    RECONSTRUCT substitutes them; each temporary is inlined once, when first
    used, and its value shared by every use (the result is written as JSON,
    which copies it)."""

    def __init__(self, temporaries: Sequence[Dict[str, Any]]) -> None:
        self.expressions = {t["name"]: t["expression"] for t in temporaries}
        self.values: Dict[str, Any] = {}

    def __call__(self, value: Any) -> Any:
        if isinstance(value, dict):
            if value.get("op") == "Temporary" and value.get("name") in self.expressions:
                name = value["name"]
                if name not in self.values:
                    self.values[name] = self(self.expressions[name])
                return self.values[name]
            return {key: self(member) for key, member in value.items()}
        if isinstance(value, list):
            return [self(element) for element in value]
        return value


def _copied(value: Any) -> Any:
    """A JSON value no part of which is shared with another."""
    return json.loads(json.dumps(value, ensure_ascii=False))


def _count(value: Any, name: str) -> int:
    if isinstance(value, dict):
        own = 1 if value.get("op") == "Temporary" and value.get("name") == name else 0
        return own + sum(_count(member, name) for member in value.values())
    if isinstance(value, list):
        return sum(_count(element, name) for element in value)
    return 0


def _inlined_size(value: Any, sizes: Dict[str, int]) -> int:
    """How many JSON values ``value`` holds once the temporaries of
    ``sizes`` (their inlined sizes) are inlined."""
    if isinstance(value, dict):
        if value.get("op") == "Temporary" and value.get("name") in sizes:
            return sizes[value["name"]]
        return 1 + sum(_inlined_size(member, sizes) for member in value.values())
    if isinstance(value, list):
        return 1 + sum(_inlined_size(element, sizes) for element in value)
    return 1


def _temporary_uses(value: Any, uses: Dict[str, int]) -> None:
    if isinstance(value, dict):
        if value.get("op") == "Temporary" and value.get("name") in uses:
            uses[value["name"]] += 1
        for member in value.values():
            _temporary_uses(member, uses)
    elif isinstance(value, list):
        for element in value:
            _temporary_uses(element, uses)


#: The largest formula an extraction writes, in JSON values.
MAX_NODES = 100_000
#: The deepest loop nesting read.
MAX_DEPTH = 100
#: The longest text read, in characters, and the most syntax nodes read in
#: the function: reading stays well under a second.
MAX_TEXT = 1 << 20
MAX_SYNTAX_NODES = 20_000


# -- names --------------------------------------------------------------------

_GREEK_SPELLINGS: Dict[str, str] = {**GREEK, "eps": GREEK["epsilon"], "lam": GREEK["lambda"],
                                    "lmbda": GREEK["lambda"]}


def _paper_name(name: str) -> str:
    """The name a paper gives a Python name: each part between underscores
    that spells a Greek letter becomes the letter; a trailing underscore
    after one (``lambda_``) is dropped; the rest stays as written."""
    parts = name.split("_")
    if len(parts) >= 2 and parts[-1] == "" and parts[-2] in _GREEK_SPELLINGS:
        parts = parts[:-1]
    return "_".join(_GREEK_SPELLINGS.get(part, part) for part in parts)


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


_Value = Union[_Scalar, _Array, _Module, _Unbound]


class _Refusal(Exception):
    def __init__(self, rule: str, node: Optional[ast.AST], what: str) -> None:
        super().__init__(what)
        self.rule, self.node, self.what = rule, node, what


# The functions read by name: qualified name to how the call is written.
_ELEMENTARY = ("exp", "log", "sqrt", "sin", "cos", "tan", "sinh", "cosh", "tanh", "floor", "ceil", "log1p", "expm1")
_CALLS: Dict[str, str] = {
    **{f"math.{name}": name for name in _ELEMENTARY},
    **{f"numpy.{name}": name for name in _ELEMENTARY},
    **{f"math.{name}": name for name in ("erf", "erfc", "gamma", "lgamma")},
    "math.fabs": "abs", "numpy.abs": "abs", "numpy.absolute": "abs", "numpy.fabs": "abs", "abs": "abs",
}
_CONSTANTS = {"math.pi", "numpy.pi", "math.e", "numpy.e", "math.tau"}
_REDUCTIONS = {"numpy.sum": "sum", "numpy.mean": "mean", "numpy.dot": "dot", "numpy.linalg.norm": "norm",
               "numpy.trapezoid": "trapezoid", "numpy.trapz": "trapezoid"}
# The methods of an array read as the reductions of the same names.
_METHODS = ("sum", "mean", "dot")
_EFFECTS = {"print", "open", "input", "exec", "eval", "compile", "setattr", "delattr", "__import__", "breakpoint",
            "exit", "quit"}
_EFFECT_MODULES = ("random", "numpy.random", "os", "sys", "time", "subprocess", "shutil", "pathlib", "socket",
                   "io", "builtins")
_MODULES = {"math": "math", "numpy": "numpy", "np": "numpy"}
_ARRAY_ANNOTATIONS = ("ndarray", "NDArray", "ArrayLike", "list", "List", "Sequence", "tuple", "Tuple", "Iterable")
_SCALAR_ANNOTATIONS = {"float", "int", "complex"}


# -- reading ------------------------------------------------------------------

class _Reader:
    """Reads one function of a parsed text into IR, recording decisions and
    collecting the RECONSTRUCT request's parts."""

    def __init__(self, tree: ast.Module, source: "_Source", entry: Optional[str], functions: Sequence[str],
                 constants: str, places: bool = False) -> None:
        self.source = source
        # Whether each arithmetic operation and call records where the code
        # writes it ("source_span"), for the floating-point bound's
        # contributors; the formula compared never carries them.
        self.places = places
        self.functions = set(functions)
        self.constants = constants
        self.decisions: List[Decision] = []
        self._seen: Set[Tuple[str, int, int, str]] = set()
        self.temporaries: List[Dict[str, Any]] = []
        self.folds: List[Dict[str, Any]] = []
        self.providers: List[Dict[str, Any]] = []
        self.used: Set[str] = set()
        self.bound_indices: List[str] = []
        self.modules: Dict[str, str] = dict(_MODULES)
        self.imported: Dict[str, str] = {}
        self.module_constants: Dict[str, ast.AST] = {}
        self.names = _Names()
        self.top_level(tree)
        self.function = self.entry_function(tree, entry)
        self.helpers: Dict[str, ast.FunctionDef] = {
            s.name: s for s in tree.body if isinstance(s, ast.FunctionDef)}
        self.inlining: List[str] = [self.function.name]

    # -- places and decisions ------------------------------------------------

    def decide(self, rule: str, node: ast.AST, what: str) -> None:
        line, col = self.source.place(node)
        key = (rule, line, col, what)
        if key in self._seen:
            return
        self._seen.add(key)
        self.decisions.append(Decision(rule, line, col, f"line {line}: {what}", _RULES[rule].assumption))

    def code(self, node: ast.AST) -> str:
        return self.source.segment(node)

    # -- the top of the text --------------------------------------------------

    def bind_module(self, local: str, module: str, node: ast.AST) -> None:
        expected = _MODULES.get(local)
        if expected is not None and expected != module:
            raise _Refusal("MODULE_REBOUND", node, f"{self.code(node)} binds {local} to {module}: {local} is read "
                           f"as the module {expected}")
        self.modules[local] = module

    def imports(self, node: ast.AST) -> bool:
        """Reads an import of math or numpy; False for any other statement."""
        if isinstance(node, ast.Import):
            for alias in node.names:
                if alias.name in ("math", "numpy") or alias.name.startswith("numpy."):
                    if alias.asname is None:
                        self.bind_module(alias.name.split(".")[0], alias.name.split(".")[0], node)
                    else:
                        self.bind_module(alias.asname, alias.name, node)
                elif (alias.asname or alias.name).split(".")[0] in _MODULES:
                    raise _Refusal("MODULE_REBOUND", node, f"{self.code(node)} binds "
                                   f"{(alias.asname or alias.name).split('.')[0]} to {alias.name}")
            return True
        if isinstance(node, ast.ImportFrom):
            module = node.module or ""
            for alias in node.names:
                local = alias.asname or alias.name
                if local in _MODULES:
                    raise _Refusal("MODULE_REBOUND", node, f"{self.code(node)} binds {local} to "
                                   f"{module}.{alias.name}")
                if module == "math" or module == "numpy" or module.startswith("numpy."):
                    self.imported[local] = f"{module}.{alias.name}"
            return True
        return False

    def top_level(self, tree: ast.Module) -> None:
        assigned: Dict[str, int] = {}
        for statement in tree.body:
            if self.imports(statement):
                continue
            targets: List[ast.AST] = []
            if isinstance(statement, ast.Assign):
                targets = list(statement.targets)
            elif isinstance(statement, (ast.AugAssign, ast.AnnAssign)):
                targets = [statement.target]
            elif isinstance(statement, (ast.FunctionDef, ast.AsyncFunctionDef, ast.ClassDef)):
                if statement.name in _MODULES:
                    raise _Refusal("MODULE_REBOUND", statement, f"the text defines {statement.name}: "
                                   f"{statement.name} is read as the module {_MODULES[statement.name]}")
            for target in targets:
                if isinstance(target, ast.Name) and (isinstance(statement, ast.Assign) and
                                                     len(statement.targets) == 1 or
                                                     isinstance(statement, ast.AnnAssign) and
                                                     statement.value is not None):
                    self.module_constants[target.id] = statement
        # A name is a constant only when the text binds it once: every
        # binding outside the functions counts (in an if or a loop at the
        # top too), and a function's global statement rebinds it.
        for statement in tree.body:
            if isinstance(statement, (ast.FunctionDef, ast.AsyncFunctionDef, ast.ClassDef)):
                for node in ast.walk(statement):
                    if isinstance(node, ast.Global):
                        for name in node.names:
                            assigned[name] = assigned.get(name, 0) + 2
                continue
            if isinstance(statement, (ast.Import, ast.ImportFrom)):
                continue
            for node in ast.walk(statement):
                if isinstance(node, ast.Name) and isinstance(node.ctx, ast.Store):
                    if node.id in _MODULES:
                        raise _Refusal("MODULE_REBOUND", statement, f"{self.code(statement)} binds {node.id}: "
                                       f"{node.id} is read as the module {_MODULES[node.id]}")
                    assigned[node.id] = assigned.get(node.id, 0) + 1
        self.rebound = {name for name, count in assigned.items() if count > 1}

    def entry_function(self, tree: ast.Module, entry: Optional[str]) -> ast.FunctionDef:
        defined = [s for s in tree.body if isinstance(s, (ast.FunctionDef, ast.AsyncFunctionDef))]
        if entry is not None:
            chosen = [s for s in defined if s.name == entry]
            if not chosen:
                names = ", ".join(s.name for s in defined) or "no function"
                raise _Refusal("ENTRY", None, f"the text defines no function {entry} at its top level "
                               f"(it defines {names})")
            function = chosen[-1]
        elif len(defined) == 1:
            function = defined[0]
        elif not defined:
            raise _Refusal("ENTRY", None, "the text defines no function at its top level: write a def")
        else:
            raise _Refusal("ENTRY", None, f"the text defines {', '.join(s.name for s in defined)}: name the one "
                           "to read with entry=")
        if isinstance(function, ast.AsyncFunctionDef):
            raise _Refusal("UNSUPPORTED", function, f"async def {function.name} is a coroutine, not a formula")
        return function

    # -- the function ---------------------------------------------------------

    def read(self) -> Tuple[IR, Tuple[str, ...]]:
        function = self.function
        count = 0
        for node in ast.walk(function):
            count += 1
            bound = node.arg if isinstance(node, ast.arg) else \
                node.id if isinstance(node, ast.Name) and isinstance(node.ctx, ast.Store) else None
            if bound in _MODULES:
                raise _Refusal("MODULE_REBOUND", node, f"{function.name} binds {bound}: {bound} is read as the "
                               f"module {_MODULES[bound]}")
        if count > MAX_SYNTAX_NODES:
            raise _Refusal("TOO_LARGE", function, f"{function.name} holds more than {MAX_SYNTAX_NODES:,} syntax "
                           "nodes: verify it in parts")
        for decorator in function.decorator_list:
            self.decide("DECORATOR", decorator, f"the decorator @{self.code(decorator)} is not applied: "
                        f"{function.name} is read as written")
        arguments = function.args
        if arguments.vararg or arguments.kwarg:
            star = arguments.vararg or arguments.kwarg
            raise _Refusal("UNSUPPORTED", star, f"*{star.arg} takes any number of values: name each parameter")
        parameters = [*arguments.posonlyargs, *arguments.args, *arguments.kwonlyargs]
        defaults = dict(zip([a.arg for a in [*arguments.posonlyargs, *arguments.args]][::-1],
                            arguments.defaults[::-1]))
        defaults.update({a.arg: d for a, d in zip(arguments.kwonlyargs, arguments.kw_defaults) if d is not None})
        arrays = self.array_parameters(function, parameters, frozenset({function.name}))
        env: Dict[str, _Value] = {}
        for parameter in parameters:
            name = self.paper_name(parameter.arg, parameter)
            if parameter.arg in defaults:
                default = defaults[parameter.arg]
                self.decide("DEFAULT_VALUE", default, f"{parameter.arg}'s default {self.code(default)} is not "
                            f"used: {name} stays a free name")
            if parameter.arg in arrays:
                env[parameter.arg] = self.array_parameter(parameter.arg, name, parameter)
            else:
                env[parameter.arg] = _Scalar(_free(name))
        body = list(function.body)
        if body and isinstance(body[0], ast.Expr) and isinstance(body[0].value, ast.Constant) and \
                isinstance(body[0].value.value, str):
            body = body[1:]
        result = self.block(body, env, function)
        return result, tuple(p.arg for p in parameters)

    def paper_name(self, python_name: str, node: ast.AST) -> str:
        name = _paper_name(python_name)
        if name != python_name:
            self.decide("GREEK_NAME", node, f"{python_name} read as {name}")
        self.used.add(name)
        return name

    def array_parameter(self, python_name: str, name: str, node: ast.AST) -> _Array:
        length = self.fresh(f"n_{name}")
        length_ir = _free(length)
        return _Array(lambda index: _Scalar({"op": "IndexedValue", "name": name, "indices": [index]}),
                      length_ir, (name,), python_name)

    def array_parameters(self, function: ast.FunctionDef, parameters: Sequence[ast.arg],
                         seen: FrozenSet[str] = frozenset()) -> Set[str]:
        """The parameters read as arrays: annotated as one, or used as only
        an array can be."""
        names = {p.arg for p in parameters}
        arrays: Set[str] = set()
        scalars: Set[str] = set()
        for parameter in parameters:
            annotation = parameter.annotation
            if annotation is None:
                continue
            text = self.code(annotation)
            if any(word in text for word in _ARRAY_ANNOTATIONS):
                arrays.add(parameter.arg)
            elif text in _SCALAR_ANNOTATIONS:
                scalars.add(parameter.arg)

        # A name bound to another (y = x) is an array when either is.
        aliases: List[Tuple[str, str]] = []

        def mark(node: ast.AST) -> None:
            if isinstance(node, ast.Name):
                arrays.add(node.id)

        for node in ast.walk(function):
            if isinstance(node, ast.Subscript):
                mark(node.value)
            elif isinstance(node, ast.For):
                mark(node.iter)
            elif isinstance(node, ast.comprehension):
                mark(node.iter)
            elif isinstance(node, ast.Attribute) and node.attr in ("size", "shape", *_METHODS):
                mark(node.value)
            elif isinstance(node, ast.BinOp) and isinstance(node.op, ast.MatMult):
                mark(node.left)
                mark(node.right)
            elif isinstance(node, ast.Call):
                callee = self.qualified(node.func)
                if isinstance(node.func, ast.Name) and node.func.id in self.helpers and \
                        node.func.id not in self.functions and node.func.id not in seen:
                    helper = self.helpers[node.func.id]
                    inner = self.array_parameters(helper, helper.args.args, seen | {node.func.id})
                    for parameter, argument in zip(helper.args.args, node.args):
                        if parameter.arg in inner:
                            mark(argument)
                if callee == "len" or callee in _REDUCTIONS or \
                        (isinstance(node.func, ast.Attribute) and node.func.attr in _METHODS):
                    for argument in node.args:
                        mark(argument)
                if callee in ("sum", "math.prod", "zip", "enumerate") and node.args:
                    for argument in node.args:
                        mark(argument)
            elif isinstance(node, ast.Assign) and isinstance(node.value, ast.Name):
                aliases += [(t.id, node.value.id) for t in node.targets if isinstance(t, ast.Name)]
        changed = True
        while changed:
            changed = False
            for target, value in aliases:
                if (target in arrays) != (value in arrays):
                    arrays.update((target, value))
                    changed = True
        return (arrays & names) - scalars

    def fresh(self, base: str) -> str:
        name, k = base, 2
        while name in self.used:
            name, k = f"{base}_{k}", k + 1
        self.used.add(name)
        return name

    def fresh_index(self, preferred: Optional[str] = None) -> str:
        for candidate in ([preferred] if preferred else []) + ["i", "j", "k", "l", "m"]:
            if candidate not in self.used and candidate not in self.bound_indices:
                return candidate
        return self.fresh("i")

    # -- statements ----------------------------------------------------------

    def block(self, statements: Sequence[ast.stmt], env: Dict[str, _Value], owner: ast.AST,
              needs_return: bool = True, start: int = 0,
              after: Tuple[Tuple[Sequence[ast.stmt], int], ...] = ()) -> Optional[IR]:
        """The value returned by running ``statements`` from ``start``, then
        each of the statement lists ``after`` from its own start, from
        ``env`` (which they update); None when they end without a return
        and none is needed. The lists after are read in place, never copied:
        each early return reads the rest of the function once more."""
        for at in range(start, len(statements)):
            statement = statements[at]
            if isinstance(statement, ast.Return):
                if not needs_return:
                    raise _Refusal("UNSUPPORTED", statement, "a return inside a loop: the loop's count would not "
                                   "be its range")
                if statement.value is None:
                    raise _Refusal("NO_RETURN", statement, "return without a value")
                return self.result(statement.value, env)
            if isinstance(statement, ast.If):
                if _returns(statement.body) or _returns(statement.orelse):
                    if not needs_return:
                        raise _Refusal("UNSUPPORTED", statement, "a return inside a loop: the loop's count would "
                                       "not be its range")
                    condition = self.condition(statement.test, env)
                    rest = ((statements, at + 1),) + after
                    then = self.block(statement.body, dict(env), statement, True, 0, rest)
                    otherwise = self.block(statement.orelse, dict(env), statement, True, 0, rest)
                    return {"op": "IfThenElse", "condition": condition, "then": then, "else": otherwise}
                self.merge_if(statement, env)
                continue
            self.statement(statement, env)
        if after:
            (following, resume), later = after[0], after[1:]
            return self.block(following, env, owner, needs_return, resume, later)
        if needs_return:
            last = statements[-1] if statements else owner
            raise _Refusal("NO_RETURN", last, f"{_name_of(owner)} can end without a return")
        return None

    def merge_if(self, statement: ast.If, env: Dict[str, _Value]) -> None:
        condition = self.condition(statement.test, env)
        then_env, else_env = dict(env), dict(env)
        self.block(statement.body, then_env, statement, needs_return=False)
        self.block(statement.orelse, else_env, statement, needs_return=False)
        for name in sorted(self.names.assigned(list(statement.body) + list(statement.orelse))):
            a, b = then_env.get(name), else_env.get(name)
            if a is b:
                continue
            if a is None or b is None or isinstance(a, _Unbound) or isinstance(b, _Unbound):
                env[name] = _Unbound(f"{name} is assigned on one branch of the if at line "
                                     f"{self.source.place(statement)[0]} only")
                continue
            if isinstance(a, _Scalar) and isinstance(b, _Scalar):
                value = {"op": "IfThenElse", "condition": condition, "then": a.ir, "else": b.ir}
                env[name] = self.temporary(name, _Scalar(value, a.exact and b.exact), statement)
                continue
            raise _Refusal("ARRAY_RESULT", statement, f"{name} holds an array on a branch of the if: a "
                           "formula holds numbers")

    def statement(self, statement: ast.stmt, env: Dict[str, _Value]) -> None:
        if isinstance(statement, ast.Pass):
            return
        if self.imports(statement):
            return
        if isinstance(statement, ast.Assign):
            value = statement.value
            for target in statement.targets:
                if isinstance(target, ast.Tuple) and isinstance(value, ast.Tuple) and \
                        len(target.elts) == len(value.elts) and len(statement.targets) == 1:
                    values = [self.expression(element, env) for element in value.elts]
                    for element, read in zip(target.elts, values):
                        self.assign(element, read, env, statement)
                    return
            read = self.expression(value, env)
            for target in statement.targets:
                self.assign(target, read, env, statement)
            return
        if isinstance(statement, ast.AnnAssign):
            if statement.value is not None:
                self.assign(statement.target, self.expression(statement.value, env), env, statement)
            return
        if isinstance(statement, ast.AugAssign):
            target = statement.target
            if isinstance(target, ast.Name):
                current = self.lookup(target, env)
                if isinstance(current, _Array):
                    raise _Refusal("MUTATION", statement, f"{self.code(statement)} mutates the array "
                                   f"{target.id} in place")
                value = self.binary(statement.op, current, self.expression(statement.value, env), statement)
                self.assign(target, value, env, statement)
                return
            self.assign(target, None, env, statement)
            return
        if isinstance(statement, ast.For):
            self.loop(statement, env)
            return
        if isinstance(statement, ast.While):
            raise _Refusal("WHILE_LOOP", statement, "a while loop runs an unknown number of times: write "
                           "for i in range(n)")
        if isinstance(statement, (ast.Break, ast.Continue)):
            word = "break" if isinstance(statement, ast.Break) else "continue"
            raise _Refusal("BREAK_CONTINUE", statement, f"{word} makes the loop's count other than its range")
        if isinstance(statement, (ast.Raise, ast.Try, ast.Assert)) or type(statement).__name__ == "TryStar":
            word = {ast.Raise: "raise", ast.Assert: "assert"}.get(type(statement), "try")
            raise _Refusal("EXCEPTION", statement, f"{word}: the formula would not say when the code raises")
        if isinstance(statement, (ast.With, ast.AsyncWith)):
            raise _Refusal("SIDE_EFFECT", statement, f"{self.code(statement.items[0].context_expr)} enters a "
                           "context, an effect a formula cannot hold")
        if isinstance(statement, (ast.Global, ast.Nonlocal)):
            word = "global" if isinstance(statement, ast.Global) else "nonlocal"
            raise _Refusal("REBOUND_GLOBAL", statement, f"{word} {', '.join(statement.names)}: its value when the "
                           "function runs is not known")
        if isinstance(statement, (ast.FunctionDef, ast.AsyncFunctionDef, ast.ClassDef)):
            raise _Refusal("CLOSURE", statement, f"the nested definition {statement.name}: define it at the top "
                           "of the text and name it in functions=, or pass its values as parameters")
        if isinstance(statement, ast.Delete):
            raise _Refusal("MUTATION", statement, f"{self.code(statement)} deletes a name")
        if isinstance(statement, ast.Expr):
            value = statement.value
            if isinstance(value, ast.Call):
                callee = self.qualified(value.func)
                if callee is not None and (callee in _EFFECTS or callee.startswith(_EFFECT_MODULES)):
                    raise _Refusal("SIDE_EFFECT", statement, f"{self.code(value)} has an effect a formula "
                                   "cannot hold")
                if isinstance(value.func, ast.Attribute) and isinstance(value.func.value, ast.Name) and \
                        value.func.value.id in env:
                    raise _Refusal("MUTATION", statement, f"{self.code(value)} may change "
                                   f"{value.func.value.id} in place")
                raise _Refusal("SIDE_EFFECT", statement, f"{self.code(value)} is called for its effect (its "
                               "value is dropped)")
            if isinstance(value, ast.Constant) and isinstance(value.value, str):
                return
            raise _Refusal("UNSUPPORTED", statement, f"the expression statement {self.code(value)}")
        raise _Refusal("UNSUPPORTED", statement, f"the statement {type(statement).__name__.lower()}")

    def assign(self, target: ast.AST, value: Optional[_Value], env: Dict[str, _Value], statement: ast.stmt) -> None:
        if isinstance(target, ast.Subscript):
            base = target.value
            while isinstance(base, ast.Subscript):
                base = base.value
            owner = base.id if isinstance(base, ast.Name) else self.code(base)
            whose = "parameter " if isinstance(base, ast.Name) and base.id in self.parameter_names else ""
            raise _Refusal("MUTATION", target, f"{self.code(statement)} mutates {whose}{owner}")
        if isinstance(target, ast.Attribute):
            raise _Refusal("MUTATION", target, f"{self.code(statement)} mutates {self.code(target.value)}")
        if not isinstance(target, ast.Name):
            raise _Refusal("UNSUPPORTED", target, f"the assignment target {self.code(target)}")
        name = target.id
        if name in _MODULES:
            raise _Refusal("MODULE_REBOUND", statement, f"{self.code(statement)} binds {name}: {name} is read as "
                           f"the module {_MODULES[name]}")
        assert value is not None
        if isinstance(value, _Array):
            if isinstance(statement.value if hasattr(statement, "value") else None, ast.Name):
                raise _Refusal("ALIASING", statement, f"{self.code(statement)} makes {name} a second name of the "
                               f"array {value.text}: use {value.text}")
            self.decide("ARRAY_TEMPORARY", statement, f"{name} holds an array: read elementwise where it is used")
            env[name] = _Array(value.element, value.length, value.bases, name)
            return
        if not isinstance(value, _Scalar):
            raise _Refusal("UNSUPPORTED", statement, f"{self.code(statement)} binds {name} to a module")
        env[name] = self.temporary(name, value, statement)

    def temporary(self, python_name: str, value: _Scalar, node: ast.AST) -> _Scalar:
        base = _paper_name(python_name)
        name = self.fresh(base)
        if name != base:
            self.decide("TEMPORARY", node, f"{python_name} assigned again: the new value is the temporary {name}")
        elif base != python_name:
            self.decide("GREEK_NAME", node, f"{python_name} read as {base}")
        self.temporaries.append({"name": name, "expression": value.ir, "node": node})
        return _Scalar({"op": "Temporary", "name": name}, value.exact)

    @property
    def parameter_names(self) -> Set[str]:
        args = self.function.args
        return {a.arg for a in [*args.posonlyargs, *args.args, *args.kwonlyargs]}

    # -- loops ---------------------------------------------------------------

    def iteration(self, target: ast.AST, iterable: ast.AST, env: Dict[str, _Value], body: Sequence[ast.AST],
                  node: ast.AST) -> Tuple[str, Dict[str, IR], Dict[str, _Value], str]:
        """The bound index, index domain and the loop's own bindings of one
        ``for target in iterable``, and how it reads (for the decision)."""
        if isinstance(iterable, ast.Call) and self.qualified(iterable.func) in ("zip", "enumerate"):
            return self.paired_iteration(target, iterable, env, node)
        if not isinstance(target, ast.Name):
            raise _Refusal("UNSUPPORTED", target, f"the loop target {self.code(target)}: loop over range(...) or "
                           "one array")
        if isinstance(iterable, ast.Call) and self.qualified(iterable.func) == "range":
            if iterable.keywords or not 1 <= len(iterable.args) <= 3:
                raise _Refusal("UNSUPPORTED", iterable, f"{self.code(iterable)}")
            bounds = [self.scalar(argument, env) for argument in iterable.args]
            if len(bounds) == 3:
                if _is_int_constant(bounds[2].ir) != 1:
                    raise _Refusal("LOOP_SHAPE", iterable, f"{self.code(iterable)} steps by "
                                   f"{self.code(iterable.args[2])}: only a step of 1 is read")
            start = bounds[0].ir if len(bounds) >= 2 else _constant(0)
            stop = bounds[1].ir if len(bounds) >= 2 else bounds[0].ir
            index = self.fresh_index(_paper_name(target.id))
            if target.id in self.names.indexing(body):
                domain = {"lower": _plus(start, 1), "upper_exclusive": _plus(stop, 1)}
                python_value = _Scalar(_plus(_bound(index), -1), True)
                self.decide("INDEX_CONVENTION", node, f"for {target.id} in {self.code(iterable)} read with "
                            f"{index} from 1: Python's index {target.id} is {index} - 1")
            else:
                domain = {"lower": start, "upper_exclusive": stop}
                python_value = _Scalar(_bound(index), True)
            return index, domain, {target.id: python_value}, _binder_text(index, domain)
        array = self.expression(iterable, env)
        if not isinstance(array, _Array):
            raise _Refusal("UNSUPPORTED", iterable, f"the loop over {self.code(iterable)}: loop over range(...) "
                           "or one array")
        index = self.fresh_index()
        domain = {"lower": _constant(1), "upper_exclusive": _plus(array.length, 1)}
        return index, domain, {target.id: array.element(_bound(index))}, \
            f"{_binder_text(index, domain)}, {target.id} as element {index}"

    def paired_iteration(self, target: ast.AST, iterable: ast.Call, env: Dict[str, _Value], node: ast.AST) \
            -> Tuple[str, Dict[str, IR], Dict[str, _Value], str]:
        """``for a, b in zip(x, y)`` and ``for i, v in enumerate(x)``."""
        callee = self.qualified(iterable.func)
        names = target.elts if isinstance(target, ast.Tuple) else []
        if iterable.keywords or not all(isinstance(n, ast.Name) for n in names) or \
                len(names) != (len(iterable.args) if callee == "zip" else 2) or \
                (callee == "enumerate" and len(iterable.args) != 1):
            raise _Refusal("UNSUPPORTED", node, f"the loop target {self.code(target)} over {self.code(iterable)}: "
                           "unpack one name an array")
        arrays = [self.expression(argument, env) for argument in iterable.args]
        for argument, array in zip(iterable.args, arrays):
            if not isinstance(array, _Array):
                raise _Refusal("UNSUPPORTED", argument, f"{self.code(argument)} in {self.code(iterable)} is no array")
        index = self.fresh_index()
        i = _bound(index)
        domain = {"lower": _constant(1), "upper_exclusive": _plus(arrays[0].length, 1)}
        if callee == "enumerate":
            own: Dict[str, _Value] = {names[0].id: _Scalar(_plus(i, -1), True),  # type: ignore[attr-defined]
                                      names[1].id: arrays[0].element(i)}  # type: ignore[attr-defined]
            return index, domain, own, f"{_binder_text(index, domain)}, {names[0].id} as {index} - 1"  # type: ignore[attr-defined]
        own = {name.id: array.element(i) for name, array in zip(names, arrays)}  # type: ignore[attr-defined]
        if len(arrays) > 1:
            bases = ", ".join(a.text for a in arrays)
            self.decide("ZIP_LENGTH", iterable, f"{bases} read as arrays of equal length {_show(arrays[0].length)}")
        return index, domain, own, _binder_text(index, domain)

    def loop(self, statement: ast.For, env: Dict[str, _Value]) -> None:
        if statement.orelse:
            raise _Refusal("LOOP_SHAPE", statement.orelse[0], "for ... else: the else runs only when no break "
                           "ran, which a fold does not say")
        updates = self.fold_body(statement, env)
        for name, (op, contribution, exact, update) in updates.items():
            self.finish_fold(statement, env, name, op, contribution, exact, update)

    def fold_body(self, statement: ast.For, env: Dict[str, _Value]) -> Dict[str, Tuple[str, IR, bool, ast.AST]]:
        """The accumulators a loop updates: for each, "ADD" or "MULTIPLY",
        the folded contribution (a sum or product over the loop's index)
        and whether it is an exact integer."""
        index, domain, own, reading = self.iteration(statement.target, statement.iter, env, statement.body,
                                                     statement)
        inner = dict(env)
        inner.update(own)
        accumulators = {name for name in self.names.updated(statement.body) if name in env}
        for name in accumulators:
            inner[name] = _Unbound(f"the loop reads its accumulator {name}, which a sum or product does not",
                                   "LOOP_SHAPE")
        for name in self.names.assigned(statement.body) - accumulators:
            if name in env:
                inner[name] = _Unbound(f"the loop reads {name}, which it also assigns: its value depends on the "
                                       "iteration, which a fold does not say", "LOOP_SHAPE")
        self.bound_indices.append(index)
        try:
            parts = self.loop_statements(statement.body, inner, accumulators)
        finally:
            self.bound_indices.pop()
        folded: Dict[str, Tuple[str, IR, bool, ast.AST]] = {}
        for name, (op, contribution, exact, update) in parts.items():
            folded[name] = (op, {"op": "FiniteSum" if op == "ADD" else "FiniteProduct", "bound_index": index,
                                 "index_domain": copy.deepcopy(domain), "body": contribution},
                            exact, update)
            self.decide("LOOP_FOLD", statement, f"for {self.code(statement.target)} in {self.code(statement.iter)} read as "
                        f"the {'sum' if op == 'ADD' else 'product'} {reading} of what it "
                        f"{'adds to' if op == 'ADD' else 'multiplies'} {name}")
        # Names the loop bound hold their last values after it.
        for name in self.names.assigned([statement]):
            if name not in accumulators:
                env[name] = _Unbound(f"{name} after the loop at line {self.source.place(statement)[0]} holds "
                                     "its last iteration's value, which a formula does not read", "LOOP_SHAPE")
        self.loop_depth_check(statement)
        return folded

    def loop_depth_check(self, statement: ast.AST) -> None:
        if len(self.bound_indices) > MAX_DEPTH:
            raise _Refusal("TOO_LARGE", statement, "loops nest too deeply")

    def loop_statements(self, statements: Sequence[ast.stmt], env: Dict[str, _Value], accumulators: Set[str]) \
            -> Dict[str, Tuple[str, IR, bool, ast.AST]]:
        parts: Dict[str, Tuple[str, IR, bool, ast.AST]] = {}

        def add(name: str, op: str, contribution: IR, exact: bool, node: ast.AST) -> None:
            if name in parts:
                known = parts[name]
                if known[0] != op:
                    raise _Refusal("LOOP_SHAPE", node, f"{name} is both added to and multiplied in one loop")
                contribution = _node("Add" if op == "ADD" else "Multiply", known[1], contribution)
                exact = exact and known[2]
            parts[name] = (op, contribution, exact, node)

        for statement in statements:
            update = _accumulation(statement, accumulators)
            if update is not None:
                name, op, operand, negate = update
                value = self.scalar(operand, env)
                contribution = _node("Negate", value.ir) if negate else value.ir
                if negate:
                    self.decide("LOOP_FOLD", statement, f"{self.code(statement)} read as adding "
                                f"-({self.code(operand)})")
                add(name, op, contribution, value.exact, statement)
                continue
            if isinstance(statement, ast.For):
                if statement.orelse:
                    raise _Refusal("LOOP_SHAPE", statement.orelse[0], "for ... else: the else runs only when no "
                                   "break ran, which a fold does not say")
                nested = self.fold_body(statement, env)
                for name, (op, folded, exact, node) in nested.items():
                    if name not in accumulators:
                        raise _Refusal("LOOP_SHAPE", statement, f"the inner loop folds into {name}, which the "
                                       "outer loop does not accumulate")
                    add(name, op, folded, exact, node)
                continue
            if isinstance(statement, ast.If):
                condition = self.condition(statement.test, env)
                then = self.loop_statements(statement.body, dict(env), accumulators)
                otherwise = self.loop_statements(statement.orelse, dict(env), accumulators)
                for name in dict.fromkeys([*then, *otherwise]):
                    ops = {part[0] for part in (then.get(name), otherwise.get(name)) if part is not None}
                    if len(ops) > 1:
                        raise _Refusal("LOOP_SHAPE", statement, f"{name} is both added to and multiplied in one "
                                       "loop")
                    op = ops.pop()
                    identity = _constant(0 if op == "ADD" else 1)
                    a, b = then.get(name), otherwise.get(name)
                    add(name, op, {"op": "IfThenElse", "condition": condition, "then": a[1] if a else identity,
                                   "else": b[1] if b else identity},
                        (a[2] if a else True) and (b[2] if b else True), (a or b)[3])  # type: ignore[index]
                for name in self.names.assigned(list(statement.body) + list(statement.orelse)) - accumulators:
                    env[name] = _Unbound(f"{name} is assigned inside an if in the loop at line "
                                         f"{self.source.place(statement)[0]}: read it inside that branch",
                                         "LOOP_SHAPE")
                continue
            if isinstance(statement, ast.Return):
                raise _Refusal("UNSUPPORTED", statement, "a return inside a loop: the loop's count would not be "
                               "its range")
            if isinstance(statement, (ast.Assign, ast.AnnAssign, ast.AugAssign)):
                targets = statement.targets if isinstance(statement, ast.Assign) else [statement.target]
                for target in targets:
                    if isinstance(target, ast.Name) and target.id in accumulators:
                        raise _Refusal("LOOP_SHAPE", statement, f"{self.code(statement)} is no fold of "
                                       f"{target.id}: write {target.id} += e or {target.id} *= e")
                self.local(statement, env)
                continue
            self.statement(statement, env)
        return parts

    def local(self, statement: ast.stmt, env: Dict[str, _Value]) -> None:
        """A name assigned inside a loop: its value, inlined where used."""
        if isinstance(statement, ast.AugAssign):
            target = statement.target
            if not isinstance(target, ast.Name):
                self.assign(target, None, env, statement)
                return
            value: _Value = self.binary(statement.op, self.lookup(target, env),
                                        self.expression(statement.value, env), statement)
            targets: List[ast.AST] = [target]
        else:
            value_node = statement.value
            if value_node is None:
                return
            value = self.expression(value_node, env)
            targets = statement.targets if isinstance(statement, ast.Assign) else [statement.target]
        for target in targets:
            if isinstance(target, ast.Name):
                if isinstance(value, _Array):
                    raise _Refusal("UNSUPPORTED", statement, f"{self.code(statement)} binds an array inside a "
                                   "loop")
                env[target.id] = value
            else:
                self.assign(target, None, env, statement)

    def finish_fold(self, statement: ast.For, env: Dict[str, _Value], name: str, op: str, folded: IR,
                    exact: bool, update: ast.AST) -> None:
        identity = 0 if op == "ADD" else 1
        initial = env.get(name)
        if not isinstance(initial, _Scalar):
            raise _Refusal("UNBOUND_NAME", update, f"{name} is updated before it is assigned")
        written, where = self.identity_start(name, initial, identity, env)
        if written is not None:
            floating = not exact or isinstance(written["value"], float)
            if isinstance(written["value"], float):
                self.decide("FOLD_INITIAL", where or statement, f"`{name} = {_show(written)}` read as the integer "
                            f"{identity} with floating_point true")
            expression = folded
        else:
            floating = not (exact and initial.exact)
            start = _show(self.inlined(initial.ir))
            expression = _node("Add" if op == "ADD" else "Multiply", initial.ir, folded)
            self.decide("FOLD_INITIAL", statement, f"{name} starts at {start}: read as {start} "
                        f"{'+' if op == 'ADD' else '·'} the {'sum' if op == 'ADD' else 'product'}")
        loop = {"op": "Loop", "update_op": op, "initializer": identity, "side_effects": False,
                "interfering_mutation": False, "terminates": True, "loop_variable": folded["bound_index"],
                "index_domain": folded["index_domain"], "contribution": folded["body"],
                "floating_point": floating}
        result = self.temporary(name, _Scalar(expression, not floating), statement)
        self.folds.append({"temporary": result.ir["name"], "loop": loop, "floating": floating,
                           "whole": written is not None})
        env[name] = result

    def identity_start(self, name: str, initial: _Scalar, identity: int, env: Dict[str, _Value]) \
            -> Tuple[Optional[IR], Optional[ast.AST]]:
        """The Constant the accumulator starts from when it is the fold's
        identity written as a literal (0 or 0.0 for a sum, 1 or 1.0 for a
        product); the temporary that held it is dropped, as nothing else
        reads it, and the statement that assigned it. (None, None) for any
        other start."""
        ir = initial.ir
        holder = None
        if ir.get("op") == "Temporary":
            holder = next((t for t in self.temporaries if t["name"] == ir["name"]), None)
            if holder is None:
                return None, None
            others = [t["expression"] for t in self.temporaries] + \
                [v.ir for key, v in env.items() if key != name and isinstance(v, _Scalar)]
            if any(_count(other, holder["name"]) for other in others):
                return None, None
            ir = holder["expression"]
        value = ir.get("value")
        if ir.get("op") != "Constant" or isinstance(value, bool) or not isinstance(value, (int, float)) or \
                value != identity or "literal_text" in ir:
            return None, None
        if holder is None:
            return ir, None
        self.temporaries.remove(holder)
        self.used.discard(holder["name"])
        return ir, holder["node"]

    def inlined(self, ir: IR) -> IR:
        return _Inliner(self.temporaries)(ir)

    def check_size(self, result: IR) -> None:
        """Refuses a formula that inlining would make too large, before it
        is built (a chain of temporaries each using the last twice doubles
        at each)."""
        sizes: Dict[str, int] = {}
        for temporary in self.temporaries:
            sizes[temporary["name"]] = _inlined_size(temporary["expression"], sizes)
            if sizes[temporary["name"]] > MAX_NODES:
                raise _Refusal("TOO_LARGE", temporary["node"], f"the formula would hold more than {MAX_NODES:,} "
                               f"nodes once {temporary['name']} is inlined")
        if _inlined_size(result, sizes) > MAX_NODES:
            raise _Refusal("TOO_LARGE", self.function, f"the formula would hold more than {MAX_NODES:,} nodes")

    # -- expressions ---------------------------------------------------------

    def result(self, node: ast.AST, env: Dict[str, _Value]) -> IR:
        if isinstance(node, (ast.Tuple, ast.List)):
            raise _Refusal("ARRAY_RESULT", node, f"the function returns {len(node.elts)} values: verify one, as "
                           "a function of its own")
        value = self.expression(node, env)
        if isinstance(value, _Array):
            raise _Refusal("ARRAY_RESULT", node, f"{self.code(node)} is an array: verify one element or a "
                           "reduction (np.sum, np.mean, ...)")
        if not isinstance(value, _Scalar):
            raise _Refusal("UNSUPPORTED", node, f"the function returns the module {self.code(node)}")
        return value.ir

    def scalar(self, node: ast.AST, env: Dict[str, _Value]) -> _Scalar:
        value = self.expression(node, env)
        if isinstance(value, _Array):
            raise _Refusal("ARRAY_RESULT", node, f"{self.code(node)} is an array where a number is read: index "
                           "it or reduce it")
        if not isinstance(value, _Scalar):
            raise _Refusal("UNSUPPORTED", node, f"{self.code(node)} is a module where a number is read")
        return value

    def lookup(self, node: ast.Name, env: Dict[str, _Value]) -> _Value:
        name = node.id
        if name in env:
            value = env[name]
            if isinstance(value, _Unbound):
                raise _Refusal(value.rule, node, value.why)
            return value
        if name in self.modules:
            return _Module(self.modules[name])
        if name in self.module_constants:
            return self.module_constant(node)
        if name in self.functions:
            raise _Refusal("UNKNOWN_CALL", node, f"{name} is a function (functions= names it): call it")
        raise _Refusal("CLOSURE", node, f"{name} is read but neither the function nor the top of the text "
                       f"assigns it: pass it as a parameter")

    def module_constant(self, node: ast.Name) -> _Scalar:
        name = node.id
        if name in self.rebound:
            raise _Refusal("REBOUND_GLOBAL", node, f"{name} is assigned more than once at the top of the text: "
                           "its value when the function runs is not known")
        definition = self.module_constants[name]
        value_node = definition.value
        text = self.code(value_node)
        if self.constants == "inline":
            value = self.scalar(value_node, {})
            self.decide("CONSTANT_INLINED", node, f"{name} read as {text}, its value in the text")
            return value
        paper = _paper_name(name)
        if paper != name:
            self.decide("GREEK_NAME", node, f"{name} read as {paper}")
        self.used.add(paper)
        self.decide("MODULE_CONSTANT", node, f"{name} kept as the free name {paper} (its value in the text is "
                    f"{text})")
        return _Scalar(_free(paper))

    def condition(self, node: ast.AST, env: Dict[str, _Value]) -> IR:
        if isinstance(node, ast.BoolOp):
            op = "LogicalAnd" if isinstance(node.op, ast.And) else "LogicalOr"
            return {"op": op, "args": [self.condition(value, env) for value in node.values]}
        if isinstance(node, ast.UnaryOp) and isinstance(node.op, ast.Not):
            return _node("LogicalNot", self.condition(node.operand, env))
        return self.scalar(node, env).ir

    def expression(self, node: ast.AST, env: Dict[str, _Value]) -> _Value:
        reader = getattr(self, f"read_{type(node).__name__}", None)
        if reader is None:
            raise _Refusal("UNSUPPORTED", node, f"{self.code(node)} ({_construct(node)})")
        return reader(node, env)

    sub = expression

    def read_Constant(self, node: ast.Constant, env: Dict[str, _Value]) -> _Value:
        value = node.value
        if isinstance(value, bool) or not isinstance(value, (int, float)):
            raise _Refusal("UNSUPPORTED", node, f"the literal {self.code(node)}: a formula holds numbers")
        if isinstance(value, int):
            return _Scalar(_constant(value), True)
        constant = _constant(value)
        written = self.code(node).replace("_", "")
        try:
            exact = Fraction(Decimal(written))
        except Exception:
            exact = None
        if exact is not None and exact != Fraction(value):
            constant["literal_text"] = format(Decimal(written), "f")
        return _Scalar(constant)

    def read_Name(self, node: ast.Name, env: Dict[str, _Value]) -> _Value:
        if node.id not in env and node.id in self.imported:
            qualified = self.imported[node.id]
            if qualified in _CONSTANTS:
                return self.math_constant(qualified, node)
            if qualified == "numpy.linalg":
                return _Module(qualified)
            raise _Refusal("UNSUPPORTED", node, f"{node.id} ({qualified}) is read only as a call")
        return self.lookup(node, env)

    def binary(self, op: ast.operator, left: _Value, right: _Value, node: ast.AST) -> _Value:
        if isinstance(op, ast.MatMult):
            return self.reduction("dot", [left, right], node)
        if isinstance(left, _Array) or isinstance(right, _Array):
            return self.elementwise(lambda a, b: self.binary(op, a, b, node), [left, right], node)
        if not isinstance(left, _Scalar) or not isinstance(right, _Scalar):
            raise _Refusal("UNSUPPORTED", node, f"{self.code(node)}: an operand is a module")
        names = {ast.Add: "Add", ast.Sub: "Subtract", ast.Mult: "Multiply", ast.Div: "Divide", ast.Pow: "Power",
                 ast.Mod: "Modulo"}
        if isinstance(op, ast.FloorDiv):
            self.decide("FLOOR_DIVISION", node, f"`{self.code(node)}` read as floor(a / b)")
            return _Scalar(_call("floor", _node("Divide", left.ir, right.ir)), left.exact and right.exact)
        kind = names.get(type(op))
        if kind is None:
            raise _Refusal("UNSUPPORTED", node, f"{self.code(node)}: the operator "
                           f"{type(op).__name__} is no arithmetic a formula holds")
        exact = left.exact and right.exact and kind in ("Add", "Subtract", "Multiply")
        if kind == "Power":
            k = _is_int_constant(right.ir)
            exact = left.exact and k is not None and k >= 0
        return self.placed(_Scalar(_node(kind, left.ir, right.ir), exact), node)

    def placed(self, value: Any, node: ast.AST, callee: Optional[str] = None) -> Any:
        """``value`` with the place of ``node`` recorded on its operation
        when places are asked for: line from 1, column from 0 as ``ast``
        counts, and the callee of a call."""
        if self.places and isinstance(value, _Scalar) and isinstance(value.ir, dict) and "source_span" not in value.ir:
            line, column = self.source.place(node)
            span: Dict[str, Any] = {"line": line, "column": column}
            if callee is not None:
                span["callee"] = callee
            value.ir["source_span"] = span
        return value

    def read_BinOp(self, node: ast.BinOp, env: Dict[str, _Value]) -> _Value:
        return self.binary(node.op, self.sub(node.left, env), self.sub(node.right, env), node)

    def read_UnaryOp(self, node: ast.UnaryOp, env: Dict[str, _Value]) -> _Value:
        operand = self.sub(node.operand, env)
        if isinstance(node.op, ast.Not):
            raise _Refusal("UNSUPPORTED", node, f"{self.code(node)}: not is read only in a condition")
        if isinstance(node.op, ast.Invert):
            raise _Refusal("UNSUPPORTED", node, f"{self.code(node)}: ~ is no arithmetic a formula holds")
        if isinstance(operand, _Array):
            return self.elementwise(lambda a: self.unary(node, a), [operand], node)
        return self.unary(node, operand)

    def unary(self, node: ast.UnaryOp, operand: _Value) -> _Scalar:
        if not isinstance(operand, _Scalar):
            raise _Refusal("UNSUPPORTED", node, f"{self.code(node)}: the operand is a module")
        if isinstance(node.op, ast.UAdd):
            return operand
        return _Scalar(_node("Negate", operand.ir), operand.exact)

    def read_BoolOp(self, node: ast.BoolOp, env: Dict[str, _Value]) -> _Value:
        raise _Refusal("UNSUPPORTED", node, f"{self.code(node)}: and/or give one of their operands, read only "
                       "in a condition")

    def read_Compare(self, node: ast.Compare, env: Dict[str, _Value]) -> _Value:
        words = {ast.Lt: "LessThan", ast.LtE: "LessEqual", ast.Gt: "GreaterThan", ast.GtE: "GreaterEqual",
                 ast.Eq: "Equal", ast.NotEq: "NotEqual"}
        operands = [self.scalar(node.left, env)] + [self.scalar(c, env) for c in node.comparators]
        links = []
        for at, op in enumerate(node.ops):
            word = words.get(type(op))
            if word is None:
                raise _Refusal("UNSUPPORTED", node, f"{self.code(node)}: the comparison {type(op).__name__}")
            links.append({"op": "Compare", "comparison": word, "args": [operands[at].ir, operands[at + 1].ir]})
        return _Scalar(links[0] if len(links) == 1 else {"op": "LogicalAnd", "args": links})

    def read_IfExp(self, node: ast.IfExp, env: Dict[str, _Value]) -> _Value:
        condition = self.condition(node.test, env)
        then, otherwise = self.scalar(node.body, env), self.scalar(node.orelse, env)
        return _Scalar({"op": "IfThenElse", "condition": condition, "then": then.ir, "else": otherwise.ir},
                       then.exact and otherwise.exact)

    def read_Attribute(self, node: ast.Attribute, env: Dict[str, _Value]) -> _Value:
        if node.attr == "size" and isinstance(node.value, ast.Name) and isinstance(env.get(node.value.id), _Array):
            return self.length(env[node.value.id], node)  # type: ignore[arg-type]
        qualified = self.qualified(node)
        if qualified in _CONSTANTS:
            return self.math_constant(qualified, node)
        if qualified is not None and qualified.split(".")[0] in ("math", "numpy"):
            if qualified in ("numpy.linalg",):
                return _Module(qualified)
            raise _Refusal("UNKNOWN_CALL", node, f"{self.code(node)} ({qualified}) is not read")
        raise _Refusal("UNSUPPORTED", node, f"the attribute {self.code(node)}")

    def math_constant(self, qualified: str, node: ast.AST) -> _Scalar:
        if qualified.endswith(".pi"):
            return _Scalar(_constant("pi"))
        if qualified == "math.tau":
            return _Scalar(_node("Multiply", _constant(2), _constant("pi")))
        self.decide("MATH_CONSTANT", node, f"`{self.code(node)}` read as exp(1)")
        return _Scalar(_call("exp", _constant(1)))

    def read_Subscript(self, node: ast.Subscript, env: Dict[str, _Value]) -> _Value:
        # x[i][j] and x[i, j] alike: the indices in order, then the array.
        indices: List[ast.AST] = []
        base: ast.AST = node
        if isinstance(node.value, ast.Attribute) and node.value.attr == "shape" and \
                isinstance(node.value.value, ast.Name) and isinstance(env.get(node.value.value.id), _Array) and \
                isinstance(node.slice, ast.Constant) and node.slice.value == 0:
            return self.length(env[node.value.value.id], node)  # type: ignore[arg-type]
        while isinstance(base, ast.Subscript):
            index = base.slice
            if type(index).__name__ == "Index":  # Python 3.8's wrapper
                index = index.value  # type: ignore[attr-defined]
            indices[:0] = index.elts if isinstance(index, ast.Tuple) else [index]
            base = base.value
        array = self.expression(base, env)
        if not isinstance(array, _Array):
            raise _Refusal("UNSUPPORTED", node, f"{self.code(node)} indexes what is no array")
        for index in indices:
            if isinstance(index, ast.Slice):
                raise _Refusal("SLICE", index, f"{self.code(node)} takes a slice, whose shape is not known: "
                               "index its elements or sum over a range")
        positions = [self.paper_index(array, index, env, node) for index in indices]
        element = array.element(positions[0])
        if len(positions) > 1:
            if element.ir.get("op") != "IndexedValue":
                raise _Refusal("UNSUPPORTED", node, f"{self.code(node)} indexes an expression of arrays twice")
            element = _Scalar({**element.ir, "indices": element.ir["indices"] + positions[1:]})
        return element

    def paper_index(self, array: _Array, element: ast.AST, env: Dict[str, _Value], node: ast.AST) -> IR:
        position = self.scalar(element, env)
        literal = _is_int_constant(position.ir)
        if position.ir.get("op") == "Negate" and _is_int_constant(position.ir["args"][0]) is not None:
            paper_index = _plus(array.length, 1 - _is_int_constant(position.ir["args"][0]))
            self.decide("INDEX_CONVENTION", node, f"`{self.code(node)}` read as element {_show(paper_index)}, "
                        "counted from the end")
            return paper_index
        paper_index = _plus(position.ir, 1)
        if literal is not None or not _holds_bound(position.ir):
            self.decide("INDEX_CONVENTION", node, f"`{self.code(node)}` read with index {_show(paper_index)}: "
                        "Python counts from 0, the paper from 1")
        return paper_index

    def read_Call(self, node: ast.Call, env: Dict[str, _Value]) -> _Value:
        callee = self.qualified(node.func)
        text = self.code(node)
        if isinstance(node.func, ast.Attribute) and node.func.attr in _METHODS and \
                isinstance(node.func.value, ast.Name) and isinstance(env.get(node.func.value.id), _Array):
            self.no_keywords(node)
            arguments = [env[node.func.value.id]] + [self.sub(argument, env) for argument in node.args]
            return self.placed(self.reduction(node.func.attr, arguments, node), node, f"numpy.{node.func.attr}")
        if isinstance(node.func, ast.Lambda):
            raise _Refusal("CLOSURE", node.func, f"the lambda {self.code(node.func)}: write its body in place")
        if callee is None:
            raise _Refusal("UNKNOWN_CALL", node, f"{text} calls what no name says")
        if callee in _EFFECTS or callee.startswith(_EFFECT_MODULES):
            raise _Refusal("SIDE_EFFECT", node, f"{text} has an effect a formula cannot hold")
        if isinstance(node.func, ast.Name) and node.func.id in env and node.func.id not in self.functions:
            raise _Refusal("UNKNOWN_CALL", node, f"{text} calls the parameter {node.func.id}: name it in "
                           f"functions=[{node.func.id!r}] to read it as an opaque function")
        if callee in _REDUCTIONS:
            self.no_keywords(node, allowed=("dx",) if _REDUCTIONS[callee] == "trapezoid" else ())
            arguments = [self.sub(argument, env) for argument in node.args]
            keywords = {k.arg: self.sub(k.value, env) for k in node.keywords}
            return self.placed(self.reduction(_REDUCTIONS[callee], arguments, node, keywords), node, callee)
        if any(isinstance(a, ast.Starred) for a in node.args) or any(k.arg is None for k in node.keywords):
            raise _Refusal("UNSUPPORTED", node, f"{text} unpacks its arguments: pass each")
        if callee == "len":
            if len(node.args) != 1:
                raise _Refusal("UNSUPPORTED", node, f"{text}")
            array = self.sub(node.args[0], env)
            if not isinstance(array, _Array):
                raise _Refusal("UNSUPPORTED", node, f"{text}: {self.code(node.args[0])} is no array")
            return self.length(array, node)
        if callee in ("sum", "math.prod"):
            return self.placed(self.sum_call(node, env, "ADD" if callee == "sum" else "MULTIPLY"), node, callee)
        if callee == "float":
            self.decide("CONVERSION", node, f"`{text}` read as {self.code(node.args[0]) if node.args else '0'}")
            if len(node.args) != 1:
                raise _Refusal("UNSUPPORTED", node, text)
            return self.sub(node.args[0], env)
        if node.keywords:
            raise _Refusal("UNSUPPORTED", node.keywords[0], f"{text} passes {node.keywords[0].arg}=: pass "
                           "arguments by position")
        arguments = [self.sub(argument, env) for argument in node.args]
        if callee in _CALLS:
            self.arity(node, arguments, 1)
            name = _CALLS[callee]
            return self.apply(lambda a: self.placed(_Scalar(_call(name, a.ir)), node, callee), arguments, node,
                              callee.startswith("numpy."))
        if callee in ("math.log", "numpy.log2", "numpy.log10", "math.log2", "math.log10"):
            if callee == "math.log":
                if len(arguments) != 2:
                    self.arity(node, arguments, 1)
                base_ir = self.scalar(node.args[1], env).ir
                base_text = self.code(node.args[1])
            else:
                self.arity(node, arguments, 1)
                base_ir = _constant(2 if callee.endswith("2") else 10)
                base_text = "2" if callee.endswith("2") else "10"
            self.decide("LOG_BASE", node, f"`{text}` read as log({self.code(node.args[0])}) / log({base_text})")
            return self.apply(lambda a: self.placed(_Scalar(_node("Divide", _call("log", a.ir),
                                                                  _call("log", base_ir))), node, callee),
                              arguments[:1], node, callee.startswith("numpy."))
        if callee == "numpy.square":
            self.arity(node, arguments, 1)
            return self.apply(lambda a: _Scalar(_node("Power", a.ir, _constant(2)), a.exact), arguments, node, True)
        if callee in ("math.pow", "numpy.power"):
            self.arity(node, arguments, 2)
            return self.apply(lambda a, b: self.binary(ast.Pow(), a, b, node), arguments, node,
                              callee.startswith("numpy."))
        if callee == "math.hypot" or callee == "numpy.hypot":
            self.arity(node, arguments, 2)
            return self.apply(lambda a, b: self.placed(_Scalar(_call("sqrt", _node(
                                  "Add", _node("Power", a.ir, _constant(2)), _node("Power", b.ir, _constant(2))))),
                                                       node, callee),
                              arguments, node, callee.startswith("numpy."))
        if callee in ("min", "max", "numpy.minimum", "numpy.maximum"):
            op = "Minimum" if callee in ("min", "numpy.minimum") else "Maximum"
            if len(arguments) < 2 or (callee.startswith("numpy.") and len(arguments) != 2):
                raise _Refusal("UNSUPPORTED", node, f"{text}: {callee} of one collection; give the numbers")

            def fold(*values: _Scalar) -> _Scalar:
                ir = values[0].ir
                for value in values[1:]:
                    ir = _node(op, ir, value.ir)
                return _Scalar(ir, all(v.exact for v in values))
            return self.apply(fold, arguments, node, callee.startswith("numpy."))
        if isinstance(node.func, ast.Name) and node.func.id in self.helpers and node.func.id not in self.functions:
            return self.inline_helper(self.helpers[node.func.id], node, arguments)
        if isinstance(node.func, ast.Name) and node.func.id in self.functions:
            name = _paper_name(node.func.id)
            self.decide("OPAQUE_FUNCTION", node, f"{node.func.id} read as an opaque function")
            scalars = [self.scalar(argument, env) for argument in node.args]
            return _Scalar(_call(name, *[s.ir for s in scalars]))
        hint = f"name it in functions=[{callee!r}] to read it as an opaque function" \
            if "." not in callee else "it is not one of the functions read (docs/python.md#rules-of-extraction)"
        raise _Refusal("UNKNOWN_CALL", node, f"{text} calls {callee}, which is not known: {hint}")

    def inline_helper(self, helper: ast.FunctionDef, node: ast.Call, arguments: Sequence[_Value]) -> _Scalar:
        """A call of a function the text defines, read as that function's
        body with its parameters bound to the arguments."""
        if helper.name in self.inlining or len(self.inlining) >= MAX_DEPTH:
            raise _Refusal("UNSUPPORTED", node, f"{self.code(node)} calls {helper.name} again while reading it: a "
                           "recursion has no formula")
        parameters = helper.args.args
        if helper.args.vararg or helper.args.kwarg or helper.args.kwonlyargs or helper.args.posonlyargs or \
                len(parameters) != len(arguments):
            raise _Refusal("UNSUPPORTED", node, f"{self.code(node)} passes {len(arguments)} arguments to "
                           f"{helper.name}, which takes them otherwise: pass each positional parameter")
        for decorator in helper.decorator_list:
            self.decide("DECORATOR", decorator, f"the decorator @{self.code(decorator)} is not applied: "
                        f"{helper.name} is read as written")
        self.decide("HELPER_FUNCTION", node, f"`{self.code(node)}` read as the body of {helper.name}, defined at "
                    f"line {self.source.place(helper)[0]}")
        env: Dict[str, _Value] = {p.arg: a for p, a in zip(parameters, arguments)}
        body = list(helper.body)
        if body and isinstance(body[0], ast.Expr) and isinstance(body[0].value, ast.Constant) and \
                isinstance(body[0].value.value, str):
            body = body[1:]
        self.inlining.append(helper.name)
        try:
            return _Scalar(self.block(body, env, helper))  # type: ignore[arg-type]
        finally:
            self.inlining.pop()

    def length(self, array: _Array, node: ast.AST) -> _Scalar:
        self.decide("LENGTH", node, f"`{self.code(node)}` read as the free name {_show(array.length)}")
        return _Scalar(array.length, True)

    def no_keywords(self, node: ast.Call, allowed: Tuple[str, ...] = ()) -> None:
        for keyword in node.keywords:
            if keyword.arg in allowed:
                continue
            rule = "AXIS"
            raise _Refusal(rule, keyword, f"{self.code(node)} passes {keyword.arg}=: the arrays are read as "
                           "one-dimensional, reduced whole")

    def arity(self, node: ast.Call, arguments: Sequence[_Value], count: int) -> None:
        if len(arguments) != count:
            raise _Refusal("UNSUPPORTED", node, f"{self.code(node)} takes {count} argument"
                           f"{'s' if count > 1 else ''} here")

    def apply(self, function: Callable[..., _Value], arguments: Sequence[_Value], node: ast.AST,
              elementwise: bool) -> _Value:
        if any(isinstance(a, _Array) for a in arguments):
            if not elementwise:
                raise _Refusal("UNSUPPORTED", node, f"{self.code(node)}: a math function of an array")
            return self.elementwise(function, list(arguments), node)
        for argument in arguments:
            if not isinstance(argument, _Scalar):
                raise _Refusal("UNSUPPORTED", node, f"{self.code(node)}: an argument is a module")
        return function(*arguments)

    def elementwise(self, function: Callable[..., _Value], arguments: List[_Value], node: ast.AST) -> _Array:
        arrays = [a for a in arguments if isinstance(a, _Array)]
        for argument in arguments:
            if not isinstance(argument, (_Array, _Scalar)):
                raise _Refusal("UNSUPPORTED", node, f"{self.code(node)}: an operand is a module")
        bases: Tuple[str, ...] = ()
        for array in arrays:
            bases += tuple(b for b in array.bases if b not in bases)

        def element(index: IR) -> _Scalar:
            values = [a.element(index) if isinstance(a, _Array) else a for a in arguments]
            result = function(*values)
            if not isinstance(result, _Scalar):
                raise _Refusal("UNSUPPORTED", node, f"{self.code(node)} nests arrays")
            return result
        return _Array(element, arrays[0].length, bases, self.code(node))

    def reduction(self, kind: str, arguments: Sequence[_Value], node: ast.AST,
                  keywords: Optional[Dict[str, _Value]] = None) -> _Scalar:
        keywords = keywords or {}
        text = self.code(node)
        counts = {"sum": (1,), "mean": (1,), "dot": (2,), "norm": (1,), "trapezoid": (1, 2)}
        if len(arguments) not in counts[kind]:
            raise _Refusal("UNSUPPORTED", node, f"{text} takes {' or '.join(map(str, counts[kind]))} array "
                           "arguments here")
        arrays = []
        for argument in arguments:
            if not isinstance(argument, _Array):
                raise _Refusal("UNSUPPORTED", node, f"{text}: an argument is no array (a parameter is an array "
                               "when it is indexed, measured, iterated or reduced by name, or annotated "
                               "np.ndarray)")
            arrays.append(argument)
        bases: Tuple[str, ...] = ()
        for array in arrays:
            bases += tuple(b for b in array.bases if b not in bases)
        length = arrays[0].length
        index = self.fresh_index()

        def at(array: _Array, k: IR) -> IR:
            value = array.element(k)
            if not isinstance(value, _Scalar):
                raise _Refusal("UNSUPPORTED", node, f"{text} reduces an array of arrays")
            return value.ir
        i = _bound(index)
        upper = _plus(length, 1)
        if kind in ("sum", "mean"):
            body = at(arrays[0], i)
        elif kind == "dot":
            body = _node("Multiply", at(arrays[0], i), at(arrays[1], i))
        elif kind == "norm":
            body = _node("Power", at(arrays[0], i), _constant(2))
        else:
            upper = length
            y0, y1 = at(arrays[0], i), at(arrays[0], _plus(i, 1))
            if len(arrays) == 2:
                width = _node("Subtract", at(arrays[1], _plus(i, 1)), at(arrays[1], i))
            else:
                dx = keywords.get("dx")
                if dx is not None and not isinstance(dx, _Scalar):
                    raise _Refusal("UNSUPPORTED", node, f"{text}: dx is no number")
                width = dx.ir if isinstance(dx, _Scalar) else _constant(1)
            body = _node("Divide", _node("Multiply", width, _node("Add", y0, y1)), _constant(2))
        total = {"op": "FiniteSum", "bound_index": index, "index_domain": {"lower": _constant(1),
                                                                         "upper_exclusive": upper}, "body": body}
        if kind == "mean":
            target = _node("Multiply", _node("Divide", _constant(1), length), total)
        elif kind == "norm":
            target = _call("sqrt", total)
        else:
            target = total
        shape = f"{', '.join(bases)} read as one-dimensional arrays of equal length {_show(length)}" \
            if len(bases) > 1 else f"{bases[0]} read as a one-dimensional array of length {_show(length)}"
        self.decide("NUMPY_REDUCTION", node, shape)
        line, col = self.source.place(node)
        operation = {"sum": "numpy.sum", "mean": "numpy.mean", "dot": "numpy.dot", "norm": "numpy.linalg.norm",
                     "trapezoid": "numpy.trapezoid"}[kind]
        self.providers.append({"target": target, "operation": operation, "shape": f"line {line}: {shape}",
                               "place": f"line {line}, column {col}: {text}"})
        return _Scalar(target)

    def sum_call(self, node: ast.Call, env: Dict[str, _Value], op: str) -> _Scalar:
        text = self.code(node)
        if node.keywords or len(node.args) != 1:
            raise _Refusal("FOLD_INITIAL" if len(node.args) == 2 else "UNSUPPORTED", node,
                           f"{text}: give sum one generator or array; add a start value outside it")
        argument = node.args[0]
        identity = 0 if op == "ADD" else 1
        if isinstance(argument, (ast.GeneratorExp, ast.ListComp)):
            value, exact = self.generator(argument, argument.generators, env, op)
        else:
            array = self.sub(argument, env)
            if not isinstance(array, _Array):
                raise _Refusal("UNSUPPORTED", node, f"{text}: {self.code(argument)} is no array")
            index = self.fresh_index()
            value = {"op": "FiniteSum" if op == "ADD" else "FiniteProduct", "bound_index": index,
                     "index_domain": {"lower": _constant(1), "upper_exclusive": _plus(array.length, 1)},
                     "body": self.scalar_of(array.element(_bound(index)), node).ir}
            exact = False
        self.decide("SUM_CALL", node, f"`{text}` read as the {'sum' if op == 'ADD' else 'product'} "
                    f"{_binder_text(value['bound_index'], value['index_domain'])}")
        loop = {"op": "Loop", "update_op": op, "initializer": identity, "side_effects": False,
                "interfering_mutation": False, "terminates": True, "loop_variable": value["bound_index"],
                "index_domain": value["index_domain"], "contribution": value["body"], "floating_point": not exact}
        self.folds.append({"temporary": None, "loop": loop, "floating": not exact, "whole": True, "value": value})
        return _Scalar(value, exact)

    def scalar_of(self, value: _Value, node: ast.AST) -> _Scalar:
        if not isinstance(value, _Scalar):
            raise _Refusal("UNSUPPORTED", node, f"{self.code(node)} sums arrays")
        return value

    def generator(self, node: ast.AST, generators: Sequence[ast.comprehension], env: Dict[str, _Value],
                  op: str) -> Tuple[IR, bool]:
        first = generators[0]
        if first.is_async:
            raise _Refusal("UNSUPPORTED", first, "async for")
        body_nodes = [node.elt] + list(first.ifs) + [g for g in generators[1:]]  # type: ignore[attr-defined]
        index, domain, own, _ = self.iteration(first.target, first.iter, env, body_nodes, node)
        inner = dict(env)
        inner.update(own)
        self.bound_indices.append(index)
        try:
            if len(generators) > 1:
                body, exact = self.generator(node, generators[1:], inner, op)
            else:
                element = self.scalar(node.elt, inner)  # type: ignore[attr-defined]
                body, exact = element.ir, element.exact
            for condition in reversed(first.ifs):
                body = {"op": "IfThenElse", "condition": self.condition(condition, inner), "then": body,
                        "else": _constant(0 if op == "ADD" else 1)}
        finally:
            self.bound_indices.pop()
        return {"op": "FiniteSum" if op == "ADD" else "FiniteProduct", "bound_index": index,
                "index_domain": domain, "body": body}, exact

    def qualified(self, node: ast.AST) -> Optional[str]:
        """The dotted name a callee or attribute spells, its first part read
        through the text's imports (``np.sum`` is numpy.sum)."""
        parts: List[str] = []
        while isinstance(node, ast.Attribute):
            parts.append(node.attr)
            node = node.value
        if not isinstance(node, ast.Name):
            return None
        head = node.id
        if head in self.imported and not parts:
            return self.imported[head]
        if head in self.imported:
            head = self.imported[head]
        elif head in self.modules:
            head = self.modules[head]
        return ".".join([head, *reversed(parts)])


# -- small readers of the syntax tree -----------------------------------------

def _returns(statements: Sequence[ast.stmt]) -> bool:
    for statement in statements:
        for node in ast.walk(statement):
            if isinstance(node, ast.Return):
                return True
    return False


def _name_of(node: ast.AST) -> str:
    return getattr(node, "name", "the block")


class _Names:
    """What each statement's subtree assigns, updates and indexes with,
    computed once a node, so that loops nested in loops are not walked again
    at each level."""

    def __init__(self) -> None:
        self._facts: Dict[int, Tuple[FrozenSet[str], FrozenSet[str], FrozenSet[str]]] = {}

    def facts(self, node: ast.AST) -> Tuple[FrozenSet[str], FrozenSet[str], FrozenSet[str]]:
        known = self._facts.get(id(node))
        if known is not None:
            return known
        assigned: Set[str] = set()
        updated: Set[str] = set()
        indexing: Set[str] = set()
        if isinstance(node, ast.Name) and isinstance(node.ctx, ast.Store):
            assigned.add(node.id)
        if isinstance(node, ast.AugAssign) and isinstance(node.target, ast.Name):
            updated.add(node.target.id)
        elif isinstance(node, ast.Assign) and len(node.targets) == 1 and isinstance(node.targets[0], ast.Name) \
                and _accumulation(node, {node.targets[0].id}) is not None:
            updated.add(node.targets[0].id)
        if isinstance(node, ast.Subscript):
            indexing.update(n.id for n in ast.walk(node.slice) if isinstance(n, ast.Name))
        for child in ast.iter_child_nodes(node):
            a, u, i = self.facts(child)
            assigned |= a
            updated |= u
            indexing |= i
        result = (frozenset(assigned), frozenset(updated), frozenset(indexing))
        self._facts[id(node)] = result
        return result

    def assigned(self, nodes: Sequence[ast.AST]) -> Set[str]:
        return set().union(*(self.facts(node)[0] for node in nodes))

    def updated(self, nodes: Sequence[ast.AST]) -> Set[str]:
        return set().union(*(self.facts(node)[1] for node in nodes))

    def indexing(self, nodes: Sequence[ast.AST]) -> Set[str]:
        return set().union(*(self.facts(node)[2] for node in nodes))


def _accumulation(statement: ast.AST, accumulators: Set[str]) -> Optional[Tuple[str, str, ast.AST, bool]]:
    """(name, "ADD" or "MULTIPLY", the operand, negated) for ``s += e``,
    ``s -= e``, ``s *= e``, ``s = s + e``, ``s = e + s``, ``s = s - e``,
    ``s = s * e``, ``s = e * s``; else None."""
    if isinstance(statement, ast.AugAssign) and isinstance(statement.target, ast.Name) and \
            statement.target.id in accumulators:
        op = statement.op
        if isinstance(op, ast.Add):
            return statement.target.id, "ADD", statement.value, False
        if isinstance(op, ast.Sub):
            return statement.target.id, "ADD", statement.value, True
        if isinstance(op, ast.Mult):
            return statement.target.id, "MULTIPLY", statement.value, False
        return None
    if isinstance(statement, ast.Assign) and len(statement.targets) == 1 and \
            isinstance(statement.targets[0], ast.Name) and statement.targets[0].id in accumulators and \
            isinstance(statement.value, ast.BinOp):
        name, value = statement.targets[0].id, statement.value

        def is_name(node: ast.AST) -> bool:
            return isinstance(node, ast.Name) and node.id == name
        if isinstance(value.op, ast.Add):
            if is_name(value.left):
                return name, "ADD", value.right, False
            if is_name(value.right):
                return name, "ADD", value.left, False
        if isinstance(value.op, ast.Sub) and is_name(value.left):
            return name, "ADD", value.right, True
        if isinstance(value.op, ast.Mult):
            if is_name(value.left):
                return name, "MULTIPLY", value.right, False
            if is_name(value.right):
                return name, "MULTIPLY", value.left, False
    return None


def _holds_bound(ir: Any) -> bool:
    if isinstance(ir, dict):
        return ir.get("op") == "BoundVariable" or any(_holds_bound(v) for v in ir.values())
    if isinstance(ir, list):
        return any(_holds_bound(v) for v in ir)
    return False


def _construct(node: ast.AST) -> str:
    names = {"List": "a list", "Tuple": "a tuple", "Dict": "a dict", "Set": "a set", "Lambda": "a lambda",
             "ListComp": "a list comprehension", "GeneratorExp": "a generator outside sum()",
             "DictComp": "a dict comprehension", "SetComp": "a set comprehension", "JoinedStr": "an f-string",
             "NamedExpr": "an assignment expression", "Starred": "a starred expression", "Await": "await",
             "Yield": "yield", "YieldFrom": "yield from"}
    return names.get(type(node).__name__, type(node).__name__)


def _show(ir: Any) -> str:
    """A short plain rendering of index IR for decision texts."""
    op = ir.get("op") if isinstance(ir, dict) else None
    if op == "Constant":
        value = ir.get("value")
        return "π" if value == "pi" else (ir.get("literal_text") or json.dumps(value))
    if op in ("FreeVariable", "BoundVariable", "Temporary"):
        return str(ir.get("name"))
    if op == "IndexedValue":
        return f"{ir.get('name')}_{{{', '.join(_show(i) for i in ir.get('indices', []))}}}"
    symbols = {"Add": " + ", "Subtract": " - ", "Multiply": "·", "Divide": "/", "Power": "^"}
    if op in symbols and len(ir.get("args", [])) == 2:
        return _show(ir["args"][0]) + symbols[op] + _wrapped(ir["args"][1])
    if op == "Negate":
        return "-" + _wrapped(ir["args"][0])
    if op == "FunctionCall":
        return f"{ir.get('name')}({', '.join(_show(a) for a in ir.get('args', []))})"
    if op in ("FiniteSum", "FiniteProduct"):
        return ("Σ" if op == "FiniteSum" else "Π") + "(...)"
    return op or "?"


def _wrapped(ir: Any) -> str:
    text = _show(ir)
    return f"({text})" if isinstance(ir, dict) and ir.get("op") in ("Add", "Subtract", "Negate") else text


def _binder_text(index: str, domain: Dict[str, IR]) -> str:
    return f"over {index} from {_show(domain['lower'])} to {_show(_plus(domain['upper_exclusive'], -1))}"


# -- the source ---------------------------------------------------------------

_LINE_END = re.compile(r"\r\n|\r|\n")


class _Source:
    """The text read: its places as the caller's text counts them (line
    from 1, column from 0, in characters), whatever dedent removed."""

    def __init__(self, text: str) -> None:
        self.text = text
        self.dedented = textwrap.dedent(text)
        # Lines as Python's tokenizer ends them (str.splitlines also ends
        # them at form feeds and other separators, which would shift them).
        self.lines = _LINE_END.split(self.dedented)
        original = _LINE_END.split(text)
        self.margins = [len(o) - len(d) if d.strip() else 0 for o, d in zip(original, self.lines)]

    def place(self, node: Optional[ast.AST]) -> Tuple[int, int]:
        if node is None or not hasattr(node, "lineno"):
            return 1, 0
        line = node.lineno  # type: ignore[attr-defined]
        offset = node.col_offset  # type: ignore[attr-defined]
        text = self.lines[line - 1] if 0 < line <= len(self.lines) else ""
        col = len(text.encode("utf-8")[:offset].decode("utf-8", "ignore"))
        margin = self.margins[line - 1] if 0 < line <= len(self.margins) else 0
        return line, col + margin

    def segment(self, node: ast.AST) -> str:
        """The code of a node, its lines joined by spaces."""
        try:
            first, last = node.lineno, node.end_lineno  # type: ignore[attr-defined]
            start, end = node.col_offset, node.end_col_offset  # type: ignore[attr-defined]
        except AttributeError:
            return type(node).__name__
        if first is None or last is None or end is None or not 0 < first <= last <= len(self.lines):
            return type(node).__name__
        lines = [line.encode("utf-8") for line in self.lines[first - 1:last]]
        if len(lines) == 1:
            return lines[0][start:end].decode("utf-8", "replace")
        parts = [lines[0][start:]] + lines[1:-1] + [lines[-1][:end]]
        return " ".join(part.decode("utf-8", "replace").strip() for part in parts)


# -- the request --------------------------------------------------------------

_FLOATING_OBLIGATION = "FLOATING_REDUCTION_ERROR_BOUND"


def _loop_relation() -> Dict[str, Any]:
    return {"kind": "ALGORITHMICALLY_REALIZED_BY", "assumptions": ["recorded accumulation order"],
            "provenance": ["native-loop-fold:floating-execution"], "error_evidence": None}


def _projection(provider: Dict[str, Any], mapping: _Inliner) -> Dict[str, Any]:
    return {"provider_id": "numpy", "version": None, "language": "python", "operation": provider["operation"],
            "mathematical_target": mapping(provider["target"]),
            "relation": "ALGORITHMICALLY_REALIZED_BY", "assumptions": [provider["shape"]],
            "obligations": [_FLOATING_OBLIGATION], "error_model": None, "provenance": [provider["place"]]}


def _request(reader: _Reader, result: IR, sha: str, entry: str, assumptions: List[str]) -> Optional[Dict[str, Any]]:
    temporaries, folds, providers = reader.temporaries, reader.folds, reader.providers
    if not temporaries and not folds and not providers:
        return None
    mapping = _Inliner(temporaries)
    body: Dict[str, Any] = {"original_theory": None,
                            "safety": {"mutation": False, "aliasing": False, "side_effects": False,
                                       "exceptions": False, "evaluation_order_sensitive": False,
                                       "unknown_call_effects": False},
                            "assumptions": list(assumptions),
                            "provenance": {"front_end": "quorlin.extract", "entry": entry, "source_sha256": sha}}
    uses = {t["name"]: 0 for t in temporaries}
    for value in [result] + [t["expression"] for t in temporaries]:
        _temporary_uses(value, uses)
    listed = [{"name": t["name"], "expression": t["expression"], "uses": uses[t["name"]]}
              for t in temporaries]
    whole_fold = folds[0] if len(folds) == 1 and not providers and folds[0]["whole"] else None
    if whole_fold is not None and (
            (whole_fold["temporary"] is not None and result == {"op": "Temporary", "name": whole_fold["temporary"]})
            or (whole_fold["temporary"] is None and mapping(result) == whole_fold["value"])):
        loop = mapping(whole_fold["loop"])
        body["algorithm_ir"] = loop
        body["temporaries"] = [t for t in listed if t["name"] != whole_fold["temporary"]]
        return {"kernel": "F", "operation": "RECONSTRUCT", "request": body}
    if len(providers) == 1 and not folds and mapping(result) == mapping(providers[0]["target"]):
        body["provider_projection"] = _projection(providers[0], mapping)
        body["temporaries"] = listed
        return {"kernel": "F", "operation": "RECONSTRUCT", "request": body}
    chain: List[Dict[str, Any]] = []
    obligations: List[str] = []
    for fold in folds:
        if fold["floating"]:
            chain.append(_loop_relation())
            obligations.append(_FLOATING_OBLIGATION)
    for provider in providers:
        projection = _projection(provider, mapping)
        chain.append({"kind": projection["relation"], "assumptions": projection["assumptions"],
                      "provenance": projection["provenance"], "error_evidence": None})
        obligations.extend(projection["obligations"])
    body["temporaries"] = listed
    body["result_expression"] = result
    body["relation_chain"] = chain
    body["proof_obligations"] = sorted(set(obligations))
    return {"kernel": "F", "operation": "RECONSTRUCT", "request": body}


# -- the entry point ----------------------------------------------------------

def _source_of(func_or_source: Any) -> Tuple[str, Optional[str]]:
    """The text to read and, for a function object, its name."""
    if isinstance(func_or_source, (bytes, bytearray)):
        try:
            return bytes(func_or_source).decode("utf-8"), None
        except UnicodeDecodeError as error:
            raise ExtractionRefused(f"the source is not UTF-8: {error}", "SYNTAX") from None
    if isinstance(func_or_source, str):
        return func_or_source, None
    if inspect.isfunction(func_or_source) or inspect.ismethod(func_or_source):
        name = func_or_source.__name__
        if name == "<lambda>":
            raise ExtractionRefused("a lambda is read only as a def: write def f(...): return ... and pass it or "
                                    "its text", "SOURCE")
        try:
            return inspect.getsource(func_or_source), name
        except (OSError, TypeError) as error:
            raise ExtractionRefused(f"the source of {name} cannot be read ({error}): pass the function's text "
                                    f"instead, extract(\"def {name}(...): ...\")", "SOURCE") from None
    raise TypeError(f"extract takes a function or its source text (str), not {type(func_or_source).__name__}")


def _refused(refusal: _Refusal, source: Optional[_Source]) -> ExtractionRefused:
    if refusal.node is None or source is None or not hasattr(refusal.node, "lineno"):
        return ExtractionRefused(refusal.what, refusal.rule)
    line, col = source.place(refusal.node)
    return ExtractionRefused(f"line {line}, column {col}: {refusal.what}", refusal.rule, line, col)


def extract(func_or_source: Union[Callable[..., Any], str, bytes], *, entry: Optional[str] = None,
            functions: Iterable[str] = (), constants: str = "symbolic",
            ctx: Optional["Context"] = None, _places: bool = False) -> Extraction:
    """Reads a Python function into the library's IR without running any of
    it.

    ``func_or_source`` is a function object (its text is read with
    ``inspect.getsource``) or the source text; ``entry`` names the function
    when the text defines several; ``functions`` names the callables to read
    as opaque functions (parameters such as ``f``, or functions of the
    module); ``constants`` is ``"symbolic"`` (a top-level constant stays a
    free name, its value recorded) or ``"inline"`` (its value replaces it,
    recorded). Raises :class:`~quorlin.ExtractionRefused` with the rule, line
    and column of the first construct no rule reads.

    >>> e = quorlin.extract('''
    ... def mean(x):
    ...     s = 0.0
    ...     for i in range(len(x)):
    ...         s += x[i]
    ...     return s / len(x)
    ... ''')
    >>> e.tex
    '\\\\frac{\\\\sum_{i=1}^{\\\\mathrm{n\\\\_x}+1-1} x_{i}}{\\\\mathrm{n\\\\_x}}'
    """
    if constants not in ("symbolic", "inline"):
        raise ValueError(f"constants must be \"symbolic\" or \"inline\", not {constants!r}")
    if isinstance(functions, (str, bytes)):
        functions = [functions]  # type: ignore[list-item]
    names = list(functions)
    if not all(isinstance(name, str) for name in names):
        raise TypeError("functions must name each function as a str")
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
        raise ExtractionRefused(f"the text holds {len(text):,} characters, more than the {MAX_TEXT:,} read",
                                "TOO_LARGE")
    source = _Source(text)
    try:
        tree = ast.parse(source.dedented)
    except SyntaxError as error:
        line = error.lineno or 1
        col = max((error.offset or 1) - 1, 0) + (source.margins[line - 1] if 0 < line <= len(source.margins) else 0)
        raise ExtractionRefused(f"line {line}, column {col}: not Python: {error.msg}", "SYNTAX", line, col) from None
    except ValueError as error:
        raise ExtractionRefused(f"not Python: {error}", "SYNTAX") from None
    except (RecursionError, MemoryError) as error:
        raise ExtractionRefused(f"the text nests too deeply to be parsed ({type(error).__name__})",
                                "TOO_LARGE") from None
    try:
        reader = _Reader(tree, source, entry, names, constants, _places)
        result, parameters = reader.read()
        reader.check_size(result)
        ir = _copied(_Inliner(reader.temporaries)(result))
        decisions = tuple(reader.decisions)
        assumptions = [d.assumption_text for d in decisions if d.assumption]
        request = _request(reader, result, sha, reader.function.name, assumptions)
        request = None if request is None else _copied(request)
    except _Refusal as refusal:
        raise _refused(refusal, source) from None
    except RecursionError:
        raise ExtractionRefused("the code nests too deeply to be read", "TOO_LARGE") from None
    from ._api import Formula, _with_context

    def measure(context: "Context") -> Tuple[str, str]:
        formula = Formula.from_ir(ir, context)
        try:
            return formula.semantic_hash, formula.to_tex()
        finally:
            formula.close()
    ir_hash, tex = _with_context(ctx, measure)
    return Extraction(ir, request, decisions, sha, ir_hash, tex, reader.function.name, parameters)
