"""The parser's cursor over the tokens: where it stands, what it reads
next, the spans a refusal names, and how deep groups nest."""

from __future__ import annotations

from typing import TYPE_CHECKING, Callable, Dict, List, Optional, Tuple, TypeVar

from .syntax import _MAX_DEPTH, _NESTING, _Group, _Node, _Script
from .tokens import _Refused, _Tok

if TYPE_CHECKING:
    from typing import TypeGuard

_T = TypeVar("_T")


class _Cursor:
    """Where the parser stands in the tokens, with the braces paired once."""

    def __init__(self, tokens: List[_Tok]) -> None:
        self.t = tokens
        self.pos = 0
        self.limit = len(tokens)
        self.bars = 0
        self.depth = 0
        self.where = ["the formula"]
        self.norms = 0  # how many norms the parser is inside
        self.in_cases = 0  # how many \\begin{cases} the parser is inside
        self.partner: Dict[int, int] = {}
        opened: List[int] = []
        cases = 0
        for token in tokens:
            # Rows end and align only inside cases.
            if token.kind == "env" and token.content == "cases":
                cases += 1 if token.name == "begin" else -1
            elif token.kind == "op" and token.text == "\\\\" and cases <= 0:
                raise _Refused(token.start, token.end, "`\\\\`, a symbol no reading reads")
        for index, token in enumerate(tokens):
            if token.kind == "op" and token.text == "{":
                opened.append(index)
            elif token.kind == "op" and token.text == "}":
                if not opened:
                    raise _Refused(token.start, token.end, "a closing brace without its opening one")
                self.partner[opened.pop()] = index
        if opened:
            token = tokens[opened[-1]]
            raise _Refused(token.start, token.end, "an unclosed brace")

    # -- tokens

    def peek(self, ahead: int = 0) -> Optional[_Tok]:
        index = self.pos + ahead
        return self.t[index] if index < self.limit else None

    def take(self) -> _Tok:
        token = self.t[self.pos]
        self.pos += 1
        return token

    @staticmethod
    def op(token: Optional[_Tok], text: str) -> TypeGuard[_Tok]:
        return token is not None and token.kind == "op" and token.text == text

    def end_of(self) -> int:
        """Where the text read so far ends."""
        return self.t[self.pos - 1].end if self.pos else 0

    def fail(self, token: Optional[_Tok], reason: str) -> "_Refused":
        if token is None:
            at = self.t[self.limit - 1].end if self.limit else 0
            return _Refused(at, at, reason)
        return _Refused(token.start, token.end, reason)

    def within(self, start: int, limit: int, read: Callable[[], _T]) -> _T:
        """``read()`` over tokens ``start`` to ``limit``, which it must use up."""
        saved = (self.pos, self.limit, self.bars)
        self.pos, self.limit, self.bars = start, limit, 0
        try:
            value = read()
            extra = self.peek()
            if extra is not None:
                raise self.fail(extra, f"`{extra.text}` where nothing more was expected")
            return value
        finally:
            self.pos, self.limit, self.bars = saved

    def nested(self) -> "_Depth":
        return _Depth(self)

    # -- the grammar
    if TYPE_CHECKING:
        # The grammar the constructs read their parts with: defined in
        # parser._Parser, which puts the cursor and the constructs together.

        def expression(self) -> _Node:
            ...

        def postfix(self) -> _Node:
            ...

        def arguments(self) -> Tuple[_Group, List[_Node]]:
            ...

        def script(self) -> _Script:
            ...

        def group(self, closing: str, kind: str, where: str) -> _Node:
            ...

        def braced_or_token(self, where: str) -> _Node:
            ...


class _Depth:
    def __init__(self, parser: _Cursor) -> None:
        self.parser = parser

    def __enter__(self) -> None:
        self.parser.depth += 1
        if self.parser.depth > _MAX_DEPTH:
            raise self.parser.fail(self.parser.peek(), _NESTING)

    def __exit__(self, *exc: object) -> None:
        self.parser.depth -= 1
