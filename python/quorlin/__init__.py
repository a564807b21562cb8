"""Quorlin from Python: verification of scientific and numerical formulas.

A thin layer over the library's C interface (``include/quorlin.h``) through
ctypes. Importing the package loads nothing: the library is loaded by
:func:`load_library` or by the first call that needs it, from the path
passed, the environment variable ``QUORLIN_LIBRARY``, the ``build/`` folder
of the checkout this package sits in, then the system's loader.

    import quorlin

    with quorlin.Context() as ctx:
        result = ctx.verify_pair(r"\\frac{a+b}{2}", r"\\frac{b+a}{2}")
        print(result.status.name, result.evidence)

A context belongs to one thread at a time; formulas, results and functions
may be shared between threads.

TeX as papers write it: :func:`paper_tex` rewrites the notation whose
meaning is not in doubt (``\\mu`` to ``μ``, ``\\ln`` to ``\\log``, ...), and
a refusal of TeX carries a ``hint`` naming what to write instead;
:func:`read_paper` reads it under the conventions the caller names
(``readings=["IMPLICIT_PRODUCT", ...]``), each place a reading applies an
assumption of the verifications it takes part in.

Python code: :func:`extract` reads a function into the IR with ``ast``,
never running it, each choice it makes a recorded decision and each
construct it cannot read refused (:class:`ExtractionRefused`) with the rule,
line and column.
"""

from ._api import Context, Formula, Function, Result, SemanticObject, Status
from ._library import LibraryNotFoundError, load_library
from ._paper_readings import COMMON_READINGS, PaperFormula, read_paper
from ._paper_tex import paper_tex
from ._extract import EXTRACTION_RULES, Decision, Extraction, extract
from . import errors, testing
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
    *errors.__all__,
]
