"""Functions as projects write them, validation and all, verified against
their documented formulas: calls named in preconditions= only check their
arguments, optional parameters are read on the caller's branch, and the
plain keywords of a reduction are read."""

import textwrap

import pytest
import quorlin
from quorlin import ExtractionRefused

READINGS = ["IMPLICIT_PRODUCT", "ACCENT_NAME", "BINDER_BODY", "BARS_ABS"]
PRECONDITIONS = ("_check_reg_targets", "check_consistent_length")


def code(text):
    return textwrap.dedent(text).lstrip("\n")


# A regression metric as a machine-learning library writes it: its inputs
# checked by the library's own helpers, converted, averaged with optional
# weights over the first axis.
MAE = code('''
    import numpy as np

    def mean_absolute_error(y_true, y_pred, *, sample_weight=None):
        """Mean absolute error regression loss."""
        y_type, y_true, y_pred, multioutput = _check_reg_targets(y_true, y_pred, "uniform_average")
        check_consistent_length(y_true, y_pred, sample_weight)
        y_true, y_pred = np.asarray(y_true), np.asarray(y_pred)
        output_errors = np.average(np.abs(y_pred - y_true), weights=sample_weight, axis=0)
        return float(output_errors)
''')

MSE = code('''
    import numpy as np

    def mean_squared_error(y_true, y_pred, sample_weight=None):
        check_consistent_length(y_true, y_pred, sample_weight)
        y_true = np.asarray(y_true)
        y_pred = np.asarray(y_pred)
        if sample_weight is None:
            return np.mean((y_true - y_pred) ** 2, axis=0, keepdims=False)
        return np.average((y_true - y_pred) ** 2, weights=sample_weight, axis=0)
''')

MEAN_ABS = r"\frac{1}{n}\sum_{i=1}^{n} |y_i - \hat{y}_i|"
WEIGHTED_ABS = r"\frac{\sum_{i=1}^{n} w_i \abs{y_i - \hat{y}_i}}{\sum_{i=1}^{n} w_i}"
MEAN_SQUARES = r"\frac{1}{n}\sum_{i=1}^{n} (y_i - \hat{y}_i)^2"
WEIGHTED_SQUARES = r"\frac{\sum_{i=1}^{n} w_i (y_i - \hat{y}_i)^2}{\sum_{i=1}^{n} w_i}"

NAMES = {"y_true": "y", "y_pred": "y_hat", "sample_weight": "w"}

# (name, theory, code, present, the length's name, status)
METRICS = [
    ("mae", MEAN_ABS, MAE, (), "n_y_pred", "ALGEBRAIC_EQUALITY"),
    ("mae weighted", WEIGHTED_ABS, MAE, ("sample_weight",), "n_y_pred", "ALGEBRAIC_EQUALITY"),
    ("mae squared by slip", MEAN_ABS, MAE.replace("np.abs(y_pred - y_true)", "(y_pred - y_true) ** 2"), (),
     "n_y_pred", "DIVERGED"),
    ("mae weighted twice by slip", WEIGHTED_ABS,
     MAE.replace("np.abs(y_pred - y_true)", "np.abs(y_pred - y_true) * sample_weight"), ("sample_weight",),
     "n_y_pred", "DIVERGED"),
    ("mse", MEAN_SQUARES, MSE, (), "n_y_true", "EXACT_EQUALITY"),
    ("mse weighted", WEIGHTED_SQUARES, MSE, ("sample_weight",), "n_y_true", "ALGEBRAIC_EQUALITY"),
    ("mse weighted cubes by slip", WEIGHTED_SQUARES,
     MSE.replace("np.average((y_true - y_pred) ** 2", "np.average((y_true - y_pred) ** 3"), ("sample_weight",),
     "n_y_true", "DIVERGED"),
    ("mse cubes only where weighted", MEAN_SQUARES,
     MSE.replace("np.average((y_true - y_pred) ** 2", "np.average((y_true - y_pred) ** 3"), (), "n_y_true",
     "EXACT_EQUALITY"),
]


