"""Bad inputs raise and never crash the interpreter: None, bytes, text that
is not UTF-8, a 2 MB text, a wrong type, a closed handle."""

import pytest
import quorlin

X = {"op": "FreeVariable", "name": "x"}
TWO_MB = 2 * 1024 * 1024
NOT_UTF8 = b"{\"op\":\"FreeVariable\",\"name\":\"\xc3\x28\"}"
LONE_SURROGATE = "x + \udcff"


def deep(levels):
    value = X
    for _ in range(levels):
        value = {"op": "Negate", "args": [value]}
    return value


def closed(make):
    made = make()
    made.close()
    return made


def function(ctx):
    return quorlin.Function.from_ir(X, ctx=ctx)


F = quorlin.Formula
ERROR, TYPE, VALUE = quorlin.QuorlinError, TypeError, ValueError

CASES = [
    # None where a text or formula is needed.
    ("tex None", lambda ctx: F.from_tex(None, ctx), TYPE),
    ("IR None", lambda ctx: F.from_ir(None, ctx), TYPE),
    ("verify_pair None", lambda ctx: ctx.verify_pair(None, "x"), TYPE),
    ("kernel None", lambda ctx: ctx.kernel(None), TYPE),
    ("evaluate None", lambda ctx: function(ctx).evaluate_json(None, ctx), TYPE),
    ("substitute None", lambda ctx: function(ctx).substitute(None, ctx), TYPE),
    # Bytes, and text that is not UTF-8 (as bytes, or as a str holding a lone
    # surrogate): the library's own refusal.
    ("tex bytes", lambda ctx: F.from_tex(b"x \xff", ctx), quorlin.InvalidArgumentError),
    ("tex lone surrogate", lambda ctx: F.from_tex(LONE_SURROGATE, ctx), quorlin.InvalidArgumentError),
    ("IR not UTF-8", lambda ctx: F.from_ir(NOT_UTF8, ctx), quorlin.InvalidArgumentError),
    ("kernel not UTF-8", lambda ctx: ctx.kernel(b"{\"kernel\":\"\xff\"}"), quorlin.InvalidArgumentError),
    ("kernel lone surrogate", lambda ctx: ctx.kernel({"kernel": "\ud800"}), quorlin.InvalidArgumentError),
    ("function IR not UTF-8", lambda ctx: quorlin.Function.from_ir(NOT_UTF8, ctx=ctx), quorlin.InvalidArgumentError),
    ("metadata not UTF-8", lambda ctx: quorlin.Function.from_ir(X, b"\xff", ctx), quorlin.InvalidArgumentError),
    ("bindings not UTF-8", lambda ctx: function(ctx).evaluate(b"{\"x\":\"\xff\"}", ctx), quorlin.InvalidArgumentError),
    ("substitution not UTF-8", lambda ctx: function(ctx).substitute(b"\xff", ctx), quorlin.InvalidArgumentError),
    ("bundle section not UTF-8", lambda ctx: ctx.verify("x").audit_bundle(b"\xff", ctx=ctx),
     quorlin.InvalidArgumentError),
    ("NUL inside a text", lambda ctx: F.from_tex("x\0+1", ctx), VALUE),
    # 2 MB texts.
    ("2 MB of TeX", lambda ctx: F.from_tex("(" * TWO_MB, ctx), quorlin.InvalidSemanticDocumentError),
    ("2 MB of brackets", lambda ctx: ctx.kernel("[" * TWO_MB), quorlin.InvalidJsonError),
    ("2 MB IR", lambda ctx: F.from_ir("[" * TWO_MB, ctx), quorlin.InvalidJsonError),
    ("2 MB bindings", lambda ctx: function(ctx).evaluate("{\"x\":" + "[" * TWO_MB, ctx), quorlin.InvalidJsonError),
    ("2 MB name", lambda ctx: ctx.kernel({"kernel": "B", "operation": "X" * TWO_MB}),
     quorlin.UnsupportedNativeComponentError),
    ("IR too deep", lambda ctx: F.from_ir(deep(200), ctx), quorlin.InvalidJsonError),
    ("dict too deep for Python's writer", lambda ctx: ctx.kernel(deep(100000)), VALUE),
    ("NaN in a dict", lambda ctx: ctx.kernel({"kernel": "B", "value": float("nan")}), VALUE),
    # Wrong types.
    ("tex int", lambda ctx: F.from_tex(3, ctx), TYPE),
    ("IR object", lambda ctx: F.from_ir(object(), ctx), TYPE),
    ("verify_pair list", lambda ctx: ctx.verify_pair(["x"], "x"), TYPE),
    ("verify_pair a result", lambda ctx: ctx.verify_pair(ctx.verify("x"), "x"), TYPE),
    ("kernel set", lambda ctx: ctx.kernel({"x"}), TYPE),
    ("ctx not a context", lambda ctx: F.from_tex("x", "ctx"), TYPE),
    ("bindings a float", lambda ctx: function(ctx).evaluate(1.5, ctx), quorlin.InvalidJsonError),
    # Closed handles.
    ("closed formula", lambda ctx: ctx.verify_pair(closed(lambda: F.from_tex("x", ctx)), "x"), VALUE),
    ("closed result", lambda ctx: closed(lambda: ctx.verify("x")).evidence, VALUE),
    ("closed function", lambda ctx: closed(lambda: function(ctx)).evaluate({"x": 1}), VALUE),
]


@pytest.mark.parametrize("name, call, kind", CASES, ids=[c[0] for c in CASES])
def test_a_bad_input_raises(ctx, name, call, kind):
    with pytest.raises(kind):
        call(ctx)
    # Nothing was left half done: the context answers as before.
    assert ctx.verify_pair("x + y", "y + x").status is quorlin.Status.EXACT_EQUALITY


def test_the_library_text_is_carried_for_refused_text():
    with quorlin.Context() as ctx:
        with pytest.raises(quorlin.InvalidArgumentError) as raised:
            ctx.kernel(b"\xff")
    assert raised.value.text == "QZ_STATUS_INVALID_ARGUMENT"
