"""Names: parameters and temporaries as a paper names them (GREEK_NAME,
ACCENT_NAME, OTHER_NAME), names the text binds at its top
(MODULE_CONSTANT, CONSTANT_INLINED, CLOSURE), how the text binds a name
where a function reads it (a name it binds is never Python's builtin or a
function of math or numpy: REBOUND_GLOBAL, UNBOUND_NAME), the constants of
``math`` and ``numpy`` (MATH_CONSTANT), indexing (INDEX_CONVENTION, SLICE)
and lengths (LENGTH)."""

from __future__ import annotations

import ast
from typing import Dict, FrozenSet, List, Optional, Sequence

from .._paper_tex import GREEK
from .base import ReaderBase
from .ir import _call, _constant, _free, _holds_bound, _is_int_constant, _node, _plus, _show
from .records import IR, _Array, _Binding as _Binding, _Module, _Refusal, _Scalar, _Unbound, _Value
from .syntax import _bindings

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


def _import_meaning(statement: ast.AST, name: str) -> Optional[str]:
    """The dotted name an import binds ``name`` to (``numpy``, ``math.exp``,
    ``os.system``); None for any other statement, a relative import and a
    star import."""
    if not isinstance(statement, (ast.Import, ast.ImportFrom)):
        return None
    for alias in statement.names:
        if (alias.asname or alias.name.split(".")[0]) != name:
            continue
        if isinstance(statement, ast.Import):
            return alias.name if alias.asname else alias.name.split(".")[0]
        if alias.name != "*" and not statement.level and statement.module:
            return f"{statement.module}.{alias.name}"
    return None


def _imported_as(nodes: Sequence[ast.AST], name: str) -> Optional[str]:
    """The dotted name the nodes binding ``name`` all import it as; None
    where one is no import or two import it as different names."""
    meanings = {_import_meaning(node, name) for node in nodes}
    return meanings.pop() if len(meanings) == 1 else None


def _math_import(nodes: Sequence[ast.AST], name: str) -> bool:
    """Whether the nodes binding ``name`` all import it as one name of math
    or numpy."""
    meaning = _imported_as(nodes, name)
    return meaning is not None and meaning.split(".")[0] in ("math", "numpy")


