"""The one table of the library functions the package reads code and paper
formulas by: each row a function of the library's IR, the callees of
Python's ``math``, NumPy, SciPy and the builtins that are read as it, and
the TeX command a paper writes it by, or a callee read as a formula of other
functions (with how the library computes what the code called, where that
differs, so that no rounding-error bound is asked for it).

The extractor builds its rows of calls from this table (MATH_FUNCTION,
LOG_BASE, BINOMIAL), docs/python.md's MATH_FUNCTION row is written from it,
an opaque function whose name the library evaluates is refused by it, the
paper readings take its TeX commands, and the floating-point bound names
the calls it reads otherwise than they are computed. The package's tests ask
the library, for every name of the table and for near misses, whether it
evaluates a FunctionCall of that name. This module imports nothing of the
package."""

from __future__ import annotations

from typing import Dict, FrozenSet, List, NamedTuple, Tuple


class LibraryFunction(NamedTuple):
    """One row. ``name`` is the IR's FunctionCall the library evaluates as
    the function of that name ("" for a callee read as a formula of
    others); ``callees`` the dotted names code calls it by (a builtin without
    a module); ``arity`` how many arguments it takes; ``tex`` the TeX command
    of a paper formula read as it ("" for none). ``reader`` says how the
    extractor reads a call: "call" as the FunctionCall of ``name``, else the
    name of the formula it writes ("square", "power", "hypot", "minimum",
    "maximum", "clip", "logaddexp", "log_base", "binomial"). ``rule`` is the
    row of the rules of extraction a call fires; ``read_as`` says in words
    what a formula row writes, and ``computed`` how the library computes
    the callee otherwise ("" when it computes that formula)."""

    name: str
    callees: Tuple[str, ...]
    arity: int = 1
    tex: str = ""
    reader: str = "call"
    rule: str = "MATH_FUNCTION"
    read_as: str = ""
    computed: str = ""


def _both(name: str, numpy: str = "") -> Tuple[str, ...]:
    """The callees of math and NumPy of one function: ``math.name`` and
    ``numpy.name``, and ``numpy`` NumPy's older name where it has one
    (``arcsin`` beside NumPy 2's ``asin``)."""
    return (f"math.{name}", f"numpy.{name}") + ((f"numpy.{numpy}",) if numpy else ())


