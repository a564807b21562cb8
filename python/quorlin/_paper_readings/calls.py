"""Calls: a function command with its argument (FUNC_POWER,
FUNC_ARG_FACTOR), a call the reader reads, a name before a parenthesis,
which is a call of a function ``functions=`` states or a \\mathrm name
(MATHRM_CALL), a primed function (PRIME_NAME), or a product
(IMPLICIT_PRODUCT), and ``\\max`` and ``\\min`` of listed arguments
(MAX_MIN)."""

from __future__ import annotations

import functools
import re
from typing import List

from .syntax import _Apply, _Call, _Extremum, _Func, _inner, _Name, _Node, _number, _Postfix, _base_key
from .tokens import _Refused
from .writer import Writer


# The function commands the reader spells otherwise, by the IR's name of the
# function; the rest it reads as written (\sin, \log).
_SPELLED = {"arcsin": "\\operatorname{asin}", "arccos": "\\operatorname{acos}", "arctan": "\\operatorname{atan}",
            "floor": "\\operatorname{floor}", "ceil": "\\operatorname{ceil}"}


class Calls(Writer):
    """Function commands, calls and names before a parenthesis."""

    def write_func(self, node: _Func) -> None:
        power = None
        if node.power is not None:
            power = _number(node.power)
            if power is None or not power.isdigit():
                raise _Refused(node.start, node.power.end, "an inverse or a symbolic power of a function")
            self.decide(node, ("FUNC_POWER",), "a power on a function's name")
        if node.arg_kind == "factor":
            self.decide(node, ("FUNC_ARG_FACTOR",), "a function's argument written without parentheses")
        if node.arg_kind == "bracket":
            self.decide(node.arg, ("BRACKETS_GROUP",), "brackets")

        base = node.base

        def call() -> None:
            if base is not None:
                # A logarithm to a base: the natural logarithm's quotient.
                self.put("(\\frac{\\log(" if power is not None else "\\frac{\\log(")
                self.write(_inner(node.arg))
                self.put(")}{\\log(")
                self.write(base)
                self.put(")}" if power is None else ")})")
            else:
                self.put(_SPELLED.get(node.name, "\\" + node.name) + "(")
                self.write(_inner(node.arg))
                self.put(")")
            if power is not None:
                self.put("^{" + power + "}")
        became = self.captured(call)
        if node.arg_kind == "bracket":
            self.entry("BRACKETS_GROUP", node.arg, became)
        if node.arg_kind == "factor":
            self.entry("FUNC_ARG_FACTOR", node, became)
        if power is not None:
            self.entry("FUNC_POWER", node, became)

    def write_call(self, node: _Call) -> None:
        spelled = node.spelled if node.spelled.startswith("\\") else node.name
        self.call_with(spelled, node.args)

    def call_with(self, spelled: str, args: List[_Node]) -> None:
        self.put(spelled + "(")
        for index, arg in enumerate(args):
            if index:
                self.put(", ")
            self.write(arg)
        self.put(")")

    def write_apply(self, node: _Apply) -> None:
        head = node.head
        name = self.head_name(head)
        options: List[str] = []
        primed = isinstance(head, _Postfix) and head.primes > 0
        if isinstance(head, _Postfix) and head.sub is not None and (
                _base_key(head.base) in self.indexed or
                any(t.kind == "let" and t.text in self.scope for t in head.sub.tokens)):
            name = None  # an indexed value, which no function is
        if primed:
            options.append("PRIME_NAME")
        elif name is not None:
            options.append("functions=" + name)
            if isinstance(head, _Name):
                options.append("MATHRM_CALL")
        if len(node.args) == 1 and not primed:
            options.append("IMPLICIT_PRODUCT")
        if not options:
            raise _Refused(node.start, node.end, "a name before a parenthesis of several arguments that names no "
                                                 "function")
        what = "a primed name before a parenthesis" if primed else "a name before a parenthesis (a call or a product)"
        choice = self.decide(node, options, what)
        if choice == "IMPLICIT_PRODUCT":
            def product() -> None:
                self.write(head)
                self.put("·")
                self.write_scripted_value(node.group, node.sup, node.fact, node)
            became = self.captured(product)
            self.entry("IMPLICIT_PRODUCT", node, became)
            return
        assert name is not None
        self.record_head(head, name)
        if choice == "MATHRM_CALL":
            self.entry("MATHRM_CALL", head, f"a call of the function {name}", start=head.start)
        self.write_scripted_value(("call", name, node.args), node.sup, node.fact, node)

    def write_call_value(self, name: str, args: List[_Node]) -> None:
        if len(name) == 1 and name.isalpha() and (name.isascii() or ord(name) >= 170):
            self.call_with(name, args)
        elif re.fullmatch(r"[A-Za-z][A-Za-z0-9]*", name):
            self.call_with("\\operatorname{" + name + "}", args)
        else:
            texts = [self.apart(functools.partial(self.write, arg)) for arg in args]
            display = f"\\operatorname{{{name}}}(" + ", ".join(t.tex() for t in texts) + ")"
            self.hole(("call", name, texts), display)

    def write_extremum(self, node: _Extremum) -> None:
        """\\max(a, b, ...) as the IR's Maximum of the arguments folded from
        the left, as the extractor reads max(a, b, ...); \\min alike."""
        self.decide(node, ("MAX_MIN",), f"`\\{node.kind}` of listed arguments")
        texts = [self.apart(functools.partial(self.write, arg)) for arg in node.args]
        self.hole(("extremum", "Maximum" if node.kind == "max" else "Minimum", texts),
                  f"\\{node.kind}(" + ", ".join(text.tex() for text in texts) + ")")
        self.entry("MAX_MIN", node, f"the {'largest' if node.kind == 'max' else 'smallest'} of "
                                    f"{', '.join(self.shown(text.tex()) for text in texts)}")
