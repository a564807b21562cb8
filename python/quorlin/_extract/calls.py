"""Calls: the functions of ``math`` and ``numpy`` and the builtins read by
name (MATH_FUNCTION, LOG_BASE, CONVERSION, LENGTH, SUM_CALL,
NUMPY_REDUCTION), functions the text defines (HELPER_FUNCTION), functions
the caller names (OPAQUE_FUNCTION), names the text binds that no call reads
as a builtin or a function of math or numpy (MODULE_REBOUND,
REBOUND_GLOBAL), and any other call (UNKNOWN_CALL, SIDE_EFFECT).

:data:`CALLS` is the one table of callees read by name: each row names the
rule it fires and how the call is read. A call is looked up by its callee,
never tried against a chain of branches, so that no row hides another; a
callee may stand in one row only (the table refuses a second as it is
built). A call of a name the text binds is read as the text binds it, before
any row: a function the text defines is read in place, and a name it
assigns, imports from elsewhere or takes as a parameter is never the builtin
or the function of math or numpy of that name. A callee no row names is a
function the text defines, one the caller names, or refused."""

from __future__ import annotations

import ast
from dataclasses import dataclass
from typing import Any, Callable, Dict, FrozenSet, Iterable, List, Optional, Sequence, Set, Tuple

from .base import ReaderBase
from .ir import _call, _constant, _node
from .loops import ITERABLES
from .names import _Binding, _paper_name
from .records import MAX_DEPTH, MAX_EXPANSION, _Array, _Refusal, _Scalar, _Value
from .reductions import REDUCTIONS
from .refusals import EFFECTS, _has_effect

#: How a row reads a call: (reader, the call, the names bound, the callee,
#: the row's rule) to the value.
Read = Callable[[Any, ast.Call, Dict[str, _Value], str, str], _Value]


@dataclass(frozen=True)
class CallRow:
    """One callee read by name: ``rule`` is the row of
    :data:`~quorlin.EXTRACTION_RULES` it fires, ``read`` how it reads the
    call."""

    rule: str
    read: Read


def _function(name: str) -> Read:
    """The FunctionCall of ``name`` on one argument; elementwise on an array
    for NumPy's."""
    def read(reader: Any, node: ast.Call, env: Dict[str, _Value], callee: str, rule: str) -> _Value:
        arguments = reader.positional(node, env)
        reader.arity(node, arguments, 1)
        return reader.apply(lambda a: _Scalar(_call(name, a.ir)), arguments, node, callee.startswith("numpy."))
    return read


def _log_base(base: Optional[int]) -> Read:
    """log(x) / log(base), recorded; ``base`` None for a callee that takes
    the base as its second argument (one argument is then the natural
    logarithm)."""
    natural = _function("log")

    def read(reader: Any, node: ast.Call, env: Dict[str, _Value], callee: str, rule: str) -> _Value:
        if base is None and len(node.args) == 1:
            return natural(reader, node, env, callee, rule)
        arguments = reader.positional(node, env)
        if base is None:
            reader.arity(node, arguments, 2)
            base_ir = reader.scalar(node.args[1], env).ir
            base_text = reader.code(node.args[1])
        else:
            reader.arity(node, arguments, 1)
            base_ir = _constant(base)
            base_text = str(base)
        reader.decide(rule, node, f"`{reader.code(node)}` read as log({reader.code(node.args[0])}) / "
                      f"log({base_text})")
        return reader.apply(lambda a: _Scalar(_node("Divide", _call("log", a.ir), _call("log", base_ir))),
                            arguments[:1], node, callee.startswith("numpy."))
    return read


def _square(reader: Any, node: ast.Call, env: Dict[str, _Value], callee: str, rule: str) -> _Value:
    arguments = reader.positional(node, env)
    reader.arity(node, arguments, 1)
    return reader.apply(lambda a: _Scalar(_node("Power", a.ir, _constant(2)), a.exact), arguments, node, True)


def _power(reader: Any, node: ast.Call, env: Dict[str, _Value], callee: str, rule: str) -> _Value:
    arguments = reader.positional(node, env)
    reader.arity(node, arguments, 2)
    return reader.apply(lambda a, b: reader.binary(ast.Pow(), a, b, node), arguments, node,
                        callee.startswith("numpy."))


