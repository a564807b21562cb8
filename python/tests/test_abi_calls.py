"""What one verify_code call asks of the library, counted through a shim over
the ctypes library the package calls: the code is parsed once, its IR read
into a formula once, the pair compared once and the extracted formula's TeX
rendered once, with ranges= or without, renamed or not; and where a feature
reads again (the code where the reading with what the theory says is refused,
the pair where a theory given as IR moves the arrays' origin), only there;
and a function taken arbitrary, or received as a parameter, given values by
one search per verify."""

import ast
import collections
import json

import pytest
import quorlin
from quorlin import _library


class CountingLibrary:
    """The library, every function of it counted by name as it is called;
    a kernel request counted by its operation too ("kernel RENDER_TEX"), and
    a comparison of a formula with itself (how a Formula's IR is read) apart
    from the comparisons of pairs."""

    def __init__(self, library):
        self.library = library
        self.calls = collections.Counter()

    def __getattr__(self, name):
        function = getattr(self.library, name)
        if not callable(function):
            return function

        def counted(*arguments):
            counted_as = name
            if name == "qz_verify_pair" and arguments[1] == arguments[2]:
                # A formula compared with itself: the side a Formula's IR is
                # read from, once per formula; no comparison of a pair.
                counted_as = "qz_verify_pair of a formula with itself"
            self.calls[counted_as] += 1
            if name == "qz_kernel_execute_json":
                self.calls["kernel " + json.loads(arguments[1])["operation"]] += 1
            if name == "qz_result_with_caller_parts" and {"arbitrary_functions", "function_parameters"} & set(
                    json.loads(arguments[2])):
                # Caller parts that give functions values: the witness
                # search with values given runs again on the result.
                self.calls["search with values given"] += 1
            return function(*arguments)
        return counted


@pytest.fixture
def counted(monkeypatch):
    shim = CountingLibrary(quorlin.load_library())
    monkeypatch.setattr(_library, "_loaded", shim)
    parse = ast.parse

    def counted_parse(*arguments, **options):
        shim.calls["ast.parse"] += 1
        return parse(*arguments, **options)
    monkeypatch.setattr(ast, "parse", counted_parse)
    return shim


PLAIN = "def f(a, x, b):\n    return a * x * x + b\n"
LOOP = "def total(x):\n    s = 0.0\n    for i in range(len(x)):\n        s += x[i] * x[i]\n    return s\n"

# (theory, code, options): plain code and code with a loop, which the kernel's
# RECONSTRUCT relates to the formula; renamed or not; with ranges or not.
CALLS = [
    ("a·x^2 + b", PLAIN, {}),
    ("a·x^2 + b", PLAIN, {"ranges": {"a": (1, 2), "x": (-1, 1), "b": (0, 1)}}),
    ("p·x^2 + b", PLAIN, {"rename": {"a": "p"}, "ranges": {"p": (1, 2), "x": (-1, 1), "b": (0, 1)}}),
    (r"\sum_{i=1}^{n} x_{i}^{2}", LOOP, {"rename": {"n_x": "n"}}),
    (r"\sum_{i=1}^{n} x_{i}^{2}", LOOP, {"rename": {"n_x": "n"}, "ranges": {"x": (-1, 1), "n": (1, 8)}}),
]


@pytest.mark.parametrize("theory, code, options", CALLS)
def test_one_verify_code_reads_the_code_once(counted, theory, code, options):
    with quorlin.Context() as ctx:
        paper = ctx.formula_from_tex(theory)
        counted.calls.clear()
        result = ctx.verify_code(paper, code, **options)
        calls = dict(counted.calls)
        assert result.proven_equal, result
        assert ("ranges" in options) == ("absolute_bound" in json.dumps(result.error))
        # One parse, one formula of the code's IR, one comparison, one set of
        # caller parts; RECONSTRUCT only for the loop. The theory's IR, which
        # the code's reading asks what the theory indexes and the arrays'
        # origins read, is read once.
        assert calls["ast.parse"] == 1, calls
        assert calls["qz_formula_from_json"] == 1, calls
        assert calls["qz_verify_pair"] == 1, calls
        assert calls["qz_verify_pair of a formula with itself"] == 1, calls
        assert calls["qz_result_with_caller_parts"] == 1, calls
        assert calls.get("kernel RECONSTRUCT", 0) == (code == LOOP), calls
        # The TeX rendered is the extracted formula's, once: as many
        # renderings as one display of the implementation compared asks (by
        # the library's renderer, or through RENDER_TEX where the display
        # rewrites the formula).
        side = result.implementation
        counted.calls.clear()
        shown = side._shown_tex()
        side.close()
        for rendering in ("kernel RENDER_TEX", "qz_semantic_object_to_tex"):
            assert calls.get(rendering, 0) == counted.calls[rendering], (rendering, calls)
        assert calls.get("kernel RENDER_TEX", 0) + calls.get("qz_semantic_object_to_tex", 0) >= 1, calls
        assert [a for a in result.assumptions if a.startswith("EXTRACTED: ")][0].endswith(f", read as {shown}")
        assert set(op for op in calls if op.startswith("kernel ")) <= {"kernel RENDER_TEX", "kernel RECONSTRUCT"}
        paper.close()
        result.close()


