"""The families of the code reader and of the paper readings reach one
another through ``self`` only, and every method one family calls on another
is declared, typed, on the base they share: read from the modules' syntax
trees."""

import ast
from pathlib import Path

import pytest
import quorlin

PACKAGE = Path(quorlin.__file__).resolve().parent

# Each package of families: its folder, the module of the base and the base.
BASES = [("_extract", "base", "ReaderBase"), ("_paper_readings", "writer", "Writer")]


def _declarations(body):
    """The functions a class body declares under ``if TYPE_CHECKING:``."""
    return [item for statement in body if isinstance(statement, ast.If) and "TYPE_CHECKING" in ast.unparse(statement.test)
            for item in statement.body if isinstance(item, ast.FunctionDef)]


def _families(folder, base):
    """Each family's module, class and the methods it defines, and the base's
    class."""
    families, base_class = [], None
    for path in sorted((PACKAGE / folder).glob("*.py")):
        for node in ast.parse(path.read_text(encoding="utf-8")).body:
            if not isinstance(node, ast.ClassDef):
                continue
            if node.name == base:
                base_class = node
            elif any(isinstance(b, ast.Name) and b.id == base for b in node.bases):
                families.append((path.stem, node))
    return families, base_class


def _typed(function):
    arguments = function.args
    parameters = [*arguments.posonlyargs, *arguments.args, *arguments.kwonlyargs][1:]  # self aside
    if any(isinstance(d, ast.Name) and d.id == "staticmethod" for d in function.decorator_list):
        parameters = [*arguments.posonlyargs, *arguments.args, *arguments.kwonlyargs]
    annotations = [p.annotation for p in parameters] + [function.returns]
    return all(a is not None and "Any" not in ast.unparse(a) for a in annotations)


@pytest.mark.parametrize("folder, module, base", BASES)
def test_each_method_a_family_calls_on_another_is_declared_typed_on_the_base(folder, module, base):
    families, base_class = _families(folder, base)
    assert base_class is not None and len(families) >= 8
    defined = {}
    for name, family in families:
        for item in family.body:
            if isinstance(item, ast.FunctionDef):
                defined.setdefault(item.name, set()).add(name)
    declared = {function.name: function for function in _declarations(base_class.body)}
    own = {item.name for item in base_class.body if isinstance(item, ast.FunctionDef)}
    undeclared = []
    for name, family in families:
        assert _declarations(family.body) == [], f"{name} declares for itself what the base should"
        called = {node.attr for node in ast.walk(family) if isinstance(node, ast.Attribute)
                  and isinstance(node.value, ast.Name) and node.value.id == "self"}
        for method in sorted(called - own):
            if method in defined and name not in defined[method] and method not in declared:
                undeclared.append((name, method))
    assert undeclared == []
    # Each declaration is of a method a family defines, and states its types.
    assert [name for name in declared if name not in defined] == []
    assert [name for name, function in declared.items() if not _typed(function)] == []