def _hypot(reader: Any, node: ast.Call, env: Dict[str, _Value], callee: str, rule: str) -> _Value:
    arguments = reader.positional(node, env)
    reader.arity(node, arguments, 2)
    return reader.apply(lambda a, b: _Scalar(_call("sqrt", _node("Add", _node("Power", a.ir, _constant(2)),
                                                               _node("Power", b.ir, _constant(2))))),
                        arguments, node, callee.startswith("numpy."))


def _extremum(op: str) -> Read:
    """Minimum or Maximum of the numbers given, folded from the left."""
    def read(reader: Any, node: ast.Call, env: Dict[str, _Value], callee: str, rule: str) -> _Value:
        arguments = reader.positional(node, env)
        if len(arguments) < 2 or (callee.startswith("numpy.") and len(arguments) != 2):
            raise _Refusal("UNSUPPORTED", node, f"{reader.code(node)}: {callee} of one collection; give the "
                           "numbers")

        def fold(*values: _Scalar) -> _Scalar:
            ir = values[0].ir
            for value in values[1:]:
                ir = _node(op, ir, value.ir)
            return _Scalar(ir, all(v.exact for v in values))
        return reader.apply(fold, arguments, node, callee.startswith("numpy."))
    return read


def _length(reader: Any, node: ast.Call, env: Dict[str, _Value], callee: str, rule: str) -> _Value:
    reader.no_unpacking(node)
    text = reader.code(node)
    if len(node.args) != 1:
        raise _Refusal("UNSUPPORTED", node, f"{text}")
    array = reader.sub(node.args[0], env)
    if not isinstance(array, _Array):
        raise _Refusal("UNSUPPORTED", node, f"{text}: {reader.code(node.args[0])} is no array")
    return reader.length(array, node)


def _fold(op: str) -> Read:
    """``sum(...)`` or ``math.prod(...)``: a finite sum or product."""
    def read(reader: Any, node: ast.Call, env: Dict[str, _Value], callee: str, rule: str) -> _Value:
        reader.no_unpacking(node)
        return reader.sum_call(node, env, op)
    return read


def _conversion(reader: Any, node: ast.Call, env: Dict[str, _Value], callee: str, rule: str) -> _Value:
    reader.no_unpacking(node)
    text = reader.code(node)
    reader.decide(rule, node, f"`{text}` read as {reader.code(node.args[0]) if node.args else '0'}")
    if len(node.args) != 1:
        raise _Refusal("UNSUPPORTED", node, text)
    return reader.sub(node.args[0], env)


def _reduction(reader: Any, node: ast.Call, env: Dict[str, _Value], callee: str, rule: str) -> _Value:
    return reader.reduction_call(node, env, callee)


def _table(rows: Iterable[Tuple[str, CallRow]]) -> Dict[str, CallRow]:
    """The rows by callee; a callee in two rows is a fault of the table."""
    table: Dict[str, CallRow] = {}
    for callee, row in rows:
        if callee in table:
            raise ValueError(f"{callee} stands in two rows of the table of calls")
        table[callee] = row
    return table


# The functions math and numpy share, each read as the FunctionCall of its name.
_ELEMENTARY = ("exp", "log", "sqrt", "sin", "cos", "tan", "sinh", "cosh", "tanh", "floor", "ceil", "log1p", "expm1")

