"""The top of the text and the function read: the imports of ``math`` and
``numpy`` (MODULE_REBOUND where a text rebinds those names), the constants
the text binds once, the entry function (ENTRY), its decorators
(DECORATOR), its parameters with their defaults (DEFAULT_VALUE) and which of
them are arrays (ARRAY_PARAMETER)."""

from __future__ import annotations

import ast
from typing import Dict, FrozenSet, Iterable, Iterator, List, Optional, Sequence, Set, Tuple

from .._functions import LIBRARY_FUNCTIONS
from .base import _MODULES, ReaderBase
from .ir import _free, _plus
from .names import _paper_name
from .records import IR, MAX_SYNTAX_NODES, _Array, _Refusal, _Scalar, _Value
from .reductions import ARRAY_CONVERSIONS, ARRAY_METHODS, MOMENTS, REDUCTIONS
from .syntax import _bindings, _body

# Annotations that make a parameter an array, or a number.
_ARRAY_ANNOTATIONS = ("ndarray", "NDArray", "ArrayLike", "list", "List", "Sequence", "tuple", "Tuple", "Iterable")
_SCALAR_ANNOTATIONS = {"float", "int", "complex"}
# The syntax nodes whose use may make a name an array.
_ARRAY_USES = (ast.Subscript, ast.For, ast.comprehension, ast.Attribute, ast.BinOp, ast.Call, ast.Assign)


def _import_binds(alias: ast.alias) -> str:
    """The module an import's alias binds its name to."""
    return alias.name if alias.asname else alias.name.split(".")[0]


def _rebinds(node: ast.AST, name: str) -> bool:
    """Whether ``node`` binds ``name``, one of math, np and numpy, otherwise
    than by importing the module of that name."""
    if isinstance(node, ast.Import):
        return any(_import_binds(alias) != _MODULES[name] for alias in node.names
                   if (alias.asname or alias.name.split(".")[0]) == name)
    return True


# The syntax nodes that bind a name in a function's scopes.
_BINDING_NODES = (ast.arg, ast.Name, ast.Import, ast.ImportFrom)


def _bound_in(nodes: Iterable[ast.AST]) -> Iterator[Tuple[str, ast.AST]]:
    """The names the nodes of a function bind, with the node binding each:
    its parameters, its targets and its imports, in every scope inside
    it."""
    for node in nodes:
        if not isinstance(node, _BINDING_NODES):
            continue
        if isinstance(node, ast.arg):
            yield node.arg, node
        elif isinstance(node, ast.Name) and isinstance(node.ctx, ast.Store):
            yield node.id, node
        elif isinstance(node, ast.Import):
            for alias in node.names:
                yield alias.asname or alias.name.split(".")[0], node
        elif isinstance(node, ast.ImportFrom):
            for alias in node.names:
                yield alias.asname or alias.name, node


