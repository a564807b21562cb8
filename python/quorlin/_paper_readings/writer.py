"""The third pass's shared part: the facts of the whole formula a reading
depends on, the texts written for the library's reader (parts read on their
own stand in them as free variables), and the decisions: the first reading
the caller named of those that read a place, or a need noted.

Each family of readings is a class of its own module over :class:`Writer`
(names, products, calls, powers, groups, binders, cases, definitions);
``reader.Reader`` puts them together with the table of which method writes
each node of the tree, and they reach one another through ``self`` only."""

from __future__ import annotations

import itertools
import re
from typing import TYPE_CHECKING, Any, Callable, Dict, List, Mapping, Optional, Sequence, Set, Tuple, Union

from .syntax import (_Apply, _Binder, _Let, _Name, _Node, _Postfix, _Relation, _Script, _base_key, _fresh_names,
                     _script_text, _slots, _spelled, _walk)
from .table import known_readings
from .tokens import _Refused

#: How many characters of strict TeX one text of a reading may come to, beyond
#: twice the length of the text read, each part read on its own counted at
#: every place it stands. No reading of a formula within read_paper's tokens
#: writes near it, but a reading that repeats what it reads (BINOMIAL writes
#: n and k twice each) doubles at every nesting: counted as it is written, so
#: it is refused before the doubling runs on.
MAX_WRITTEN = 1 << 18


#: What a power or a factorial stands on where a call reads it: a node, or
#: ("call", the function's name, its arguments).
_ScriptedBase = Union[_Node, Tuple[str, str, List[_Node]]]


class _TooLarge(_Refused):
    """A reading that would write more than :data:`MAX_WRITTEN` characters
    beyond twice the text read."""


class _Need:
    __slots__ = ("start", "end", "options", "what")

    def __init__(self, start: int, end: int, options: Tuple[str, ...], what: str) -> None:
        self.start, self.end, self.options, self.what = start, end, options, what


class _Text:
    """One text the library reads: what is written so far, and the free
    variables standing in it for parts read on their own (each with the
    symbols of the binders around it in this text, which bind the part once
    it stands in)."""

    __slots__ = ("parts", "holes", "size")

    def __init__(self) -> None:
        self.parts: List[str] = []
        self.holes: List[Tuple[str, Tuple[Any, ...], Tuple[str, ...]]] = []
        #: What the text comes to once each part stands in it, in characters.
        self.size = 0

    def tex(self) -> str:
        return "".join(self.parts)


def _marker(text: str) -> str:
    """A character the text does not hold, to write the names of the free
    variables that stand for parts read on their own."""
    for candidate in itertools.chain("⟦", map(chr, range(0xE000, 0xF900))):
        if candidate not in text:
            return candidate
    raise _Refused(0, len(text), "a text holding every character read_paper could mark its parts with")


def _size_of(part: Any) -> int:
    """What the texts of a part read on its own come to, in characters."""
    if isinstance(part, _Text):
        return part.size
    if isinstance(part, (tuple, list)):
        return sum(_size_of(member) for member in part)
    return 0


