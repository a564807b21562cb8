"""The package's modules import one way: read from their syntax trees, no
module imports, at its top, inside a function or under TYPE_CHECKING, a
module that imports it back, and none imports a layer above its own."""

import ast
from pathlib import Path

import pytest
import quorlin

PACKAGE = Path(quorlin.__file__).resolve().parent

# The layers, lowest first (docs/python.md#the-packages-layers): a module
# imports only from its own layer or those below.
LAYERS = (
    ("quorlin.errors", "quorlin._functions", "quorlin._library", "quorlin._paper_tex", "quorlin._display",
     "quorlin._floating_point"),
    ("quorlin._api",),
    ("quorlin._extract", "quorlin._paper_readings"),
    ("quorlin._code_verdict", "quorlin.testing"),
    ("quorlin",),
)


def modules(root: Path) -> dict:
    """Each module of the package at ``root`` by its dotted name."""
    found = {}
    for path in sorted(root.rglob("*.py")):
        parts = list(path.relative_to(root.parent).with_suffix("").parts)
        if parts[-1] == "__init__":
            parts.pop()
        found[".".join(parts)] = path
    return found


def imports(name: str, path: Path, known: dict) -> set:
    """The package's modules ``name`` imports anywhere in its text."""
    package = name if path.name == "__init__.py" else name.rpartition(".")[0]
    edges = set()
    for node in ast.walk(ast.parse(path.read_text(encoding="utf-8"))):
        if isinstance(node, ast.Import):
            targets = [alias.name for alias in node.names]
        elif isinstance(node, ast.ImportFrom):
            base = node.module or ""
            if node.level:
                anchor = package.split(".")[:len(package.split(".")) - node.level + 1]
                base = ".".join(anchor + ([base] if base else []))
            # "from . import x" names the module x where x is one.
            targets = [f"{base}.{alias.name}" if f"{base}.{alias.name}" in known else base for alias in node.names]
        else:
            continue
        for target in targets:
            while target and target not in known:
                target = target.rpartition(".")[0]
            if target and target != name:
                edges.add(target)
    return edges


def graph(root: Path) -> dict:
    known = modules(root)
    return {name: imports(name, path, known) for name, path in known.items()}


def circle(edges: dict) -> list:
    """An import circle, as the modules around it; empty when there is none."""
    state = {}

    def visit(name: str, path: list) -> list:
        state[name] = "open"
        for target in sorted(edges.get(name, ())):
            if state.get(target) == "open":
                return path[path.index(target):] + [target]
            if target not in state:
                found = visit(target, path + [target])
                if found:
                    return found
        state[name] = "done"
        return []

    for name in sorted(edges):
        if name not in state:
            found = visit(name, [name])
            if found:
                return found
    return []


def layer(name: str) -> int:
    for index, members in enumerate(LAYERS):
        if any(name == member or name.startswith(member + ".") for member in members if member != "quorlin"):
            return index
    assert name == "quorlin", f"{name} stands in no layer: add it to LAYERS and to docs/python.md"
    return len(LAYERS) - 1


def test_the_package_has_no_import_circle():
    edges = graph(PACKAGE)
    # The graph is the package's: its front ends and its core import.
    assert "quorlin._api" in edges["quorlin._code_verdict"]
    assert "quorlin._api" in edges["quorlin._extract"] and "quorlin._api" in edges["quorlin._paper_readings"]
    assert circle(edges) == []


def test_no_module_imports_a_layer_above_its_own():
    upward = [(name, target) for name, targets in graph(PACKAGE).items() for target in sorted(targets)
              if layer(target) > layer(name)]
    assert upward == []


@pytest.mark.parametrize("where", ["top", "function", "type_checking"])
def test_a_circle_is_found_wherever_the_import_stands(tmp_path, where):
    # A package whose core imports its front end back, at its top, inside
    # a function, or only for type checking.
    root = tmp_path / "layered"
    (root / "front").mkdir(parents=True)
    (root / "__init__.py").write_text("from .front import read\n")
    (root / "front" / "__init__.py").write_text("from .reader import read\n")
    (root / "front" / "reader.py").write_text("from ..core import Formula\n\ndef read():\n    return Formula()\n")
    back = {"top": "from .front.reader import read\n",
            "function": "def verify():\n    from .front import reader\n    return reader.read()\n",
            "type_checking": "from typing import TYPE_CHECKING\nif TYPE_CHECKING:\n    from . import front\n"}[where]
    (root / "core.py").write_text(back + "class Formula:\n    pass\n")
    found = circle(graph(root))
    assert found[0] == found[-1] and "layered.core" in found
