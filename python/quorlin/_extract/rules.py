"""The one table of what the extractor reads: each row a rule, what code it
reads, what that becomes and the decision it records or the refusal it
makes. docs/python.md shows it (the package's tests check the page against
:func:`markdown_table`, row for row); every decision and refusal names its
row."""

from __future__ import annotations

from dataclasses import dataclass
from typing import Dict, Tuple

from .._functions import math_function_reads
from .._paper_tex import page_table


@dataclass(frozen=True)
class ExtractionRule:
    """One row of the table of docs/python.md: ``name`` is the rule a
    decision or refusal names, ``reads`` the code it reads, ``becomes`` what
    that becomes, ``text`` the decision it records or the refusal it makes
    (— when it records nothing). ``refusal`` marks the rows that refuse, and
    ``instead`` says what to write instead (or why nothing can be written),
    where the place refused says nothing more particular; ``assumption``
    marks the decisions a verdict rests on, which a result lists among its
    assumptions."""

    name: str
    reads: str
    becomes: str
    text: str
    refusal: bool = False
    assumption: bool = False
    instead: str = ""

    def cells(self) -> Tuple[str, ...]:
        kind = "refused" if self.refusal else ("decision, an assumption" if self.assumption else
                                               ("decision" if self.text != "—" else "—"))
        return (f"`{self.name}`", self.reads, self.becomes, self.text, kind, self.instead or "—")


#: Where the page's table stands.
ANCHOR = "docs/python.md#rules-of-extraction"

#: The header of the table on the page.
TABLE_HEADER = "| Rule | The code | Becomes | Decision or refusal | Kind | Write instead |"

