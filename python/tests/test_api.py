"""The parts of results and functions read as the C interface gives them."""

import doctest
import json

import pytest
import quorlin

X = {"op": "FreeVariable", "name": "x"}
Y = {"op": "FreeVariable", "name": "y"}
Z = {"op": "FreeVariable", "name": "z"}


def test_a_result_gives_every_part_the_c_result_exposes(ctx):
    result = ctx.verify_pair(r"\frac{a+b}{2}", r"\frac{b-a}{2}")
    whole = result.json
    assert result.status is quorlin.Status.DIVERGED and whole["status"] == "DIVERGED"
    assert result.to_json() == json.dumps(whole, separators=(",", ":"), ensure_ascii=False)
    assert result.evidence == whole["evidence"] and result.evidence[1]["kind"] == "POINT_EVALUATION_WITNESS"
    assert result.assumptions == whole["assumptions"] == []
    assert result.diagnostics == whole["diagnostics"]
    assert result.error is None and result.range is None and result.error_json() == "null"
    assert result.theory.ir == whole["theory"]["ir"]
    assert result.implementation.semantic_hash == whole["implementation"]["semantic_hash"]
    assert "\\item[Status] \\texttt{DIVERGED}" in result.tex
    assert result.theory_function().evaluate(a=1, b=3) == 2.0
    assert result.implementation_function().evaluate({"a": 1, "b": 3}) == 1.0
    assert result.error_function() is None and result.range_lower_function() is None
    assert result.range_upper_function() is None
    bundle = result.audit_bundle(environment={"os": "linux"}, artifact_lineage='{"step":1}')
    assert bundle["result"]["status"] == "DIVERGED" and bundle["schema_version"] == "1.0"
    assert bundle["environment"] == {"os": "linux"} and bundle["artifact_lineage"] == {"step": 1}
    assert bundle["source_context"] == {} and len(bundle["payload_hash"]) == 64
    assert result.audit_bundle_json(ctx=ctx) == result.audit_bundle_json()


def test_a_lone_formula_and_an_audit_are_unresolved(ctx):
    lone = ctx.verify("x + 1")
    assert lone.status is quorlin.Status.UNRESOLVED
    assert lone.diagnostics == ["verification requires an independent theory and implementation"]
    assert lone.json["tex"] == "x+1.0" and lone.theory is None
    for audit in (ctx.audit_ir(X), ctx.audit_project_ir(json.dumps(X))):
        assert audit.status is quorlin.Status.UNRESOLVED
        assert audit.diagnostics == ["IR parsed and canonicalized; independent theory is required"]
        assert audit.json["tex"] == "x"
    assert ctx.verify("x", "x").status is quorlin.Status.EXACT_EQUALITY


def test_formulas_read_from_tex_and_ir_agree(ctx):
    from_tex = quorlin.Formula.from_tex("x + y")
    from_ir = quorlin.Formula.from_ir({"op": "Add", "args": [X, Y]}, ctx)
    assert from_tex.ir == from_ir.ir == {"args": [X, Y], "op": "Add"}
    assert from_tex.semantic_hash == from_ir.semantic_hash
    assert json.loads(from_tex.to_json())["semantic_hash"] == from_tex.semantic_hash
    assert from_tex.to_tex() == "x+y" and from_tex._repr_latex_() == "$x+y$"
    assert ctx.verify_pair(from_tex, from_ir).status is quorlin.Status.EXACT_EQUALITY


def test_functions_evaluate_inspect_and_substitute(ctx):
    function = quorlin.Function.from_ir({"op": "Multiply", "args": [X, Y]},
                                        {"assumptions": ["x > 0"], "provenance": {"paper": 1}}, ctx)
    assert function.evaluate({"x": 3, "y": 4}) == 12.0
    assert function.evaluate_json('{"x":3,"y":4}', ctx) == "12.0"
    summary = function.inspect()
    assert summary["variables"] == ["x", "y"] and summary["assumptions"] == ["x > 0"]
    assert json.loads(function.inspect_json()) == summary
    half = function.substitute({"y": 0.5}, ctx)
    assert half.evaluate(x=8) == 4.0
    assert function.evaluate(x=1, y=1) == 1.0  # unchanged
    again = quorlin.Function.from_json(half.to_json(), ctx)
    assert again.to_json() == half.to_json() and again.json == half.json
    assert repr(function) == f"<quorlin.Function {function.to_tex()!r}>"
    with pytest.raises(quorlin.UnresolvedError):
        function.evaluate(x=1)


