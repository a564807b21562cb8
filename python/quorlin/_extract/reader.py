"""The reader of one function: every family of constructs put together.

A construct is read by the family whose module is named after it; to read
one more construct, add its method (``read_<Node>`` for an expression,
``statement_<Node>`` for a statement) or its row (:data:`calls.CALLS`,
:data:`reductions.REDUCTIONS`) there, and its row of
:data:`rules.EXTRACTION_RULES`."""

from __future__ import annotations

from .calls import Calls
from .function import TopOfText
from .loops import Loops
from .names import Names
from .operators import Operators
from .reductions import Reductions
from .refusals import Refusals
from .statements import Statements
from .validation import Validation


class Reader(TopOfText, Statements, Loops, Operators, Names, Calls, Reductions, Refusals, Validation):
    """Reads one function of a parsed text into IR, recording decisions and
    collecting the RECONSTRUCT request's parts."""
