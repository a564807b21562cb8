"""NumPy's reductions of arrays, read as sums and products over the arrays'
elements (NUMPY_REDUCTION, AXIS): ``np.sum``, ``np.mean``, ``np.prod``,
``np.dot`` (and ``a @ b``), ``np.linalg.norm``, ``np.trapezoid`` and the
array methods of the same names; ``np.max`` and ``np.min`` as the greatest
and least element (NUMPY_EXTREMUM). :data:`REDUCTIONS` is the one table of them, keyed by the callee;
:data:`ARRAY_METHODS` names the methods of an array read as its rows."""

from __future__ import annotations

import ast
from typing import Callable, Dict, List, Optional, Sequence, Tuple

from .base import ReaderBase
from .ir import _bound, _call, _constant, _node, _plus, _show
from .records import IR, Reduction as Reduction, _Array, _Refusal, _Scalar, _Value

def _element(at: Callable[[_Array, IR], IR], arrays: List[_Array], i: IR, keywords: Dict[str, _Value],
             refuse: Callable[[str], _Refusal]) -> IR:
    return at(arrays[0], i)


def _product(at: Callable[[_Array, IR], IR], arrays: List[_Array], i: IR, keywords: Dict[str, _Value],
             refuse: Callable[[str], _Refusal]) -> IR:
    return _node("Multiply", at(arrays[0], i), at(arrays[1], i))


def _square(at: Callable[[_Array, IR], IR], arrays: List[_Array], i: IR, keywords: Dict[str, _Value],
            refuse: Callable[[str], _Refusal]) -> IR:
    return _node("Power", at(arrays[0], i), _constant(2))


def _trapezoid(at: Callable[[_Array, IR], IR], arrays: List[_Array], i: IR, keywords: Dict[str, _Value],
               refuse: Callable[[str], _Refusal]) -> IR:
    y0, y1 = at(arrays[0], i), at(arrays[0], _plus(i, 1))
    if len(arrays) == 2:
        width = _node("Subtract", at(arrays[1], _plus(i, 1)), at(arrays[1], i))
    else:
        dx = keywords.get("dx")
        if dx is not None and not isinstance(dx, _Scalar):
            raise refuse("dx is no number")
        width = dx.ir if isinstance(dx, _Scalar) else _constant(1)
    return _node("Divide", _node("Multiply", width, _node("Add", y0, y1)), _constant(2))


def _total(total: IR, length: IR) -> IR:
    return total


def _mean(total: IR, length: IR) -> IR:
    return _node("Multiply", _node("Divide", _constant(1), length), total)


def _norm(total: IR, length: IR) -> IR:
    return _call("sqrt", total)


_TRAPEZOID = Reduction("numpy.trapezoid", (1, 2), _trapezoid, _total, keywords=("dx",), pairs=True)

#: Every reduction read, by the callee that names it.
REDUCTIONS: Dict[str, Reduction] = {
    "numpy.sum": Reduction("numpy.sum", (1,), _element, _total),
    "numpy.mean": Reduction("numpy.mean", (1,), _element, _mean),
    "numpy.prod": Reduction("numpy.prod", (1,), _element, _total, binder="FiniteProduct"),
    "numpy.dot": Reduction("numpy.dot", (2,), _product, _total),
    "numpy.linalg.norm": Reduction("numpy.linalg.norm", (1,), _square, _norm),
    "numpy.trapezoid": _TRAPEZOID,
    "numpy.trapz": _TRAPEZOID,
    # np.average(a) is the mean; with weights= the weighted mean, read as
    # the sum of the products over the sum of the weights.
    "numpy.average": Reduction("numpy.mean", (1,), _element, _mean, keywords=("weights",)),
    **{f"numpy.{name}": Reduction(f"numpy.{name}", (1,), _element, _total, binder=binder, rule="NUMPY_EXTREMUM")
       for names, binder in ((("max", "amax"), "FiniteMaximum"), (("min", "amin"), "FiniteMinimum"))
       for name in names},
}

#: NumPy's variance and standard deviation of an array, as NumPy computes
#: them in two passes: the mean, then the squared deviations from it summed
#: and divided by n - ddof (the root of that for np.std).
MOMENTS = ("numpy.var", "numpy.std")

#: The conversions to an array, read as the value converted (CONVERSION);
#: what they convert is an array.
ARRAY_CONVERSIONS = ("numpy.asarray", "numpy.asanyarray", "numpy.array")

