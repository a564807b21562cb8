"""Calls: the functions of ``math``, ``numpy`` and ``scipy.special`` and
the builtins read by name (MATH_FUNCTION, BINOMIAL, LOG_BASE, CONVERSION,
LENGTH, SUM_CALL, NUMPY_REDUCTION), functions the text defines
(HELPER_FUNCTION), functions the caller names, by their names or by dotted
names however the text spells them (OPAQUE_FUNCTION), and any other call
(UNKNOWN_CALL, SIDE_EFFECT).

:data:`CALLS` is the one table of callees read by name: each row names the
rule it fires and how the call is read. A call is looked up by its callee,
never tried against a chain of branches, so that no row hides another; a
callee may stand in one row only (the table refuses a second as it is
built). A callee no row names is a function the text defines, one the
caller names, or refused."""

from __future__ import annotations

import ast
from dataclasses import dataclass
from typing import Any, Callable, Dict, Iterable, List, Optional, Sequence, Tuple

from .base import ReaderBase
from .ir import _call, _constant, _node
from .names import _paper_name
from .records import MAX_DEPTH, _Array, _Refusal, _Scalar, _Value
from .reductions import REDUCTIONS
from .refusals import EFFECT_MODULES, EFFECTS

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


def _elementwise(callee: str) -> bool:
    """Whether a callee applies to each element of an array (NumPy's
    functions and SciPy's)."""
    return callee.startswith(("numpy.", "scipy."))


def _function(name: str) -> Read:
    """The FunctionCall of ``name`` on one argument; elementwise on an array
    for NumPy's and SciPy's."""
    def read(reader: Any, node: ast.Call, env: Dict[str, _Value], callee: str, rule: str) -> _Value:
        arguments = reader.positional(node, env)
        reader.arity(node, arguments, 1)
        return reader.apply(lambda a: _Scalar(_call(name, a.ir)), arguments, node, _elementwise(callee))
    return read


def _binomial(reader: Any, node: ast.Call, env: Dict[str, _Value], callee: str, rule: str) -> _Value:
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
                            arguments[:1], node, _elementwise(callee))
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
            raise _Refusal("UNSUPPORTED", node, f"{reader.code(node)}: {callee} of one collection",
                           "give the numbers: max(a, b)")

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
        raise _Refusal("UNSUPPORTED", node, f"{text} takes {len(node.args)} arguments", "take len of one array")
    array = reader.sub(node.args[0], env)
    if not isinstance(array, _Array):
        raise _Refusal("UNSUPPORTED", node, f"{text}: {reader.code(node.args[0])} is no array",
                       "take the length of an array parameter")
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
        raise _Refusal("UNSUPPORTED", node, f"{text} takes {len(node.args)} arguments", "convert one number")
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
    *((f"math.{name}", CallRow("MATH_FUNCTION", _function(name)))
      for name in ("erf", "erfc", "gamma", "lgamma", "factorial")),
    # SciPy's special functions, as the math module's of the same meaning.
    *((f"scipy.special.{name}", CallRow("MATH_FUNCTION", _function(name)))
      for name in ("erf", "erfc", "gamma", "factorial")),
    ("scipy.special.gammaln", CallRow("MATH_FUNCTION", _function("lgamma"))),
    *((callee, CallRow("BINOMIAL", _binomial))
      for callee in ("math.comb", "scipy.special.comb", "scipy.special.binom")),
    # math.log(x) is the natural logarithm, math.log(x, b) log(x) / log(b).
    ("math.log", CallRow("LOG_BASE", _log_base(None))),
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


#: What to write instead of callees scientific code calls that no row reads,
#: where naming them in functions= would not read them (they take arrays).
INSTEAD: Dict[str, str] = {
    "numpy.std": "write np.sqrt(np.mean((x - np.mean(x)) ** 2)), the standard deviation np.std computes (ddof=0)",
    "numpy.var": "write np.mean((x - np.mean(x)) ** 2), the variance np.var computes (ddof=0)",
    **{f"numpy.{name}": "nothing can be written for an array's extremum: a formula holds no maximum over an array's "
                        "elements; max(a, b) of listed numbers reads" for name in ("max", "amax", "min", "amin")},
    "numpy.median": "nothing can be written: a median sorts, which no formula says",
    "numpy.cumsum": "verify one partial sum, sum(x[i] for i in range(k)), as a function of its own",
    "int": "write math.floor(x) where x is not negative (int rounds toward zero), or float(x), which reads as x",
    "round": "write math.floor(x + 0.5) where halves may round up (round rounds them to even)",
}


