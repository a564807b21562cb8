"""A witness over arrays shows the point as the code takes it
("code_arguments"): the test runs each extracted function's own source
text on those values, as a user would (the library runs none of it), and
gets the value the witness states for the code's side."""

import ast
import math

import numpy as np
import pytest
import quorlin

IP = ["IMPLICIT_PRODUCT"]
MSE = r"\frac{1}{n}\sum_{i=1}^{n} (y_i - p_i)^2"

# (name, paper, options, the slip's source).
SLIPS = [
    ("mse_loop", MSE, {"readings": IP, "rename": {"n_y": "n"}},
     "def mse(y, p):\n    total = 0.0\n    for i in range(len(y)):\n        total += (y[i] - p[i]) * 2\n"
     "    return total / len(y)\n"),
    ("mse_numpy", MSE, {"readings": IP},
     "import numpy as np\ndef mse(y, p):\n    return np.mean((y - p) ** 3)\n"),
    ("element", r"(\frac{1}{n}\sum_{i=1}^{n} y_i) - y_1", {"readings": IP + ["SUBSCRIPT_INDEX"]},
     "import numpy as np\ndef f(y):\n    return np.mean(y) - y[1]\n"),
    ("last", r"(\sum_{i=1}^{n} y_i) + y_n", {"readings": IP + ["SUBSCRIPT_INDEX"]},
     "def f(y):\n    return sum(y) + y[-2]\n"),
    ("variance", r"\frac{1}{n}\sum_{i=1}^{n} (x_i - \mu)^2", {"readings": IP},
     "import numpy as np\ndef var(x, mu):\n    return np.mean((x - mu) ** 2) / 2\n"),
    ("precision", r"\frac{\sum_{i=1}^{n} p_i g_i}{\sum_{i=1}^{n} g_i}", {"readings": IP},
     "import numpy as np\ndef precision(p, g):\n    return np.sum(p * g) / np.sum(p)\n"),
    ("dice", r"\frac{2\sum_{i=1}^{n} p_i g_i}{(\sum_{i=1}^{n} p_i) + (\sum_{i=1}^{n} g_i)}", {"readings": IP},
     "import numpy as np\ndef dice(p, g):\n    return np.sum(p * g) / (np.sum(p) + np.sum(g))\n"),
    ("softmax", r"\frac{e^{z_i/T}}{\sum_{j=1}^{n} e^{z_j/T}}", {"readings": ["E_IS_EXP", "SUBSCRIPT_INDEX"]},
     "import numpy as np\ndef softmax(z, i, T):\n    return np.exp(z[i] / T) / np.sum(np.exp(z))\n"),
    ("zip", r"\sum_{i=1}^{n} a_i b_i", {"readings": IP},
     "def dot(a, b):\n    return sum(x * y * x for x, y in zip(a, b))\n"),
]


def run(source, arguments):
    """The code's own function, run on the arguments as the user would."""
    scope = {}
    exec(compile(source, "<the user's code>", "exec"), scope)  # the test runs it, never the library
    function = [value for name, value in scope.items() if callable(value) and not name.startswith("__")
                and getattr(value, "__module__", None) is None][-1]
    values = {name: np.array(value, dtype=float) if isinstance(value, list) else value
              for name, value in arguments.items()}
    return float(function(**values))


@pytest.mark.parametrize("name, paper, options, source", SLIPS, ids=[row[0] for row in SLIPS])
def test_running_the_code_on_the_witness_gives_the_code_side(ctx, name, paper, options, source):
    result = ctx.verify_code(paper, source, **options)
    assert result.status is quorlin.Status.DIVERGED, result.diagnostics
    witness = next(item for item in result.evidence if "point" in item)
    arguments = witness["code_arguments"]
    # Every parameter, by the code's name.
    function = next(node for node in ast.walk(ast.parse(source)) if isinstance(node, ast.FunctionDef))
    assert set(arguments) == {parameter.arg for parameter in function.args.args}
    value = witness["implementation_value"]
    ran = run(source, arguments)
    assert math.isclose(ran, (value["lower"] + value["upper"]) / 2, rel_tol=1e-12, abs_tol=1e-12), (ran, value)


def test_the_arrays_are_as_long_as_the_code_reads_them(ctx):
    result = ctx.verify_code(MSE, SLIPS[0][3], **SLIPS[0][2])
    witness = next(item for item in result.evidence if "point" in item)
    point, arguments = witness["point"], witness["code_arguments"]
    assert len(arguments["y"]) == len(arguments["p"]) == point["n"]
    # The paper's y_1 is the code's y[0].
    assert arguments["y"][0] == point["y"][1]


def element(k):
    return {"op": "IndexedValue", "name": "y", "indices": [{"op": "Constant", "value": k}]}


@pytest.mark.parametrize("source", ["def f(y):\n    return y[0] + y[1]\n", "def f(y):\n    return y[0] + y[-1]\n"])
def test_elements_outside_any_sum_replay_too(ctx, source):
    result = ctx.verify_code({"op": "Add", "args": [element(1), element(3)]}, source)
    assert result.status is quorlin.Status.DIVERGED
    witness = next(item for item in result.evidence if "point" in item)
    value = witness["implementation_value"]
    assert math.isclose(run(source, witness["code_arguments"]), (value["lower"] + value["upper"]) / 2,
                        rel_tol=1e-12, abs_tol=1e-12)


def test_a_witness_over_numbers_alone_has_no_code_arguments(ctx):
    result = ctx.verify_code("a^2 + b", "def f(a, b):\n    return a ** 2 - b\n")
    assert result.status is quorlin.Status.DIVERGED
    assert not any("code_arguments" in item for item in result.evidence)


def test_a_point_giving_an_array_a_length_no_array_has_is_no_witness(ctx):
    # len(y) read outside any sum is a free name to the comparison, which
    # may take it at 5/4: the code never has such an array.
    result = ctx.verify_code({"op": "Add", "args": [element(1), element(3)]}, "def f(y):\n    return y[0] * len(y)\n")
    point = next(item["point"] for item in result.evidence if "point" in item)
    if isinstance(point["n_y"], int):
        assert result.status is quorlin.Status.DIVERGED
        return
    assert result.status is quorlin.Status.UNRESOLVED
    assert result.diagnostics[-1] == ("DIVERGED not claimed: the point is none the code takes: it takes y of length "
                                      f"{point['n_y']}, a length no array has")
