"""The package's modules import one way: read from their syntax trees, no
module imports, at its top, inside a function or under TYPE_CHECKING, a
module that imports it back, none imports a layer above its own, and none
reaches down to hook itself into a layer below (an attribute or item set on
what it imported from one, or one of its objects handed down to a lower
layer's function), a call upward the import graph would not show."""

import ast
from pathlib import Path

import pytest
import quorlin

PACKAGE = Path(quorlin.__file__).resolve().parent

# The layers, lowest first (docs/python.md#the-packages-layers): a module
# imports only from its own layer or those below.
LAYERS = (
    ("quorlin.errors", "quorlin._functions", "quorlin._library", "quorlin._paper_tex", "quorlin._display",
     "quorlin._floating_point", "quorlin._handles", "quorlin._assumption_texts"),
    ("quorlin._api", "quorlin._verify"),
    ("quorlin._extract", "quorlin._paper_readings"),
    ("quorlin._code_witness", "quorlin._code_reading", "quorlin._code_verdict", "quorlin.testing"),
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


def bound_names(name: str, path: Path, known: dict) -> dict:
    """The names ``name`` binds by importing, each to the module of the
    package it comes from (the module itself, or the one defining it)."""
    package = name if path.name == "__init__.py" else name.rpartition(".")[0]
    bound = {}
    for node in ast.walk(ast.parse(path.read_text(encoding="utf-8"))):
        if isinstance(node, ast.Import):
            for alias in node.names:
                if alias.name in known:
                    bound[alias.asname or alias.name.split(".")[0]] = alias.name if alias.asname else \
                        alias.name.split(".")[0]
        elif isinstance(node, ast.ImportFrom):
            base = node.module or ""
            if node.level:
                anchor = package.split(".")[:len(package.split(".")) - node.level + 1]
                base = ".".join(anchor + ([base] if base else []))
            for alias in node.names:
                target = f"{base}.{alias.name}" if f"{base}.{alias.name}" in known else base
                while target and target not in known:
                    target = target.rpartition(".")[0]
                if target and target != name:
                    bound[alias.asname or alias.name] = target
    return bound


def _root(node: ast.AST):
    """The name an attribute, item or call chain starts from; None for none."""
    while isinstance(node, (ast.Attribute, ast.Subscript, ast.Call)):
        node = node.func if isinstance(node, ast.Call) else node.value
    return node.id if isinstance(node, ast.Name) else None


def hooks(name: str, path: Path, known: dict, layer_of) -> list:
    """Where ``name`` hooks itself into a layer below its own: an attribute
    or item assigned or deleted (or set with setattr) on a name imported
    from a lower layer, and a lower layer's function called with a name
    imported from a layer above that function's."""
    bound = bound_names(name, path, known)
    own = layer_of(name)

    def lower(target: ast.AST):
        source = bound.get(_root(target))
        return source if source is not None and layer_of(source) < own else None

    found = []
    for node in ast.walk(ast.parse(path.read_text(encoding="utf-8"))):
        targets = []
        if isinstance(node, (ast.Assign, ast.Delete)):
            targets = node.targets
        elif isinstance(node, (ast.AugAssign, ast.AnnAssign)):
            targets = [node.target]
        for target in targets:
            for part in ast.walk(target):
                if isinstance(part, (ast.Attribute, ast.Subscript)) and lower(part.value):
                    found.append((node.lineno, f"sets {ast.unparse(part)} of {lower(part.value)}"))
                    break
        if not isinstance(node, ast.Call):
            continue
        if isinstance(node.func, ast.Name) and node.func.id in ("setattr", "delattr") and node.args \
                and lower(node.args[0]):
            found.append((node.lineno, f"{node.func.id} on {lower(node.args[0])}"))
            continue
        callee = lower(node.func)
        if callee is None:
            continue
        for argument in [*node.args, *(keyword.value for keyword in node.keywords)]:
            source = bound.get(_root(argument))
            if source is not None and layer_of(source) > layer_of(callee):
                found.append((node.lineno, f"hands {ast.unparse(argument)} of {source} to {callee}"))
    return found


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


def test_no_module_hooks_itself_into_a_layer_below():
    known = modules(PACKAGE)
    found = {name: hooks(name, path, known, layer) for name, path in known.items()}
    assert {name: places for name, places in found.items() if places} == {}


@pytest.mark.parametrize("hook", [
    "core.Context.verify_code = verify\n",
    "core.VERDICTS['code'] = verify\n",
    "setattr(core.Context, 'verify_code', verify)\n",
    "Context.verify_code = verify\n",
    "core.attach(verify)\n",
    "attach(verify=verify)\n",
])
def test_a_hook_into_a_lower_layer_is_found(tmp_path, hook):
    # The package's top module attaches its front end's verify to the core,
    # which then calls upward through what was attached: the imports alone
    # run one way.
    root = tmp_path / "hooked"
    root.mkdir()
    (root / "core.py").write_text("VERDICTS = {}\n\ndef attach(verify):\n    VERDICTS['code'] = verify\n\n"
                                  "class Context:\n    pass\n")
    (root / "front.py").write_text("from .core import Context\n\ndef verify(ctx: Context):\n    return ctx\n")
    (root / "__init__.py").write_text("from . import core\nfrom .core import Context, attach\n"
                                      "from .front import verify\n" + hook)
    known = modules(root)
    order = {"hooked.core": 0, "hooked.front": 1, "hooked": 2}
    assert circle(graph(root)) == []
    assert hooks("hooked", known["hooked"], known, order.__getitem__) != []
    # The front end extending the core's Context is no hook.
    (root / "__init__.py").write_text("from . import core\n\nclass Context(core.Context):\n"
                                      "    __doc__ = core.Context.__doc__\n")
    assert hooks("hooked", known["hooked"], known, order.__getitem__) == []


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