@pytest.mark.parametrize("name, theory, source, present, length, status", METRICS, ids=[m[0] for m in METRICS])
def test_a_metric_as_its_library_writes_it_is_verified_with_its_checks_named(ctx, name, theory, source, present,
                                                                             length, status):
    names = {**NAMES, length: "n"}
    if not present:
        del names["sample_weight"]
    result = ctx.verify_code(theory, source, readings=READINGS, preconditions=PRECONDITIONS, present=present,
                             rename=names)
    assert result.status.name == status, result.diagnostics
    listed = result.assumptions
    checked = [a for a in listed if a.startswith("EXTRACTION PRECONDITION: ")]
    assert any("check_consistent_length(y_true, y_pred, sample_weight) taken to return its arguments unchanged or "
               "raise" in a for a in checked), listed
    optional = [a for a in listed if a.startswith("EXTRACTION OPTIONAL_ARGUMENT: ")]
    assert len(optional) == 1
    assert ("sample_weight given" if present else "sample_weight omitted") in optional[0]


def test_the_assignment_from_a_check_keeps_its_arguments_and_lists_the_rest(ctx):
    result = ctx.verify_code(MEAN_ABS, MAE, readings=READINGS, preconditions=PRECONDITIONS,
                             rename={"y_true": "y", "y_pred": "y_hat", "n_y_pred": "n"})
    assert "EXTRACTION PRECONDITION: line 5: _check_reg_targets(y_true, y_pred) taken to return its arguments " \
        "unchanged or raise; y_type, multioutput not known" in result.assumptions


def test_without_preconditions_the_checks_are_read_as_code_and_refused():
    with pytest.raises(ExtractionRefused) as caught:
        quorlin.extract(MAE)
    assert caught.value.line == 5
    with pytest.raises(ExtractionRefused) as caught:
        quorlin.extract(MAE, preconditions=["_check_reg_targets"])
    assert (caught.value.rule, caught.value.line) == ("SIDE_EFFECT", 6)
    # A dotted name names the call by the end it spells.
    assert quorlin.extract(MAE, preconditions=["sklearn.metrics._regression._check_reg_targets",
                                               "sklearn.utils.check_consistent_length"]).tex


@pytest.mark.parametrize("use, line, col", [
    ("return float(output_errors) * y_type", 9, 34),
    ("return float(multioutput)", 9, 17),
])
def test_what_a_check_returns_besides_its_arguments_is_refused_where_it_is_read(use, line, col):
    source = MAE.replace("return float(output_errors)", use)
    with pytest.raises(ExtractionRefused) as caught:
        quorlin.extract(source, preconditions=PRECONDITIONS)
    refused = caught.value
    assert (refused.rule, refused.line, refused.col) == ("UNBOUND_NAME", line, col), str(refused)
    assert "_check_reg_targets returns" in str(refused)


def test_an_omitted_argument_read_as_a_number_is_refused_with_what_to_write():
    source = "def f(x, scale=None):\n    if scale is None:\n        return x\n    return x * scale\n"
    omitted = quorlin.extract(source)
    given = quorlin.extract(source, present=["scale"])
    assert omitted.tex == "x" and given.tex == "x·\\mathrm{scale}"
    with pytest.raises(ExtractionRefused) as caught:
        quorlin.extract("def f(x, scale=None):\n    if scale is not None:\n        return x * scale\n"
                        "    return x + scale\n")
    assert caught.value.rule == "UNBOUND_NAME" and (caught.value.line, caught.value.col) == (4, 15)
    assert "present=['scale']" in str(caught.value)


def test_present_names_only_optional_parameters():
    with pytest.raises(ValueError, match="present= names y"):
        quorlin.extract("def f(x, y=None):\n    return x\n", present=["y"])
    with pytest.raises(TypeError):
        quorlin.extract("def f(x):\n    return x\n", preconditions=[3])


