"""The one table of library functions (quorlin._functions): the library
evaluates a FunctionCall of each name the table gives and of no near miss;
the page's MATH_FUNCTION row names each callee that reads, once; every
callee of the table and every spelling a refusal offers instead reads; and
the functions scientists call are computed at witness points, so that right
code is proven or left unresolved and slips are found."""

import textwrap

import pytest
import quorlin
from quorlin import Function, _functions
from quorlin._extract import calls, rules
from quorlin.errors import ExtractionRefused, UnresolvedError

EXACT, DIVERGED, UNRESOLVED = "EXACT_EQUALITY", "DIVERGED", "UNRESOLVED"

# Names the library must not take for one of its functions: another case,
# another library's spelling, a formula the extractor writes otherwise.
NEAR_MISSES = ("log2", "log10", "Exp", "LGAMMA", "ASIN", "arcsin", "arctan2", "ln", "square", "cbrt3", "fact")

# Points tried for each name: one lies inside every function's domain
# (acosh needs 1 or more, factorial a whole number).
POINTS = (0.5, 2, 5)


def code(text):
    return textwrap.dedent(text).lstrip("\n")


def evaluates(ctx, name, arity):
    """Whether the library gives a FunctionCall of ``name`` on ``arity``
    arguments a value at one of the points."""
    ir = {"op": "FunctionCall", "name": name,
          "args": [{"op": "FreeVariable", "name": f"a{k}"} for k in range(arity)]}
    function = Function.from_ir(ir, ctx=ctx)
    for point in POINTS:
        try:
            function.evaluate({f"a{k}": point for k in range(arity)}, ctx=ctx)
            return True
        except UnresolvedError:
            continue
    return False


def test_the_library_evaluates_each_name_of_the_table_and_no_near_miss(ctx):
    names = {row.name: row.arity for row in _functions.FUNCTIONS if row.name}
    assert set(names) == _functions.LIBRARY_FUNCTIONS
    disagree = [name for name, arity in names.items() if not evaluates(ctx, name, arity)]
    disagree += [name for name in NEAR_MISSES if name not in names and evaluates(ctx, name, 1)]
    assert not set(NEAR_MISSES) & set(names)
    assert disagree == []


@pytest.mark.parametrize("name, arguments, value", [
    ("cbrt", [-8], -2.0), ("cbrt", [-1], -1.0), ("factorial", [5], 120.0), ("factorial", [0], 1.0),
    ("atan2", [1.0, -1.0], 2.356194490192345), ("acosh", [1], 0.0), ("asin", [1], 1.5707963267948966),
])
def test_the_new_functions_keep_their_meanings(ctx, name, arguments, value):
    ir = {"op": "FunctionCall", "name": name,
          "args": [{"op": "FreeVariable", "name": f"a{k}"} for k in range(len(arguments))]}
    assert Function.from_ir(ir, ctx=ctx).evaluate({f"a{k}": v for k, v in enumerate(arguments)}, ctx=ctx) == value


@pytest.mark.parametrize("name, argument", [("factorial", 2.5), ("factorial", -1), ("asin", 1.5), ("acos", -2),
                                            ("acosh", 0.5), ("atanh", 1), ("atanh", -1)])
def test_a_point_where_python_would_raise_has_no_value(ctx, name, argument):
    ir = {"op": "FunctionCall", "name": name, "args": [{"op": "FreeVariable", "name": "x"}]}
    with pytest.raises(UnresolvedError):
        Function.from_ir(ir, ctx=ctx).evaluate({"x": argument}, ctx=ctx)


def call_text(callee, arity):
    module, _, name = callee.rpartition(".")
    imports = "import math\nimport numpy as np\nimport scipy.special\n"
    spelled = {"numpy": "np.", "": ""}.get(module, f"{module}.")
    return f"{imports}def f(a, b, c):\n    return {spelled}{name}({', '.join('abc'[:arity])})\n"


@pytest.mark.parametrize("callee", sorted(_functions.BY_CALLEE))
def test_every_callee_of_the_table_reads_by_its_row(callee):
    row = _functions.BY_CALLEE[callee]
    assert calls.CALLS[callee].rule == row.rule
    extraction = quorlin.extract(call_text(callee, row.arity))
    if row.reader == "call":
        assert extraction.ir == {"op": "FunctionCall", "name": row.name,
                                 "args": [{"op": "FreeVariable", "name": v} for v in "abc"[:row.arity]]}


