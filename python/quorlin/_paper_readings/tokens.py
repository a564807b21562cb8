"""The first pass: the tokens of a text, and the refusal of a place no
reading reads."""

from __future__ import annotations

import re
from typing import List, Optional

_SPACE = "\t\n\x0b\x0c\r \x85\xa0\u1680\u2000-\u200a\u2028\u2029\u202f\u205f\u3000"
# Commands that set space or styles and mean nothing.
_SILENT = r"quad|qquad|displaystyle|textstyle|limits|nolimits"
_NAME_GROUPS = "mathrm|operatorname|text|textrm|mathit|mathtt|mathcal|mathbf|boldsymbol|mathbb|mathsf"
_TOKEN = re.compile(
    r"(?P<comment>%[^\n]*)"
    rf"|(?P<space>(?:[{_SPACE}]|~|\\[,;:!> ]|\\(?:{_SILENT})(?![A-Za-z]))+)"
    # The sizes of a delimiter, \left and \right too: each delimiter pairs
    # by its own character.
    r"|(?P<sized>\\(?:left|right|[bB]igg?[lrm]?)(?![A-Za-z]))"
    rf"|(?P<group>\\(?P<gname>{_NAME_GROUPS})[{_SPACE}]*\{{)"
    # \begin{cases} and \end{cases}, and any other environment, to refuse.
    rf"|(?P<env>\\(?P<edge>begin|end)[{_SPACE}]*\{{(?P<ename>[A-Za-z*]*)\}})"
    # The end of a row of cases.
    r"|(?P<rowend>\\\\)"
    r"|(?P<cmd>\\[A-Za-z]+)"
    r"|(?P<csym>\\[\s\S]?)"
    r"|(?P<num>(?:[0-9]+(?:\.[0-9]*)?|\.[0-9]+)(?:[eE][+-]?[0-9]+)?)"
    r"|(?P<char>[\s\S])")

_BRACES = re.compile("[{}]")

# Delimiters written as commands, as the characters they set.
_DELIMITERS = {"lvert": "|", "rvert": "|", "vert": "|", "lbrack": "[", "rbrack": "]", "lVert": "‖", "rVert": "‖",
               "Vert": "‖"}


class _Tok:
    __slots__ = ("kind", "text", "start", "end", "name", "content")

    def __init__(self, kind: str, text: str, start: int, end: int, name: str = "", content: str = "") -> None:
        self.kind = kind  # num, let, cmd, op, group, env (name: begin or end; content: the environment)
        self.text = text
        self.start = start
        self.end = end
        self.name = name
        self.content = content


class _Refused(Exception):
    """A place no reading reads: its span in the text read and why."""

    def __init__(self, start: int, end: int, reason: str) -> None:
        super().__init__(reason)
        self.start, self.end, self.reason = start, end, reason


#: How many tokens a formula read may hold: far more than any paper's formula,
#: few enough that reading one takes well under a second.
MAX_TOKENS = 10000


def _tokens(text: str) -> List[_Tok]:
    """The tokens of a text; more than :data:`MAX_TOKENS` are refused."""
    out: List[_Tok] = []
    position, size = 0, len(text)
    sized: Optional[int] = None  # where a \left, \right or size command before a delimiter starts
    while position < size:
        match = _TOKEN.match(text, position)
        assert match is not None
        kind, start, end = match.lastgroup, match.start(), match.end()
        position = end
        if kind in ("comment", "space"):
            continue
        if kind == "sized":
            sized = start if sized is None else sized
            continue
        if len(out) == MAX_TOKENS:
            raise _Refused(start, size, f"a formula of more than {MAX_TOKENS} tokens, more than read_paper reads")
        # The span starts at a \left, \right or size command before it.
        span_start = start if sized is None else sized
        sized = None
        if kind == "group":
            depth, close = 1, end
            for brace in _BRACES.finditer(text, end):
                depth += 1 if brace.group() == "{" else -1
                if not depth:
                    close = brace.end()
                    break
            if depth:
                raise _Refused(start, size, "an unclosed group")
            out.append(_Tok("group", text[start:close], span_start, close, match.group("gname"), text[end:close - 1]))
            position = close
        elif kind == "env":
            out.append(_Tok("env", text[start:end], span_start, end, match.group("edge"), match.group("ename")))
        elif kind == "rowend":
            out.append(_Tok("op", "\\\\", span_start, end))
        elif kind == "cmd":
            name = text[start + 1:end]
            if name in _DELIMITERS:
                out.append(_Tok("op", _DELIMITERS[name], span_start, end))
            else:
                out.append(_Tok("cmd", text[start:end], span_start, end, name))
        elif kind == "csym" and text[start:end] == "\\|":
            out.append(_Tok("op", "‖", span_start, end))
        elif kind == "csym":
            raise _Refused(span_start, end, f"`{text[start:end]}`, a symbol no reading reads")
        elif kind == "num":
            out.append(_Tok("num", text[start:end], span_start, end))
        else:
            char = text[start]
            letter = char.isalpha() and (char.isascii() or ord(char) >= 170)
            out.append(_Tok("let" if letter else "op", char, span_start, end))
    return out


# Space a sentence sets before what it says of the formula.
_SENTENCE_SPACE = re.compile(r"\\q?quad(?![A-Za-z])")
# The punctuation that ends a sentence, not a formula.
_SENTENCE_MARKS = frozenset(".,;")


def _nesting(token: _Tok) -> int:
    """How a token changes the depth of groups: 1 for an opening
    parenthesis, bracket, brace or \\begin, -1 for a closing one or \\end,
    else 0."""
    if token.kind == "op" and token.text in "([{":
        return 1
    if token.kind == "op" and token.text in ")]}":
        return -1
    if token.kind == "env":
        return 1 if token.name == "begin" else -1
    return 0


def _sentence_end(text: str, tokens: List[_Tok]) -> int:
    """Where the formula of a sentence ends, in ``text`` of ``tokens``:
    before a `\\quad` outside every group and what follows it (a condition,
    a remark), and before the punctuation that ends the sentence (`.`, `,`,
    `;`, with the spaces around them); the length of the text where it holds
    neither."""
    end, depth, previous = len(text), 0, 0
    for token in tokens + [None]:
        gap = _SENTENCE_SPACE.search(text, previous, len(text) if token is None else token.start)
        if depth == 0 and gap is not None:
            end = gap.start()
            break
        if token is None:
            break
        depth += _nesting(token)
        previous = token.end
    kept = [token for token in tokens if token.end <= end]
    while kept:
        last = kept[-1]
        if last.kind == "op" and last.text in _SENTENCE_MARKS:
            end = last.start
        elif last.kind == "num" and last.text.endswith(".") and len(kept) > 1:
            return last.end - 1  # `x^2.`: the number's point is the sentence's
        else:
            break
        kept.pop()
    return end if kept else len(text)