def test_a_none_default_never_tested_stays_a_free_name_as_before():
    extraction = quorlin.extract("def f(x, a=None):\n    return x * a\n")
    assert [d.rule for d in extraction.decisions] == ["DEFAULT_VALUE"]


# Keywords of a reduction: those that leave a one-dimensional result as it
# is read as if absent, any other refused as AXIS.
PLAIN = ["axis=0", "axis=-1", "axis=None", "keepdims=False", "dtype=float", "dtype=np.float64"]
NOT_PLAIN = ["axis=1", "keepdims=True", "dtype=int", "out=y", "ddof=1"]


@pytest.mark.parametrize("keyword", PLAIN)
def test_plain_keywords_of_a_reduction_are_read(keyword):
    plain = quorlin.extract("import numpy as np\ndef f(x):\n    return np.mean(x)\n")
    read = quorlin.extract(f"import numpy as np\ndef f(x):\n    return np.mean(x, {keyword})\n")
    assert read.ir == plain.ir


@pytest.mark.parametrize("keyword", NOT_PLAIN)
def test_other_keywords_of_a_reduction_are_refused_with_what_to_write(keyword):
    with pytest.raises(ExtractionRefused) as caught:
        quorlin.extract(f"import numpy as np\ndef f(x, y):\n    return np.mean(x, {keyword})\n")
    assert caught.value.rule == "AXIS" and "axis=0" in caught.value.instead


@pytest.mark.parametrize("call", ["np.asarray(x)", "np.asanyarray(x)", "np.array(x)", "np.asarray(x, dtype=float)"])
def test_a_conversion_to_an_array_reads_as_the_array(call):
    extraction = quorlin.extract(f"import numpy as np\ndef f(x):\n    return np.sum({call} ** 2)\n")
    assert extraction.tex == quorlin.extract("import numpy as np\ndef f(x):\n    return np.sum(x ** 2)\n").tex
    assert any(d.rule == "CONVERSION" for d in extraction.decisions)


def test_average_is_the_mean_and_with_weights_the_weighted_mean(ctx):
    mean = quorlin.extract("import numpy as np\ndef f(x):\n    return np.average(x)\n")
    assert mean.ir == quorlin.extract("import numpy as np\ndef f(x):\n    return np.mean(x)\n").ir
    weighted = "import numpy as np\ndef f(x, w):\n    return np.average(x, weights=w)\n"
    result = ctx.verify_code(r"\frac{\sum_{i=1}^{n} w_i x_i}{\sum_{i=1}^{n} w_i}", weighted,
                             readings=["IMPLICIT_PRODUCT", "BINDER_BODY"], rename={"n_x": "n"})
    assert result.proven_equal, result.diagnostics


def test_an_array_namespace_of_the_arguments_reads_as_numpy(ctx):
    source = code('''
        def mean_squared_error(y_true, y_pred):
            xp, _ = get_namespace(y_true, y_pred)
            y_true, y_pred = xp.asarray(y_true), xp.asarray(y_pred)
            return float(xp.mean((y_true - y_pred) ** 2, axis=0))
    ''')
    result = ctx.verify_code(MEAN_SQUARES, source, readings=READINGS,
                             rename={"y_true": "y", "y_pred": "y_hat", "n_y_true": "n"})
    assert result.status.name == "EXACT_EQUALITY", result.diagnostics
    assert "EXTRACTION ARRAY_NAMESPACE: line 2: xp, the array namespace of get_namespace(y_true, y_pred), read as " \
        "NumPy" in result.assumptions
    # What the call returns besides the namespace is not known, and a name
    # bound to a namespace twice is no namespace.
    with pytest.raises(ExtractionRefused) as caught:
        quorlin.extract(source.replace("float(xp.mean(", "_ * float(xp.mean("))
    assert caught.value.rule == "UNBOUND_NAME"
    with pytest.raises(ExtractionRefused):
        quorlin.extract(source.replace("    y_true, y_pred =", "    xp = 2\n    y_true, y_pred ="))
