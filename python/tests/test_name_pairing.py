"""Names paired by order: the assumption a verdict carries wherever it read
names of different spellings as one variable, the repr that shows it, and the
renaming with which a caller states the pairing instead."""

import copy
import json

import pytest
import quorlin

CODE = "FREE_NAMES_PAIRED_BY_ORDER: "
RENAMED = "NAMES_RENAMED_BY_CALLER: "


def var(name):
    return {"op": "FreeVariable", "name": name}


def node(op, *args):
    return {"op": op, "args": list(args)}


RATES = node("Subtract", var("rate_b"), var("rate_a"))

# Theory, implementation, status, and what the entry lists after its code
# ("" when there is none).
ROWS = [
    ("a - b", "a - b", "EXACT_EQUALITY", ""),
    ("x - y", "y - x", "DIVERGED", ""),
    (r"\sqrt{x}", node("Sqrt", var("x")), "ALGEBRAIC_EQUALITY", ""),
    ("1 + 2", "3", "ALGEBRAIC_EQUALITY", ""),
    (r"\sin(2)", r"2·\sin(1)·\cos(1)", "UNRESOLVED", ""),
    ("x", node("Add", var("x"), var("a")), "DIVERGED", ""),
    ("a - b", RATES, "EXACT_EQUALITY", "a=rate_b, b=rate_a"),
    (r"\frac{a}{b}", node("Divide", var("y"), var("x")), "EXACT_EQUALITY", "a=y, b=x"),
    ("a - b", node("Add", var("rate_a"), var("rate_b")), "DIVERGED", "a=rate_a, b=rate_b"),
    (r"\sqrt{x}", node("Sqrt", var("t")), "ALGEBRAIC_EQUALITY", "x=t"),
    (r"\sin(2·x)", r"2·\sin(a)·\cos(a)", "UNRESOLVED", "x=a"),
    ("a + b", node("Add", var("a"), var("z")), "EXACT_EQUALITY", "b=z"),
    ("x + y", node("Add", node("Multiply", var("x"), var("x")), var("q")), "DIVERGED", "y=q"),
    # Paired in the order the names first appear in the canonical forms.
    ("(a+b)·(c+d)", "(c+y)·(a+x)", "EXACT_EQUALITY", "b=x, d=y"),
    ("(a+b)·(c-d)", "(c+y)·(a-x)", "DIVERGED", "b=x, d=y"),
]

# Pairs whose semantic hashes agree, the names of one side alone met in
# another order than the other's, and what the entry lists: each is an exact
# equality, the names paired as the forms place them.
EQUAL_HASHES = [
    ("(a+b)·(c+d)", "(c+y)·(a+x)", "b=x, d=y"),
    ("(a+b)·(c+d)", "(x+c)·(y+a)", "b=y, d=x"),
    ("(a+b)·(c+d)", "(d+y)·(b+x)", "a=x, c=y"),
    ("(a-b)·(c-d)", "(c-y)·(a-x)", "b=x, d=y"),
    (r"\sin(a+b)·\sin(c+d)", r"\sin(c+y)·\sin(a+x)", "b=x, d=y"),
    ("(a+b)·(c+d)", "(p+q)·(r+s)", "a=p, b=q, c=r, d=s"),
]


@pytest.mark.parametrize("theory, implementation, paired", EQUAL_HASHES)
def test_pairs_whose_hashes_agree_are_answered_alike(ctx, theory, implementation, paired):
    result = ctx.verify_pair(theory, implementation)
    assert result.json["theory_hash"] == result.json["implementation_hash"]
    assert result.status is quorlin.Status.EXACT_EQUALITY
    assert result.assumptions == [CODE + paired]


@pytest.mark.parametrize("theory, implementation, status, paired", ROWS)
def test_every_road_names_the_pairs_exactly_where_names_were_paired(ctx, theory, implementation, status, paired):
    result = ctx.verify_pair(theory, implementation)
    expected = [CODE + paired] if paired else []
    assert result.status.name == status
    assert result.assumptions == result.json["assumptions"] == expected
    assert result.assumptions_json() == json.dumps(expected, separators=(",", ":"))
    assert ("\\subsection*{Assumptions}" in result.tex) == bool(paired)
    assert result.theory_function().inspect()["assumptions"] == expected
    bundle = result.audit_bundle()
    sealed = ctx.kernel({"kernel": "F", "operation": "AUDIT_BUNDLE", "result": result.json})["result"]
    assert bundle["result"]["assumptions"] == sealed["result"]["assumptions"] == expected
    assert bundle["payload_hash"] == sealed["payload_hash"]
    assert repr(result) == (f"<quorlin.Result {status} ({CODE}{paired})>" if paired else f"<quorlin.Result {status}>")