def test_a_status_prints_as_its_name_and_formats_as_its_code(ctx, capsys):
    status = ctx.verify_pair(r"\frac{a+b}{2}", r"\frac{b-a}{2}").status
    print(status)
    assert capsys.readouterr().out == "DIVERGED\n"
    assert str(status) == f"{status}" == "%s" % status == "DIVERGED"
    assert f"{status:d}" == "%d" % status == "2" and f"{status:03d}" == "002"
    assert f"{status:>10}|" == "  DIVERGED|" and repr(status) == "<Status.DIVERGED: 2>"
    assert [str(each) for each in quorlin.Status] == ["EXACT_EQUALITY", "DIVERGED", "UNRESOLVED", "ALGEBRAIC_EQUALITY"]
    assert json.dumps({"status": status}) == '{"status": 2}'


def test_a_results_notebook_latex_is_one_formula_holding_its_status(ctx):
    pair = ctx.verify_pair("x + y", "y + x")._repr_latex_()
    assert pair == r"$x+y \text{ against } y+x \text{: } \mathrm{EXACT\_EQUALITY}$"
    lone = ctx.verify("x + 1")._repr_latex_()
    assert lone == r"$x+1.0 \text{: } \mathrm{UNRESOLVED}$"
    slip = ctx.verify_pair(r"\frac{a+b}{2}", r"\frac{b-a}{2}")._repr_latex_()
    assert slip.endswith(r" \text{: } \mathrm{DIVERGED}$") and slip.count("$") == 2


# One verdict of each status: a Result has no truth value, whichever it is.
VERDICTS = [
    (quorlin.Status.EXACT_EQUALITY, lambda ctx: ctx.verify_pair("x + y", "y + x")),
    (quorlin.Status.ALGEBRAIC_EQUALITY, lambda ctx: ctx.verify_pair(r"\frac{x^2-1}{x-1}", "x+1")),
    (quorlin.Status.DIVERGED, lambda ctx: ctx.verify_pair("x - y", "y - x")),
    (quorlin.Status.UNRESOLVED, lambda ctx: ctx.verify("x + 1")),
]


@pytest.mark.parametrize("status, verdict", VERDICTS, ids=[row[0].name for row in VERDICTS])
def test_a_result_has_no_truth_value_and_names_the_members_that_answer(ctx, status, verdict):
    result = verdict(ctx)
    assert result.status is status
    message = ("the truth value of a quorlin.Result is ambiguous: use result.proven_equal (True for EXACT_EQUALITY "
               f"and ALGEBRAIC_EQUALITY) or result.status (this one is {status.name})")
    for ask in (bool, lambda r: not r, lambda r: 1 if r else 0, lambda r: r and True):
        with pytest.raises(TypeError) as refused:
            ask(result)
        assert str(refused.value) == message
    with pytest.raises(TypeError, match="ambiguous"):
        assert result
    assert result.proven_equal is (status in (quorlin.Status.EXACT_EQUALITY, quorlin.Status.ALGEBRAIC_EQUALITY))
    # A closed result still refuses, without a status to name.
    result.close()
    with pytest.raises(TypeError, match=r"or result\.status$"):
        bool(result)