def test_the_math_function_row_names_each_callee_that_reads_once():
    reads = rules.RULES["MATH_FUNCTION"].reads
    groups = {}
    for group in reads.split("; ")[:-1]:
        head, _, names = group.partition(" `")
        groups[head] = ("`" + names).split(", ")
    spelled = {"`math.`": "math.", "`np.`/`numpy.`": "numpy.", "`scipy.special.`": "scipy.special.",
               "the builtins": ""}
    named = [spelled[head] + name.strip("`") for head, names in groups.items() for name in names]
    assert len(named) == len(set(named))
    assert set(named) == {callee for callee, row in calls.CALLS.items() if row.rule == "MATH_FUNCTION"}
    # The functions math and NumPy do not both have are named where they read only.
    for callee in ("numpy.erf", "numpy.gamma", "math.square", "numpy.lgamma", "math.abs"):
        assert callee not in named and callee not in calls.CALLS


def test_every_spelling_a_refusal_offers_instead_reads():
    for callee, instead in calls.INSTEAD.items():
        if not instead.spellings:
            assert instead.text.startswith("nothing can be written"), callee
        for spelling in instead.spellings:
            quorlin.extract(f"import math\nimport numpy as np\ndef f(x: np.ndarray, k: int):\n    return {spelling}\n")


def test_an_opaque_function_named_as_a_library_function_is_refused():
    with pytest.raises(ExtractionRefused) as caught:
        quorlin.extract("def f(x):\n    return asin(x)\n", functions=["asin"])
    assert caught.value.rule == "MODULE_REBOUND"
    with pytest.raises(ExtractionRefused) as caught:
        quorlin.extract("def f(x):\n    return asin(x)\n")
    assert "functions=['asin']" not in caught.value.instead


HAVERSINE = code("""
    import math
    def distance(phi1, phi2, lam1, lam2, r):
        a = math.sin((phi2 - phi1) / 2) ** 2 + math.cos(phi1) * math.cos(phi2) * math.sin((lam2 - lam1) / 2) ** 2
        return 2 * r * math.asin(math.sqrt(a))
    """)
HAVERSINE_ATAN2 = HAVERSINE.replace("math.asin(math.sqrt(a))", "math.atan2(math.sqrt(a), math.sqrt(1 - a))")


@pytest.mark.parametrize("implementation, statuses", [
    (HAVERSINE, {EXACT}),
    (HAVERSINE_ATAN2, {EXACT, "ALGEBRAIC_EQUALITY", UNRESOLVED}),
    (HAVERSINE.replace("(lam2 - lam1) / 2", "(lam2 - lam1)"), {DIVERGED}),
    (HAVERSINE.replace("math.asin(", "math.acos("), {DIVERGED}),
    (HAVERSINE_ATAN2.replace("math.sqrt(1 - a)", "math.sqrt(1 + a)"), {DIVERGED}),
    (HAVERSINE_ATAN2.replace("math.atan2(math.sqrt(a), math.sqrt(1 - a))",
                             "math.atan2(math.sqrt(1 - a), math.sqrt(a))"), {DIVERGED}),
])
def test_haversine_with_asin_and_atan2_is_proven_or_unresolved_and_its_slips_diverge(ctx, implementation, statuses):
    theory = quorlin.extract(HAVERSINE).ir
    result = ctx.verify_code(theory, implementation)
    assert result.status.name in statuses, result


POISSON = "import math\ndef pmf(k, lam):\n    return lam ** k * math.exp(-lam) / math.factorial(k)\n"
BINOMIAL = "import math\ndef pmf(k, n, p):\n    return math.comb(n, k) * p ** k * (1 - p) ** (n - k)\n"
POISSON_TEX = (r"\frac{\lambda^k e^{-\lambda}}{k!}",
               ["FACTORIAL_CALL", "E_IS_EXP", "IMPLICIT_PRODUCT", "SYMBOLIC_POWER"])
BINOMIAL_TEX = (r"\binom{n}{k} p^k (1 - p)^{n - k}", ["BINOMIAL", "IMPLICIT_PRODUCT", "SYMBOLIC_POWER"])


@pytest.mark.parametrize("theory, implementation, status", [
    (POISSON_TEX, POISSON, EXACT),
    (POISSON_TEX, POISSON.replace("math.factorial(k)", "math.factorial(k + 1)"), DIVERGED),
    (POISSON_TEX, POISSON.replace("lam ** k", "lam ** (k - 1)"), DIVERGED),
    (BINOMIAL_TEX, BINOMIAL, EXACT),
    (BINOMIAL_TEX, BINOMIAL.replace("(n - k)", "(n - k + 1)"), DIVERGED),
    (BINOMIAL_TEX, BINOMIAL.replace("comb(n, k)", "comb(n, k - 1)"), DIVERGED),
])
def test_a_slip_in_a_poisson_or_binomial_pmf_is_found_at_whole_numbers(ctx, theory, implementation, status):
    tex, readings = theory
    result = ctx.verify_code(tex, implementation, readings=readings)
    assert result.status.name == status, result
    if status == DIVERGED:
        point = next(e for e in result.evidence if e["kind"] == "POINT_EVALUATION_WITNESS")["point"]
        assert all(float(point[name]).is_integer() for name in ("k", "n") if name in point)


