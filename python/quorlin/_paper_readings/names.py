"""Names: letters and \\mathrm names as free names (renamed by ``names=``),
a subscript that labels (SUBSCRIPT_NAME) or indexes (SUBSCRIPT_INDEX), a
prime (PRIME_NAME) and an accent (ACCENT_NAME), and the names a call's head
makes."""

from __future__ import annotations

import functools
from typing import Any, Callable, Optional

from .syntax import (_Accent, _Binder, _Chain, _Label, _Let, _Name, _Node, _Num, _Postfix, _Script, _base_key,
                     _script_text, _spelled, _styled, _walk)
from .tokens import _Refused
from .writer import Writer


class Names(Writer):
    """Free names, subscripts, primes and accents."""

    def free_name(self, name: str) -> None:
        final = self.names.get(name, name)
        self.produced.add(name)
        if final != name and final in self.scope:
            raise ValueError(f"names maps {name!r} to {final!r}, the symbol of a binder around it, which would bind it")
        spelled = _spelled(final)
        if any("\\_" + symbol in spelled for symbol in self.native):
            # The reader would take "_i" in the name for the binder's index.
            self.hole(("name", final), spelled)
        else:
            self.put(spelled)

    def write_let(self, node: _Let) -> None:
        if node.char in self.scope:
            self.put(node.char)
        else:
            self.free_name(node.char)

    def write_name(self, node: _Name) -> None:
        if node.name is None:
            self.put(node.raw)  # the reader refuses it, with its own text
        else:
            self.free_name(node.name)

    def write_label(self, node: _Label) -> None:
        raise _Refused(node.start, node.end, f"`{node.raw}`, which only labels a definition")

    def head_name(self, head: _Node) -> Optional[str]:
        """The name a call's head makes, before any reading is decided;
        None for a head that names no function (a bound symbol)."""
        if isinstance(head, _Let):
            return None if head.char in self.scope else head.char
        if isinstance(head, _Name):
            return head.name
        if isinstance(head, _Accent):
            return f"{head.letter}_{head.command}"
        if isinstance(head, _Postfix):
            base = self.head_name(head.base)
            if base is None:
                return None
            if head.primes:
                return base + "prime" * head.primes
            assert head.sub is not None  # a head's postfix holds primes or a subscript
            return base + "_" + _script_text(head.sub)
        return None

    def record_head(self, head: _Node, name: str) -> None:
        """The entries of the readings a call's name rests on."""
        if isinstance(head, _Accent):
            self.decide(head, ("ACCENT_NAME",), "an accent")
            self.entry("ACCENT_NAME", head, f"the name {name}")
        elif isinstance(head, _Postfix):
            base = head.base
            if isinstance(base, _Accent):
                self.record_head(base, f"{base.letter}_{base.command}")
            if head.primes:
                # Decided with the call: a primed name before a parenthesis
                # is a call under PRIME_NAME alone.
                self.entry("PRIME_NAME", head, f"the function {name}, its relation to "
                                               f"{self.head_name(base)} not checked")
            else:
                if self.head_name(base) in self.indexed:
                    raise _Refused(head.start, head.end, "a subscripted function whose base a binder indexes")
                assert head.sub is not None  # a head's postfix holds primes or a subscript
                self.decide(head, ("SUBSCRIPT_NAME",), "a subscript")
                self.entry("SUBSCRIPT_NAME", head, f"the name {name}{self.styles(head.sub)}")

    def write_subscripted(self, node: _Postfix) -> None:
        """The value of a base with its subscript or primes (no power)."""
        base = node.base
        if node.primes:
            name = self.head_name(base) if isinstance(base, (_Let, _Name, _Accent)) else None
            if name is None or node.sub is not None:
                raise _Refused(node.start, node.end, "a prime on what is no name")
            if isinstance(base, _Accent):
                self.record_head(base, name)
            self.decide(node, ("PRIME_NAME",), "a prime")
            final = name + "prime" * node.primes
            self.free_name(final)
            self.entry("PRIME_NAME", node, f"the name {self.names.get(final, final)}", start=node.start)
            return
        if node.sub is None:
            self.write(base)
            return
        self.subscript(node, base, node.sub)

    def subscript(self, node: _Postfix, base: _Node, sub: _Script) -> None:
        key = _base_key(base)
        if key is None:
            raise _Refused(node.start, node.end, "a subscript on what is no name")
        letters = [t.text for t in sub.tokens if t.kind == "let"]
        bound = [symbol for symbol in letters if symbol in self.scope]
        single = len(sub.tokens) == 1 and sub.tokens[0].kind == "let"
        if bound or key in self.indexed:
            if isinstance(base, _Accent):
                self.record_head(base, key)
            if single and bound:
                symbol = sub.tokens[0].text
                if symbol in self.native and isinstance(base, _Let) and base.char.isascii() and \
                        base.char not in self.names and base.char not in self.scope:
                    # The reader reads x_i in a body over i itself.
                    self.produced.add(base.char)
                    self.put(f"{base.char}_{{{symbol}}}")
                    return
                self.indexed_value(key, sub, node, reading=None)
                return
            # r_f beside r_i: an element of r, or a name of its own (the
            # risk-free rate beside the returns), where the subscript holds
            # no binder's symbol and could be a label.
            labels = not any(t.kind == "cmd" or (t.kind == "let" and t.text in self.symbols) for t in sub.tokens)
            choice = self.decide(node, ("SUBSCRIPT_INDEX", "SUBSCRIPT_NAME") if labels else ("SUBSCRIPT_INDEX",),
                                 "a subscript on an indexed base")
            if choice == "SUBSCRIPT_INDEX":
                self.indexed_value(key, sub, node, reading="SUBSCRIPT_INDEX")
                return
        if isinstance(base, _Accent):
            self.record_head(base, key)
        self.decide(node, ("SUBSCRIPT_NAME",), "a subscript")
        name = key + "_" + self.label_text(sub)
        self.free_name(name)
        self.entry("SUBSCRIPT_NAME", node, f"the name {self.names.get(name, name)}{self.styles(sub)}")

    def label_text(self, sub: _Script) -> str:
        """A subscript that labels, as its name holds it."""
        if any(t.kind == "cmd" or (t.kind == "group" and t.name not in ("mathrm", "text") and _styled(t) is None)
               for t in sub.tokens):
            raise _Refused(sub.start, sub.end, "a subscript holding a command")
        return _script_text(sub)

    @staticmethod
    def styles(sub: _Script) -> str:
        """What a subscript's entry says of the styled letters it holds: each
        read as the letter it styles."""
        styled = [(t.text, letter) for t in sub.tokens if t.kind == "group" and (letter := _styled(t)) is not None]
        return "".join(f", {text} read as the letter{'s' if len(letter) > 1 else ''} {letter}"
                       for text, letter in styled)

    def indexed_value(self, key: str, sub: _Script, node: _Node, reading: Optional[str]) -> None:
        if sub.exprs is None:
            raise sub.error or _Refused(sub.start, sub.end, "a subscript that is no index")
        for leaf in _walk(sub.exprs):
            if isinstance(leaf, _Chain) and any(
                    op[0] == "juxt" and isinstance(left, _Let) and isinstance(right, _Let)
                    for op, left, right in zip(leaf.ops, leaf.factors, leaf.factors[1:])):
                raise _Refused(node.start, node.end, "letters side by side in an index, which may be two indices or "
                                                     "their product: write the indices apart, as w_{i,j}")
        final = self.names.get(key, key)
        self.produced.add(key)
        texts = [self.apart(functools.partial(self.write, item)) for item in sub.exprs]
        shown = ",".join(self.shown(t.tex()) for t in texts)
        display = f"{_spelled(final)}_{{{shown}}}"
        self.hole(("indexed", final, texts), display)
        if reading is not None:
            free = [symbol for symbol in (t.text for t in sub.tokens if t.kind == "let") if symbol not in self.scope]
            how = "a free index" if free else "its index bound"
            self.entry(reading, node, f"{final} indexed by {shown}, {how}")

    def write_accent(self, node: _Accent) -> None:
        name = f"{node.letter}_{node.command}"
        binder = self.mean_range(node)
        options = ("BAR_MEAN", "ACCENT_NAME") if binder is not None else ("ACCENT_NAME",)
        if self.decide(node, options, "an accent") == "BAR_MEAN":
            assert binder is not None
            self.write_mean(node, binder)
            return
        self.free_name(name)
        self.entry("ACCENT_NAME", node, f"the name {self.names.get(name, name)}")

    def mean_range(self, node: _Accent) -> Optional[_Binder]:
        """The one sum or product whose index indexes the letter under a bar
        (``\\bar{y}`` beside ``\\sum_{i=1}^{n} y_i``), or None where no
        such range, or more than one, binds it."""
        if node.command not in ("bar", "overline") or node.letter in self.scope or not node.letter.isascii():
            return None
        binders = [b for b in self.ranges.get(node.letter, []) if b.kind in ("sum", "prod") and b.upper != "infty"]

        def written(bound: Any) -> str:
            return self.source[bound.start:bound.end] if isinstance(bound, _Node) else str(bound)
        if len({(written(b.lower), written(b.upper)) for b in binders}) != 1:
            return None
        return binders[0]

    def write_mean(self, node: _Accent, binder: _Binder) -> None:
        """The mean of y over the range of the binder that indexes it:
        its sum over a symbol of its own, divided by the count."""
        letter = node.letter
        symbol = self.fresh_symbol(node, "jklmpqrstuvwi")
        lower, upper = binder.lower, binder.upper

        def bound(value: Any, unwritten: Callable[[], None]) -> None:
            if isinstance(value, _Node):
                self.write(value)
            else:
                unwritten()

        def total() -> None:
            self.put(f"\\sum_{{{symbol}=")
            bound(lower, lambda: self.put("1"))
            self.put("}^{")
            bound(upper if lower is not None else None, lambda: self.free_name(self.range_name))
            self.put(f"}} {letter}_{{{symbol}}}")

        def count() -> None:
            bound(upper if lower is not None else None, lambda: self.free_name(self.range_name))
            if isinstance(lower, _Num) and lower.text.isdigit():
                before = int(lower.text) - 1  # the count of indices below the range
                if before:
                    self.put(f" - {before}" if before > 0 else " + 1")
            elif isinstance(lower, _Node):
                self.put(" - (")
                self.write(lower)
                self.put(") + 1")

        def mean() -> None:
            self.put("\\frac{")
            summed = self.apart(total)
            self.hole(("binder", summed), summed.tex())
            self.put("}{")
            count()
            self.put("}")
        text = self.apart(mean)
        self.hole(("binder", text), text.tex())
        self.entry("BAR_MEAN", node, f"the mean of {letter}, {self.shown(text.tex())}")
