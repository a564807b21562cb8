"""Quorlin from Python: check your code against the paper it implements.

Give :meth:`Context.verify_code` a formula as the paper writes it (TeX) and
the Python function written from it (a function, or its source text: read
as a syntax tree, never run); the Result says whether the two are one
formula, and on what that rests:

    >>> import quorlin
    >>> PAPER = r"\\frac{1}{n}\\sum_{i=1}^{n} (y_i - p_i)^2"
    >>> CODE = '''
    ... def mse(y: np.ndarray, p: np.ndarray) -> float:
    ...     return np.mean((y - p) ** 2)
    ... '''
    >>> with quorlin.Context() as ctx:
    ...     result = ctx.verify_code(PAPER, CODE, readings=["IMPLICIT_PRODUCT"], rename={"n_y": "n"})
    >>> result.status, result.proven_equal
    (<Status.EXACT_EQUALITY: 1>, True)
    >>> for assumption in result.assumptions:  # what it rests on, each in full
    ...     print(assumption.split(":")[0])
    NAMES_RENAMED_BY_CALLER
    READING IMPLICIT_PRODUCT
    READING BINDER_BODY
    EXTRACTED
    EXTRACTION NUMPY_REDUCTION
    RECONSTRUCTION ALGORITHMIC_REALIZATION_RECONSTRUCTED

``readings`` names the paper's conventions (here 1/n and the sum side by
side read as a product; a refusal names the readings that would read it),
and ``rename`` the code's names the paper calls otherwise. The status is
one of four: EXACT_EQUALITY or ALGEBRAIC_EQUALITY (proven equal,
``result.proven_equal``), DIVERGED (a point where the values differ is in
the evidence) or UNRESOLVED (nothing claimed). A Result has no truth value:
in a test suite, :func:`quorlin.testing.assert_implements` fails with the
witness and everything the verdict rests on.

The rest of the package: :func:`read_paper` reads paper TeX under the
readings named, :func:`paper_tex` rewrites notation whose meaning is not in
doubt (``\\mu`` to ``μ``), :func:`extract` reads a function into the IR
(each choice a recorded decision, each construct it cannot read refused
with the rule, line and column), and :meth:`Context.verify_pair` compares
two formulas (TeX, IR or :class:`Formula`).

A thin layer over the library's C interface (``include/quorlin.h``) through
ctypes. Importing the package loads nothing: the library is loaded by
:func:`load_library` or by the first call that needs it, from the path
passed, the environment variable ``QUORLIN_LIBRARY``, the ``build/`` folder
of the checkout this package sits in, then the system's loader. A context
belongs to one thread at a time; formulas, results and functions may be
shared between threads.
"""

# The modules import one way, each only from the layers below it: the
# library's loader, the errors and the TeX notation table; the core (_api);
# the front ends (_paper_readings, _extract); the code verdict, whose Context
# is the core's with verify_code added.
from . import errors
from ._api import Formula, Function, Result, SemanticObject, Status
from ._code_verdict import Context
from ._library import LibraryNotFoundError, load_library
from ._paper_readings import COMMON_READINGS, PaperFormula, read_paper
from ._paper_tex import paper_tex
from ._extract import EXTRACTION_RULES, Decision, Extraction, extract
from . import testing
from .errors import *  # noqa: F401,F403  (the exceptions, as errors.__all__ lists them)

__version__ = "0.1.0"

__all__ = [
    "Context",
    "Formula",
    "Function",
    "Result",
    "SemanticObject",
    "Status",
    "load_library",
    "paper_tex",
    "read_paper",
    "PaperFormula",
    "COMMON_READINGS",
    "extract",
    "Extraction",
    "Decision",
    "EXTRACTION_RULES",
    "LibraryNotFoundError",
    "testing",
    *errors.__all__,
]
