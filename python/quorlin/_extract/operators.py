"""Operators and literals: numbers as written (LITERAL), arithmetic
(OPERATOR, FLOOR_DIVISION), comparisons and conditions (COMPARISON) and
``a if c else b`` (CONDITIONAL)."""

from __future__ import annotations

import ast
import math
import re
import sys
from decimal import Decimal
from fractions import Fraction
from typing import Dict

from .base import ReaderBase
from .ir import _CHAINS, _call, _chain_terms, _constant, _is_int_constant, _is_many, _node, _operation_nesting
from .records import IR, MAX_LITERAL_DIGITS, MAX_NESTING, _Array, _Refusal, _Scalar, _Value
from .reductions import REDUCTIONS

# A decimal literal as Python writes one, its underscores removed: the
# digits before and after the point, the exponent's sign and digits.
_DECIMAL = re.compile(r"([0-9]*)(?:\.([0-9]*))?(?:[eE]([+-]?)([0-9]+))?")
# The least integer past the digits a literal is read with.
_PAST_DIGITS = 10 ** MAX_LITERAL_DIGITS


def _literal_shown(text: str) -> str:
    """A literal as a refusal shows it: whole when short, else its start
    and its length."""
    return text if len(text) <= 40 else f"{text[:24]}… ({len(text):,} characters)"


# The arithmetic operators and the IR nodes they write.
_OPERATORS = {ast.Add: "Add", ast.Sub: "Subtract", ast.Mult: "Multiply", ast.Div: "Divide", ast.Pow: "Power",
              ast.Mod: "Modulo"}