class TopOfText(ReaderBase):
    """The text's top level and the entry function's signature."""

    def imports(self, node: ast.AST) -> bool:
        """Records an import of the text (math and numpy by the names they
        are read under, any other module's only to name a callee); False for
        any other statement. An import binding math, np or numpy to anything
        else is refused before, with the text's other bindings of those
        names (rebound_modules)."""
        if isinstance(node, ast.Import):
            for alias in node.names:
                if alias.name in ("math", "numpy") or alias.name.startswith("numpy."):
                    local = alias.asname or alias.name.split(".")[0]
                    self.modules[local] = _import_binds(alias)
                elif alias.asname is not None:
                    self.foreign[alias.asname] = alias.name
            return True
        if isinstance(node, ast.ImportFrom):
            module = node.module or ""
            for alias in node.names:
                local = alias.asname or alias.name
                if module == "math" or module == "numpy" or module.startswith("numpy."):
                    self.imported[local] = f"{module}.{alias.name}"
                elif module:
                    self.foreign[local] = f"{module}.{alias.name}"
            return True
        return False

    def rebound_modules(self, bindings: Iterable[Tuple[str, ast.AST]], function: Optional[ast.FunctionDef],
                        tree: Optional[ast.Module] = None) -> None:
        """Refuses (MODULE_REBOUND) the first of ``bindings`` in the text's
        order that binds math, np or numpy otherwise than by importing the
        module of that name: each is a name and the node that binds it, of
        the top of the text (``function`` None, ``tree`` the text) or of the
        function read (``function``, each scope inside it included). The
        refusal stands where the name is bound: at the import, the def or
        the global statement, at the statement of the top that assigns it,
        or at the name the function binds."""
        found = [(name, node) for name, node in bindings if name in _MODULES and _rebinds(node, name)]
        if not found:
            return
        name, node = min(found, key=lambda binding: (binding[1].lineno, binding[1].col_offset))
        expected = _MODULES[name]
        read_as = f"{name} is read as the module {expected}"
        if isinstance(node, ast.Import):
            module = next(alias.name for alias in node.names
                          if (alias.asname or alias.name.split(".")[0]) == name and _import_binds(alias) != expected)
            ours = module in ("math", "numpy") or module.startswith("numpy.")
            raise _Refusal("MODULE_REBOUND", node, f"{self.code(node)} binds {name} to {module}" +
                           (f": {read_as}" if ours else ""), f"import {module} under another name")
        if isinstance(node, ast.ImportFrom):
            imported = next(alias.name for alias in node.names if (alias.asname or alias.name) == name)
            raise _Refusal("MODULE_REBOUND", node, f"{self.code(node)} binds {name} to {node.module or ''}."
                           f"{imported}", f"import {imported} under another name")
        if function is not None:
            raise _Refusal("MODULE_REBOUND", node, f"{function.name} binds {name}: {read_as}")
        if isinstance(node, (ast.FunctionDef, ast.AsyncFunctionDef, ast.ClassDef)):
            raise _Refusal("MODULE_REBOUND", node, f"the text defines {name}: {read_as}")
        assert tree is not None  # the top's bindings come with the text
        # The statement of the top that holds the node, a def's or a class's
        # decorators among its lines.
        line = node.lineno
        statement = next(s for s in tree.body if min([s.lineno] + [d.lineno for d in getattr(s, "decorator_list", ())])
                         <= line <= (s.end_lineno or s.lineno))
        if isinstance(node, ast.Global):
            assert isinstance(statement, (ast.FunctionDef, ast.AsyncFunctionDef, ast.ClassDef))
            raise _Refusal("MODULE_REBOUND", node, f"global {name} lets {statement.name} bind {name}: {read_as}")
        raise _Refusal("MODULE_REBOUND", statement, f"{self.code(statement)} binds {name}: {read_as}")

    def function_bindings(self, function: ast.FunctionDef, nodes: Optional[Sequence[ast.AST]] = None) -> None:
        """Refuses a function read that binds math, np or numpy
        (rebound_modules), once a function; ``nodes`` are its nodes where
        the caller walked them already."""
        if id(function) in self.bindings_checked:
            return
        self.bindings_checked.add(id(function))
        self.rebound_modules(_bound_in(ast.walk(function) if nodes is None else nodes), function)

    def top_level(self, tree: ast.Module) -> None:
        # A name is a constant only when the text binds it once: every
        # assignment outside the functions counts (in an if or a loop at the
        # top too), and a function's global statement rebinds it.
        self.top_bindings, _ = _bindings(tree.body)
        assigned: Dict[str, int] = {}
        for name, nodes in self.top_bindings.items():
            stores = [node for node in nodes if isinstance(node, ast.Name) and isinstance(node.ctx, ast.Store)]
            if stores:
                assigned[name] = len(stores)
        # No function declares a name global without the word.
        if "global" in self.source.dedented:
            for statement in tree.body:
                if isinstance(statement, (ast.FunctionDef, ast.AsyncFunctionDef, ast.ClassDef)):
                    for node in ast.walk(statement):
                        if isinstance(node, ast.Global):
                            for name in node.names:
                                assigned[name] = assigned.get(name, 0) + 2
                                self.top_bindings.setdefault(name, []).append(node)
        self.rebound_modules(((name, node) for name, nodes in self.top_bindings.items() for node in nodes), None,
                             tree)
        self.rebound = {name for name, count in assigned.items() if count > 1}
        for statement in tree.body:
            if self.imports(statement):
                continue
            targets: List[ast.AST] = []
            if isinstance(statement, ast.Assign):
                targets = list(statement.targets)
            elif isinstance(statement, (ast.AugAssign, ast.AnnAssign)):
                targets = [statement.target]
            for target in targets:
                if isinstance(target, ast.Name) and (isinstance(statement, ast.Assign) and
                                                     len(statement.targets) == 1 or
                                                     isinstance(statement, ast.AnnAssign) and
                                                     statement.value is not None):
                    self.module_constants[target.id] = statement

    def entry_function(self, tree: ast.Module, entry: Optional[str]) -> ast.FunctionDef:
        defined = [s for s in tree.body if isinstance(s, (ast.FunctionDef, ast.AsyncFunctionDef))]
        if entry is not None:
            chosen = [s for s in defined if s.name == entry]
            if not chosen:
                names = ", ".join(s.name for s in defined) or "no function"
                raise _Refusal("ENTRY", None, f"the text defines no function {entry} at its top level "
                               f"(it defines {names})", "name one it defines with entry=, or pass the text that "
                               f"defines {entry}")
            function = chosen[-1]
        elif len(defined) == 1:
            function = defined[0]
        elif not defined:
            raise _Refusal("ENTRY", None, "the text defines no function at its top level",
                           "write a def at the top of the text")
        else:
            raise _Refusal("ENTRY", None, f"the text defines {', '.join(s.name for s in defined)}",
                           "name the one to read with entry=")
        if isinstance(function, ast.AsyncFunctionDef):
            raise _Refusal("UNSUPPORTED", function, f"async def {function.name} is a coroutine, not a formula",
                           "write it as a def")
        return function

    def read(self) -> Tuple[IR, Tuple[str, ...]]:
        function = self.function
        nodes = self.nodes_of(function)
        self.function_bindings(function, nodes)
        if len(nodes) > MAX_SYNTAX_NODES:
            raise _Refusal("TOO_LARGE", function, f"{function.name} holds more than {MAX_SYNTAX_NODES:,} syntax "
                           "nodes", "verify it in parts, each a function of its own")
        self.check_expansion(function)
        for decorator in function.decorator_list:
            self.decide("DECORATOR", decorator, f"the decorator @{self.code(decorator)} is not applied: "
                        f"{function.name} is read as written")
        arguments = function.args
        star = arguments.vararg or arguments.kwarg
        if star is not None:
            raise _Refusal("UNSUPPORTED", star, f"*{star.arg} takes any number of values", "name each parameter")
        parameters = [*arguments.posonlyargs, *arguments.args, *arguments.kwonlyargs]
        defaults = dict(zip([a.arg for a in [*arguments.posonlyargs, *arguments.args]][::-1],
                            arguments.defaults[::-1]))
        defaults.update({a.arg: d for a, d in zip(arguments.kwonlyargs, arguments.kw_defaults) if d is not None})
        self.namespaces = self.array_namespaces(function)
        arrays = self.array_parameters(function, parameters, frozenset({function.name}))
        self.optional = self.optional_parameters(function, defaults)
        if self.theory_ranks is not None:
            arrays = self.arrays_from_theory(function, parameters, arrays, self.theory_ranks)
        if self.theory_functions is not None:
            self.from_theory = self.functions_from_theory(function, parameters, arrays, self.theory_functions)
        env: Dict[str, _Value] = {}
        for parameter in parameters:
            if parameter.arg in self.optional and self.optional_argument(parameter, defaults[parameter.arg], env):
                continue
            name = self.paper_name(parameter.arg, parameter)
            if parameter.arg in defaults and parameter.arg not in self.optional:
                default = defaults[parameter.arg]
                self.decide("DEFAULT_VALUE", default, f"{parameter.arg}'s default {self.code(default)} is not "
                            f"used: {name} stays a free name")
            if parameter.arg in arrays:
                env[parameter.arg] = self.array_parameter(parameter.arg, name, parameter)
            elif self.index_from_theory(function, parameter, name):
                # Python's i counts from 0, the paper's from 1: z[i] is the
                # paper's z_i.
                env[parameter.arg] = _Scalar(_plus(_free(name), -1), True)
            else:
                env[parameter.arg] = _Scalar(_free(name))
        result = self.block(_body(function), env, function)
        assert result is not None  # a block that needs a return returns a value or is refused
        return result, tuple(p.arg for p in parameters)

    def array_parameter(self, python_name: str, name: str, node: ast.AST) -> _Array:
        # A length is named apart from every name the text gives a value of
        # its own (a parameter or constant n_x beside the array x), which
        # the formula reads as another free name.
        length = self.shared_lengths.get(python_name) or self.fresh(f"n_{name}", self.text_names())
        self.length_names[python_name] = length
        self.array_names[python_name] = name
        length_ir = _free(length)
        return _Array(lambda index: _Scalar({"op": "IndexedValue", "name": name, "indices": [index]}),
                      length_ir, (name,), python_name)

    def index_from_theory(self, function: ast.FunctionDef, parameter: ast.arg, name: str) -> bool:
        """Whether the parameter is an index the theory gives its arrays,
        counting from 1 (``z_i``), that the code uses only to index arrays
        (``z[i]``, each use the whole index): then read in the paper's
        numbering, recorded."""
        indexed = (self.theory_indices or {}).get(name)
        if not indexed or parameter.annotation is not None:
            return False
        uses = [node for node in self.nodes_of(function) if isinstance(node, ast.Name) and node.id == parameter.arg]
        as_index = [node.slice for node in self.nodes_of(function) if isinstance(node, ast.Subscript) and
                    isinstance(node.slice, ast.Name) and node.slice.id == parameter.arg]
        if not uses or len(as_index) != len(uses):
            return False
        self.decide("INDEX_FROM_THEORY", parameter, f"{parameter.arg} indexes {', '.join(indexed)} in the formula, "
                    f"which counts from 1: the code's {parameter.arg}, counted from 0, is {name} - 1")
        return True

    def arrays_from_theory(self, function: ast.FunctionDef, parameters: Sequence[ast.arg], arrays: Set[str],
                           ranks: Dict[str, int]) -> Set[str]:
        """The parameters read as arrays where a theory is given: besides
        those the code reads as arrays, each unannotated parameter the
        theory indexes (``y_i``), the code's name matching the theory's;
        one the theory names without an index is a number, though a NumPy
        reduction's argument would make it an array. Recorded where the
        theory changes the reading; a parameter the theory indexes twice
        (``y_{ij}``) is refused where the code does not say its shape."""
        from_theory: Dict[str, int] = {}
        # A parameter the code never reads is no array nor number of it.
        read = {node.id for node in self.nodes_of(function) if isinstance(node, ast.Name)}
        for parameter in parameters:
            if parameter.annotation is None and parameter.arg in read:
                rank = ranks.get(_paper_name(parameter.arg))
                if rank is not None:
                    from_theory[parameter.arg] = rank
        numbers = [parameter for parameter in parameters if from_theory.get(parameter.arg) == 0]
        # The code's own reading, with the theory's numbers as numbers.
        own = self.array_parameters(function, parameters, frozenset({function.name}),
                                    frozenset(p.arg for p in numbers))
        for parameter in parameters:
            if from_theory.get(parameter.arg, 0) > 1 and parameter.arg not in own:
                name = _paper_name(parameter.arg)
                raise _Refusal("INDEXED_TWICE", parameter, f"the theory indexes {name} twice, and the code reads "
                               f"{parameter.arg} as no array of its own: an array is read as one-dimensional")
        reading = own | {p.arg for p in parameters if from_theory.get(p.arg) == 1}
        added = [p.arg for p in parameters if p.arg in reading - arrays and from_theory.get(p.arg) == 1]
        taken = [p.arg for p in parameters if p.arg in arrays - reading]
        if reading == arrays:
            return arrays
        texts = []
        if added:
            texts.append(f"{', '.join(added)} {'is' if len(added) == 1 else 'are'} indexed in the formula")
        if taken:
            texts.append(f"{', '.join(taken)} {'is' if len(taken) == 1 else 'are'} not")
        self.decide("ARRAYS_FROM_THEORY", function, "; ".join(texts))
        return reading

    def functions_from_theory(self, function: ast.FunctionDef, parameters: Sequence[ast.arg], arrays: Set[str],
                              called: FrozenSet[str]) -> FrozenSet[str]:
        """The parameters read as opaque functions where a theory is given:
        each the function calls by its name (``f(x)``) and binds no other
        way, that ``functions=`` does not name, whose name (or the name
        ``rename=`` pairs it with) the theory calls, ``called``. The code
        works for any function passed; a parameter named as a function the
        library reads (``exp``) is left to its refusal. Recorded where any
        is read so."""
        calls = {node.func.id for node in self.nodes_of(function)
                 if isinstance(node, ast.Call) and isinstance(node.func, ast.Name)}
        read = [parameter.arg for parameter in parameters
                if parameter.arg in calls and parameter.arg not in self.functions and parameter.arg not in arrays and
                list(self.binding(parameter.arg, function).nodes) == [parameter] and parameter.arg not in LIBRARY_FUNCTIONS and
                (parameter.arg in called or _paper_name(parameter.arg) in called)]
        if read:
            self.decide("FUNCTIONS_FROM_THEORY", function,
                        f"{', '.join(read)} {'is' if len(read) == 1 else 'are'} called in the formula: read as "
                        f"{'an opaque function' if len(read) == 1 else 'opaque functions'}")
        return frozenset(read)

    def array_parameters(self, function: ast.FunctionDef, parameters: Sequence[ast.arg],
                         seen: FrozenSet[str] = frozenset(), numbers: FrozenSet[str] = frozenset()) -> Set[str]:
        """The parameters read as arrays: annotated as one, used as only an
        array can be, or the one parameter of a NumPy reduction's argument
        (``np.sum(np.exp(x))``) where nothing else in it is an array."""
        key = (id(function), seen)
        uses = self.array_uses.get(key)
        if uses is None:
            uses = self.array_uses[key] = self.array_uses_of(function, parameters, seen)
        marked, scalars, reduced = uses
        arrays = set(marked)
        scalars = scalars | numbers
        for read in reduced:
            if len(read - scalars) == 1 and not read & arrays:
                arrays |= read - scalars
        names = {p.arg for p in parameters}
        return (arrays & names) - scalars

    def array_uses_of(self, function: ast.FunctionDef, parameters: Sequence[ast.arg],
                      seen: FrozenSet[str]) -> Tuple[FrozenSet[str], FrozenSet[str], List[Set[str]]]:
        """What array_parameters reads of a function, whatever numbers the
        caller names: the names its uses make arrays, the parameters
        annotated as numbers, and the parameters each argument of a NumPy
        reduction that is no bare name reads (in the order they stand)."""
        names = {p.arg for p in parameters}
        arrays: Set[str] = set()
        scalars: Set[str] = set()
        for parameter in parameters:
            annotation = parameter.annotation
            if annotation is None:
                continue
            text = self.code(annotation)
            if any(word in text for word in _ARRAY_ANNOTATIONS):
                arrays.add(parameter.arg)
            elif text in _SCALAR_ANNOTATIONS:
                scalars.add(parameter.arg)

        # A name bound to another (y = x) is an array when either is.
        aliases: List[Tuple[str, str]] = []
        # The arguments of NumPy's reductions that are no bare name.
        reduced: List[ast.expr] = []

        def mark(node: ast.AST) -> None:
            if isinstance(node, ast.Name):
                arrays.add(node.id)

        for node in self.nodes_of(function):
            if not isinstance(node, _ARRAY_USES):
                continue
            if isinstance(node, ast.Subscript):
                mark(node.value)
            elif isinstance(node, ast.For):
                mark(node.iter)
            elif isinstance(node, ast.comprehension):
                mark(node.iter)
            elif isinstance(node, ast.Attribute) and node.attr in ("size", "shape", *ARRAY_METHODS):
                mark(node.value)
                if node.attr in ARRAY_METHODS and not isinstance(node.value, (ast.Name, ast.Attribute)):
                    reduced.append(node.value)  # (x ** 2).sum(), reduced as np.sum(x ** 2) is
            elif isinstance(node, ast.BinOp) and isinstance(node.op, ast.MatMult):
                mark(node.left)
                mark(node.right)
            elif isinstance(node, ast.Call):
                callee = self.qualified(node.func, function)
                if isinstance(node.func, ast.Name) and node.func.id not in self.functions and \
                        node.func.id not in seen and self.binding(node.func.id, function).kind == "helper":
                    helper = self.helpers[node.func.id]
                    # Each helper's arrays are found once, however many
                    # calls read it.
                    inner = self.helper_arrays.get(helper.name)
                    if inner is None:
                        inner = self.array_parameters(helper, helper.args.args, seen | {node.func.id})
                        self.helper_arrays[helper.name] = inner
                    for parameter, argument in zip(helper.args.args, node.args):
                        if parameter.arg in inner:
                            mark(argument)
                if callee == "len" or callee in REDUCTIONS or callee in MOMENTS or \
                        (isinstance(node.func, ast.Attribute) and node.func.attr in ARRAY_METHODS):
                    for argument in node.args:
                        mark(argument)
                    if callee in REDUCTIONS:
                        reduced += [argument for argument in node.args if not isinstance(argument, ast.Name)]
                if callee in ARRAY_CONVERSIONS:
                    for argument in node.args:
                        mark(argument)
                if callee == "numpy.average":
                    for keyword in node.keywords:
                        if keyword.arg == "weights":
                            mark(keyword.value)
                if callee in ("zip", "enumerate"):
                    for argument in node.args:
                        mark(argument)
                if callee in ("sum", "math.fsum", "math.prod") and node.args:
                    mark(node.args[0])  # the second is the start
            elif isinstance(node, ast.Assign) and isinstance(node.value, ast.Name):
                aliases += [(t.id, node.value.id) for t in node.targets if isinstance(t, ast.Name)]
        changed = True
        while changed:
            changed = False
            for target, value in aliases:
                if (target in arrays) != (value in arrays):
                    arrays.update((target, value))
                    changed = True
        reads = []
        for argument in reduced:
            called = {n.func.id for n in ast.walk(argument) if isinstance(n, ast.Call) and isinstance(n.func, ast.Name)}
            reads.append({n.id for n in ast.walk(argument) if isinstance(n, ast.Name) and n.id not in called} & names)
        return frozenset(arrays), frozenset(scalars), reads
