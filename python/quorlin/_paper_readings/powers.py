"""Superscripts and factorials: a number as the power it is, ``e^{x}`` as
the exponential (E_IS_EXP), a symbolic superscript as a power
(SYMBOLIC_POWER), a superscript 0, \\circ or \\ominus on a name as the label
of a standard state (SUPERSCRIPT_LABEL), ``n!`` as an opaque function
(FACTORIAL_CALL), ``\\binom{n}{k}`` as factorials (BINOMIAL), and the
superscripts that are no exponent, refused."""

from __future__ import annotations

import functools
from typing import Callable, Optional

from .syntax import (_NOT_EXPONENTS, _Accent, _Binom, _Group, _inner, _label_word, _Let, _Name, _Node, _Num,
                     _number, _Postfix, _Script, _base_key, _script_text)
from .tokens import _Refused
from .writer import Writer, _ScriptedBase


class Powers(Writer):
    """Powers and factorials."""

    def write_postfix(self, node: _Postfix) -> None:
        if node.fact:
            base = node.base
            inner = base.inner if isinstance(base, _Group) and base.kind != "bracket" and node.sub is None \
                and not node.primes else None
            if inner is not None:
                self.factorial(node, functools.partial(self.write, inner))
            else:
                self.factorial(node, lambda: self.write_subscripted(node))
        elif node.sup is not None:
            plain = node.sub is None and not node.primes
            e_base = plain and ((isinstance(node.base, _Let) and node.base.char == "e" and "e" not in self.scope)
                                or (isinstance(node.base, _Name) and node.base.name == "e"))
            if not self.label(node, e_base):
                self.power(node, lambda: self.write_subscripted(node), node.sup, e_base)
        else:
            self.write_subscripted(node)

    def write_scripted_value(self, base: _ScriptedBase, sup: Optional[_Script], fact: bool, node: _Node) -> None:
        """A value with a power or a factorial after it: ``base`` is a node
        or ("call", name, args)."""
        def value() -> None:
            if isinstance(base, tuple):
                self.write_call_value(base[1], base[2])
            else:
                self.write(base)
        if fact:
            self.factorial(node, lambda: self.write(_inner(base)) if not isinstance(base, tuple) else value())
        elif sup is not None:
            self.power(node, value, sup, e_base=False)
        else:
            value()

    def power(self, node: _Node, base: Callable[[], None], sup: _Script, e_base: bool) -> None:
        number = _number(sup)
        written = _script_text(sup).strip("{}")
        if e_base and self.given("E_IS_EXP") and self.bare_e:
            raise _Refused(node.start, node.end, "e raised to a power beside a bare e, which E_IS_EXP leaves open")
        if number is not None:
            if e_base and self.given("E_IS_EXP"):
                became = self.captured(lambda: self.put(f"\\exp({number})"))
                self.entry("E_IS_EXP", node, became)
                return
            base()
            self.put("^{" + number + "}")
            return
        parenthesized = sup.exprs is not None and len(sup.exprs) == 1 and isinstance(
            sup.exprs[0], _Group) and sup.exprs[0].kind == "paren"
        # e^{(1 - r/c)}: on e, parentheses label nothing; E_IS_EXP reads it.
        exp_only = parenthesized and e_base and not self.bare_e
        if written in _NOT_EXPONENTS or (parenthesized and not exp_only):
            raise _Refused(node.start, sup.end, "a transpose, conjugate or label, not an exponent")
        if sup.exprs is None or len(sup.exprs) != 1:
            error = sup.error or _Refused(sup.start, sup.end, "a superscript of several parts")
            raise error
        exponent = sup.exprs[0]
        options = ["E_IS_EXP"] if exp_only else \
            ["E_IS_EXP", "SYMBOLIC_POWER"] if e_base and not self.bare_e else ["SYMBOLIC_POWER"]
        choice = self.decide(node, options, "a superscript that is not a non-negative number")
        if choice == "E_IS_EXP":
            def exponential() -> None:
                self.put("\\exp(")
                self.write(exponent)
                self.put(")")
            became = self.captured(exponential)
            self.entry("E_IS_EXP", node, became)
            return
        base_text = self.apart(base)
        exponent_text = self.apart(lambda: self.write(exponent))
        base_display = self.shown(base_text.tex())
        exponent_display = self.shown(exponent_text.tex())
        self.hole(("power", base_text, exponent_text), f"{{{base_text.tex()}}}^{{{exponent_text.tex()}}}")
        self.entry("SYMBOLIC_POWER", node, f"{base_display} to the power {exponent_display}")

    def label(self, node: _Postfix, e_base: bool) -> bool:
        """A superscript 0, \\circ or \\ominus on a name (``E^0``,
        ``E^\\circ_{cell}``): the standard state's label under
        SUPERSCRIPT_LABEL, the name E0 (E0_cell); the power 0 under
        SYMBOLIC_POWER. False for any other superscript, which is read as
        before, and for e^0 where E_IS_EXP is named."""
        assert node.sup is not None
        word = _label_word(node.sup)
        base = node.base
        key = _base_key(base)
        if word is None or node.primes or key is None or (isinstance(base, _Let) and base.char in self.scope):
            return False
        if e_base and word == "0" and self.given("E_IS_EXP"):
            return False
        if node.sub is not None and (key in self.indexed or any(
                t.kind == "let" and t.text in self.scope for t in node.sub.tokens)):
            return False  # an indexed value, which labels nothing
        options = (("E_IS_EXP",) if e_base and word == "0" and not self.bare_e else ()) + \
            ("SUPERSCRIPT_LABEL",) + (("SYMBOLIC_POWER",) if word == "0" else ())
        choice = self.decide(node, options, "a superscript 0, `\\circ` or `\\ominus` on a name: a standard "
                                            "state's label, or a power")
        if choice == "E_IS_EXP":
            return False  # noted as a need: read on as the power, to find what else is needed
        if choice == "SYMBOLIC_POWER":
            # The base braced, so that the text read again is the power it is.
            def braced() -> None:
                self.put("{")
                self.write_subscripted(node)
                self.put("}")
            base_text = self.captured(braced)
            self.put("^{0}")
            self.entry("SYMBOLIC_POWER", node, f"{self.shown(base_text[1:-1])} to the power 0")
            return True
        if isinstance(base, _Accent):
            self.record_head(base, key)
        name = key + "0"
        if node.sub is not None:
            self.decide(node, ("SUBSCRIPT_NAME",), "a subscript")
            name += "_" + self.label_text(node.sub)
            self.entry("SUBSCRIPT_NAME", node, f"the name {self.names.get(name, name)}{self.styles(node.sub)}")
        self.free_name(name)
        self.entry("SUPERSCRIPT_LABEL", node, f"the name {self.names.get(name, name)}")
        return True

    def write_binom(self, node: _Binom) -> None:
        """\\binom{n}{k} as n! / (k!·(n-k)!), factorial the opaque function
        FACTORIAL_CALL writes."""
        self.decide(node, ("BINOMIAL",), "a binomial coefficient")
        bottom_node = _inner(node.bottom)

        def coefficient() -> None:
            self.put("\\frac{\\operatorname{factorial}(")
            top = self.captured(lambda: self.write(_inner(node.top)))
            self.put(")}{\\operatorname{factorial}(")
            bottom = self.captured(lambda: self.write(bottom_node))
            if not isinstance(bottom_node, (_Let, _Name, _Num)):
                bottom = "(" + bottom + ")"
            self.put(f")·\\operatorname{{factorial}}({top} - {bottom})}}")
        self.entry("BINOMIAL", node, self.shown(self.captured(coefficient)))

    def factorial(self, node: _Node, value: Callable[[], None]) -> None:
        self.decide(node, ("FACTORIAL_CALL",), "a factorial")

        def call() -> None:
            self.put("\\operatorname{factorial}(")
            value()
            self.put(")")
        self.entry("FACTORIAL_CALL", node, self.captured(call))