@pytest.mark.parametrize("right, slip", [
    ("np.clip(x, a, b)", "min(max(x, b), a)"),
    ("np.logaddexp(a, b)", "np.logaddexp(a, 2 * b)"),
    ("math.cbrt(x) ** 3", "math.cbrt(x) ** 2"),
    ("math.fsum(v)", "math.fsum(v) + v[0]"),
    ("math.hypot(x, a, b)", "math.hypot(x, a)"),
])
def test_numpy_as_written_reads_and_a_slip_diverges(ctx, right, slip):
    def text(body):
        return f"import math\nimport numpy as np\ndef f(x, a, b, v: np.ndarray):\n    return {body}\n"
    reference = {"np.clip(x, a, b)": "min(max(x, a), b)", "np.logaddexp(a, b)": "math.log(math.exp(a) + math.exp(b))",
                 "math.cbrt(x) ** 3": "math.cbrt(x) ** 3", "math.fsum(v)": "sum(v)",
                 "math.hypot(x, a, b)": "math.sqrt(x ** 2 + a ** 2 + b ** 2)"}[right]
    theory = quorlin.extract(text(reference)).ir
    assert quorlin.extract(text(right)).ir == theory
    assert ctx.verify_code(theory, text(slip)).status.name == DIVERGED


@pytest.mark.parametrize("method, function", [
    ("(x ** 2).sum()", "np.sum(x ** 2)"), ("(x - y).mean()", "np.mean(x - y)"),
    ("np.exp(x).prod()", "np.prod(np.exp(x))"),
    ("(x * y).dot(y)", "np.dot(x * y, y)"),
])
def test_an_array_method_reads_on_any_elementwise_expression(method, function):
    def text(body):
        return f"import numpy as np\ndef f(x: np.ndarray, y: np.ndarray):\n    return {body}\n"
    assert quorlin.extract(text(method)).ir == quorlin.extract(text(function)).ir


LOGSUMEXP = code("""
    import numpy as np
    def logsumexp(x):
        m = np.max(x)
        return m + np.log(np.sum(np.exp(x - m)))
    """)
SOFTMAX = code("""
    import numpy as np
    def softmax(z, j):
        e = np.exp(z - z.max())
        return e[j] / np.sum(e)
    """)


@pytest.mark.parametrize("naive, stable, status", [
    ("import numpy as np\ndef lse(x):\n    return np.log(np.sum(np.exp(x)))\n", LOGSUMEXP, "ALGEBRAIC_EQUALITY"),
    ("import numpy as np\ndef lse(x):\n    return np.log(np.sum(np.exp(x)))\n",
     LOGSUMEXP.replace("np.max(x)", "np.amax(x)"), "ALGEBRAIC_EQUALITY"),
    ("import numpy as np\ndef lse(x):\n    return np.log(np.sum(np.exp(x)))\n",
     LOGSUMEXP.replace("m + np.log", "np.log"), DIVERGED),
    ("import numpy as np\ndef lse(x):\n    return np.log(np.sum(np.exp(x)))\n",
     "import numpy as np\ndef lse(x):\n    s = 0.0\n    for i in range(len(x)):\n"
     "        s += np.exp(x[i] - np.max(x))\n    return np.max(x) + np.log(s)\n", "ALGEBRAIC_EQUALITY"),
    ("import numpy as np\ndef lse(x):\n    return np.log(np.sum(np.exp(x)))\n",
     LOGSUMEXP.replace("m + np.log", "m - np.log"), DIVERGED),
    ("import numpy as np\ndef sm(z, j):\n    return np.exp(z[j]) / np.sum(np.exp(z))\n", SOFTMAX,
     "ALGEBRAIC_EQUALITY"),
    ("import numpy as np\ndef sm(z, j):\n    return np.exp(z[j]) / np.sum(np.exp(z))\n",
     SOFTMAX.replace("e[j] / np.sum(e)", "np.exp(z[j]) / np.sum(e)"), DIVERGED),
    ("import numpy as np\ndef sm(z, j):\n    return np.exp(z[j]) / np.sum(np.exp(z))\n",
     SOFTMAX.replace("z.max()", "z.min()"), "ALGEBRAIC_EQUALITY"),
])
def test_the_stable_log_sum_exp_and_softmax_prove_for_any_shift_and_a_dropped_correction_diverges(
        ctx, naive, stable, status):
    result = ctx.verify_code(quorlin.extract(naive).ir, stable)
    assert result.status.name == status, result


