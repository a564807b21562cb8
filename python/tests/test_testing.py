"""quorlin.testing.assert_implements in a real pytest run: a right
implementation passes, a slip fails with the verdict, the witness, what the
code was read as and every reading and decision; and each status passes or
fails as proven equality says."""

import os
import subprocess
import sys
import textwrap

import pytest

import quorlin
from quorlin.testing import assert_implements
from conftest import SOURCE_DIR

PAPER = r"\frac{1}{n}\sum_{i=1}^{n} (y_i - p_i)^2"

# A test file as a user writes it: the paper's formula, a NumPy function that
# computes it (read, never run: NumPy need not be installed) and a loop with
# a slip, the error doubled instead of squared.
USER_TESTS = textwrap.dedent('''
    from __future__ import annotations  # np.ndarray is never looked up

    from quorlin.testing import assert_implements

    PAPER = r"\\frac{1}{n}\\sum_{i=1}^{n} (y_i - p_i)^2"


    def mse(y: np.ndarray, p: np.ndarray) -> float:
        return np.mean((y - p) ** 2)


    def mse_slip(y, p):
        total = 0.0
        for i in range(len(y)):
            total += (y[i] - p[i]) * 2
        return total / len(y)


    def test_mse():
        assert_implements(PAPER, mse, readings=["IMPLICIT_PRODUCT"], rename={"n_y": "n"})


    def test_mse_slip():
        assert_implements(PAPER, mse_slip, readings=["IMPLICIT_PRODUCT"], rename={"n_y": "n"})
''')

# What pytest shows of the slip's failure, line for line after its "E" prefix.
SLIP_MESSAGE = [
    "AssertionError: the code does not implement the paper's formula: DIVERGED",
    "assert DIVERGED in (EXACT_EQUALITY, ALGEBRAIC_EQUALITY)",
    " +  where DIVERGED = verify_code(paper, mse_slip, readings=['IMPLICIT_PRODUCT'], rename={'n_y': 'n'}).status",
    r"  paper:     \frac{1}{n}\sum_{i=1}^{n} (y_i - p_i)^2",
    r"    read as: \frac{1}{n}·\left(\sum_{i=1}^{n} \left(y_{i}-p_{i}\right)^2\right)",
    "  code:      function mse_slip, source sha256 {digest}",
    r"    read as: \frac{\sum_{i=1}^{n} \left(y_{i}-p_{i}\right)·2}{n}",
    "  witness:   n = 3, p = [3.4375, -1.0625, -0.9375, -1.8125], y = [-0.8125, -3.1875, -3.3125, -0.0625]",
    "    paper:   141/32 = 4.40625",
    "    code:    -11/6, in [-1.8333333333333335, -1.8333333333333333]",
    "  readings:",
    r"    IMPLICIT_PRODUCT: \frac{1}{n}\sum_{i=1}^{n} (y_i - p_i)^2 read as \frac{1}{n}·\sum_{i=1}^{n} (y_{i} - p_{i})^{2}",
    r"    BINDER_BODY: \sum_{i=1}^{n} (y_i - p_i)^2 read as a sum whose body, (y_{i} - p_{i})^{2}, runs to the end of "
    "the formula",
    "  decisions:",
    "    LENGTH: line 3: `len(y)` read as the free name n_y",
    "    INDEX_CONVENTION: line 3: for i in range(len(y)) read with i from 1: Python's index i is i - 1",
    "    LENGTH: line 5: `len(y)` read as the free name n_y",
    "  also resting on:",
    "    NAMES_RENAMED_BY_CALLER: n_y=n",
    "    RECONSTRUCTION ALGORITHMIC_REALIZATION_RECONSTRUCTED: the code computes the extracted formula in floating "
    "point: the verdict holds over the reals (assumptions: recorded accumulation order; obligations: "
    "FLOATING_REDUCTION_ERROR_BOUND; relations: ALGORITHMICALLY_REALIZED_BY)",
]