class Operators(ReaderBase):
    """Literals, operators, comparisons and conditional expressions."""

    def read_Constant(self, node: ast.Constant, env: Dict[str, _Value]) -> _Value:
        value = node.value
        if isinstance(value, bool) or not isinstance(value, (int, float)):
            raise _Refusal("UNSUPPORTED", node, f"the literal {self.code(node)}: a formula holds numbers",
                           "write a number")
        if isinstance(value, int):
            if abs(value) >= _PAST_DIGITS:
                raise _Refusal("TOO_LARGE", node, f"the integer literal {_literal_shown(self.code(node))} has more "
                               f"than {MAX_LITERAL_DIGITS:,} decimal digits, the most a literal is read with",
                               "name the number, a parameter or a constant of the text")
            if abs(value) > sys.float_info.max:
                raise _Refusal("NUMBER_RANGE", node, f"the integer literal {_literal_shown(self.code(node))} is "
                               "past the largest double (about 1.8e308), the largest number the library reads")
            return _Scalar(_constant(value), True)
        constant = _constant(value)
        written = self.code(node).replace("_", "")
        if not self.literal_in_range(written, value, node):
            return _Scalar(constant)
        try:
            exact = Fraction(Decimal(written))
        except Exception:
            exact = None
        if exact is not None and exact != Fraction(value):
            constant["literal_text"] = format(Decimal(written), "f")
        return _Scalar(constant)

    def literal_in_range(self, written: str, value: float, node: ast.Constant) -> bool:
        """Refuses a decimal literal whose double is not the number written
        (past the largest double, or 0 for a number that is not), and one
        whose exact value's numerator or denominator would hold more than
        MAX_LITERAL_DIGITS digits, before any of it is computed; False for a
        literal that is 0 (or that no decimal pattern reads), whose double
        needs no text beside it."""
        shown = _literal_shown(written)
        if math.isinf(value):
            raise _Refusal("NUMBER_RANGE", node, f"the literal {shown} is past the largest double: Python reads it "
                           "as inf, not the number written")
        match = _DECIMAL.fullmatch(written)
        if match is None:
            return False
        whole, fraction, sign, exponent = match.groups()
        digits = (whole + (fraction or "")).lstrip("0")
        if not digits:
            return False
        if value == 0.0:
            raise _Refusal("NUMBER_RANGE", node, f"the literal {shown} rounds to 0, though it is not 0: Python reads "
                           "it as 0.0, not the number written")
        exponent = (exponent or "").lstrip("0")
        places = int(exponent or "0") if len(exponent) <= len(str(MAX_LITERAL_DIGITS)) else _PAST_DIGITS
        places = (-places if sign == "-" else places) - len(fraction or "")
        # The exact value is digits · 10^places: its numerator and
        # denominator each hold at most MAX_LITERAL_DIGITS digits.
        if (len(digits) + places if places >= 0 else max(len(digits), -places)) > MAX_LITERAL_DIGITS:
            raise _Refusal("TOO_LARGE", node, f"the literal {shown} would take more than {MAX_LITERAL_DIGITS:,} "
                           "digits to read exactly, the most a literal is read with",
                           "name the number, a parameter or a constant of the text")
        return True

    def binary(self, op: ast.operator, left: _Value, right: _Value, node: ast.AST) -> _Value:
        if isinstance(op, ast.MatMult):
            return self.reduction(REDUCTIONS["numpy.dot"], [left, right], node)
        if isinstance(left, _Array) or isinstance(right, _Array):
            return self.elementwise(lambda a, b: self.binary(op, a, b, node), [left, right], node)
        if not isinstance(left, _Scalar) or not isinstance(right, _Scalar):
            raise _Refusal("UNSUPPORTED", node, f"{self.code(node)}: an operand is a module", "use a number")
        if isinstance(op, ast.FloorDiv):
            self.decide("FLOOR_DIVISION", node, f"`{self.code(node)}` read as floor(a / b)")
            return _Scalar(_call("floor", _node("Divide", left.ir, right.ir)), left.exact and right.exact)
        kind = _OPERATORS.get(type(op))
        if kind is None:
            raise _Refusal("UNSUPPORTED", node, f"{self.code(node)}: the operator "
                           f"{type(op).__name__} is no arithmetic a formula holds",
                           "write it with + - * / ** // %")
        exact = left.exact and right.exact and kind in ("Add", "Subtract", "Multiply")
        if kind == "Power":
            k = _is_int_constant(right.ir)
            exact = left.exact and k is not None and k >= 0
        ir = _node(kind, left.ir, right.ir)
        if kind in _CHAINS and (_is_many(left.ir, _CHAINS[kind]) or
                                _operation_nesting(self.nesting, ir) > MAX_NESTING):
            # A chain of additions (multiplications) too deep for a formula
            # to hold as binary nodes is one node of all its terms, in the
            # order the code computes them, and the terms after it join it: a
            # formula that reads as binary nodes keeps them.
            ir = _node(_CHAINS[kind], *_chain_terms(ir))
        return self.placed(_Scalar(ir, exact), node)

    def read_BinOp(self, node: ast.BinOp, env: Dict[str, _Value]) -> _Value:
        # A chain a + b + c + ... nests its first links on the left: they
        # are read from the first operand on, so that reading does not
        # recurse once for each term.
        links = [node]
        while isinstance(links[-1].left, ast.BinOp):
            links.append(links[-1].left)
        value = self.sub(links[-1].left, env)
        for link in reversed(links):
            if link is not node:
                self.step(link)
            value = self.read_from(link, self.binary(link.op, value, self.sub(link.right, env), link))
        return value

    def read_UnaryOp(self, node: ast.UnaryOp, env: Dict[str, _Value]) -> _Value:
        operand = self.sub(node.operand, env)
        if isinstance(node.op, ast.Not):
            raise _Refusal("UNSUPPORTED", node, f"{self.code(node)}: not is read only in a condition",
                           "use it in an if or a conditional expression (a if not c else b)")
        if isinstance(node.op, ast.Invert):
            raise _Refusal("UNSUPPORTED", node, f"{self.code(node)}: ~ is no arithmetic a formula holds",
                           "write it with + - * / **")
        if isinstance(operand, _Array):
            return self.elementwise(lambda a: self.unary(node, a), [operand], node)
        return self.unary(node, operand)

    def unary(self, node: ast.UnaryOp, operand: _Value) -> _Scalar:
        if not isinstance(operand, _Scalar):
            raise _Refusal("UNSUPPORTED", node, f"{self.code(node)}: the operand is a module", "use a number")
        if isinstance(node.op, ast.UAdd):
            return operand
        return _Scalar(_node("Negate", operand.ir), operand.exact)

    def read_BoolOp(self, node: ast.BoolOp, env: Dict[str, _Value]) -> _Value:
        raise _Refusal("UNSUPPORTED", node, f"{self.code(node)}: and/or give one of their operands, read only "
                       "in a condition", "write the value as a conditional expression: a if c else b")

    def read_Compare(self, node: ast.Compare, env: Dict[str, _Value]) -> _Value:
        words = {ast.Lt: "LessThan", ast.LtE: "LessEqual", ast.Gt: "GreaterThan", ast.GtE: "GreaterEqual",
                 ast.Eq: "Equal", ast.NotEq: "NotEqual"}
        operands = [self.scalar(node.left, env)] + [self.scalar(c, env) for c in node.comparators]
        links = []
        for at, op in enumerate(node.ops):
            word = words.get(type(op))
            if word is None:
                raise _Refusal("UNSUPPORTED", node, f"{self.code(node)}: the comparison {type(op).__name__}",
                               "compare numbers with <, <=, >, >=, == or !=")
            links.append({"op": "Compare", "comparison": word, "args": [operands[at].ir, operands[at + 1].ir]})
        return _Scalar(links[0] if len(links) == 1 else {"op": "LogicalAnd", "args": links})

    def read_IfExp(self, node: ast.IfExp, env: Dict[str, _Value]) -> _Value:
        condition = self.condition(node.test, env)
        then, otherwise = self.scalar(node.body, env), self.scalar(node.orelse, env)
        return _Scalar({"op": "IfThenElse", "condition": condition, "then": then.ir, "else": otherwise.ir},
                       then.exact and otherwise.exact)