class Writer:
    """Decides each place of the tree a reading applies to and writes the
    strict TeX, into :class:`_Text` objects the library then reads."""

    #: The method that writes each node of the tree, by its type.
    WRITERS: Dict[type, Callable[[Any, Any], None]] = {}

    def __init__(self, text: str, readings: Set[str], functions: Set[str], names: Mapping[str, str]) -> None:
        self.source = text
        self.readings = readings
        self.functions = functions
        self.names = names
        # The names of the code a formula is verified against: a run of
        # letters spelling one is read as that name (NAME_FROM_CODE).
        self.code_names: Set[str] = set()
        self.needs: List[_Need] = []
        self.entries: List[Tuple[str, int, int, str]] = []
        self.produced: Set[str] = set()
        self.text = _Text()
        self.region_started = False  # whether the current region holds anything yet
        self.native: List[str] = []  # binders read with the current text, innermost last
        self.scope: List[str] = []  # every binder around, innermost last
        self.displays: Dict[str, str] = {}
        self.marker = ""  # set before anything is written: a character the text does not hold
        self.bare_e = False
        self.indexed: Set[str] = set()
        self.symbols: Set[str] = set()  # every binder's symbol in the formula
        self.ranges: Dict[str, List[_Binder]] = {}  # the binders that index each base, by the base's name
        self.taken: Set[str] = set()
        self.variables: Set[str] = set()
        self.range_name = "n"
        self.limit = MAX_WRITTEN + 2 * len(text)
        self.sizes: Dict[str, int] = {}  # what each part read on its own comes to, by the name standing for it

    # -- facts of the whole formula

    def survey(self, root: _Node) -> None:
        """The facts a reading of one place depends on: whether a bare e
        stands, which bases a binder indexes, which names are taken."""
        scope: List[str] = []
        binders: List[_Binder] = []

        def visit(node: Any, exp_base: bool = False) -> None:
            if isinstance(node, list):
                for item in node:
                    visit(item)
            elif isinstance(node, _Let):
                self.taken.add(node.char)
                if node.char not in scope:
                    self.variables.add(node.char)
                if node.char == "e" and not exp_base:
                    self.bare_e = True
            elif isinstance(node, _Name):
                if node.name is not None:
                    self.taken.add(node.name)
                    self.variables.add(node.name)
                    if node.name == "e" and not exp_base:
                        self.bare_e = True
            elif isinstance(node, _Postfix):
                key = _base_key(node.base)
                if node.sub is not None and key is not None:
                    self.taken.add(key + "_" + _script_text(node.sub))
                    letters = {t.text for t in node.sub.tokens if t.kind == "let"}
                    if letters & set(scope):
                        self.indexed.add(key)
                        self.ranges.setdefault(key, []).append(
                            next(binder for binder in reversed(binders) if binder.symbol in letters))
                    if node.sub.exprs is not None:
                        visit_letters_only(node.sub.exprs)
                if node.sup is not None and node.sup.exprs is not None:
                    visit(node.sup.exprs)
                visit(node.base, exp_base=node.sup is not None and node.sub is None and not node.primes)
            elif isinstance(node, _Apply):
                primed = node.head.base if isinstance(node.head, _Postfix) and node.head.primes else None
                primed_key = _base_key(primed) if primed is not None else None
                if primed_key is not None:
                    # f'(x) names the function fprime: no use of f as a variable.
                    self.taken.add(primed_key)
                elif isinstance(node.head, _Postfix):
                    visit(node.head)
                elif isinstance(node.head, _Name):
                    if node.head.name is not None:
                        self.taken.add(node.head.name)
                elif isinstance(node.head, _Let):
                    self.taken.add(node.head.char)
                visit(node.args)
                if node.sup is not None and node.sup.exprs is not None:
                    visit(node.sup.exprs)
            elif isinstance(node, _Binder):
                visit([node.lower, node.upper] if node.kind != "lim" else [node.lower])
                scope.append(node.symbol)
                binders.append(node)
                self.symbols.add(node.symbol)
                visit(node.body)
                binders.pop()
                scope.pop()
            elif isinstance(node, _Relation):
                visit(node.rhs)
            elif isinstance(node, _Node):
                for slot in _slots(node):
                    visit(getattr(node, slot))

        def visit_letters_only(items: List[_Node]) -> None:
            for item in items:
                for leaf in _walk(item):
                    if isinstance(leaf, _Let):
                        self.taken.add(leaf.char)

        visit(root)
        for candidate in _fresh_names():
            if candidate not in self.taken:
                self.range_name = candidate
                break
        clash = sorted(self.functions & self.variables)
        if clash:
            raise _Refused(0, len(self.source), f"`{clash[0]}` is stated a function in functions= and also stands as "
                                                f"a variable")

    def fresh_symbol(self, node: _Node, preferred: str) -> str:
        """A letter no name of the formula and no binder around takes, to
        bind an index the formula does not write; the first of
        ``preferred`` that is free, else any ASCII letter."""
        for letter in preferred + "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ":
            if letter not in self.taken and letter not in self.scope:
                return letter
        raise _Refused(node.start, node.end, "a formula taking every letter, which leaves none to index with")

    # -- writing

    def put(self, text: str) -> None:
        size = len(text)
        if self.marker and self.marker in text:
            # The name of a part read on its own stands for all of the part.
            marker = re.escape(self.marker)
            for name in re.findall(marker + r"\d+" + marker, text):
                size += self.sizes.get(name, 0) - len(name)
        self.text.size += size
        if self.text.size > self.limit:
            raise _TooLarge(0, len(self.source), f"the formula read would come to more than {self.limit:,} characters "
                                                 "of strict TeX, a part written in several places counted at each "
                                                 "(a \\binom nested in a \\binom writes it twice at every level)")
        self.text.parts.append(text)
        if not self.region_started and text.strip():
            self.region_started = True

    def started(self) -> bool:
        return self.region_started

    def in_region(self, write: Callable[[], None]) -> None:
        """``write()`` as the start of a text of its own for the reader (a
        binder's bound or body)."""
        saved, self.region_started = self.region_started, False
        try:
            write()
        finally:
            self.region_started = saved or self.region_started

    def apart(self, write: Callable[[], None]) -> _Text:
        """What ``write()`` writes, as a text the library reads on its own."""
        saved = (self.text, self.region_started, self.native)
        self.text, self.region_started, self.native = _Text(), False, []
        try:
            write()
            return self.text
        finally:
            self.text, self.region_started, self.native = saved

    def hole(self, part: Tuple[Any, ...], display: str) -> None:
        """A free variable standing for a part read on its own."""
        name = f"{self.marker}{len(self.displays)}{self.marker}"
        self.displays[name] = display
        self.sizes[name] = _size_of(part)
        self.text.holes.append((name, part, tuple(self.native)))
        self.put(_spelled(name))

    def captured(self, write: Callable[[], None]) -> str:
        """Writes and returns what ``write()`` wrote."""
        start = len(self.text.parts)
        write()
        return "".join(self.text.parts[start:])

    def shown(self, tex: str) -> str:
        """A text with the free variables that stand for parts shown as
        those parts."""
        marker = re.escape(self.marker)
        pattern = re.compile(r"\\mathrm\{(" + marker + r"\d+" + marker + r")\}")
        while self.marker in tex:
            shown = pattern.sub(lambda match: self.displays.get(match.group(1), match.group(0)), tex)
            if shown == tex:
                break
            tex = shown
        return tex

    # -- decisions

    def given(self, option: str) -> bool:
        """Whether the caller named ``option``: a reading of the table, or
        ``functions=name``, a function stated."""
        if option.startswith("functions="):
            return option[len("functions="):] in self.functions
        known_readings((option,))
        return option in self.readings

    def decide(self, node: _Node, options: Sequence[str], what: str) -> str:
        """The first option the caller named; else the need is noted and the
        first option read, to find what else the formula needs."""
        named = [option for option in options if self.given(option)]
        if named:
            return named[0]
        self.needs.append(_Need(node.start, node.end, tuple(options), what))
        return options[0]

    def entry(self, reading: str, node: _Node, became: str, start: Optional[int] = None) -> None:
        known_readings((reading,))
        self.entries.append((reading, node.start if start is None else start, node.end, became))

    # -- the nodes

    def write(self, node: _Node) -> None:
        self.WRITERS[type(node)](self, node)

    if TYPE_CHECKING:
        # What one family writes for another: each is defined in its family's
        # module, and reader.Reader puts the families together.

        def free_name(self, name: str) -> None:  # names
            ...

        def head_name(self, head: _Node) -> Optional[str]:  # names
            ...

        def record_head(self, head: _Node, name: str) -> None:  # names
            ...

        def write_subscripted(self, node: _Postfix) -> None:  # names
            ...

        def label_text(self, sub: _Script) -> str:  # names
            ...

        @staticmethod
        def styles(sub: _Script) -> str:  # names
            ...

        def write_call_value(self, name: str, args: List[_Node]) -> None:  # calls
            ...

        def write_scripted_value(self, base: _ScriptedBase, sup: Optional[_Script], fact: bool,
                                 node: _Node) -> None:  # powers
            ...