class Names(ReaderBase):
    """Names, attributes, subscripts and lengths."""

    def local_bindings(self, function: ast.AST) -> Dict[str, List[ast.AST]]:
        """The names ``function`` binds (its parameters first), each with
        the nodes that bind it; the names it declares global are the top's."""
        known = self.scopes.get(id(function))
        if known is None:
            assert isinstance(function, (ast.FunctionDef, ast.AsyncFunctionDef))
            arguments = function.args
            known = {}
            for parameter in [*arguments.posonlyargs, *arguments.args, arguments.vararg, *arguments.kwonlyargs,
                              arguments.kwarg]:
                if parameter is not None:
                    known.setdefault(parameter.arg, []).append(parameter)
            bound, declared = _bindings(function.body)
            for name, nodes in bound.items():
                known.setdefault(name, []).extend(nodes)
            for name in declared:
                known.pop(name, None)
            self.scopes[id(function)] = known
        return known

    def binding(self, name: str, function: Optional[ast.AST] = None) -> _Binding:
        """How the text binds ``name`` where ``function`` (the one being
        read, by default) reads it."""
        local = self.local_bindings(function or self.inlining[-1]).get(name)
        if local:
            return _Binding("imported" if _math_import(local, name) else
                            "other" if _imported_as(local, name) else "local", local)
        top = self.top_bindings.get(name)
        if not top:
            return _Binding("")
        if any(isinstance(node, ast.Global) for node in top):
            return _Binding("rebound", top)
        if _math_import(top, name):
            return _Binding("imported", top)
        if all(id(node) in self.top_definitions for node in top):
            return _Binding("helper", top)
        if _imported_as(top, name) is not None:
            return _Binding("other", top)
        return _Binding("rebound" if len(top) > 1 else "other", top)

    def how_bound(self, nodes: Sequence[ast.AST]) -> str:
        """How and where the text binds a name, for a refusal's text:
        "assigns it at line 3", "binds it 2 times, at lines 1 and 4"."""
        if not nodes:
            return "binds it in a loop or a generator around it"
        if any(isinstance(node, ast.Global) for node in nodes):
            declared = next(node for node in nodes if isinstance(node, ast.Global))
            return f"declares it global at line {self.source.place(declared)[0]}"
        lines = sorted({self.source.place(node)[0] for node in nodes})
        if len(nodes) > 1:
            shown = ", ".join(map(str, lines[:-1])) + f" and {lines[-1]}" if len(lines) > 1 else str(lines[0])
            return f"binds it {len(nodes)} times, at line{'s' if len(lines) > 1 else ''} {shown}"
        node = nodes[0]
        verb = "takes it as a parameter" if isinstance(node, ast.arg) else \
            "imports it" if isinstance(node, (ast.Import, ast.ImportFrom)) else \
            "defines it" if isinstance(node, (ast.FunctionDef, ast.AsyncFunctionDef, ast.ClassDef)) else "assigns it"
        return f"{verb} at line {lines[0]}"

    def unshadowed(self, node: ast.Name) -> None:
        """Refuses a name read outside the names bound so far where the
        text's own binding of it is not what the reading would take: a name
        the function binds only later (Python reads the function's own, not
        yet assigned), or one the top binds several ways."""
        binding = self.binding(node.id)
        if binding.kind == "local":
            raise _Refusal("UNBOUND_NAME", node, f"{node.id} is read before {self.inlining[-1].name} assigns it "
                           f"(the text {self.how_bound(binding.nodes)})", "assign it before reading it")
        if binding.kind == "rebound" and node.id not in self.rebound:
            raise _Refusal("REBOUND_GLOBAL", node, f"{node.id}: the text {self.how_bound(binding.nodes)}, so its "
                           "value when the function runs is not known",
                           "bind it one way only, giving each other binding a name of its own")

    def text_names(self) -> FrozenSet[str]:
        """The names the formula may read as free names of the text's own:
        the function's parameters and the constants at its top, as the
        formula writes them."""
        return frozenset(_paper_name(name) for name in [*self.parameter_names, *self.module_constants])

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
        assert value_node is not None  # an annotation without a value binds no constant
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
        if node.id not in env:
            self.unshadowed(node)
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
        array = env.get(node.value.id) if isinstance(node.value, ast.Name) else None
        if node.attr == "size" and isinstance(array, _Array):
            return self.length(array, node)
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
        indices: List[ast.expr] = []
        base: ast.AST = node
        if isinstance(node.value, ast.Attribute) and node.value.attr == "shape" and \
                isinstance(node.value.value, ast.Name) and isinstance(shaped := env.get(node.value.value.id), _Array) \
                and isinstance(node.slice, ast.Constant) and node.slice.value == 0:
            return self.length(shaped, node)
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
        negated = _is_int_constant(position.ir["args"][0]) if position.ir.get("op") == "Negate" else None
        if negated is not None:
            paper_index = _plus(array.length, 1 - negated)
            self.decide("INDEX_CONVENTION", node, f"`{self.code(node)}` read as element {_show(paper_index)}, "
                        "counted from the end")
            return paper_index
        paper_index = _plus(position.ir, 1)
        if paper_index.get("op") == "BoundVariable" and paper_index.get("name") in self.index_lengths:
            # x[i] in a loop over range(len(y)): x is read at every index of y.
            self.join_lengths([array.length, self.index_lengths[paper_index["name"]]], node,
                              f"`{self.code(node)}` reads it at each index of the range")
        if literal is not None or not _holds_bound(position.ir):
            self.decide("INDEX_CONVENTION", node, f"`{self.code(node)}` read with index {_show(paper_index)}: "
                        "Python counts from 0, the paper from 1")
        return paper_index

    def length(self, array: _Array, node: ast.AST) -> _Scalar:
        self.decide("LENGTH", node, f"`{self.code(node)}` read as the free name {_show(array.length)}")
        return _Scalar(array.length, True)

    def qualified(self, node: ast.AST, function: Optional[ast.AST] = None) -> Optional[str]:
        """The dotted name a callee or attribute spells, its first part read
        through the text's imports (``np.sum`` is numpy.sum); a first part
        the text binds otherwise (in ``function``, the one being read by
        default, or at its top) is the text's own and read through nothing,
        and a bare name of the text's own is None: it names no builtin."""
        parts: List[str] = []
        while isinstance(node, ast.Attribute):
            parts.append(node.attr)
            node = node.value
        if not isinstance(node, ast.Name):
            return None
        head = node.id
        if parts and head in self.namespaces and (function or self.inlining[-1]) is self.function:
            return ".".join(["numpy", *reversed(parts)])  # an array namespace read as NumPy
        binding = self.binding(head, function)
        meaning = _imported_as(binding.nodes, head)
        if binding.kind == "other" and meaning is not None:
            return ".".join([meaning, *reversed(parts)])
        if binding.kind not in ("", "imported"):
            return ".".join([head, *reversed(parts)]) if parts else None
        if head in self.imported and not parts:
            return self.imported[head]
        if head in self.imported:
            head = self.imported[head]
        elif head in self.modules:
            head = self.modules[head]
        elif head in self.foreign:
            head = self.foreign[head]
        return ".".join([head, *reversed(parts)])
