"""Positions in the text read (paper_tex's) as positions in the written
one, for the entries and the refusals."""

from __future__ import annotations

from typing import List, Tuple


class _Spans:
    """Positions in paper_tex's text as positions in the written one: the
    rewrites, in order, each a span of the one text and of the other."""

    def __init__(self, written: str, read: str, rewrites: List[Tuple[str, str]]) -> None:
        self.pieces: List[Tuple[int, int, int, int]] = []  # read start, read end, written start, written end
        at_written = at_read = 0
        for before, after in rewrites:
            found = written.find(before, at_written)
            while found >= 0:
                gap = found - at_written
                if written[at_written:found] == read[at_read:at_read + gap] and read.startswith(after, at_read + gap):
                    break
                found = written.find(before, found + 1)
            if found < 0:
                self.pieces = []
                break
            read_start = at_read + found - at_written
            self.pieces.append((read_start, read_start + len(after), found, found + len(before)))
            at_written, at_read = found + len(before), read_start + len(after)

    def written(self, position: int, end: bool) -> int:
        shift = 0
        for read_start, read_end, written_start, written_end in self.pieces:
            if position < read_start or (position == read_start and not end):
                break
            if position < read_end or (position == read_end and end):
                return written_end if end else written_start
            shift = written_end - read_end
        return position + shift
