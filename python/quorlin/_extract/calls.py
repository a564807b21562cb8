"""Calls: the functions of ``math``, ``numpy`` and ``scipy.special`` and
the builtins read by name (MATH_FUNCTION, BINOMIAL, LOG_BASE, CONVERSION,
LENGTH, SUM_CALL, NUMPY_REDUCTION), functions the text defines
(HELPER_FUNCTION), functions the caller names, by their names or by dotted
names however the text spells them (OPAQUE_FUNCTION), names the text binds
that no call reads as a builtin or a function of math or numpy
(MODULE_REBOUND, REBOUND_GLOBAL), and any other call (UNKNOWN_CALL,
SIDE_EFFECT).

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
from typing import (TYPE_CHECKING, Any, Callable, Dict, FrozenSet, Iterable, List, NamedTuple, Optional, Sequence, Set,
                    Tuple)

from .._functions import FUNCTIONS, LIBRARY_FUNCTIONS, LibraryFunction
from .base import ReaderBase
from .ir import _call, _constant, _node
from .loops import ITERABLES
from .names import _imported_as, _paper_name
from .records import MAX_DEPTH, MAX_EXPANSION, _Array, _Binding, _Refusal, _Scalar, _Value
from .reductions import ARRAY_CONVERSIONS, MOMENTS, REDUCTIONS
from .refusals import EFFECTS, _has_effect
from .syntax import _body

#: How a row reads a call: (reader, the call, the names bound, the callee,
#: the row's rule) to the value.
Read = Callable[["Calls", ast.Call, Dict[str, _Value], str, str], _Value]


@dataclass(frozen=True)
class CallRow:
    """One callee read by name: ``rule`` is the row of
    :data:`~quorlin.EXTRACTION_RULES` it fires, ``read`` how it reads the
    call."""

    rule: str
    read: Read


def _elementwise(callee: str) -> bool:
    """Whether a callee applies to each element of an array (NumPy's
    functions and SciPy's)."""
    return callee.startswith(("numpy.", "scipy."))


def _function(name: str) -> Read:
    """The FunctionCall of ``name`` on one argument; elementwise on an array
    for NumPy's and SciPy's."""
    def read(reader: Calls, node: ast.Call, env: Dict[str, _Value], callee: str, rule: str) -> _Value:
        arguments = reader.positional(node, env)
        reader.arity(node, arguments, 1)
        return reader.apply(lambda a: _Scalar(_call(name, a.ir)), arguments, node, _elementwise(callee))
    return read


def _binomial(reader: Calls, node: ast.Call, env: Dict[str, _Value], callee: str, rule: str) -> _Value:
    """comb(n, k) as n! / (k!·(n - k)!), factorial the opaque function the
    paper readings write of n!, as BINOMIAL reads \\binom{n}{k}."""
    arguments = reader.positional(node, env)
    reader.arity(node, arguments, 2)
    n, k = (text if text.isidentifier() or text.isdigit() else f"({text})"
            for text in (reader.code(node.args[0]), reader.code(node.args[1])))
    reader.decide(rule, node, f"`{reader.code(node)}` read as {n}! / ({k}!·({n} - {k})!): whole numbers, {k} at "
                  f"most {n}")

    def coefficient(n: _Scalar, k: _Scalar) -> _Scalar:
        return _Scalar(_node("Divide", _call("factorial", n.ir),
                             _node("Multiply", _call("factorial", k.ir),
                                   _call("factorial", _node("Subtract", n.ir, k.ir)))))
    return reader.apply(coefficient, arguments, node, _elementwise(callee))


def _log_base(base: Optional[int]) -> Read:
    """log(x) / log(base), recorded; ``base`` None for a callee that takes
    the base as its second argument (one argument is then the natural
    logarithm)."""
    natural = _function("log")

    def read(reader: Calls, node: ast.Call, env: Dict[str, _Value], callee: str, rule: str) -> _Value:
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
                            arguments[:1], node, _elementwise(callee))
    return read


def _square(reader: Calls, node: ast.Call, env: Dict[str, _Value], callee: str, rule: str) -> _Value:
    arguments = reader.positional(node, env)
    reader.arity(node, arguments, 1)
    return reader.apply(lambda a: _Scalar(_node("Power", a.ir, _constant(2)), a.exact), arguments, node, True)


