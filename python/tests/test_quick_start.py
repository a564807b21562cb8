"""The Python examples print what their C twins print, and the README's
first example prints what the README shows."""

import doctest
import os
import subprocess
import sys

import quorlin
from conftest import SOURCE_DIR, fenced, program


def printed_by_both(variable: str, name: str):
    """What the C program the build made and examples/NAME.py print."""
    from_c = subprocess.run([str(program(variable, name))], capture_output=True, check=True)
    environment = dict(os.environ, PYTHONPATH=str(SOURCE_DIR / "python"))
    from_python = subprocess.run([sys.executable, str(SOURCE_DIR / "examples" / f"{name}.py")],
                                 capture_output=True, env=environment)
    assert from_python.returncode == 0, from_python.stderr.decode()
    return from_c.stdout, from_python.stdout


def test_the_python_quick_start_prints_what_the_c_quick_start_prints():
    from_c, from_python = printed_by_both("QUORLIN_VERIFY_PAIR", "verify_pair")
    assert from_python == from_c
    # Two statuses, their evidence and a kernel response.
    assert from_c.count(b"\n") == 5
    assert from_c.startswith(b"status 1\n")


def test_the_name_pairing_example_prints_what_its_c_twin_prints():
    from_c, from_python = printed_by_both("QUORLIN_NAME_PAIRING", "name_pairing")
    assert from_python == from_c
    # The pairing the first verdict rests on, then the renaming the second rests on.
    assert from_c.splitlines()[:2] == [b"status 1", b'["FREE_NAMES_PAIRED_BY_ORDER: a=rate_b, b=rate_a"]']
    assert from_c.splitlines()[3:5] == [b"status 2", b'["NAMES_RENAMED_BY_CALLER: rate_a=a, rate_b=b"]']


def test_the_verify_code_example_is_quoted_whole_and_prints_what_the_page_shows():
    page = (SOURCE_DIR / "docs" / "python.md").read_text(encoding="utf-8")
    section = page[page.index("\n## Verifying code\n"):]
    section = section[:section.index("\n## ", 1)]
    example = SOURCE_DIR / "examples" / "verify_code.py"
    assert fenced(section, "python") == example.read_text(encoding="utf-8")
    environment = dict(os.environ, PYTHONPATH=str(SOURCE_DIR / "python"))
    printed = subprocess.run([sys.executable, str(example)], capture_output=True, env=environment)
    assert printed.returncode == 0, printed.stderr.decode()
    assert printed.stdout.decode() == fenced(section, "text")
    lines = printed.stdout.decode().splitlines()
    # The NumPy function equal, the slip diverged at its witness, the mutation refused.
    assert [line for line in lines if not line.startswith(" ")] == [
        "EXACT_EQUALITY", "DIVERGED", "refused MUTATION - line 3, column 4: y[0] = 0.0 mutates parameter y; "
        "compute the new values under a name of their own and return them, leaving the arguments as they are"]
    assert sum(line.startswith("  witness {") for line in lines) == 1


def test_the_readmes_first_example_prints_what_the_readme_shows(tmp_path):
    readme = (SOURCE_DIR / "README.md").read_text(encoding="utf-8")
    front = readme[:readme.index("\n## ")]
    # The first screen: the road from a paper's formula to a verdict, before
    # any section, its example the README's first block.
    assert readme.index("```") == readme.index("```python\n") < 1000
    example = fenced(front, "python")
    assert example.count("verify_code(") == 1 and "np.mean" in example and "\\frac{1}{n}\\sum" in example
    script = tmp_path / "mse.py"
    script.write_text(example, encoding="utf-8")
    environment = dict(os.environ, PYTHONPATH=str(SOURCE_DIR / "python"))
    printed = subprocess.run([sys.executable, str(script)], capture_output=True, env=environment, cwd=tmp_path)
    assert printed.returncode == 0, printed.stderr.decode()
    assert printed.stdout.decode() == fenced(front, "text")
    # The verdict, then what it rests on, each named in the prose after it.
    lines = printed.stdout.decode().splitlines()
    assert lines[0] == "EXACT_EQUALITY" and all(line.startswith("  ") for line in lines[1:])
    assert [line.split(":")[0].strip() for line in lines[1:]] == [
        "NAMES_RENAMED_BY_CALLER", "READING IMPLICIT_PRODUCT", "READING BINDER_BODY", "EXTRACTED",
        "EXTRACTION NUMPY_REDUCTION", "RECONSTRUCTION ALGORITHMIC_REALIZATION_RECONSTRUCTED"]


def test_the_packages_docstring_example_runs_as_it_reads():
    assert doctest.testmod(quorlin, extraglobs={"quorlin": quorlin}).failed == 0