#: The methods of an array read as the reductions of the same names.
ARRAY_METHODS: Dict[str, Reduction] = {method: REDUCTIONS[f"numpy.{method}"]
                                       for method in ("sum", "mean", "prod", "dot", "max", "min")}


class Reductions(ReaderBase):
    """Reductions by callee, by an array's method and by ``@``."""

    def is_array_method(self, node: ast.Call, env: Dict[str, _Value]) -> bool:
        """Whether the call is a reduction's method of an array (``x.sum()``)
        or of an expression (``(x ** 2).sum()``) that no dotted name spells
        (a module's function is no method), read as NumPy's reduction of
        the same name reads it."""
        if not isinstance(node.func, ast.Attribute) or node.func.attr not in ARRAY_METHODS:
            return False
        receiver = node.func.value
        if isinstance(receiver, ast.Name):
            return isinstance(env.get(receiver.id), _Array)
        return self.qualified(receiver) is None

    def array_method(self, node: ast.Call, env: Dict[str, _Value]) -> _Scalar:
        assert isinstance(node.func, ast.Attribute)
        row = ARRAY_METHODS[node.func.attr]
        self.no_keywords(node)
        self.reduced_lengths.append([])
        try:
            arguments = [self.sub(node.func.value, env)] + [self.sub(argument, env) for argument in node.args]
        finally:
            inner = self.reduced_lengths.pop()
        return self.reduction(row, arguments, node, inner=inner)

    def reduction_call(self, node: ast.Call, env: Dict[str, _Value], callee: str) -> _Scalar:
        row = REDUCTIONS[callee]
        self.no_keywords(node, allowed=row.keywords)
        weights = next((k.value for k in node.keywords if k.arg == "weights"), None)
        if weights is not None and not self.is_omitted(weights, env):
            return self.weighted_mean(node, env, weights)
        self.reduced_lengths.append([])
        try:
            arguments = [self.sub(argument, env) for argument in node.args]
            # no_keywords refused a ** argument, the one keyword without a
            # name; np.average's weights= left out is no keyword of its mean.
            keywords = {} if callee == "numpy.average" else \
                {k.arg: self.sub(k.value, env) for k in node.keywords if k.arg in row.keywords}
        finally:
            inner = self.reduced_lengths.pop()
        return self.reduction(row, arguments, node, keywords, inner)

    def weighted_mean(self, node: ast.Call, env: Dict[str, _Value], weights: ast.expr) -> _Scalar:
        """``np.average(a, weights=w)``: the sum of w·a over the sum of w."""
        if len(node.args) != 1:
            raise _Refusal("UNSUPPORTED", node, f"{self.code(node)} takes one array here", "pass one array")
        values, w = self.sub(node.args[0], env), self.sub(weights, env)
        total = self.reduction(REDUCTIONS["numpy.dot"], [values, w], node)
        # np.average takes as many weights as values: the weights' sum runs
        # over the values' length, which the products' decision names.
        if isinstance(values, _Array) and isinstance(w, _Array):
            w = _Array(w.element, values.length, w.bases, w.text)
        return _Scalar(_node("Divide", total.ir, self.reduction(REDUCTIONS["numpy.sum"], [w], weights).ir))

    def no_keywords(self, node: ast.Call, allowed: Tuple[str, ...] = ()) -> None:
        for keyword in node.keywords:
            if keyword.arg in allowed or self.plain_keyword(keyword):
                continue
            rule = "AXIS"
            raise _Refusal(rule, keyword, f"{self.code(node)} passes {keyword.arg}=: the arrays are read as "
                           "one-dimensional, reduced whole")

    def moment_call(self, node: ast.Call, env: Dict[str, _Value], callee: str) -> _Scalar:
        """``np.var(x, ddof=k)`` and ``np.std(x, ddof=k)`` as NumPy computes
        them: the mean, then the sum of the squared deviations from it over
        n - k (k = 0 unless written), and its square root for np.std."""
        self.no_keywords(node, allowed=("ddof",))
        ddof = 0
        for keyword in node.keywords:
            if keyword.arg != "ddof":
                continue
            value = keyword.value
            if not (isinstance(value, ast.Constant) and type(value.value) is int and value.value >= 0):
                raise _Refusal("UNSUPPORTED", keyword, f"{self.code(node)} passes ddof={self.code(value)}",
                               "pass ddof as a whole number written out (ddof=0, ddof=1)")
            ddof = value.value
        if len(node.args) != 1:
            raise _Refusal("UNSUPPORTED", node, f"{self.code(node)} takes one array here", "pass one array")
        self.reduced_lengths.append([])
        try:
            array = self.sub(node.args[0], env)
        finally:
            inner = self.reduced_lengths.pop()
        mean = self.reduction(REDUCTIONS["numpy.mean"], [array], node, inner=inner)
        assert isinstance(array, _Array)  # the mean refused any other argument
        two = _Scalar(_constant(2), True)

        def squared_deviation(element: _Value, centre: _Value) -> _Value:
            return self.binary(ast.Pow(), self.binary(ast.Sub(), element, centre, node), two, node)
        deviations = self.elementwise(squared_deviation, [array, mean], node)
        total = self.reduction(REDUCTIONS["numpy.sum"], [deviations], node)
        divisor = array.length if ddof == 0 else _node("Subtract", array.length, _constant(ddof))
        variance = _node("Divide", total.ir, divisor)
        return _Scalar(_call("sqrt", variance) if callee == "numpy.std" else variance)

    def reduction(self, row: Reduction, arguments: Sequence[_Value], node: ast.AST,
                  keywords: Optional[Dict[str, _Value]] = None, inner: Sequence[IR] = ()) -> _Scalar:
        """The reduction of the arrays; ``inner`` the lengths of the arrays
        reduced inside its arguments, which share its arrays' length."""
        keywords = keywords or {}
        text = self.code(node)
        if len(arguments) not in row.arrays:
            raise _Refusal("UNSUPPORTED", node, f"{text} takes {' or '.join(map(str, row.arrays))} array "
                           "arguments here", f"pass {' or '.join(map(str, row.arrays))}")
        arrays = []
        for argument in arguments:
            if not isinstance(argument, _Array):
                read = sorted({n.id for n in ast.walk(node) if isinstance(n, ast.Name)} & self.parameter_names)
                which = f"which of {', '.join(read)} are arrays" if len(read) > 1 else "the arrays"
                raise _Refusal("UNSUPPORTED", node, f"{text}: an argument is no array (a parameter is an array "
                               "when it is indexed, measured, iterated or reduced by name, or annotated "
                               "np.ndarray)", f"annotate {which} (x: np.ndarray) and the numbers (mu: float)")
            arrays.append(argument)
        bases: Tuple[str, ...] = ()
        for array in arrays:
            bases += tuple(b for b in array.bases if b not in bases)
        length = arrays[0].length
        self.join_lengths([array.length for array in arrays] + list(inner), node,
                          f"`{text}` reduces them together" if not inner else
                          f"`{text}` reduces one inside its reduction over the other")
        for frame in self.reduced_lengths:
            frame.extend(array.length for array in arrays)
        index = self.fresh_index()
        if row.binder in ("FiniteMaximum", "FiniteMinimum"):
            # An extremum is a value of its own wherever it is used, inside
            # sums over other indices among them: its index is no other
            # binder's, so that none reads it as theirs.
            self.used.add(index)

        def at(array: _Array, k: IR) -> IR:
            value = array.element(k)
            if not isinstance(value, _Scalar):
                raise _Refusal("UNSUPPORTED", node, f"{text} reduces an array of arrays",
                               "reduce a one-dimensional array")
            return value.ir

        def refuse(what: str) -> _Refusal:
            return _Refusal("UNSUPPORTED", node, f"{text}: {what}", "pass a number")
        i = _bound(index)
        body = row.term(at, arrays, i, keywords, refuse)
        upper = length if row.pairs else _plus(length, 1)
        total = {"op": row.binder, "bound_index": index, "index_domain": {"lower": _constant(1),
                                                                        "upper_exclusive": upper}, "body": body}
        target = row.value(total, length)
        shape = f"{', '.join(bases)} read as one-dimensional arrays of equal length {_show(length)}" \
            if len(bases) > 1 else f"{bases[0]} read as a one-dimensional array of length {_show(length)}"
        if row.binder in ("FiniteMaximum", "FiniteMinimum"):
            shape += ", of at least one element (np.max of an empty array raises)"
        self.decide(row.rule, node, shape)
        line, col = self.source.place(node)
        self.providers.append({"target": target, "operation": row.operation, "shape": f"line {line}: {shape}",
                               "place": f"line {line}, column {col}: {text}"})
        return _Scalar(target)
