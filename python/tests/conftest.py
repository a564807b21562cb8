"""Shared set-up of the package's tests: the package under test is the one
beside these tests, and the library is the one QUORLIN_LIBRARY names (ctest
passes the build's own)."""

import os
import sys
from pathlib import Path

import pytest

SOURCE_DIR = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(SOURCE_DIR / "python"))

import quorlin  # noqa: E402


def program(variable: str, default: str) -> Path:
    """A program the build made, named by ctest's environment or found in
    build/; the test is skipped when there is none."""
    path = Path(os.environ.get(variable) or SOURCE_DIR / "build" / default)
    if not path.exists():
        pytest.skip(f"{path} is not built (set {variable})")
    return path


def table_on_page(page: str, header: str) -> list:
    """The lines of the table under ``header`` on docs/``page``."""
    lines = (SOURCE_DIR / "docs" / page).read_text(encoding="utf-8").splitlines()
    start = lines.index(header)
    end = start
    while end < len(lines) and lines[end].startswith("|"):
        end += 1
    return lines[start:end]


def fenced(section: str, info: str) -> str:
    """The lines of the first block fenced as ```INFO in the text."""
    start = section.index(f"```{info}\n") + len(f"```{info}\n")
    return section[start:section.index("```\n", start)]


@pytest.fixture
def ctx():
    with quorlin.Context() as context:
        yield context