# A formula and its free names: sorted, a bound variable left out, an indexed
# value's name kept (the names verify_pair's rename may map).
FREE_NAMES = [
    ("x + y", ("x", "y")),
    ("y·x + x", ("x", "y")),
    (r"\frac{\mathrm{rate\_b}}{a}", ("a", "rate_b")),
    ("2 + 3", ()),
    (r"\sum_{i=0}^{n} x_{i}", ("n", "x")),
    (r"\int_{0}^{T} t^2 \, dt", ("T",)),
    (r"σ·\sqrt{τ} + \pi", ("σ", "τ")),
    ({"op": "Add", "args": [{"op": "IndexedValue", "name": "w", "indices": [X]}, Y]}, ("w", "x", "y")),
]


@pytest.mark.parametrize("formula, names", FREE_NAMES)
def test_a_formula_lists_its_free_names(ctx, formula, names):
    read = (quorlin.Formula.from_ir if isinstance(formula, dict) else quorlin.Formula.from_tex)(formula, ctx)
    assert read.free_names == names
    assert isinstance(read.free_names, tuple)
    # Without indexed values they are the variables of the formula's function.
    if "IndexedValue" not in json.dumps(read.ir):
        assert list(names) == quorlin.Function.from_ir(read.ir, ctx=ctx).inspect()["variables"]


def test_an_evaluation_without_a_value_names_each_missing_name(ctx):
    product = quorlin.Function.from_ir({"op": "Multiply", "args": [X, {"op": "Add", "args": [Y, Z]}]}, ctx=ctx)
    cases = [({"x": 1}, ("y", "z")), ({"x": 1, "z": 2}, ("y",)), ({}, ("x", "y", "z"))]
    for bindings, missing in cases:
        with pytest.raises(quorlin.UnresolvedError) as raised:
            product.evaluate(bindings, ctx=ctx)
        error = raised.value
        # The library's text stays; the names follow on a line of their own.
        assert error.text == "QZ_STATUS_UNRESOLVED" and error.missing_names == missing
        plural = "s" if len(missing) > 1 else ""
        assert error.hint == (f"no value given for the free name{plural} {', '.join(missing)}: "
                              f"give {'each' if plural else 'it'} a value in the bindings")
        assert str(error) == f"{error.text}\n{error.hint}"
    # Keywords and JSON text count as bindings, and a parameter as a value.
    with pytest.raises(quorlin.UnresolvedError) as raised:
        product.evaluate(y=1)
    assert raised.value.missing_names == ("x", "z")
    with pytest.raises(quorlin.UnresolvedError) as raised:
        product.evaluate_json('{"z": 1}')
    assert raised.value.missing_names == ("x", "y")
    with pytest.raises(quorlin.UnresolvedError) as raised:
        product.substitute({"z": 2}, ctx).evaluate(x=1)
    assert raised.value.missing_names == ("y",)
    assert product.evaluate(x=2, y=1, z=2) == 6.0
    # Every value given: a failure of another kind names nothing.
    reciprocal = quorlin.Function.from_ir({"op": "Divide", "args": [{"op": "Constant", "value": 1}, X]}, ctx=ctx)
    with pytest.raises(quorlin.UnresolvedError) as raised:
        reciprocal.evaluate(x=0)
    assert raised.value.missing_names == () and raised.value.hint is None
    assert str(raised.value) == "QZ_STATUS_UNRESOLVED"


def test_a_result_shows_its_assumptions_in_its_repr(ctx):
    assert repr(ctx.verify_pair("x - y", "y - x")) == "<quorlin.Result DIVERGED>"
    renamed = ctx.verify_pair("a - b", "p - q", rename={"p": "a"})
    assert repr(renamed) == ("<quorlin.Result EXACT_EQUALITY (FREE_NAMES_PAIRED_BY_ORDER: b=q) "
                             "(NAMES_RENAMED_BY_CALLER: p=a)>")
    # A long assumption is cut, so the repr stays a line.
    long = ctx._with_caller_parts(renamed, assumptions=["READING " + "x" * 500])
    assert repr(long).endswith(" (READING " + "x" * 89 + "...)>")


def test_the_examples_in_the_docstrings_run():
    for module in (quorlin._api, quorlin._verify, quorlin._code_verdict):
        assert doctest.testmod(module, extraglobs={"quorlin": quorlin}).failed == 0, module.__name__