EXTRACTION_RULES: Tuple[ExtractionRule, ...] = (
    ExtractionRule("LITERAL", "`2`, `0.5`, `1e-3`", "a Constant as written: an integer stays an integer, a decimal "
                   "no double holds keeps its text", "—"),
    ExtractionRule("OPERATOR", "`a + b`, `a - b`, `a * b`, `a / b`, `a ** b`, `-a`, `a % b`",
                   "Add, Subtract, Multiply, Divide, Power, Negate, Modulo; a chain of `+`, `-` (or of `*`) whose "
                   "binary nodes would nest past 123 levels one Add (Multiply) of its terms in the code's order, "
                   "`a - b` as a + (-b)", "—"),
    ExtractionRule("FLOOR_DIVISION", "`a // b`", "`floor(a / b)`", "`a // b` read as floor(a / b)"),
    ExtractionRule("COMPARISON", "`a < b`, `a == b`, `a < b <= c`, and `and`, `or`, `not` in a condition",
                   "Compare (a chain as LogicalAnd of its links), LogicalAnd, LogicalOr, LogicalNot", "—"),
    ExtractionRule("CONDITIONAL", "`a if c else b`; `if c: return a` / `else: return b`; `if c: return a` then "
                   "the rest; a name assigned in the branches of an `if`", "IfThenElse", "—"),
    ExtractionRule("MATH_FUNCTION", math_function_reads(),
                   "the FunctionCall of the same name (`gammaln` lgamma; NumPy's `arcsin`, `arctan2`... asin, "
                   "atan2...; `cbrt` the real cube root, negative for a negative operand; `factorial` n! of a whole "
                   "number n ≥ 0, the function the paper reading FACTORIAL_CALL writes of `n!`); `square(x)` x², "
                   "`pow`/`power` Power, `hypot(a, b)` √(a²+b²) (`math.hypot` of more coordinates the root of "
                   "their squares' sum), `min`/`max` Minimum/Maximum, `clip(x, a, b)` min(max(x, a), b), "
                   "`logaddexp(a, b)` log(exp(a) + exp(b))", "—"),
    ExtractionRule("BINOMIAL", "`math.comb(n, k)`, `scipy.special.comb`, `scipy.special.binom`",
                   "factorial(n) / (factorial(k)·factorial(n - k)), as the paper reading BINOMIAL reads "
                   "`\\binom{n}{k}`", "`math.comb(n, k)` read as n! / (k!·(n - k)!): n and k whole numbers, k at "
                   "most n", assumption=True),
    ExtractionRule("LOG_BASE", "`math.log(x, b)`, `log2(x)`, `log10(x)`", "`log(x) / log(b)`; `math.log(x)` the "
                   "natural logarithm", "`log2(x)` read as log(x) / log(2)"),
    ExtractionRule("MATH_CONSTANT", "`math.pi`, `np.pi`, `math.e`, `math.tau`", "π, exp(1), 2·π",
                   "`math.e` read as exp(1)"),
    ExtractionRule("CONVERSION", "`float(x)`; `np.asarray(x)`, `np.asanyarray(x)`, `np.array(x)` (with or without "
                   "`dtype=float`)", "x; what `np.asarray` converts is an array", "`float(x)` read as x",
                   assumption=True),
    ExtractionRule("PRECONDITION", "`check(x, y)` as a statement, or `t, x, y = check(x, y, ...)`, where "
                   "`preconditions=` names check", "nothing: the statement is skipped; a target naming an argument "
                   "keeps the argument's value, any other is an unknown the formula may not read",
                   "_check_reg_targets(y_true, y_pred) taken to return its arguments unchanged or raise",
                   assumption=True),
    ExtractionRule("ARRAY_NAMESPACE", "`xp = array_namespace(x, y)`, `xp, _ = get_namespace(x, y)`, xp bound no "
                   "other way", "nothing: xp is NumPy (`xp.mean` is `np.mean`, `xp.asarray` `np.asarray`)",
                   "xp, the array namespace of array_namespace(y_true, y_pred), read as NumPy", assumption=True),
    ExtractionRule("OPTIONAL_ARGUMENT", "`def f(y, p, w=None)` where the function tests `w is None` (or `is not "
                   "None`) or passes `weights=w`", "omitted (not in `present=`): None, an unknown the formula may "
                   "not read, each `if w is None:` read on its branch and `weights=w` as no weights; in "
                   "`present=`: a parameter, `if w is None:` read on the other branch",
                   "sample_weight omitted: None, the branches a caller omitting it takes are read",
                   assumption=True),
    ExtractionRule("MODULE_CONSTANT", "`C = 0.5` at the top of the text, read by the function, with "
                   "`constants=\"symbolic\"`", "the free name C", "C kept as the free name C (its value in the "
                   "text is 0.5)"),
    ExtractionRule("CONSTANT_INLINED", "the same with `constants=\"inline\"`", "the IR of its value",
                   "C read as 0.5, its value in the text", assumption=True),
    ExtractionRule("TEMPORARY", "`t = e`, each name assigned once; a name assigned again",
                   "a temporary with its uses, inlined in the IR; a rebinding is a new name (t_2), never a "
                   "parameter's", "t assigned again: the new value is the temporary t_2"),
    ExtractionRule("ARRAY_TEMPORARY", "`d = x - mu` where x is an array", "inlined elementwise where it is "
                   "reduced or indexed", "d holds an array: read elementwise where it is used"),
    ExtractionRule("LOOP_FOLD", "`for i in range(a, b)`, `for v in x`, `for i, v in enumerate(x)` whose body "
                   "updates accumulators with `s += e`, `s -= e`, `s *= e` (or `s = s + e`), locals, `if` and "
                   "nested loops inside", "FiniteSum or FiniteProduct (a Loop of RECONSTRUCT); `-=` adds the "
                   "negation; an update under `if c` adds IfThenElse(c, e, 0)",
                   "the loop read as the sum over i from 1 to n of its contribution"),
    ExtractionRule("ZIP_LENGTH", "`for a, b in zip(x, y)`", "a sum over the length of x, a and b the elements "
                   "at its index", "x, y read as arrays of equal length n_x", assumption=True),
    ExtractionRule("SHARED_LENGTH", "arrays combined elementwise (`p * g`), reduced together (`np.dot(x, y)`, "
                   "`zip(x, y)`), one reduced inside a reduction over the other (`np.sum(y * np.sum(z))`), or "
                   "indexed by a loop's index over another's length (`g[i]` for i in `range(len(p))`)",
                   "one length name for them all, the first parameter's, in every place that reads a length",
                   "p, g read as arrays of one length n_p: `p * g` combines them elementwise", assumption=True),
    ExtractionRule("FOLD_INITIAL", "`s = 0.0` (or 1.0) before the loop; `s = b`; the start of `sum(x, 0.0)`, "
                   "`sum(x, start=b)`, `math.prod(x, start=1.0)`",
                   "the fold's initial value JSON 0 or 1; floating_point true unless every value s takes is an "
                   "exact integer; another b as b + the fold (b · the fold)",
                   "`s = 0.0` read as the integer 0 with floating_point true"),
    ExtractionRule("SUM_CALL", "`sum(e for i in range(n))`, `sum(e for v in x if c)`, `sum(x)`, "
                   "`math.fsum(...)`, `math.prod(...)`", "FiniteSum (FiniteProduct); a filter as IfThenElse(c, e, 0)",
                   "read as the sum over i from 1 to n"),
    ExtractionRule("INDEX_CONVENTION", "`x[k]`, `x[i, j]`, `x[i][j]`, `x[-1]`",
                   "the paper's 1-based x_{k+1} (IndexedValue); a loop index read as 1-based where it "
                   "indexes, `x[-1]` as x_{n_x}; in `verify_code`, an array the paper's sums range over from 0, and from 1 "
                   "nowhere, counted from 0: `x[i]` as x_i", "`x[i]` read as x_{i+1}: Python counts from 0, the paper "
                   "from 1; x counted from 0, as the paper's sums run: Python's x[0] is the paper's x_0",
                   assumption=True),
    ExtractionRule("LENGTH", "`len(x)`, `x.size`, `x.shape[0]`",
                   "the free name n_x (n_x_2 where the code gives n_x a value of its own, a parameter or constant)",
                   "`len(x)` read as the free name n_x", assumption=True),
    ExtractionRule("NUMPY_REDUCTION", "`np.sum`, `np.mean`, `np.prod`, `np.dot`, `a @ b`, `np.linalg.norm` (2-norm), "
                   "`np.trapezoid`, `np.trapz`, `np.average` (with or without `weights=`), `np.var`, `np.std` "
                   "(with or without `ddof=`), `x.sum()`, `x.mean()`, "
                   "`x.prod()`, `x.dot(y)`, on arrays and their elementwise expressions",
                   "a provider projection whose target is the sum (mean, product, dot product, 2-norm, trapezoid "
                   "sum) over i from 1 to n, relation ALGORITHMICALLY_REALIZED_BY; `np.average(a, weights=w)` the sum of w·a "
                   "over the sum of w; `np.var(x, ddof=k)` the sum of (x_i - mean)^2 over n - k, `np.std` its "
                   "square root",
                   "the arrays read as one-dimensional and of equal length n_x", assumption=True),
    ExtractionRule("NUMPY_EXTREMUM", "`np.max`, `np.amax`, `np.min`, `np.amin`, `x.max()`, `x.min()`, and the "
                   "builtin `max(x)`, `min(x)` of one argument, of an array or an elementwise expression", "FiniteMaximum (FiniteMinimum) of the elements over i from 1 to n: "
                   "computed exactly at witness points, taken by the algebra as a value of its own, so a proof "
                   "that holds for any value of it (the shift of a stable log-sum-exp or softmax) stands and none "
                   "rests on its being the greatest",
                   "x read as a one-dimensional array of length n_x, of at least one element (np.max of an empty "
                   "array raises)", assumption=True),
    ExtractionRule("ARRAY_PARAMETER", "a parameter indexed, measured with `len`, iterated, reduced by NumPy "
                   "by name, an operand of `@`, or annotated `np.ndarray`, `list`, `Sequence`...; the one "
                   "parameter of a NumPy reduction's argument that holds no array otherwise, annotated or not "
                   "(`np.sum(np.exp(x))`)",
                   "an array: its elements x_1 ... x_n", "—"),
    ExtractionRule("ARRAYS_FROM_THEORY", "in `verify_code`, an unannotated parameter whose name (or its "
                   "`rename=`) the theory indexes (`y_i`, `p_c`), or names without an index",
                   "an array where the theory indexes it, a number where it does not, where that changes what the "
                   "code alone reads", "y, p are indexed in the formula", assumption=True),
    ExtractionRule("INDEX_FROM_THEORY", "in `verify_code`, an unannotated parameter the code uses only as the "
                   "index of arrays (`def softmax(z, i, T)`, `z[i]`), which the theory uses as an index counted "
                   "from 1 (`z_i`)", "the paper's index: the code's i is i - 1, so `z[i]` is z_i",
                   "i indexes z in the formula, which counts from 1: the code's i, counted from 0, is i - 1",
                   assumption=True),
    ExtractionRule("FUNCTIONS_FROM_THEORY", "in `verify_code`, a parameter the function calls by its name and "
                   "binds no other way (`def newton(f, fprime, x)`, `f(x)`), that `functions=` does not name, where "
                   "the theory calls a function of its name (or its `rename=`); TeX the theory gives is read with "
                   "that name a function, as `functions=` would state it, where the TeX so reads",
                   "the FunctionCall of f, an opaque function, as `functions=` reads it; the witness search gives it "
                   "values (the code works for any f passed)", "f, fprime are called in the formula: read as opaque "
                   "functions", assumption=True),
    ExtractionRule("INDEXED_TWICE", "in `verify_code`, an unannotated parameter the theory indexes twice "
                   "(`y_{ij}`) that the code does not read as an array", "—",
                   "refused: an array is read as one-dimensional", refusal=True,
                   instead="index the array in the code as the theory does (`y[i][j]`), or verify one row as a "
                   "function of its own"),
    ExtractionRule("GREEK_NAME", "`mu`, `sigma`, `theta`, `eps`/`epsilon`, `lam`/`lambda_`, `Sigma`, ...; each "
                   "part of a name between underscores (`sigma_hat`, `theta_t`)",
                   "the letter as `paper_tex` writes the command (μ, σ, θ, ϵ, λ, Σ; `varepsilon` ε), the "
                   "other parts as written: σ_hat, θ_t", "sigma read as σ", assumption=True),
    ExtractionRule("ACCENT_NAME", "`m_hat`, `x_bar`, `y_tilde`", "the names the paper reading ACCENT_NAME "
                   "makes of `\\hat{m}`, `\\bar{x}`, `\\tilde{y}`", "—"),
    ExtractionRule("OTHER_NAME", "any other name", "the name as written", "—"),
    ExtractionRule("HELPER_FUNCTION", "`g(x)` where the text defines `def g(...)` at its top level, binds g no "
                   "other way, and `functions=` does not name g; a builtin's or a math function's name so defined "
                   "(`def abs(v)`, `def exp(v)`) too", "g's body with its parameters bound to the arguments",
                   "`g(x)` read as the body of g, defined at line 1"),
    ExtractionRule("OPAQUE_FUNCTION", "`f(x)` where `functions=` names f; a call of what `functions=` names "
                   "by a dotted name (`scipy.special.erf`, `math.factorial`), spelled as the text imports it or "
                   "by its last names (`erf(x)`, `special.erf(x)`) where the text binds no such name",
                   "the FunctionCall of f; a dotted name's call as its row reads that callee, else the "
                   "FunctionCall of its last name (erf)",
                   "f read as an opaque function; `erf(x)` read as scipy.special.erf, as functions= names it",
                   assumption=True),
    ExtractionRule("DECORATOR", "`@decorator` on the function", "nothing: the function is read as written",
                   "the decorator is not applied", assumption=True),
    ExtractionRule("DEFAULT_VALUE", "`def f(x, a=2)`", "the free name a", "a's default 2 is not used: a stays a "
                   "free name"),
    ExtractionRule("SOURCE", "a function typed at a plain prompt, a builtin, a lambda", "—",
                   "refused: its source cannot be read", refusal=True, instead="pass the function's text"),
    ExtractionRule("SYNTAX", "text that is not Python", "—", "refused with Python's own message", refusal=True,
                   instead="correct the text where Python's message points"),
    ExtractionRule("ENTRY", "a text without a function, or with several and no `entry=`", "—",
                   "refused: which function to read is not known", refusal=True,
                   instead="name the function with `entry=`"),
    ExtractionRule("MUTATION", "`x[0] = 1`, `x += 1` on an array, `x.a = 1`, `del x`, a method call as a "
                   "statement", "—", "refused: x[0] = 1 mutates parameter x", refusal=True,
                   instead="compute the new values under a name of their own and return them, leaving the "
                   "arguments as they are"),
    ExtractionRule("ALIASING", "`y = x` where x is an array", "—", "refused: y would be a second name of the "
                   "array x", refusal=True, instead="use the array's own name"),
    ExtractionRule("SIDE_EFFECT", "`print(...)`, `open(...)`, `random`, `np.random`, `input`, `with`, a call "
                   "whose value is dropped", "—", "refused: print(x) has an effect a formula cannot hold",
                   refusal=True, instead="leave the effect out of the function verified (print around the call)"),
    ExtractionRule("EXCEPTION", "`raise`, `try`, `assert`", "—", "refused: the formula would not say when the "
                   "code raises", refusal=True,
                   instead="check the inputs outside the function verified (in the test that calls it)"),
    ExtractionRule("WHILE_LOOP", "`while`", "—", "refused: a while loop's count is not known", refusal=True,
                   instead="write `for i in range(n)` with the count"),
    ExtractionRule("BREAK_CONTINUE", "`break`, `continue`", "—", "refused: the loop's range would not be "
                   "its count", refusal=True,
                   instead="loop over the whole range and add under the condition: `s += e if c else 0`"),
    ExtractionRule("LOOP_SHAPE", "a loop whose body reads its accumulator, mixes `+=` and `*=`, a range "
                   "step other than 1, `for ... else`, a loop-local name read after the loop or its `if`", "—",
                   "refused: not a fold", refusal=True,
                   instead="update each accumulator once an iteration with `s += e` or `s *= e` of what the "
                   "iteration reads"),
    ExtractionRule("UNKNOWN_CALL", "a call of a name no row reads; a dotted name in `functions=` the code does not "
                   "call", "—", "refused: what the call computes is not known", refusal=True,
                   instead="name it in `functions=` to read it as an opaque function"),
    ExtractionRule("CLOSURE", "a nested `def`, `lambda`, a name the function reads that neither it nor the "
                   "top of the text binds", "—", "refused: its value is not in the text", refusal=True,
                   instead="pass it as a parameter"),
    ExtractionRule("REBOUND_GLOBAL", "`global`, `nonlocal`, a top-level name assigned more than once; a name the "
                   "top of the text binds more than one way (`from math import exp` and `def exp`, or `exp = 2`) "
                   "or a function declares global, where it is read or called", "—",
                   "refused: its value when the function runs is not known", refusal=True,
                   instead="pass it as a parameter"),
    ExtractionRule("MODULE_REBOUND", "`np = ...`, `import torch as np`, `def math(...)`; a call of a builtin read "
                   "by name or a function the text imports that a row reads, whose name the text binds otherwise "
                   "than by a `def` at its top (`abs = ...`, a parameter `sum`, `for len in ...`, `from torch "
                   "import abs`), or that `from numpy import *` may bind; an opaque function named as a function "
                   "the library reads (`functions=[\"exp\"]`)", "—",
                   "refused: math, np and numpy are read as the modules of those names, and a name the text binds "
                   "is not the builtin or function of that name", refusal=True,
                   instead="give the other value a name of its own"),
    ExtractionRule("SLICE", "`x[1:]`, `x[::2]`", "—", "refused: a slice's shape is not known", refusal=True,
                   instead="index the elements or sum over a range"),
    ExtractionRule("AXIS", "`axis=` and other keywords of a NumPy reduction, but `axis=0` (or -1, None), "
                   "`keepdims=False` and `dtype=float`, which are read", "—",
                   "refused: the arrays are read as one-dimensional", refusal=True,
                   instead="reduce a one-dimensional array (leave the keyword out, or write `axis=0`), or write the "
                   "sum over the axis as a loop"),
    ExtractionRule("ARRAY_RESULT", "a function returning an array, a tuple or a list", "—",
                   "refused: a formula's value is one number", refusal=True,
                   instead="verify one element or a reduction, as a function of its own"),
    ExtractionRule("UNBOUND_NAME", "a name read where some path has not assigned it, or before the function "
                   "assigns it", "—", "refused: its value there is not known", refusal=True,
                   instead="assign it on every path before reading it"),
    ExtractionRule("NO_RETURN", "a path that ends without `return`", "—", "refused: a formula has a value on "
                   "every path", refusal=True, instead="return a value on every path"),
    ExtractionRule("UNSUPPORTED", "any other construct (strings, `True`, lists, dicts, bit operations, "
                   "`int(x)`, star arguments, ...)", "—", "refused, naming the construct", refusal=True,
                   instead="write the formula with numbers, arithmetic, comparisons and the calls of this table"),
    ExtractionRule("NUMBER_RANGE", "`1e309`, `-1e309`, `1e-400`, an integer of 310 digits: a literal past the "
                   "largest double, or one not 0 that rounds to 0", "—",
                   "refused: Python reads it as inf or 0, not the number written; the library reads no number past "
                   "the largest double",
                   refusal=True, instead="write a number a double holds, or name the number: a parameter"),
    ExtractionRule("TOO_LARGE", "a text over 1 MiB, a function over 20,000 syntax nodes or over 50,000 with the "
                   "helpers it calls read in place, a reading over 50,000 steps, a formula over 32,768 nodes with its temporaries inlined, a "
                   "literal over 4,300 digits, code nested past what Python parses, a formula nesting past 123 "
                   "levels (parentheses, calls, negations, temporaries inlined)", "—",
                   "refused: the formula is too large", refusal=True,
                   instead="verify the function in parts, each a function of its own"),
)

RULES: Dict[str, ExtractionRule] = {rule.name: rule for rule in EXTRACTION_RULES}


def markdown_table() -> str:
    """The table of rules of docs/python.md, as the page holds it."""
    return page_table(TABLE_HEADER, (rule.cells() for rule in EXTRACTION_RULES))