def test_a_stated_pairing_compares_the_pair_as_meant(ctx):
    meant = {"rate_a": "a", "rate_b": "b"}
    written = copy.deepcopy(RATES)
    stated = ctx.verify_pair("a - b", RATES, rename=meant)
    assert RATES == written  # the caller's IR is left as it was
    # The verdict rests on the caller's renaming, and says so.
    assert stated.status is quorlin.Status.DIVERGED and stated.assumptions == [RENAMED + "rate_a=a, rate_b=b"]
    assert stated.implementation.ir == node("Subtract", var("b"), var("a"))
    assert stated.evidence[1]["point"] == {"a": 1.25, "b": 1.5625}
    # A Formula is renamed as its IR would be, keeping its version.
    formula = quorlin.Formula.from_ir(RATES, ctx)
    assert ctx.verify_pair("a - b", formula, rename=meant).to_json() == stated.to_json()
    # Names are renamed all at once, so two may be swapped; TeX keeps its
    # version "1.0".
    swapped = ctx.verify_pair("a - b", "a - b", rename={"a": "b", "b": "a"})
    assert swapped.status is quorlin.Status.DIVERGED
    assert swapped.implementation.ir == node("Subtract", var("b"), var("a"))
    assert swapped.json["implementation"]["schema_version"] == "1.0"
    assert swapped.assumptions == [RENAMED + "a=b, b=a"]
    # A name the mapping leaves out keeps its spelling and is paired by order;
    # the library's pairing comes first.
    partly = ctx.verify_pair("a - b", RATES, rename={"rate_a": "a"})
    assert partly.status is quorlin.Status.DIVERGED
    assert partly.assumptions == [CODE + "b=rate_b", RENAMED + "rate_a=a"]
    # Indexed values are free names too.
    renamed = ctx.verify_pair(r"\sum_{i=0}^{n} x_{i}", r"\sum_{i=0}^{n} w_{i}", rename={"w": "x"})
    assert renamed.status is quorlin.Status.EXACT_EQUALITY and renamed.assumptions == [RENAMED + "w=x"]
    assert ctx.verify_pair(r"\sum_{i=0}^{n} x_{i}", r"\sum_{i=0}^{n} w_{i}").assumptions == [CODE + "x=w"]


# The mapping, and the entry the result carries after the library's own
# (None for none): the pairs in the mapping's order, the implementation's name
# first, a name mapped to itself left out, a name that is not plain written as
# a JSON string, as the library writes the names it pairs.
RENAMINGS = [
    ({"p": "a", "q": "b"}, RENAMED + "p=a, q=b"),
    ({"q": "b", "p": "a"}, RENAMED + "q=b, p=a"),
    ({"p": "a", "q": "q"}, RENAMED + "p=a"),
    ({"p": "p", "q": "q"}, None),
    ({}, None),
]


@pytest.mark.parametrize("rename, entry", RENAMINGS)
def test_every_road_names_what_the_caller_renamed(ctx, rename, entry):
    result = ctx.verify_pair("a - b", "p - q", rename=rename)
    # The same pair written with the renamed names, the version kept.
    side = result.implementation.json
    plain = ctx.verify_pair("a - b", {"schema_version": side["schema_version"], "kind": "MATHEMATICAL_IR",
                                      "payload": side["ir"]})
    if entry is None:
        # Nothing renamed: the very result a call without the mapping gives.
        assert result.to_json() == plain.to_json() == ctx.verify_pair("a - b", "p - q").to_json()
        return
    expected = plain.assumptions + [entry]
    assert result.assumptions == result.json["assumptions"] == expected
    assert result.assumptions_json() == json.dumps(expected, separators=(",", ":"), ensure_ascii=False)
    assert "\\item " + entry.replace("_", "\\_") + "\n" in result.tex
    assert result.theory_function().inspect()["assumptions"] == expected
    assert result.implementation_function().inspect()["assumptions"] == expected
    assert result.audit_bundle()["result"]["assumptions"] == expected
    assert repr(result) == f"<quorlin.Result {result.status.name} " + " ".join(f"({a})" for a in expected) + ">"
    # Only the assumptions differ from the result of the renamed pair.
    assert {key: value for key, value in result.json.items() if key != "assumptions"} == \
        {key: value for key, value in plain.json.items() if key != "assumptions"}