def test_a_proof_that_needs_the_shift_to_be_the_maximum_is_not_claimed(ctx):
    # max(x) - x[0] is never negative, so it equals its absolute value; the
    # algebra takes the maximum as a value of its own, and no point tells the
    # two apart.
    def text(body):
        return f"import numpy as np\ndef f(x):\n    return {body}\n"
    theory = quorlin.extract(text("np.max(x) - x[0]")).ir
    result = ctx.verify_code(theory, text("abs(np.max(x) - x[0])"))
    assert result.status.name == UNRESOLVED, result
    assert ctx.verify_code(theory, text("np.max(x) - x[1]")).status.name == DIVERGED


def test_the_maximum_of_an_array_reads_with_its_decision_and_shows_as_a_maximum(ctx):
    extraction = quorlin.extract(LOGSUMEXP)
    assert any(d.rule == "NUMPY_EXTREMUM" and "at least one element" in d.text for d in extraction.decisions)
    assert r"\max_{" in quorlin.Formula.from_ir(extraction.ir, ctx=ctx).to_tex()


@pytest.mark.parametrize("theory, implementation, status, where", [
    # atan2 is atan(y/x) only where x > 0, and atan(y/x) + pi only where x < 0 and y >= 0.
    (r"\operatorname{atan2}(y, x)", r"\operatorname{atan}(y / x)", DIVERGED, lambda p: p["x"] < 0),
    (r"\operatorname{atan2}(y, x)", r"\operatorname{atan}(y / x) + \pi", DIVERGED,
     lambda p: p["x"] > 0 or p["y"] < 0),
    # sin(π) is known only between bounds around 0: on the negative x-axis,
    # where atan2 jumps from -π to π, and at the origin nothing is decided.
    (r"\operatorname{atan2}(\sin(\pi), -x^2 - 1)", r"\pi", UNRESOLVED, None),
    (r"\operatorname{atan2}(\sin(\pi)·y, \sin(\pi)·x)", "0", UNRESOLVED, None),
    (r"\operatorname{atan2}(\sin(\pi), x)", r"\pi", DIVERGED, lambda p: p["x"] > 0),
    (r"\operatorname{cbrt}(x)^3", "x", UNRESOLVED, None),
    (r"\operatorname{cbrt}(x)^3", "-x", DIVERGED, lambda p: True),
    (r"\operatorname{factorial}(n)", r"\operatorname{gamma}(n + 1)", UNRESOLVED, None),
    (r"\operatorname{asin}(x)", r"\operatorname{acos}(x)", DIVERGED, lambda p: abs(p["x"]) <= 1),
    (r"\operatorname{atanh}(x)", r"\operatorname{asinh}(x)", DIVERGED, lambda p: abs(p["x"]) < 1),
])
def test_the_enclosures_tell_functions_apart_only_where_they_differ(ctx, theory, implementation, status, where):
    result = ctx.verify_pair(theory, implementation)
    assert result.status.name == status, result
    if where is not None:
        point = next(e for e in result.evidence if e["kind"] == "POINT_EVALUATION_WITNESS")["point"]
        assert where({name: float(value) for name, value in point.items()}), point


def test_the_real_cube_root_is_never_a_power_of_a_third(ctx):
    theory = quorlin.extract("import math\ndef f(x):\n    return math.cbrt(x)\n").ir
    # x ** (1/3) has no real value where x < 0, so no point there is a witness.
    assert ctx.verify_code(theory, "def f(x):\n    return x ** (1/3)\n").status.name == UNRESOLVED


def test_a_function_without_an_accuracy_row_leaves_no_bound_naming_it(ctx):
    right = "import math\ndef f(x):\n    return math.cbrt(x)\n"
    result = ctx.verify_code(quorlin.extract(right).ir, right, ranges={"x": [0.1, 0.5]})
    assert result.status.name == EXACT
    assert "cbrt" in result.error["parameters"]["reason"]


@pytest.mark.parametrize("callee", sorted(c for c in _functions.BY_CALLEE if not c.startswith(("numpy.", "scipy."))))
def test_a_math_function_of_an_array_is_refused_with_a_callee_that_reads(callee):
    row = _functions.BY_CALLEE[callee]
    arguments = ", ".join(["x"] + ["a", "b"][:row.arity - 1])
    text = (f"import math\nimport numpy as np\ndef f(x: np.ndarray, a: float, b: float):\n"
            f"    return np.sum({callee}({arguments}))\n")
    try:
        quorlin.extract(text)
        return  # read elementwise already
    except ExtractionRefused as refused:
        instead = refused.instead
    offered = [word.strip(",") for word in instead.split() if word.startswith(("np.", "scipy."))]
    offered = [name for name in offered if name != "np.exp)"] or (
        [f"np.{callee.rpartition('.')[2]}"] if "same name" in instead else [])
    assert offered or "index the array" in instead, instead
    for name in offered:
        quorlin.extract(text.replace(f"{callee}(", f"{name}("))
