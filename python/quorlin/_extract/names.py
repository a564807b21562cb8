"""Names: parameters and temporaries as a paper names them (GREEK_NAME,
ACCENT_NAME, OTHER_NAME), names the text binds at its top
(MODULE_CONSTANT, CONSTANT_INLINED, CLOSURE), the constants of ``math`` and
``numpy`` (MATH_CONSTANT), indexing (INDEX_CONVENTION, SLICE) and lengths
(LENGTH)."""

from __future__ import annotations

import ast
from typing import Dict, List, Optional

from .._paper_tex import GREEK
from .base import ReaderBase
from .ir import _call, _constant, _free, _holds_bound, _is_int_constant, _node, _plus, _show
from .records import IR, _Array, _Module, _Refusal, _Scalar, _Unbound, _Value

_GREEK_SPELLINGS: Dict[str, str] = {**GREEK, "eps": GREEK["epsilon"], "lam": GREEK["lambda"],
                                    "lmbda": GREEK["lambda"]}


def _paper_name(name: str) -> str:
    """The name a paper gives a Python name: each part between underscores
    that spells a Greek letter becomes the letter; a trailing underscore
    after one (``lambda_``) is dropped; the rest stays as written."""
    parts = name.split("_")
    if len(parts) >= 2 and parts[-1] == "" and parts[-2] in _GREEK_SPELLINGS:
        parts = parts[:-1]
    return "_".join(_GREEK_SPELLINGS.get(part, part) for part in parts)


# The constants of math and numpy read by name.
_CONSTANTS = {"math.pi", "numpy.pi", "math.e", "numpy.e", "math.tau"}