#: Every callee read by name, and the row it fires.
CALLS: Dict[str, CallRow] = _table([
    *((f"numpy.{name}", CallRow("MATH_FUNCTION", _function(name))) for name in _ELEMENTARY),
    *((f"math.{name}", CallRow("MATH_FUNCTION", _function(name))) for name in _ELEMENTARY if name != "log"),
    *((f"math.{name}", CallRow("MATH_FUNCTION", _function(name))) for name in ("erf", "erfc", "gamma", "lgamma")),
    # math.log is read as the natural logarithm of one argument, and a base
    # written second is refused. Its row as CallRow("LOG_BASE",
    # _log_base(None)) reads math.log(x, b) as log(x) / log(b), and
    # math.log(x) as this row does.
    ("math.log", CallRow("MATH_FUNCTION", _function("log"))),
    *((callee, CallRow("MATH_FUNCTION", _function("abs")))
      for callee in ("math.fabs", "numpy.abs", "numpy.absolute", "numpy.fabs", "abs")),
    *((callee, CallRow("LOG_BASE", _log_base(2))) for callee in ("math.log2", "numpy.log2")),
    *((callee, CallRow("LOG_BASE", _log_base(10))) for callee in ("math.log10", "numpy.log10")),
    ("numpy.square", CallRow("MATH_FUNCTION", _square)),
    *((callee, CallRow("MATH_FUNCTION", _power)) for callee in ("math.pow", "numpy.power")),
    *((callee, CallRow("MATH_FUNCTION", _hypot)) for callee in ("math.hypot", "numpy.hypot")),
    *((callee, CallRow("MATH_FUNCTION", _extremum("Minimum"))) for callee in ("min", "numpy.minimum")),
    *((callee, CallRow("MATH_FUNCTION", _extremum("Maximum"))) for callee in ("max", "numpy.maximum")),
    ("len", CallRow("LENGTH", _length)),
    ("sum", CallRow("SUM_CALL", _fold("ADD"))),
    ("math.prod", CallRow("SUM_CALL", _fold("MULTIPLY"))),
    ("float", CallRow("CONVERSION", _conversion)),
    *((callee, CallRow(row.rule, _reduction)) for callee, row in REDUCTIONS.items()),
])

#: The builtins read by name: the callees of :data:`CALLS` without a module,
#: the iterables of a loop and the builtins refused for their effect. A call
#: of one of these names that the text binds itself reads the text's own.
BUILTINS: FrozenSet[str] = frozenset({callee for callee in CALLS if "." not in callee} | set(ITERABLES) | EFFECTS)

#: The names a FunctionCall of the library's IR is evaluated as its own
#: function by: an opaque function of one of these names would be that
#: function.
LIBRARY_FUNCTIONS: FrozenSet[str] = frozenset(_ELEMENTARY + ("abs", "erf", "erfc", "gamma", "lgamma"))