def _unknown_call_hint(callee: str) -> str:
    """What to write instead of a call no row reads: the table's text for
    it, else the imports that would make it a callee a row reads, and
    functions=."""
    if callee in INSTEAD:
        return INSTEAD[callee]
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
    return (f"`from {module} import {last}` in the text read, or functions=[{known[0]!r}], reads it as {known[0]}"
            f"{''.join(f' (or {name})' for name in known[1:])} by its row of the rules; functions=[{callee!r}] "
            "reads it as an opaque function")


class Calls(ReaderBase):
    """A call: an array's reduction method, a callee of :data:`CALLS`, a
    function the text defines or the caller names, or a refusal."""

    def read_Call(self, node: ast.Call, env: Dict[str, _Value]) -> _Value:
        if self.is_array_method(node, env):
            assert isinstance(node.func, ast.Attribute)
            return self.placed(self.array_method(node, env), node, f"numpy.{node.func.attr}")
        callee = self.qualified(node.func)
        text = self.code(node)
        if isinstance(node.func, ast.Lambda):
            raise _Refusal("CLOSURE", node.func, f"the lambda {self.code(node.func)}", "write its body in place")
        if callee is None:
            raise _Refusal("UNKNOWN_CALL", node, f"{text} calls what no name says", "call a function by its name")
        if callee in EFFECTS or callee.startswith(EFFECT_MODULES):
            raise _Refusal("SIDE_EFFECT", node, f"{text} has an effect a formula cannot hold")
        if isinstance(node.func, ast.Name) and node.func.id in env and node.func.id not in self.functions:
            raise _Refusal("UNKNOWN_CALL", node, f"{text} calls the parameter {node.func.id}",
                           f"name it in functions=[{node.func.id!r}] to read it as an opaque function")
        callee = self.stated(node, callee, env)
        row = CALLS.get(callee)
        if row is not None:
            return self.placed(row.read(self, node, env, callee, row.rule), node, callee)
        return self.named_call(node, env, callee)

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
        """A callee no row of CALLS names: a function the text defines, one
        ``functions=`` names, or refused."""
        arguments = self.positional(node, env)
        if isinstance(node.func, ast.Name) and node.func.id in self.helpers and node.func.id not in self.functions:
            return self.inline_helper(self.helpers[node.func.id], node, arguments)
        if isinstance(node.func, ast.Name) and node.func.id in self.functions:
            name = _paper_name(node.func.id)
            self.decide("OPAQUE_FUNCTION", node, f"{node.func.id} read as an opaque function")
            scalars = [self.scalar(argument, env) for argument in node.args]
            return _Scalar(_call(name, *[s.ir for s in scalars]))
        last = callee.rsplit(".", 1)[-1]
        if callee in self.dotted:
            self.decide("OPAQUE_FUNCTION", node, f"{callee} read as the opaque function {last}")
            scalars = [self.scalar(argument, env) for argument in node.args]
            return _Scalar(_call(last, *[s.ir for s in scalars]))
        raise _Refusal("UNKNOWN_CALL", node, f"{self.code(node)} calls {callee}, which is not known",
                       _unknown_call_hint(callee))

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
        if helper.name in self.inlining or len(self.inlining) >= MAX_DEPTH:
            raise _Refusal("UNSUPPORTED", node, f"{self.code(node)} calls {helper.name} again while reading it",
                           "nothing can be written: a recursion has no formula of its own; verify its closed form, "
                           "or one step as a function of its own")
        parameters = helper.args.args
        if helper.args.vararg or helper.args.kwarg or helper.args.kwonlyargs or helper.args.posonlyargs or \
                len(parameters) != len(arguments):
            raise _Refusal("UNSUPPORTED", node, f"{self.code(node)} passes {len(arguments)} arguments to "
                           f"{helper.name}, which takes them otherwise", "pass each positional parameter")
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
        self.inlining.append(helper.name)
        try:
            return _Scalar(self.block(body, env, helper))  # type: ignore[arg-type]
        finally:
            self.inlining.pop()