def test_a_right_implementation_passes_and_a_slip_fails_with_its_message_in_a_pytest_run(tmp_path):
    test_file = tmp_path / "test_user.py"
    test_file.write_text(USER_TESTS, encoding="utf-8")
    environment = dict(os.environ, PYTHONPATH=str(SOURCE_DIR / "python"), PYTHONDONTWRITEBYTECODE="1")
    done = subprocess.run([sys.executable, "-m", "pytest", "-q", "-p", "no:cacheprovider", str(test_file)],
                          capture_output=True, text=True, env=environment, cwd=tmp_path)
    assert done.returncode == 1, done.stdout + done.stderr
    output = done.stdout.splitlines()
    assert output[-1].startswith("1 failed, 1 passed")
    assert any(line.startswith("FAILED test_user.py::test_mse_slip - AssertionError: the code does not")
               for line in output)
    # The message, as pytest prints it: each line after "E" and spaces.
    shown = [line[1:].strip(" ") if line.startswith("E ") else None for line in output]
    first = shown.index(SLIP_MESSAGE[0])
    digest = next(line for line in output if "source sha256" in line).rsplit(" ", 1)[1]
    expected = [line.replace("{digest}", digest).strip(" ") for line in SLIP_MESSAGE]
    assert shown[first:first + len(expected)] == expected
    # pytest points at the user's own line, not into the package.
    assert [line.split() for line in output if line.startswith(">")] == [
        [">", "assert_implements(PAPER,", "mse_slip,", 'readings=["IMPLICIT_PRODUCT"],', 'rename={"n_y":', '"n"})']]
    assert "testing.py" not in done.stdout


# A verdict of each status: passing only when proven.
VERDICTS = [
    ("EXACT_EQUALITY", r"\frac{a+b}{2}", "def f(a, b):\n    return (b + a) / 2\n", {}),
    ("ALGEBRAIC_EQUALITY", r"\frac{x^2-1}{x-1}", "def f(x):\n    return x + 1\n", {}),
    ("DIVERGED", r"\frac{a+b}{2}", "def f(a, b):\n    return (b - a) / 2\n", {}),
    ("UNRESOLVED", "f(x)", "def f(x):\n    return g(x)\n", {"functions": ["f", "g"]}),
]


@pytest.mark.parametrize("status, paper, code, options", VERDICTS, ids=[row[0] for row in VERDICTS])
def test_each_status_passes_only_when_proven(ctx, status, paper, code, options):
    if status in ("EXACT_EQUALITY", "ALGEBRAIC_EQUALITY"):
        result = assert_implements(paper, code, ctx=ctx, **options)
        assert result.status.name == status and result.proven_equal
        return
    with pytest.raises(AssertionError) as failed:
        assert_implements(paper, code, ctx=ctx, **options)
    lines = str(failed.value).splitlines()
    assert lines[0] == f"the code does not implement the paper's formula: {status}"
    assert lines[1] == f"assert {status} in (EXACT_EQUALITY, ALGEBRAIC_EQUALITY)"
    assert lines[3] == f"  paper:     {paper}"
    assert lines[5].startswith("  code:      function f, source sha256 ")
    if status == "DIVERGED":
        assert lines[7:10] == ["  witness:   a = 1.25, b = 1.5625", "    paper:   45/32 = 1.40625",
                               "    code:    5/32 = 0.15625"]
    else:
        assert "  nothing claimed:" in lines and not any(line.startswith("  witness:") for line in lines)


def test_code_that_cannot_be_read_raises_its_refusal_not_an_assertion(ctx):
    with pytest.raises(quorlin.ExtractionRefused) as refused:
        assert_implements("x", "def f(x):\n    x[0] = 1\n    return x[1]\n", ctx=ctx)
    assert refused.value.rule == "MUTATION"
    with pytest.raises(quorlin.PaperTexRefused):
        assert_implements("p(1-p)", "def f(p):\n    return p\n", readings=["SUBSCRIPT_NAME"], ctx=ctx)
