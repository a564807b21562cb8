"""The text read, and the places in it a decision or refusal names."""

from __future__ import annotations

import ast
import re
import textwrap
from typing import Optional, Tuple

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
        line = node.lineno
        offset = node.col_offset
        text = self.lines[line - 1] if 0 < line <= len(self.lines) else ""
        col = len(text.encode("utf-8")[:offset].decode("utf-8", "ignore"))
        margin = self.margins[line - 1] if 0 < line <= len(self.margins) else 0
        return line, col + margin

    def segment(self, node: ast.AST) -> str:
        """The code of a node, its lines joined by spaces."""
        try:
            first, last = node.lineno, node.end_lineno
            start, end = node.col_offset, node.end_col_offset
        except AttributeError:
            return type(node).__name__
        if first is None or last is None or end is None or not 0 < first <= last <= len(self.lines):
            return type(node).__name__
        lines = [line.encode("utf-8") for line in self.lines[first - 1:last]]
        if len(lines) == 1:
            return lines[0][start:end].decode("utf-8", "replace")
        parts = [lines[0][start:]] + lines[1:-1] + [lines[-1][:end]]
        return " ".join(part.decode("utf-8", "replace").strip() for part in parts)