def _power(reader: Calls, node: ast.Call, env: Dict[str, _Value], callee: str, rule: str) -> _Value:
    arguments = reader.positional(node, env)
    reader.arity(node, arguments, 2)
    return reader.apply(lambda a, b: reader.binary(ast.Pow(), a, b, node), arguments, node,
                        callee.startswith("numpy."))


def _hypot(reader: Calls, node: ast.Call, env: Dict[str, _Value], callee: str, rule: str) -> _Value:
    """hypot(a, b) as √(a² + b²); math.hypot of two or more coordinates
    (Python 3.8's) as the root of their squares summed left to right."""
    arguments = reader.positional(node, env)
    if callee.startswith("numpy.") or len(arguments) < 2:
        reader.arity(node, arguments, 2)

    def length(*coordinates: _Scalar) -> _Scalar:
        total = _node("Power", coordinates[0].ir, _constant(2))
        for coordinate in coordinates[1:]:
            total = _node("Add", total, _node("Power", coordinate.ir, _constant(2)))
        return _Scalar(_call("sqrt", total))
    return reader.apply(length, arguments, node, callee.startswith("numpy."))


# The expressions a one-argument max or min reads as an array: names,
# elements, calls and elementwise arithmetic (not a literal or a generator,
# whose elements the reader does not take as an array).
_COLLECTIONS = (ast.Name, ast.Attribute, ast.Subscript, ast.BinOp, ast.UnaryOp, ast.Call)


def _extremum(op: str) -> Read:
    """Minimum or Maximum of the numbers given, folded from the left."""
    def read(reader: Calls, node: ast.Call, env: Dict[str, _Value], callee: str, rule: str) -> _Value:
        if callee in ("max", "min") and len(node.args) == 1 and not node.keywords and \
                isinstance(node.args[0], _COLLECTIONS):
            # The builtin max of one collection iterates it: its greatest
            # element, as np.max reads it (and raises on an empty one).
            return reader.reduction_call(node, env, f"numpy.{callee}")
        arguments = reader.positional(node, env)
        if len(arguments) < 2 or (callee.startswith("numpy.") and len(arguments) != 2):
            raise _Refusal("UNSUPPORTED", node, f"{reader.code(node)}: {callee} of one collection",
                           "give the numbers: max(a, b)")

        def fold(*values: _Scalar) -> _Scalar:
            ir = values[0].ir
            for value in values[1:]:
                ir = _node(op, ir, value.ir)
            return _Scalar(ir, all(v.exact for v in values))
        return reader.apply(fold, arguments, node, callee.startswith("numpy."))
    return read


def _length(reader: Calls, node: ast.Call, env: Dict[str, _Value], callee: str, rule: str) -> _Value:
    reader.no_unpacking(node)
    text = reader.code(node)
    if len(node.args) != 1:
        raise _Refusal("UNSUPPORTED", node, f"{text} takes {len(node.args)} arguments", "take len of one array")
    array = reader.sub(node.args[0], env)
    if not isinstance(array, _Array):
        raise _Refusal("UNSUPPORTED", node, f"{text}: {reader.code(node.args[0])} is no array",
                       "take the length of an array parameter")
    return reader.length(array, node)


def _fold(op: str) -> Read:
    """``sum(...)`` or ``math.prod(...)``: a finite sum or product."""
    def read(reader: Calls, node: ast.Call, env: Dict[str, _Value], callee: str, rule: str) -> _Value:
        reader.no_unpacking(node)
        return reader.sum_call(node, env, op)
    return read


def _conversion(reader: Calls, node: ast.Call, env: Dict[str, _Value], callee: str, rule: str) -> _Value:
    reader.no_unpacking(node)
    text = reader.code(node)
    reader.decide(rule, node, f"`{text}` read as {reader.code(node.args[0]) if node.args else '0'}")
    if len(node.args) != 1:
        raise _Refusal("UNSUPPORTED", node, f"{text} takes {len(node.args)} arguments", "convert one number")
    return reader.sub(node.args[0], env)