def test_a_renamed_name_that_is_not_plain_is_written_as_a_json_string(ctx):
    odd = 'x, y="z'
    result = ctx.verify_pair("a + b", node("Add", var("a"), var(odd)), rename={odd: "b"})
    assert result.assumptions == [RENAMED + '"x, y=\\"z"=b']
    assert result.status is quorlin.Status.EXACT_EQUALITY


def test_without_a_mapping_the_result_is_as_before(ctx):
    assert ctx.verify_pair("a - b", RATES, rename=None).to_json() == ctx.verify_pair("a - b", RATES).to_json()


@pytest.mark.parametrize("rename", [["rate_a", "a"], {"rate_a": 1}, {1: "a"}, "rate_a=a"])
def test_a_renaming_maps_names_to_names(ctx, rename):
    with pytest.raises(TypeError):
        ctx.verify_pair("a - b", RATES, rename=rename)



@pytest.mark.parametrize("implementation", [RATES, "\\mathrm{rate\\_b} - \\mathrm{rate\\_a}", "RATES as a Formula"])
def test_a_renaming_that_names_no_free_name_is_refused(ctx, implementation):
    if implementation == "RATES as a Formula":
        implementation = quorlin.Formula.from_ir(RATES, ctx)
    # rate_c is no name of this implementation: the mapping was written for
    # another one, and would rename nothing here.
    with pytest.raises(ValueError, match="'rate_c'") as refused:
        ctx.verify_pair("a - b", implementation, rename={"rate_c": "a", "rate_b": "b"})
    assert "'rate_b'" not in str(refused.value)
    with pytest.raises(ValueError, match="'a', 'b'"):
        ctx.verify_pair("a - b", implementation, rename={"a": "rate_a", "b": "rate_b"})
    # Every key a free name: read as before.
    stated = ctx.verify_pair("a - b", implementation, rename={"rate_a": "a", "rate_b": "b"})
    assert stated.status is quorlin.Status.DIVERGED and stated.assumptions == [RENAMED + "rate_a=a, rate_b=b"]


def test_a_renaming_may_name_indexed_values_but_not_bound_indices(ctx):
    sums = r"\sum_{i=0}^{n} w_{i}"
    assert ctx.verify_pair(r"\sum_{i=0}^{n} x_{i}", sums, rename={"w": "x", "n": "n"}).status.name == "EXACT_EQUALITY"
    with pytest.raises(ValueError, match="'i'"):
        ctx.verify_pair(r"\sum_{i=0}^{n} x_{i}", sums, rename={"i": "j"})


# The notebook's math: both sides, the status, and each pair the verdict
# rests on, theory's name first, names spelled as the renderer spells them.
LATEX = [
    ("a - b", RATES, r"$a-b \text{ against } \mathrm{rate\_b}-\mathrm{rate\_a} \text{: } \mathrm{EXACT\_EQUALITY}"
                     r" \text{, names paired by order: } a \leftrightarrow \mathrm{rate\_b},\ "
                     r"b \leftrightarrow \mathrm{rate\_a}$"),
    ("a + b", node("Add", var("a"), var("z")),
     r"$a+b \text{ against } a+z \text{: } \mathrm{EXACT\_EQUALITY} \text{, names paired by order: } b \leftrightarrow z$"),
    ("a + b", node("Add", var("a"), var('x, y="z')),
     r'$a+b \text{ against } a+\mathrm{x,\ y="z} \text{: } \mathrm{EXACT\_EQUALITY}'
     r' \text{, names paired by order: } b \leftrightarrow \mathrm{x,\ y="z}$'),
    ("a - b", "a - b", r"$a-b \text{ against } a-b \text{: } \mathrm{EXACT\_EQUALITY}$"),
    ("x - y", "y - x", r"$x-y \text{ against } y-x \text{: } \mathrm{DIVERGED}$"),
]


@pytest.mark.parametrize("theory, implementation, latex", LATEX)
def test_the_notebook_math_names_every_pair(ctx, theory, implementation, latex):
    result = ctx.verify_pair(theory, implementation)
    assert result._repr_latex_() == latex
    assert latex.count("$") == 2  # one formula in math mode
    # Names matched: the math shows no pairing, as the result carries none.
    assert (r"\leftrightarrow" in latex) == bool(result.assumptions)