def test_the_tex_named_is_that_extract_shows(ctx):
    # Read once by verify_code, the code's formula is shown as extract
    # shows it.
    for theory, code, options in CALLS:
        if "rename" in options:
            continue
        result = ctx.verify_code(theory, code, **options)
        extracted = [a for a in result.assumptions if a.startswith("EXTRACTED: ")][0]
        assert extracted.endswith(f", read as {quorlin.extract(code, ctx=ctx).tex}")
        result.close()


ORIGIN_0 = r"\sum_{i=0}^{n-1} x_{i}^{2}"
SHARED = "import numpy as np\ndef f(x, y):\n    return np.sum(x * y)\n"
SCALAR = "def f(x, n, m):\n    return x * n * m\n"

# (theory as given: "formula", "tex" or "ir"; the theory; the code; options;
# what is asked more than once, or once where a feature might ask again).
# The code is read again only where the reading with what the theory says is
# refused (x indexed twice, the code's x a number); arrays given one length
# are read again over the same parse; arrays counted from the paper's origin
# are compared once where the theory is a formula, whose IR gives the
# origin, and twice where it is IR, whose origin the first comparison gives;
# TeX the strict reader reads is read once.
FEATURES = [
    ("tex", r"\sum_{i=1}^{n}\sum_{j=1}^{m} x_{i,j}", SCALAR, {"readings": ["SUBSCRIPT_INDEX"]},
     {"ast.parse": 2, "qz_verify_pair": 1}),
    ("formula", r"\sum_{i=1}^{n} x_{i} · y_{i}", SHARED, {"rename": {"n_x": "n"}},
     {"ast.parse": 1, "qz_verify_pair": 1}),
    ("formula", ORIGIN_0, LOOP, {"rename": {"n_x": "n"}}, {"ast.parse": 1, "qz_verify_pair": 1}),
    ("tex", ORIGIN_0, LOOP, {"rename": {"n_x": "n"}}, {"ast.parse": 1, "qz_verify_pair": 1, "qz_formula_from_tex": 1}),
    ("ir", ORIGIN_0, LOOP, {"rename": {"n_x": "n"}}, {"ast.parse": 1, "qz_verify_pair": 2}),
]


@pytest.mark.parametrize("given, theory, code, options, asked", FEATURES)
def test_a_feature_asks_again_only_where_it_reads_again(counted, given, theory, code, options, asked):
    with quorlin.Context() as ctx:
        paper = ctx.formula_from_tex(theory) if given != "tex" else theory
        if given == "ir":
            paper, formula = paper.ir, paper
            formula.close()
        counted.calls.clear()
        result = ctx.verify_code(paper, code, **options)
        calls = dict(counted.calls)
        assert {name: calls.get(name, 0) for name in asked} == asked, calls
        # Each proven but the code that reads x as a number.
        assert result.proven_equal == (code != SCALAR), result
        if given == "formula":
            paper.close()
        result.close()


SECANT = r"b - \frac{f(b)·(b - a)}{f(b) - f(a)}"
SECANT_SLIP = r"b - \frac{f(a)·(b - a)}{f(b) - f(a)}"
RECEIVES_F = "def g(f, p, q):\n    return p - f(q)\n"


@pytest.mark.parametrize("verify, status", [
    (lambda ctx: ctx.verify_pair(SECANT, SECANT_SLIP, arbitrary="f"), quorlin.Status.DIVERGED),
    (lambda ctx: ctx.verify_pair(r"f(x + 1)·\sin(2·x)", r"f(1 + x)·2·\sin(x)·\cos(x)", arbitrary="f"),
     quorlin.Status.UNRESOLVED),
    # Code receiving f, its slip DIVERGED with f's values; on names paired
    # by order, that witness lowered to UNRESOLVED with the reason.
    (lambda ctx: ctx.verify_code("f(a) + b", RECEIVES_F, functions=["f"], rename={"q": "a", "p": "b"}),
     quorlin.Status.DIVERGED),
    (lambda ctx: ctx.verify_code("f(a) + b", RECEIVES_F, functions=["f"], arbitrary="f"), quorlin.Status.UNRESOLVED),
])
def test_functions_are_given_values_by_one_search_per_verify(counted, verify, status):
    # One comparison (whose own search, meeting f uncomputed, ends at its
    # first point), and once the caller parts that give f values, however
    # many results the verdict is built as.
    with quorlin.Context() as ctx:
        result = verify(ctx)
        assert result.status is status, result.json
        assert counted.calls["qz_verify_pair"] == 1, counted.calls
        assert counted.calls["search with values given"] == 1, counted.calls
        result.close()