def _array_conversion(reader: Calls, node: ast.Call, env: Dict[str, _Value], callee: str, rule: str) -> _Value:
    """``np.asarray(x)``: x itself, an array (``dtype=float`` read)."""
    reader.no_unpacking(node)
    for keyword in node.keywords:
        if keyword.arg != "dtype" or not reader.plain_keyword(keyword):
            raise _Refusal("UNSUPPORTED", keyword, f"{reader.code(node)} passes {keyword.arg}=",
                           "convert with dtype=float or no keyword")
    return _conversion(reader, node, env, callee, rule)


def _reduction(reader: Calls, node: ast.Call, env: Dict[str, _Value], callee: str, rule: str) -> _Value:
    return reader.reduction_call(node, env, callee)


def _moment(reader: Calls, node: ast.Call, env: Dict[str, _Value], callee: str, rule: str) -> _Value:
    return reader.moment_call(node, env, callee)


def _table(rows: Iterable[Tuple[str, CallRow]]) -> Dict[str, CallRow]:
    """The rows by callee; a callee in two rows is a fault of the table."""
    table: Dict[str, CallRow] = {}
    for callee, row in rows:
        if callee in table:
            raise ValueError(f"{callee} stands in two rows of the table of calls")
        table[callee] = row
    return table


def _clip(reader: Calls, node: ast.Call, env: Dict[str, _Value], callee: str, rule: str) -> _Value:
    """np.clip(x, a, b) as min(max(x, a), b), NumPy's order where a > b."""
    arguments = reader.positional(node, env)
    reader.arity(node, arguments, 3)
    return reader.apply(lambda x, a, b: _Scalar(_node("Minimum", _node("Maximum", x.ir, a.ir), b.ir),
                                                x.exact and a.exact and b.exact),
                        arguments, node, True)


def _logaddexp(reader: Calls, node: ast.Call, env: Dict[str, _Value], callee: str, rule: str) -> _Value:
    """np.logaddexp(a, b) as log(exp(a) + exp(b))."""
    arguments = reader.positional(node, env)
    reader.arity(node, arguments, 2)
    return reader.apply(lambda a, b: _Scalar(_call("log", _node("Add", _call("exp", a.ir), _call("exp", b.ir)))),
                        arguments, node, True)


def _call_of(name: str, arity: int) -> Read:
    """The FunctionCall of ``name`` on ``arity`` arguments; elementwise on
    arrays for NumPy's and SciPy's."""
    if arity == 1:
        return _function(name)

    def read(reader: Calls, node: ast.Call, env: Dict[str, _Value], callee: str, rule: str) -> _Value:
        arguments = reader.positional(node, env)
        reader.arity(node, arguments, arity)
        return reader.apply(lambda *a: _Scalar(_call(name, *[v.ir for v in a])), arguments, node,
                            _elementwise(callee))
    return read


def _reader(row: LibraryFunction, callee: str) -> Read:
    """How a row of the table of library functions reads a call of
    ``callee``."""
    if row.reader == "call":
        return _call_of(row.name, row.arity)
    if row.reader == "log_base":
        last = callee.rpartition(".")[2]
        return _log_base(2 if last == "log2" else 10 if last == "log10" else None)
    return _FORMULAS[row.reader]


#: The readers of the table's rows read as a formula of other functions.
_FORMULAS: Dict[str, Read] = {
    "square": _square, "power": _power, "hypot": _hypot, "minimum": _extremum("Minimum"),
    "maximum": _extremum("Maximum"), "clip": _clip, "logaddexp": _logaddexp, "binomial": _binomial,
}

#: Every callee read by name, and the row it fires.
CALLS: Dict[str, CallRow] = _table([
    *((callee, CallRow(row.rule, _reader(row, callee))) for row in FUNCTIONS for callee in row.callees),
    ("len", CallRow("LENGTH", _length)),
    ("sum", CallRow("SUM_CALL", _fold("ADD"))),
    ("math.fsum", CallRow("SUM_CALL", _fold("ADD"))),
    ("math.prod", CallRow("SUM_CALL", _fold("MULTIPLY"))),
    ("float", CallRow("CONVERSION", _conversion)),
    *((callee, CallRow("CONVERSION", _array_conversion)) for callee in ARRAY_CONVERSIONS),
    *((callee, CallRow(row.rule, _reduction)) for callee, row in REDUCTIONS.items()),
    *((callee, CallRow("NUMPY_REDUCTION", _moment)) for callee in MOMENTS),
])