class Calls(ReaderBase):
    """A call: an array's reduction method, a callee of :data:`CALLS`, a
    function the text defines or the caller names, or a refusal."""

    def read_Call(self, node: ast.Call, env: Dict[str, _Value]) -> _Value:
        if self.is_array_method(node, env):
            return self.array_method(node, env)
        if isinstance(node.func, ast.Lambda):
            raise _Refusal("CLOSURE", node.func, f"the lambda {self.code(node.func)}: write its body in place")
        if isinstance(node.func, ast.Name):
            own = self.own_call(node, env)
            if own is not None:
                return own
        callee = self.qualified(node.func)
        text = self.code(node)
        if callee is None:
            raise _Refusal("UNKNOWN_CALL", node, f"{text} calls what no name says")
        if _has_effect(callee):
            raise _Refusal("SIDE_EFFECT", node, f"{text} has an effect a formula cannot hold")
        row = CALLS.get(callee)
        if row is not None:
            return row.read(self, node, env, callee, row.rule)
        return self.named_call(node, env, callee)

    def own_call(self, node: ast.Call, env: Dict[str, _Value]) -> Optional[_Value]:
        """A call of a name the text binds itself, read as the text binds
        it: a function its top defines is read in place (unless
        ``functions=`` names it), a name the caller names is an opaque
        function, and a name the text binds otherwise is refused where it
        would be read as a builtin or a function of math or numpy. None for
        a name the text leaves to Python or binds by importing math or
        numpy, and for one its top binds once otherwise (refused as an
        unknown call)."""
        assert isinstance(node.func, ast.Name)
        name, text = node.func.id, self.code(node)
        binding = self.binding(name)
        if name in env and binding.kind != "local":
            # A loop's or a generator's name, bound around the call.
            binding = _Binding("local")
        kind = binding.kind
        if kind in ("", "imported"):
            stars = self.top_bindings.get("*", ())
            if kind == "" and name in BUILTINS and stars:
                raise _Refusal("MODULE_REBOUND", node, f"{text} calls {name}, which {self.code(stars[0])} at line "
                               f"{self.source.place(stars[0])[0]} may bind: import by name what the code calls")
            return None
        if kind == "rebound":
            raise _Refusal("REBOUND_GLOBAL", node, f"{text} calls {name}: the text {self.how_bound(binding.nodes)}, "
                           "so its value when the function runs is not known")
        if kind == "helper" and name not in self.functions:
            return self.inline_helper(self.helpers[name], node, self.positional(node, env))
        if name in self.functions:
            return self.opaque_call(node, env)
        meaning = self.imported.get(name) or (f"Python's {name}" if name in BUILTINS else None)
        if meaning is not None:
            raise _Refusal("MODULE_REBOUND", node, f"{text} calls the text's own {name} (the text "
                           f"{self.how_bound(binding.nodes)}), not {meaning}: give it another name")
        if name in env:
            raise _Refusal("UNKNOWN_CALL", node, f"{text} calls the parameter {name}: name it in "
                           f"functions=[{name!r}] to read it as an opaque function")
        if kind == "local":
            raise _Refusal("UNBOUND_NAME", node, f"{text} calls {name} before {self.inlining[-1].name} assigns it "
                           f"(the text {self.how_bound(binding.nodes)})")
        return None

    def named_call(self, node: ast.Call, env: Dict[str, _Value], callee: str) -> _Value:
        """A callee no row of CALLS names and the text does not define: one
        ``functions=`` names, or refused."""
        self.positional(node, env)
        if isinstance(node.func, ast.Name) and node.func.id in self.functions:
            return self.opaque_call(node, env)
        if not isinstance(node.func, ast.Name):
            hint = "it is not one of the functions read (docs/python.md#rules-of-extraction)"
        elif _paper_name(node.func.id) in LIBRARY_FUNCTIONS:
            hint = f"bind it to another name and name that in functions= to read it as an opaque function (one " \
                   f"named {_paper_name(node.func.id)} would be the library's)"
        else:
            hint = f"name it in functions=[{node.func.id!r}] to read it as an opaque function"
        raise _Refusal("UNKNOWN_CALL", node, f"{self.code(node)} calls {callee}, which is not known: {hint}")

    def opaque_call(self, node: ast.Call, env: Dict[str, _Value]) -> _Scalar:
        """A call of a function ``functions=`` names: the FunctionCall of
        its name, unless the library reads a FunctionCall of that name as
        its own function."""
        assert isinstance(node.func, ast.Name)
        name = _paper_name(node.func.id)
        if name in LIBRARY_FUNCTIONS:
            raise _Refusal("MODULE_REBOUND", node, f"{self.code(node)} calls {node.func.id}, which functions= "
                           f"names: an opaque function named {name} would be read as the library's {name}; give "
                           "it another name")
        self.positional(node, env)
        self.decide("OPAQUE_FUNCTION", node, f"{node.func.id} read as an opaque function")
        scalars = [self.scalar(argument, env) for argument in node.args]
        return _Scalar(_call(name, *[s.ir for s in scalars]))

    def no_unpacking(self, node: ast.Call) -> None:
        if any(isinstance(a, ast.Starred) for a in node.args) or any(k.arg is None for k in node.keywords):
            raise _Refusal("UNSUPPORTED", node, f"{self.code(node)} unpacks its arguments: pass each")

    def positional(self, node: ast.Call, env: Dict[str, _Value]) -> List[_Value]:
        """The arguments of a call that passes each by position, read."""
        self.no_unpacking(node)
        if node.keywords:
            raise _Refusal("UNSUPPORTED", node.keywords[0], f"{self.code(node)} passes {node.keywords[0].arg}=: "
                           "pass arguments by position")
        return [self.sub(argument, env) for argument in node.args]

    def inline_helper(self, helper: ast.FunctionDef, node: ast.Call, arguments: Sequence[_Value]) -> _Scalar:
        """A call of a function the text defines, read as that function's
        body with its parameters bound to the arguments."""
        if any(function.name == helper.name for function in self.inlining) or len(self.inlining) >= MAX_DEPTH:
            raise _Refusal("UNSUPPORTED", node, f"{self.code(node)} calls {helper.name} again while reading it: a "
                           "recursion has no formula")
        parameters = helper.args.args
        if helper.args.vararg or helper.args.kwarg or helper.args.kwonlyargs or helper.args.posonlyargs or \
                len(parameters) != len(arguments):
            raise _Refusal("UNSUPPORTED", node, f"{self.code(node)} passes {len(arguments)} arguments to "
                           f"{helper.name}, which takes them otherwise: pass each positional parameter")
        for decorator in helper.decorator_list:
            self.decide("DECORATOR", decorator, f"the decorator @{self.code(decorator)} is not applied: "
                        f"{helper.name} is read as written")
        self.decide("HELPER_FUNCTION", node, f"`{self.code(node)}` read as the body of {helper.name}, defined at "
                    f"line {self.source.place(helper)[0]}")
        env: Dict[str, _Value] = {p.arg: a for p, a in zip(parameters, arguments)}
        body = list(helper.body)
        if body and isinstance(body[0], ast.Expr) and isinstance(body[0].value, ast.Constant) and \
                isinstance(body[0].value.value, str):
            body = body[1:]
        self.inlining.append(helper)
        try:
            return _Scalar(self.block(body, env, helper))  # type: ignore[arg-type]
        finally:
            self.inlining.pop()

    def check_expansion(self, function: ast.FunctionDef) -> None:
        """Refuses, before any of it is read, a function that would read
        more than MAX_EXPANSION syntax nodes with the helpers it calls read
        in place, at the call that takes it past them."""
        total, calls = self.helper_calls(function)
        for call, helper in calls:
            total += self.expansion(helper)
            if total > MAX_EXPANSION:
                raise _Refusal("TOO_LARGE", call, f"{self.code(call)} reads {helper.name} in place: with the "
                               f"helpers it calls read in place too, {function.name} would hold more than "
                               f"{MAX_EXPANSION:,} syntax nodes: verify it in parts")

    def expansion(self, helper: ast.FunctionDef) -> int:
        """How many syntax nodes reading ``helper`` reads: its own, and for
        each call in it of a helper, that helper's expansion. Each helper is
        measured once, whatever calls it, so the count takes time linear in
        the text however large the expansion; a count past MAX_EXPANSION
        stops there (MAX_EXPANSION + 1), as does the measure once the
        helpers measured hold more syntax nodes than that between them (each
        is read at least once). A helper calling one being measured (a
        recursion, refused where it is read) adds nothing."""
        pending: List[ast.FunctionDef] = [helper]
        measuring: Set[str] = set()
        while pending:
            function = pending[-1]
            if function.name in self.expansions:
                pending.pop()
                continue
            if function.name not in measuring:
                self.walked += self.helper_calls(function)[0]
                if self.walked > MAX_EXPANSION:
                    return MAX_EXPANSION + 1
            measuring.add(function.name)
            own, calls = self.helper_calls(function)
            missing = [callee for _, callee in calls if callee.name not in self.expansions and
                       callee.name not in measuring]
            if missing:
                pending.extend(dict.fromkeys(missing))
                continue
            total = own + sum(self.expansions.get(callee.name, 0) for _, callee in calls)
            self.expansions[function.name] = min(total, MAX_EXPANSION + 1)
            measuring.discard(function.name)
            pending.pop()
        return self.expansions[helper.name]

    def helper_calls(self, function: ast.FunctionDef) -> Tuple[int, List[Tuple[ast.Call, ast.FunctionDef]]]:
        """The syntax nodes ``function`` holds, and each of its calls of a
        helper with the helper, in the order ``ast.walk`` meets them."""
        known = self.calls_of.get(id(function))
        if known is not None:
            return known
        own = 0
        calls: List[Tuple[ast.Call, ast.FunctionDef]] = []
        for node in ast.walk(function):
            own += 1
            if isinstance(node, ast.Call) and isinstance(node.func, ast.Name) and \
                    node.func.id not in self.functions and self.binding(node.func.id, function).kind == "helper":
                calls.append((node, self.helpers[node.func.id]))
        self.calls_of[id(function)] = (own, calls)
        return own, calls
