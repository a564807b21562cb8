"""quorlin.testing.assert_implements in a real pytest run: a right
implementation passes, a slip fails with the verdict, the witness, what the
code was read as and every reading and decision; and each status passes or
fails as proven equality says."""

import inspect
import os
import re
import subprocess
import sys

import pytest

import quorlin
from quorlin.testing import assert_implements
from conftest import SOURCE_DIR, fenced


def page_section() -> str:
    page = (SOURCE_DIR / "docs" / "python.md").read_text(encoding="utf-8")
    section = page[page.index("\n## Verdicts in tests\n"):]
    return section[:section.index("\n## ", 1)]


def run_pytest(tmp_path, test_file_text: str) -> subprocess.CompletedProcess:
    """A pytest of its own run on the test file, as a user runs one."""
    test_file = tmp_path / "test_mse.py"
    test_file.write_text(test_file_text, encoding="utf-8")
    environment = dict(os.environ, PYTHONPATH=str(SOURCE_DIR / "python"), PYTHONDONTWRITEBYTECODE="1",
                       COLUMNS="200")
    return subprocess.run([sys.executable, "-m", "pytest", "-q", "-p", "no:cacheprovider", str(test_file)],
                          capture_output=True, text=True, env=environment, cwd=tmp_path)


def test_a_right_implementation_passes_and_a_slip_fails_with_the_message_the_page_shows(tmp_path):
    section = page_section()
    done = run_pytest(tmp_path, fenced(section, "python"))
    assert done.returncode == 1, done.stdout + done.stderr
    output = done.stdout.splitlines()
    assert output[-1].startswith("1 failed, 1 passed")
    assert any(line.startswith("FAILED test_mse.py::test_mse_slip - AssertionError: the code does not")
               for line in output)
    # The message as pytest prints it, each line after its "E" and 7 spaces,
    # is the page's, byte for byte.
    shown = [line for line in output if line.startswith("E ")]
    assert all(line.startswith("E       ") for line in shown)
    message = [line[len("E       "):] for line in shown]
    assert "\n".join(message) + "\n" == fenced(section, "text")
    # Its parts: the verdict, the assertion and its where, the two formulas,
    # the witness and both values, each reading and each decision.
    assert message[:3] == [
        "AssertionError: the code does not implement the paper's formula: DIVERGED",
        "assert DIVERGED in (EXACT_EQUALITY, ALGEBRAIC_EQUALITY)",
        " +  where DIVERGED = verify_code(paper, mse_slip, readings=['IMPLICIT_PRODUCT'], rename={'n_y': 'n'}).status"]
    assert message[3] == r"  paper:     \frac{1}{n}\sum_{i=1}^{n} (y_i - p_i)^2"
    assert message[5].startswith("  code:      function mse_slip, source sha256 ")
    assert message[6] == r"    read as: \frac{\sum_{i=1}^{n} \left(y_{i}-p_{i}\right)·2}{n}"
    assert message[7].startswith("  witness:   n = 3, p = [") and message[8].startswith("    paper:   ")
    assert message[9].startswith("    code:    ")
    assert [line for line in message if not line.startswith("    ")][6:] == [
        "  readings:", "  decisions:", "  also resting on:"]
    assert sum(line.startswith("    INDEX_CONVENTION: line ") for line in message) == 1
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


def test_the_options_listed_are_every_keyword_of_verify_code():
    keywords = [name for name, parameter in inspect.signature(quorlin.Context.verify_code).parameters.items()
                if parameter.kind is inspect.Parameter.KEYWORD_ONLY]
    docstring = " ".join((assert_implements.__doc__ or "").split())
    listed = re.search(r"``options`` its keywords \(([^)]*)\)", docstring)
    assert listed is not None
    assert re.findall(r"``(\w+)``", listed.group(1)) == keywords
    on_page = re.search(r"`options` its keywords \(([^)]*)\)", " ".join(page_section().split()))
    assert on_page is not None
    assert re.findall(r"`(\w+)`", on_page.group(1)) == keywords