#: The builtins read by name: the callees of :data:`CALLS` without a module,
#: the iterables of a loop and the builtins refused for their effect. A call
#: of one of these names that the text binds itself reads the text's own.
BUILTINS: FrozenSet[str] = frozenset({callee for callee in CALLS if "." not in callee} | set(ITERABLES) | EFFECTS)

class Instead(NamedTuple):
    """What to write instead of a callee no row reads: ``text`` says it,
    and ``spellings`` are the expressions it offers, each of which reads
    (in a function of an array x and a number k); none where nothing can be
    written."""

    text: str
    spellings: Tuple[str, ...] = ()


#: What to write instead of callees scientific code calls that no row reads,
#: where naming them in functions= would not read them (they take arrays).
INSTEAD: Dict[str, Instead] = {
    "numpy.median": Instead("nothing can be written: a median sorts, which no formula says"),
    "numpy.cumsum": Instead("verify one partial sum, sum(x[i] for i in range(k)), as a function of its own",
                            ("sum(x[i] for i in range(k))",)),
    "int": Instead("write math.floor(x) where x is not negative (int rounds toward zero), or float(x), which reads "
                   "as x", ("math.floor(k)", "float(k)")),
    "round": Instead("write math.floor(x + 0.5) where halves may round up (round rounds them to even)",
                     ("math.floor(k + 0.5)",)),
}


def _unknown_call_hint(callee: str) -> str:
    """What to write instead of a call no row reads: the table's text for
    it, else the imports that would make it a callee a row reads, and
    functions=."""
    if callee in INSTEAD:
        return INSTEAD[callee].text
    last = callee.rsplit(".", 1)[-1]
    known = sorted(name for name in CALLS if "." in name and name.rsplit(".", 1)[1] == last)
    if "." in callee:
        hint = f"name it in functions=[{callee!r}] to read it as the opaque function {last}"
        if known:
            hint += f", or import the module in the text read to read it as {' or '.join(known)}"
        return hint
    if not known:
        return f"name it in functions=[{callee!r}] to read it as an opaque function"
    module = known[0].rsplit(".", 1)[0]
    hint = (f"`from {module} import {last}` in the text read, or functions=[{known[0]!r}], reads it as {known[0]}"
            f"{''.join(f' (or {name})' for name in known[1:])} by its row of the rules")
    # An opaque function of a name the library evaluates would be read as
    # the library's function, and is refused.
    if callee in LIBRARY_FUNCTIONS:
        return hint
    return f"{hint}; functions=[{callee!r}] reads it as an opaque function"