#: Every function and callee read, one row each.
FUNCTIONS: Tuple[LibraryFunction, ...] = (
    LibraryFunction("exp", _both("exp"), tex="exp"),
    LibraryFunction("log", ("numpy.log",), tex="log"),
    LibraryFunction("sqrt", _both("sqrt")),
    LibraryFunction("sin", _both("sin"), tex="sin"),
    LibraryFunction("cos", _both("cos"), tex="cos"),
    LibraryFunction("tan", _both("tan"), tex="tan"),
    LibraryFunction("sinh", _both("sinh"), tex="sinh"),
    LibraryFunction("cosh", _both("cosh"), tex="cosh"),
    LibraryFunction("tanh", _both("tanh"), tex="tanh"),
    LibraryFunction("floor", _both("floor")),
    LibraryFunction("ceil", _both("ceil")),
    LibraryFunction("log1p", _both("log1p")),
    LibraryFunction("expm1", _both("expm1")),
    LibraryFunction("abs", ("math.fabs", "numpy.abs", "numpy.absolute", "numpy.fabs", "abs")),
    LibraryFunction("erf", ("math.erf", "scipy.special.erf")),
    LibraryFunction("erfc", ("math.erfc", "scipy.special.erfc")),
    LibraryFunction("gamma", ("math.gamma", "scipy.special.gamma")),
    LibraryFunction("lgamma", ("math.lgamma", "scipy.special.gammaln")),
    LibraryFunction("factorial", ("math.factorial", "scipy.special.factorial")),
    LibraryFunction("asin", _both("asin", "arcsin")),
    LibraryFunction("acos", _both("acos", "arccos")),
    LibraryFunction("atan", _both("atan", "arctan")),
    LibraryFunction("atan2", _both("atan2", "arctan2"), arity=2),
    LibraryFunction("asinh", _both("asinh", "arcsinh")),
    LibraryFunction("acosh", _both("acosh", "arccosh")),
    LibraryFunction("atanh", _both("atanh", "arctanh")),
    LibraryFunction("cbrt", _both("cbrt")),
    LibraryFunction("", ("numpy.square",), reader="square", read_as="x**2"),
    LibraryFunction("", ("math.pow", "numpy.power"), arity=2, reader="power", read_as="x**y"),
    LibraryFunction("", ("math.hypot", "numpy.hypot"), arity=2, reader="hypot", read_as="sqrt(a**2 + b**2)",
                    computed="with its own scaling and rounding"),
    LibraryFunction("", ("min", "numpy.minimum"), arity=2, reader="minimum", read_as="Minimum"),
    LibraryFunction("", ("max", "numpy.maximum"), arity=2, reader="maximum", read_as="Maximum"),
    LibraryFunction("", ("numpy.clip",), arity=3, reader="clip", read_as="min(max(x, a), b)"),
    LibraryFunction("", ("numpy.logaddexp",), arity=2, reader="logaddexp", read_as="log(exp(a) + exp(b))",
                    computed="without overflow, by its own formula"),
    LibraryFunction("", ("math.log",), reader="log_base", rule="LOG_BASE", read_as="log(x) / log(b)"),
    LibraryFunction("", ("math.log2", "numpy.log2"), reader="log_base", rule="LOG_BASE", read_as="log(x) / log(2)",
                    computed="as one function of its own"),
    LibraryFunction("", ("math.log10", "numpy.log10"), reader="log_base", rule="LOG_BASE",
                    read_as="log(x) / log(10)", computed="as one function of its own"),
    LibraryFunction("", ("math.comb", "scipy.special.comb", "scipy.special.binom"), arity=2, reader="binomial",
                    rule="BINOMIAL", read_as="factorial(n) / (factorial(k) * factorial(n - k))"),
)


def _by_callee() -> Dict[str, LibraryFunction]:
    """The rows by callee; a callee in two rows is a fault of the table."""
    rows: Dict[str, LibraryFunction] = {}
    for row in FUNCTIONS:
        for callee in row.callees:
            if callee in rows:
                raise ValueError(f"{callee} stands in two rows of the table of library functions")
            rows[callee] = row
    return rows


#: Each callee's row.
BY_CALLEE: Dict[str, LibraryFunction] = _by_callee()

#: The names a FunctionCall of the library's IR is evaluated as its own
#: function by: an opaque function of one of these names would be that
#: function.
LIBRARY_FUNCTIONS: FrozenSet[str] = frozenset(row.name for row in FUNCTIONS if row.name)

#: The TeX commands a paper formula calls a library function by.
TEX_FUNCTIONS: FrozenSet[str] = frozenset(row.tex for row in FUNCTIONS if row.tex)


class NotAsComputed(NamedTuple):
    """A call the extraction reads as ``read_as``, while the library
    computes it otherwise (``how``)."""

    callee: str
    read_as: str
    how: str


#: The calls read as a formula the library does not compute them by: a
#: bound over that formula would not bound the call.
NOT_AS_COMPUTED: Tuple[NotAsComputed, ...] = tuple(
    NotAsComputed(callee, row.read_as, row.computed) for row in FUNCTIONS if row.computed for callee in row.callees)


def _module_of(callee: str) -> str:
    return callee.rpartition(".")[0]


def math_function_reads() -> str:
    """The MATH_FUNCTION row's text of what code it reads: each callee of
    the rule once, grouped by module as the code spells it."""
    groups: Dict[str, List[str]] = {}
    for row in FUNCTIONS:
        if row.rule != "MATH_FUNCTION":
            continue
        for callee in row.callees:
            groups.setdefault(_module_of(callee), []).append(callee.rpartition(".")[2])
    spelled = {"math": "`math.`", "numpy": "`np.`/`numpy.`", "scipy.special": "`scipy.special.`", "": "the builtins"}
    return "; ".join(f"{spelled[module]} " + ", ".join(f"`{name}`" for name in names)
                     for module, names in groups.items()) + "; with or without an import in the text"