class Names(ReaderBase):
    """Names, attributes, subscripts and lengths."""

    def paper_name(self, python_name: str, node: ast.AST) -> str:
        name = _paper_name(python_name)
        if name != python_name:
            self.decide("GREEK_NAME", node, f"{python_name} read as {name}")
        self.used.add(name)
        return name

    def lookup(self, node: ast.Name, env: Dict[str, _Value]) -> _Value:
        name = node.id
        if name in env:
            value = env[name]
            if isinstance(value, _Unbound):
                raise _Refusal(value.rule, node, value.why, value.instead)
            return value
        if name in self.modules:
            return _Module(self.modules[name])
        if name in self.module_constants:
            return self.module_constant(node)
        if name in self.functions:
            raise _Refusal("UNKNOWN_CALL", node, f"{name} is a function (functions= names it)", "call it")
        raise _Refusal("CLOSURE", node, f"{name} is read but neither the function nor the top of the text "
                       f"assigns it", "pass it as a parameter")

    def module_constant(self, node: ast.Name) -> _Scalar:
        name = node.id
        if name in self.rebound:
            raise _Refusal("REBOUND_GLOBAL", node, f"{name} is assigned more than once at the top of the text: "
                           "its value when the function runs is not known")
        definition = self.module_constants[name]
        value_node = definition.value
        text = self.code(value_node)
        if self.constants == "inline":
            value = self.scalar(value_node, {})
            self.decide("CONSTANT_INLINED", node, f"{name} read as {text}, its value in the text")
            return value
        paper = _paper_name(name)
        if paper != name:
            self.decide("GREEK_NAME", node, f"{name} read as {paper}")
        self.used.add(paper)
        self.decide("MODULE_CONSTANT", node, f"{name} kept as the free name {paper} (its value in the text is "
                    f"{text})")
        return _Scalar(_free(paper))

    def read_Name(self, node: ast.Name, env: Dict[str, _Value]) -> _Value:
        if node.id not in env and node.id in self.imported:
            qualified = self.imported[node.id]
            if qualified in _CONSTANTS:
                return self.math_constant(qualified, node)
            if qualified == "numpy.linalg":
                return _Module(qualified)
            raise _Refusal("UNSUPPORTED", node, f"{node.id} ({qualified}) is read only as a call",
                           f"call it, {node.id}(...)")
        return self.lookup(node, env)

    def read_Attribute(self, node: ast.Attribute, env: Dict[str, _Value]) -> _Value:
        if node.attr == "size" and isinstance(node.value, ast.Name) and isinstance(env.get(node.value.id), _Array):
            return self.length(env[node.value.id], node)  # type: ignore[arg-type]
        qualified = self.qualified(node)
        if qualified in _CONSTANTS:
            return self.math_constant(qualified, node)
        if qualified is not None and qualified.split(".")[0] in ("math", "numpy"):
            if qualified in ("numpy.linalg",):
                return _Module(qualified)
            raise _Refusal("UNKNOWN_CALL", node, f"{self.code(node)} ({qualified}) is not read",
                           "write its value as a number or a parameter; a function of the module, name it in "
                           f"functions=[{qualified!r}]")
        raise _Refusal("UNSUPPORTED", node, f"the attribute {self.code(node)}", "pass its value as a parameter")

    def math_constant(self, qualified: str, node: ast.AST) -> _Scalar:
        if qualified.endswith(".pi"):
            return _Scalar(_constant("pi"))
        if qualified == "math.tau":
            return _Scalar(_node("Multiply", _constant(2), _constant("pi")))
        self.decide("MATH_CONSTANT", node, f"`{self.code(node)}` read as exp(1)")
        return _Scalar(_call("exp", _constant(1)))

    def read_Subscript(self, node: ast.Subscript, env: Dict[str, _Value]) -> _Value:
        # x[i][j] and x[i, j] alike: the indices in order, then the array.
        indices: List[ast.AST] = []
        base: ast.AST = node
        if isinstance(node.value, ast.Attribute) and node.value.attr == "shape" and \
                isinstance(node.value.value, ast.Name) and isinstance(env.get(node.value.value.id), _Array) and \
                isinstance(node.slice, ast.Constant) and node.slice.value == 0:
            return self.length(env[node.value.value.id], node)  # type: ignore[arg-type]
        while isinstance(base, ast.Subscript):
            index = base.slice
            if type(index).__name__ == "Index":  # Python 3.8's wrapper
                index = index.value  # type: ignore[attr-defined]
            indices[:0] = index.elts if isinstance(index, ast.Tuple) else [index]
            base = base.value
        array = self.expression(base, env)
        if not isinstance(array, _Array):
            raise _Refusal("UNSUPPORTED", node, f"{self.code(node)} indexes what is no array",
                           "index an array parameter")
        for index in indices:
            if isinstance(index, ast.Slice):
                raise _Refusal("SLICE", index, f"{self.code(node)} takes a slice, whose shape is not known")
        positions = [self.paper_index(array, index, env, node) for index in indices]
        element = array.element(positions[0])
        if len(positions) > 1:
            if element.ir.get("op") != "IndexedValue":
                raise _Refusal("UNSUPPORTED", node, f"{self.code(node)} indexes an expression of arrays twice",
                               "index each array where it is used: x[i, j] - y[i, j]")
            element = _Scalar({**element.ir, "indices": element.ir["indices"] + positions[1:]})
        return element

    def paper_index(self, array: _Array, element: ast.AST, env: Dict[str, _Value], node: ast.AST) -> IR:
        position = self.scalar(element, env)
        literal = _is_int_constant(position.ir)
        if position.ir.get("op") == "Negate" and _is_int_constant(position.ir["args"][0]) is not None:
            paper_index = _plus(array.length, 1 - _is_int_constant(position.ir["args"][0]))
            self.decide("INDEX_CONVENTION", node, f"`{self.code(node)}` read as element {_show(paper_index)}, "
                        "counted from the end")
            return paper_index
        paper_index = _plus(position.ir, 1)
        if literal is not None or not _holds_bound(position.ir):
            self.decide("INDEX_CONVENTION", node, f"`{self.code(node)}` read with index {_show(paper_index)}: "
                        "Python counts from 0, the paper from 1")
        return paper_index

    def length(self, array: _Array, node: ast.AST) -> _Scalar:
        self.decide("LENGTH", node, f"`{self.code(node)}` read as the free name {_show(array.length)}")
        return _Scalar(array.length, True)

    def qualified(self, node: ast.AST) -> Optional[str]:
        """The dotted name a callee or attribute spells, its first part read
        through the text's imports (``np.sum`` is numpy.sum)."""
        parts: List[str] = []
        while isinstance(node, ast.Attribute):
            parts.append(node.attr)
            node = node.value
        if not isinstance(node, ast.Name):
            return None
        head = node.id
        if head in self.imported and not parts:
            return self.imported[head]
        if head in self.imported:
            head = self.imported[head]
        elif head in self.modules:
            head = self.modules[head]
        elif head in self.foreign:
            head = self.foreign[head]
        return ".".join([head, *reversed(parts)])