class Calls(ReaderBase):
    """A call: an array's reduction method, a name the text binds itself, a
    callee of :data:`CALLS`, a function the caller names, or a refusal."""

    def read_Call(self, node: ast.Call, env: Dict[str, _Value]) -> _Value:
        if self.is_array_method(node, env):
            assert isinstance(node.func, ast.Attribute)
            return self.placed(self.array_method(node, env), node, f"numpy.{node.func.attr}")
        if isinstance(node.func, ast.Lambda):
            raise _Refusal("CLOSURE", node.func, f"the lambda {self.code(node.func)}", "write its body in place")
        if isinstance(node.func, ast.Name):
            own = self.own_call(node, env)
            if own is not None:
                return own
        callee = self.qualified(node.func)
        text = self.code(node)
        if callee is None:
            raise _Refusal("UNKNOWN_CALL", node, f"{text} calls what no name says", "call a function by its name")
        if _has_effect(callee):
            raise _Refusal("SIDE_EFFECT", node, f"{text} has an effect a formula cannot hold")
        callee = self.stated(node, callee, env)
        row = CALLS.get(callee)
        if row is not None:
            return self.placed(row.read(self, node, env, callee, row.rule), node, callee)
        return self.named_call(node, env, callee)

    def own_call(self, node: ast.Call, env: Dict[str, _Value]) -> Optional[_Value]:
        """A call of a name the text binds itself, read as the text binds
        it: a function its top defines is read in place (unless
        ``functions=`` names it), a name the caller names is an opaque
        function, and a name the text binds otherwise is refused where it
        would be read as a builtin or a function the text imports. None for
        a name the text leaves to Python or imports (read through the
        import), and for one its top binds once otherwise (refused as an
        unknown call)."""
        assert isinstance(node.func, ast.Name)
        name, text = node.func.id, self.code(node)
        binding = self.binding(name)
        if name in env and binding.kind != "local":
            # A loop's or a generator's name, bound around the call.
            binding = _Binding("local")
        kind = binding.kind
        imported = kind == "other" and _imported_as(binding.nodes, name) is not None and name not in BUILTINS
        if kind in ("", "imported") or imported:
            stars = self.top_bindings.get("*", ())
            if kind == "" and name in BUILTINS and stars:
                raise _Refusal("MODULE_REBOUND", node, f"{text} calls {name}, which {self.code(stars[0])} at line "
                               f"{self.source.place(stars[0])[0]} may bind", "import by name what the code calls")
            return None
        if kind == "rebound":
            raise _Refusal("REBOUND_GLOBAL", node, f"{text} calls {name}: the text {self.how_bound(binding.nodes)}, "
                           "so its value when the function runs is not known",
                           "bind it one way only, giving each other binding a name of its own")
        if kind == "helper" and name not in self.functions:
            return self.inline_helper(self.helpers[name], node, self.positional(node, env))
        if name in self.functions:
            return self.opaque_call(node, env, _paper_name(name), f"{name} read as an opaque function")
        if name in self.from_theory and self.inlining[-1] is self.function:
            # A parameter the formula calls, recorded once (FUNCTIONS_FROM_THEORY).
            return self.opaque_call(node, env, _paper_name(name), None)
        read_as = self.imported.get(name) or self.foreign.get(name)
        meaning = read_as if read_as in CALLS else f"Python's {name}" if name in BUILTINS else None
        if meaning is not None:
            raise _Refusal("MODULE_REBOUND", node, f"{text} calls the text's own {name} (the text "
                           f"{self.how_bound(binding.nodes)}), not {meaning}", "give it another name")
        if name in env:
            raise _Refusal("UNKNOWN_CALL", node, f"{text} calls the parameter {name}",
                           f"name it in functions=[{name!r}] to read it as an opaque function")
        if kind == "local":
            raise _Refusal("UNBOUND_NAME", node, f"{text} calls {name} before {self.inlining[-1].name} assigns it "
                           f"(the text {self.how_bound(binding.nodes)})")
        return None

    def stated(self, node: ast.Call, callee: str, env: Dict[str, _Value]) -> str:
        """The dotted name ``functions=`` gives a callee: the callee itself, or
        a dotted name it spells the end of (``erf`` or ``special.erf`` for
        scipy.special.erf) where the text binds its first name to nothing
        else (no import, parameter, local or function of its own), as in a
        function whose module imports it. The callee as it stands
        otherwise."""
        if callee in self.dotted:
            self.called.add(callee)
            return callee
        parts = callee.split(".")
        head = parts[0]
        if head in env or head in self.modules or head in self.imported or head in self.foreign or \
                head in self.helpers or head in self.module_constants or head in self.functions:
            return callee
        for name in sorted(self.dotted):
            if name.split(".")[-len(parts):] == parts:
                self.called.add(name)
                self.decide("OPAQUE_FUNCTION", node, f"`{self.code(node.func)}` read as {name}, as functions= names "
                            "it")
                return name
        return callee

    def named_call(self, node: ast.Call, env: Dict[str, _Value], callee: str) -> _Value:
        """A callee no row of CALLS names and the text does not define: one
        ``functions=`` names, or refused."""
        self.positional(node, env)
        if isinstance(node.func, ast.Name) and node.func.id in self.functions:
            return self.opaque_call(node, env, _paper_name(node.func.id), f"{node.func.id} read as an opaque function")
        last = callee.rsplit(".", 1)[-1]
        if callee in self.dotted:
            return self.opaque_call(node, env, last, f"{callee} read as the opaque function {last}")
        raise _Refusal("UNKNOWN_CALL", node, f"{self.code(node)} calls {callee}, which is not known",
                       _unknown_call_hint(callee))

    def opaque_call(self, node: ast.Call, env: Dict[str, _Value], name: str, decision: Optional[str]) -> _Scalar:
        """A call of a function ``functions=`` names (or a parameter the
        theory calls, ``decision`` None where it is recorded already): the
        FunctionCall of ``name``, unless the library reads a FunctionCall of
        that name as its own function."""
        if name in LIBRARY_FUNCTIONS:
            raise _Refusal("MODULE_REBOUND", node, f"{self.code(node)} calls {self.code(node.func)}, which "
                           f"functions= names: an opaque function named {name} would be read as the library's "
                           f"{name}", "bind it to another name, and name that in functions=")
        self.positional(node, env)
        if decision is not None:
            self.decide("OPAQUE_FUNCTION", node, decision)
        scalars = [self.scalar(argument, env) for argument in node.args]
        return _Scalar(_call(name, *[s.ir for s in scalars]))

    def no_unpacking(self, node: ast.Call) -> None:
        if any(isinstance(a, ast.Starred) for a in node.args) or any(k.arg is None for k in node.keywords):
            raise _Refusal("UNSUPPORTED", node, f"{self.code(node)} unpacks its arguments", "pass each")

    def positional(self, node: ast.Call, env: Dict[str, _Value]) -> List[_Value]:
        """The arguments of a call that passes each by position, read."""
        self.no_unpacking(node)
        if node.keywords:
            raise _Refusal("UNSUPPORTED", node.keywords[0], f"{self.code(node)} passes {node.keywords[0].arg}=",
                           "pass arguments by position")
        return [self.sub(argument, env) for argument in node.args]

    def inline_helper(self, helper: ast.FunctionDef, node: ast.Call, arguments: Sequence[_Value]) -> _Scalar:
        """A call of a function the text defines, read as that function's
        body with its parameters bound to the arguments."""
        if any(function.name == helper.name for function in self.inlining) or len(self.inlining) >= MAX_DEPTH:
            raise _Refusal("UNSUPPORTED", node, f"{self.code(node)} calls {helper.name} again while reading it",
                           "nothing can be written: a recursion has no formula of its own; verify its closed form, "
                           "or one step as a function of its own")
        parameters = helper.args.args
        if helper.args.vararg or helper.args.kwarg or helper.args.kwonlyargs or helper.args.posonlyargs or \
                len(parameters) != len(arguments):
            raise _Refusal("UNSUPPORTED", node, f"{self.code(node)} passes {len(arguments)} arguments to "
                           f"{helper.name}, which takes them otherwise", "pass each positional parameter")
        self.function_bindings(helper)
        for decorator in helper.decorator_list:
            self.decide("DECORATOR", decorator, f"the decorator @{self.code(decorator)} is not applied: "
                        f"{helper.name} is read as written")
        self.decide("HELPER_FUNCTION", node, f"`{self.code(node)}` read as the body of {helper.name}, defined at "
                    f"line {self.source.place(helper)[0]}")
        env: Dict[str, _Value] = {p.arg: a for p, a in zip(parameters, arguments)}
        self.inlining.append(helper)
        try:
            result = self.block(_body(helper), env, helper)
            assert result is not None  # a block that needs a return returns a value or is refused
            return _Scalar(result)
        finally:
            self.inlining.pop()

    def check_expansion(self, function: ast.FunctionDef) -> None:
        """Refuses, before any of it is read, a function that would read
        more than MAX_EXPANSION syntax nodes with the helpers it calls read
        in place, at the call that takes it past them."""
        if all(helper is function for helper in self.helpers.values()):
            # No helper to read in place: the function's own syntax nodes,
            # within MAX_SYNTAX_NODES, are all it reads (a call of itself,
            # refused where it is read, adds nothing).
            return
        total, calls = self.helper_calls(function)
        for call, helper in calls:
            total += self.expansion(helper)
            if total > MAX_EXPANSION:
                raise _Refusal("TOO_LARGE", call, f"{self.code(call)} reads {helper.name} in place: with the "
                               f"helpers it calls read in place too, {function.name} would hold more than "
                               f"{MAX_EXPANSION:,} syntax nodes", "verify it in parts, each a function of its own")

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
        for node in self.nodes_of(function):
            own += 1
            if isinstance(node, ast.Call) and isinstance(node.func, ast.Name) and \
                    node.func.id not in self.functions and self.binding(node.func.id, function).kind == "helper":
                calls.append((node, self.helpers[node.func.id]))
        self.calls_of[id(function)] = (own, calls)
        return own, calls
