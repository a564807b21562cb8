"""Formulas as scientists write them in papers and documentation, with the
NumPy and math code they write for each, taken as a new user takes them:
the TeX read by following ``read_paper``'s ``needs`` from no reading at
all, the code passed as written. Each right implementation is proven
(``assert_implements``), each slip DIVERGED, and nothing the user writes
in the ordinary way is refused."""

import pytest
import quorlin
from quorlin.testing import assert_implements

PROVEN = (quorlin.Status.EXACT_EQUALITY, quorlin.Status.ALGEBRAIC_EQUALITY)


def readings_needed(tex, functions=()):
    """The readings a user names by following ``needs``: each refusal's
    readings added until the TeX reads (a ``functions=`` entry is the
    user's own statement, given in ``functions``, never taken from
    ``needs``)."""
    readings = []
    for _ in range(8):
        try:
            quorlin.read_paper(tex, readings=readings, functions=functions)
            return readings
        except quorlin.PaperTexRefused as refused:
            added = [need for need in refused.needs if not need.startswith("functions=") and need not in readings]
            assert added, f"{tex!r} is refused with nothing to name: {refused}"
            readings += added
    raise AssertionError(f"{tex!r} still refused after naming {readings}")


class Row:
    """A paper's formula, the code a scientist writes for it and a slip of
    that code, with the keywords of verify_code a user would give."""

    def __init__(self, name, paper, right, slips, right_gap=None, slip_gap=None, unproven=None, **options):
        self.name, self.paper, self.right, self.options = name, paper, right, options
        # Why the right code may stay UNRESOLVED (never DIVERGED, never
        # refused): an identity the library does not hold.
        self.unproven = unproven
        # What the library lacks for the right code to be proven, or the
        # slips DIVERGED: the row is a strict xfail naming it.
        self.right_gap, self.slip_gap = right_gap, slip_gap
        self.slips = [slips] if isinstance(slips, str) else list(slips)

    def verify(self, ctx, code, verify):
        """``verify`` (verify_code or assert_implements) on the paper as a
        user passes it: the TeX with the readings its ``needs`` named, or,
        where read_paper reads it with none (its own rewrites alone), what
        read_paper returns, as verify_code's refusal of the TeX says."""
        options = dict(self.options)
        readings = options.pop("readings", None)
        if readings is None:
            readings = readings_needed(self.paper, options.get("functions", ()))
        paper = self.paper
        if not readings:
            paper = quorlin.read_paper(self.paper, functions=options.get("functions", ()), ctx=ctx)
        return verify(paper, code, readings=readings, **options)


def numpy(signature, *body):
    """A function of NumPy code: its ``def`` line's parameters and its
    body's lines."""
    lines = "\n".join("    " + line for line in body)
    return f"import numpy as np\nimport math\n\ndef f({signature}):\n{lines}\n"


# Issue-shaped formulas: what papers print, and the code written from them.
ROWS = [
    # Arrays combined elementwise and reduced together share one length.
    Row("dice", r"\frac{2 \sum_{i=1}^{n} p_i g_i}{\left(\sum_{i=1}^{n} p_i\right) + \left(\sum_{i=1}^{n} g_i\right)}",
        numpy("p, g", "return 2 * np.sum(p * g) / (np.sum(p) + np.sum(g))"),
        numpy("p, g", "return np.sum(p * g) / (np.sum(p) + np.sum(g))")),
    Row("softmax_cross_entropy", r"-\sum_{i=1}^{n} y_i \left(z_i - \log \sum_{j=1}^{n} e^{z_j}\right)",
        numpy("y, z", "return -np.sum(y * (z - np.log(np.sum(np.exp(z)))))"),
        numpy("y, z", "return -np.sum(y * (z - np.log(np.sum(z))))")),
    Row("precision", r"\frac{\sum_{i=1}^{n} p_i g_i}{\sum_{i=1}^{n} p_i}",
        numpy("p, g", "return np.sum(p * g) / np.sum(p)"),
        numpy("p, g", "return np.sum(p * g) / np.sum(g)")),
    Row("recall", r"\frac{\sum_{i=1}^{n} p_i g_i}{\sum_{i=1}^{n} g_i}",
        numpy("p, g", "return (p * g).sum() / g.sum()"),
        numpy("p, g", "return (p * g).sum() / p.sum()")),
    Row("attention_weight", r"\frac{e^{s_k}}{\sum_{j=1}^{n} e^{s_j}}",
        numpy("s, k", "return np.exp(s[k]) / np.sum(np.exp(s))"),
        numpy("s, k", "return np.exp(s[k]) / np.sum(s)")),
    # Plain parameters: the paper says which names are arrays.
    Row("cross_entropy", r"-\sum_{c=1}^{n} y_c \log p_c",
        numpy("y, p", "return -np.sum(y * np.log(p))"),
        numpy("y, p", "return -np.sum(p * np.log(y))")),
    Row("mse", r"\frac{1}{n}\sum_{i=1}^{n} (y_i - \hat{y}_i)^2",
        numpy("y, yhat", "return np.mean((y - yhat) ** 2)"),
        numpy("y, yhat", "return np.mean(np.abs(y - yhat))"), rename={"yhat": r"\hat{y}"}),
    Row("mse_method", r"\frac{1}{n}\sum_{i=1}^{n} (y_i - p_i)^2",
        numpy("y, p", "return ((y - p) ** 2).mean()"),
        numpy("y, p", "return ((y - p) ** 3).mean()")),
    Row("kl_divergence", r"-\sum_{i=1}^{n} p_i \log \frac{q_i}{p_i}",
        numpy("p, q", "return -np.sum(p * np.log(q / p))"),
        numpy("p, q", "return -np.sum(q * np.log(q / p))")),
    Row("sum_of_squares", r"\sum_{i=1}^{n} x_i^2",
        numpy("x", "return (x ** 2).sum()"),
        numpy("x", "return (x ** 3).sum()")),
    Row("mean_difference", r"\frac{1}{n}\sum_{i=1}^{n} (x_i - y_i)",
        numpy("x, y", "return (x - y).mean()"),
        numpy("x, y", "return (y - x).mean()")),
    # The stable forms shift by the maximum; the shift cancels.
    Row("log_sum_exp", r"\log \sum_{i=1}^{n} e^{x_i}",
        numpy("x", "m = np.max(x)", "return m + np.log(np.sum(np.exp(x - m)))"),
        numpy("x", "m = np.max(x)", "return np.log(np.sum(np.exp(x - m)))")),
    Row("softmax", r"\frac{e^{z_k}}{\sum_{j=1}^{n} e^{z_j}}",
        numpy("z, k", "e = np.exp(z - z.max())", "return e[k] / e.sum()"),
        numpy("z, k", "e = np.exp(z - z.max())", "return e[k] / np.sum(np.exp(z))")),
    # The math module's functions, evaluated at witness points.
    Row("haversine",
        r"2 r \arcsin\left(\sqrt{\sin^2\left(\frac{\phi_2 - \phi_1}{2}\right) + \cos\phi_1 \cos\phi_2 "
        r"\sin^2\left(\frac{\lambda_2 - \lambda_1}{2}\right)}\right)",
        numpy("r, phi1, phi2, lam1, lam2",
              "a = math.sin((phi2 - phi1) / 2) ** 2 + math.cos(phi1) * math.cos(phi2) * math.sin((lam2 - lam1) / 2) ** 2",
              "return 2 * r * math.asin(math.sqrt(a))"),
        numpy("r, phi1, phi2, lam1, lam2",
              "a = math.sin((phi2 - phi1) / 2) ** 2 + math.cos(phi1) * math.cos(phi2) * math.sin((lam2 - lam1) / 2) ** 2",
              "return r * math.asin(math.sqrt(a))"),
        rename={"phi1": r"\phi_1", "phi2": r"\phi_2", "lam1": r"\lambda_1", "lam2": r"\lambda_2"}),
    Row("haversine_atan2",
        r"2 r \arctan\left(\frac{\sqrt{a}}{\sqrt{1 - a}}\right)",
        numpy("r, a", "return 2 * r * math.atan2(math.sqrt(a), math.sqrt(1 - a))"),
        numpy("r, a", "return 2 * r * math.atan2(math.sqrt(1 - a), math.sqrt(a))"),
        unproven="atan2(y, x) is arctan(y/x) only where x > 0, a condition the algebra does not take"),
    Row("poisson_pmf", r"\frac{\lambda^k e^{-\lambda}}{k!}",
        numpy("lam, k", "return lam ** k * math.exp(-lam) / math.factorial(k)"),
        numpy("lam, k", "return lam ** k * math.exp(-lam) / math.factorial(k + 1)")),
    Row("binomial_pmf", r"\binom{n}{k} p^k (1 - p)^{n - k}",
        numpy("n, k, p", "return math.comb(n, k) * p ** k * (1 - p) ** (n - k)"),
        numpy("n, k, p", "return math.comb(n, k) * p ** k * (1 - p) ** (n - k - 1)")),
    # Branches: a tax schedule of three rows, clip, an edge.
    Row("tax_schedule",
        r"\begin{cases} 0.1 x & x \le 10000 \\ 1000 + 0.2 (x - 10000) & x \le 40000 \\ "
        r"7000 + 0.4 (x - 40000) & \text{otherwise} \end{cases}",
        numpy("x", "if x <= 10000:", "    return 0.1 * x", "elif x <= 40000:",
              "    return 1000 + 0.2 * (x - 10000)", "else:", "    return 7000 + 0.4 * (x - 40000)"),
        [numpy("x", "if x <= 10000:", "    return 0.1 * x", "elif x <= 40000:",
               "    return 1000 + 0.2 * (x - 10000)", "else:", "    return 7000 + 0.3 * (x - 40000)"),
         numpy("x", "if x < 10000:", "    return 0.1 * x", "elif x <= 40000:",
               "    return 1000 + 0.25 * (x - 10000)", "else:", "    return 7000 + 0.4 * (x - 40000)")]),
    Row("tax_schedule_nested",
        r"\begin{cases} 0.1 x & x \le 10000 \\ 1000 + 0.2 (x - 10000) & x \le 40000 \\ "
        r"7000 + 0.4 (x - 40000) & \text{otherwise} \end{cases}",
        numpy("x", "if x > 10000:", "    if x > 40000:", "        return 7000 + 0.4 * (x - 40000)",
              "    return 1000 + 0.2 * (x - 10000)", "return 0.1 * x"),
        numpy("x", "if x > 10000:", "    if x > 40000:", "        return 7000 + 0.4 * (x - 40001)",
              "    return 1000 + 0.2 * (x - 10000)", "return 0.1 * x")),
    Row("clip", r"\begin{cases} -4 & x \le -4 \\ 0 & x \ge 0 \\ x & \text{otherwise} \end{cases}",
        numpy("x", "return min(max(x, -4), 0)"),
        numpy("x", "return min(max(x, -4), 1)")),
    Row("np_clip", r"\begin{cases} -4 & x \le -4 \\ 0 & x \ge 0 \\ x & \text{otherwise} \end{cases}",
        numpy("x", "return np.clip(x, -4, 0)"),
        numpy("x", "return np.clip(x, -3, 0)")),
    Row("relu_edge", r"\begin{cases} 1 & x \le 0 \\ x & \text{otherwise} \end{cases}",
        numpy("x", "if x <= 0:", "    return 1", "return x"),
        numpy("x", "if x < 0:", "    return 1", "return x")),
    # Functions the code receives are arbitrary by nature.
    Row("newton", r"x - \frac{f(x)}{f'(x)}",
        numpy("x, f, fprime", "return x - f(x) / fprime(x)"),
        numpy("x, f, fprime", "return x - fprime(x) / f(x)")),
    Row("newton_renamed", r"x - \frac{f(x)}{f'(x)}",
        numpy("x, g, gprime", "return x - g(x) / gprime(x)"),
        numpy("x, g, gprime", "return x - g(x) * gprime(x)"), rename={"g": "f", "gprime": "fprime"}),
    Row("midpoint", r"h \sum_{i=1}^{n} f\left(a + \left(i - \frac{1}{2}\right) h\right)",
        numpy("f, a, h, n", "s = 0.0", "for i in range(1, n + 1):", "    s += f(a + (i - 0.5) * h)", "return h * s"),
        numpy("f, a, h, n", "s = 0.0", "for i in range(1, n + 1):", "    s += f(a + i * h)", "return h * s")),
    # Paper notation.
    Row("bleu_brevity", r"e^{(1 - r/c)}",
        numpy("r, c", "return math.exp(1 - r / c)"),
        numpy("r, c", "return math.exp(1 - c / r)")),
    Row("log2", r"\log_2 x + \log_{10} y",
        numpy("x, y", "return math.log2(x) + math.log10(y)"),
        numpy("x, y", "return math.log2(x) + math.log(y)")),
    Row("floor", r"\lfloor n/2 \rfloor",
        numpy("n", "return math.floor(n / 2)"),
        numpy("n", "return math.ceil(n / 2)")),
    Row("arcsin", r"\arcsin x + \arctan y",
        numpy("x, y", "return math.asin(x) + math.atan(y)"),
        numpy("x, y", "return math.asin(x) + math.atan(x)")),
    Row("norm", r"\|x\|_2",
        numpy("x", "return np.sqrt(np.sum(x ** 2))"),
        numpy("x", "return np.sum(np.abs(x))")),
    Row("r_squared", r"1 - \frac{\sum_{i=1}^{n} (y_i - \hat{y}_i)^2}{\sum_{i=1}^{n} (y_i - \bar{y})^2}",
        numpy("y, yhat", "ybar = np.mean(y)", "return 1 - np.sum((y - yhat) ** 2) / np.sum((y - ybar) ** 2)"),
        numpy("y, yhat", "ybar = np.mean(yhat)", "return 1 - np.sum((y - yhat) ** 2) / np.sum((y - ybar) ** 2)"),
        rename={"yhat": r"\hat{y}"}),
    # Documentation that counts from 0, as Python does.
    Row("mse_from_0", r"\frac{1}{n}\sum_{i=0}^{n-1}(y_i - \hat{y}_i)^2",
        numpy("y, yhat", "return np.mean((y - yhat) ** 2)"),
        numpy("y, yhat", "return np.sum((y - yhat) ** 2) / (len(y) - 1)"), rename={"yhat": r"\hat{y}"}),
    Row("npv", r"\sum_{t=0}^{M-1} \frac{values_t}{(1+rate)^t}",
        numpy("rate, values", "return sum(values[t] / (1 + rate) ** t for t in range(len(values)))"),
        numpy("rate, values", "return sum(values[t] / (1 + rate) ** (t + 1) for t in range(len(values)))")),
    Row("aic", r"-2 llf + 2 k",
        numpy("llf, df_modelwc", "return -2.0 * llf + 2.0 * df_modelwc"),
        numpy("llf, df_modelwc", "return -2.0 * llf + df_modelwc"), rename={"df_modelwc": "k"}),
    # Documentation math with its sentence punctuation and its shorthands.
    Row("full_stop", r"\frac{1}{n}\sum_{i=1}^{n} |y_i - \hat{y}_i|.",
        numpy("y, yhat", "return np.mean(np.abs(y - yhat))"),
        numpy("y, yhat", "return np.mean(y - yhat)"), rename={"yhat": r"\hat{y}"}),
    Row("thin_space", r"\sqrt{\frac{1}{n}\sum_{i=1}^{n} (y_i - \hat{y}_i)^2}\,",
        numpy("y, yhat", "return np.sqrt(np.mean((y - yhat) ** 2))"),
        numpy("y, yhat", "return np.mean((y - yhat) ** 2)"), rename={"yhat": r"\hat{y}"}),
    Row("log_e", r"\log_e x - \log_e y",
        numpy("x, y", "return np.log(x / y)"),
        numpy("x, y", "return np.log(x - y)")),
    Row("geometric_mean", r"\sqrt[n]{\prod_{i=1}^n a_i}",
        numpy("a", "return np.prod(a) ** (1 / len(a))"),
        numpy("a", "return np.prod(a) ** (1 / (len(a) + 1))")),
    Row("max_error", r"\max_i |y_i - \hat{y}_i|",
        numpy("y, yhat", "return np.max(np.abs(y - yhat))"),
        numpy("y, yhat", "return np.max(y - yhat)"), rename={"yhat": r"\hat{y}"}),
    Row("max_builtin", r"\max_i |y_i - \hat{y}_i|",
        numpy("y, yhat", "return max(np.abs(y - yhat))"),
        numpy("y, yhat", "return max(y - yhat)"), rename={"yhat": r"\hat{y}"}),
    Row("sum_no_bounds", r"\sum_i w_i x_i",
        numpy("w, x", "return np.sum(w * x)"),
        numpy("w, x", "return np.sum(w + x)")),
    # Means, moments and criteria as statistics libraries document them.
    Row("harmonic_mean", r"\frac{n}{\sum_{i=1}^{n} \frac{1}{a_i}}",
        numpy("a", "return len(a) / np.sum(1.0 / a)"), numpy("a", "return len(a) / np.sum(a)")),
    Row("bic", r"-2 llf + \ln(nobs) k",
        numpy("llf, nobs, k", "return -2.0 * llf + np.log(nobs) * k"),
        numpy("llf, nobs, k", "return -2.0 * llf + np.log(k) * nobs")),
    Row("skewness",
        r"\frac{\frac{1}{n}\sum_{i=1}^{n} (x_i - \bar{x})^3}{\left(\frac{1}{n}\sum_{i=1}^{n} (x_i - \bar{x})^2\right)^{3/2}}",
        numpy("x", "m = np.mean(x)", "return np.mean((x - m) ** 3) / np.mean((x - m) ** 2) ** 1.5"),
        numpy("x", "m = np.mean(x)", "return np.mean((x - m) ** 3) / np.mean((x - m) ** 2) ** 2")),
    # NumPy's variance and standard deviation, two passes and ddof as NumPy
    # takes it: a ddof slip is DIVERGED.
    Row("np_var", r"\frac{1}{n}\sum_{i=1}^{n} (x_i - \bar{x})^2",
        numpy("x", "return np.var(x)"), numpy("x", "return np.var(x, ddof=1)")),
    Row("np_std_sample", r"\sqrt{\frac{1}{n-1}\sum_{i=1}^{n} (x_i - \bar{x})^2}",
        numpy("x", "return np.std(x, ddof=1)"), (numpy("x", "return np.std(x)"), numpy("x", "return np.var(x, ddof=1)"))),
    Row("mape", r"\frac{100}{n}\sum_{i=1}^{n} \left|\frac{y_i - \hat{y}_i}{y_i}\right|",
        numpy("y, yhat", "return 100 * np.mean(np.abs((y - yhat) / y))"),
        numpy("y, yhat", "return 100 * np.mean(np.abs((y - yhat) / yhat))"), rename={"yhat": r"\hat{y}"}),
    Row("log_loss", r"-\frac{1}{n}\sum_{i=1}^{n} \left(y_i \log p_i + (1 - y_i) \log(1 - p_i)\right)",
        numpy("y, p", "return -np.mean(y * np.log(p) + (1 - y) * np.log(1 - p))"),
        numpy("y, p", "return -np.mean(y * np.log(p) + (1 - y) * np.log(p))")),
    Row("cases_in_sum", r"\sum_{i=1}^{n} \begin{cases} x_i & x_i > 0 \\ 0 & \text{otherwise} \end{cases}",
        numpy("x", "s = 0.0", "for i in range(len(x)):", "    if x[i] > 0:", "        s += x[i]", "return s"),
        numpy("x", "return sum(x[i] if x[i] > 1 else 0 for i in range(len(x)))")),
    # A branch on the order of two counts: a slip where k > n is met.
    Row("counts_in_order", r"\begin{cases} (n-k)! & k \le n \\ 0 & \text{otherwise} \end{cases}",
        numpy("n, k", "if k > n:", "    return 0", "return math.factorial(n - k)"),
        numpy("n, k", "if k > n:", "    return 1", "return math.factorial(n - k)")),
    # math.comb and \binom are 0 where k > n: a slip only there is met.
    Row("binomial_beyond_n", r"\binom{n}{k}",
        numpy("n, k", "return math.comb(n, k)"),
        [numpy("n, k", "if k > n:", "    return 1", "return math.comb(n, k)"),
         numpy("n, k", "return math.comb(n, k) if k <= n else k - n")]),
]


# Where a side writes n!/(k!(n-k)!) itself, it has no value where k > n
# (Python's math.factorial raises; the paper's factorial is not defined
# there): no witness is taken there, whatever the other side computes.
# (paper, code: each differs from the other only where k > n)
QUOTIENT = r"\frac{\operatorname{factorial}(n)}{\operatorname{factorial}(k)\,\operatorname{factorial}(n-k)}"
QUOTIENT_WRITTEN = [
    ("code", r"\binom{n}{k}",
     numpy("n, k", "if k <= n:", "    return math.comb(n, k)",
           "return 1 + math.factorial(n) / (math.factorial(k) * math.factorial(n - k))"), None),
    ("paper", QUOTIENT, numpy("n, k", "if k > n:", "    return 1", "return math.comb(n, k)"), None),
    ("rename", r"2 \binom{n}{k}", numpy("n, k, c", "if k > n:", "    return 1 + c", "return math.comb(n, k) + c"),
     {"c": QUOTIENT}),
]


@pytest.mark.parametrize("paper, code, rename", [case[1:] for case in QUOTIENT_WRITTEN],
                         ids=[case[0] for case in QUOTIENT_WRITTEN])
def test_a_quotient_written_out_is_never_taken_where_k_exceeds_n(ctx, paper, code, rename):
    readings = readings_needed(paper)
    result = ctx.verify_code(paper, code, readings=readings, rename=rename)
    assert result.status is quorlin.Status.UNRESOLVED, (result.status, result.evidence)
    assert not any(text.startswith("BINOMIAL_COEFFICIENT") for text in result.assumptions)


# Code refused as it stands: a function the code receives is opaque only
# where a theory calls a function of its name (or the name rename= pairs
# it with); the refusal names functions= as the way to read it.
FUNCTION_PARAMETER_REFUSALS = [
    ("no_theory", None, numpy("x, f, fprime", "return x - f(x) / fprime(x)"), {},
     "line 5, column 15: f(x) calls the parameter f; name it in functions=['f'] to read it as an opaque function"),
    ("other_name", r"x - g(x)", numpy("x, h", "return x - h(x)"), {},
     "line 5, column 15: h(x) calls the parameter h; name it in functions=['h'] to read it as an opaque function"),
    ("renamed_elsewhere", r"x - g(x)", numpy("x, g", "return x - g(x)"), {"g": "f"},
     "line 5, column 15: g(x) calls the parameter g; name it in functions=['g'] to read it as an opaque function"),
]


@pytest.mark.parametrize("theory, code, rename, refusal", [case[1:] for case in FUNCTION_PARAMETER_REFUSALS],
                         ids=[case[0] for case in FUNCTION_PARAMETER_REFUSALS])
def test_a_function_parameter_no_theory_calls_is_refused(ctx, theory, code, rename, refusal):
    with pytest.raises(quorlin.ExtractionRefused) as refused:
        if theory is None:
            quorlin.extract(code, ctx=ctx)
        else:
            ctx.verify_code(theory, code, readings=readings_needed(theory), rename=rename)
    assert refused.value.rule == "UNKNOWN_CALL"
    assert str(refused.value).startswith(refusal), str(refused.value)


def table(rows, gap):
    """The rows as pytest parameters, a row with a gap a strict xfail."""
    return [pytest.param(row, id=row.name, marks=[pytest.mark.xfail(strict=True, reason=getattr(row, gap))]
                         if getattr(row, gap) else []) for row in rows]


@pytest.mark.parametrize("row", table(ROWS, "right_gap"))
def test_right_code_is_proven(ctx, row):
    if row.unproven:
        result = row.verify(ctx, row.right, ctx.verify_code)
        assert result.status in PROVEN + (quorlin.Status.UNRESOLVED,), (result.status, result.diagnostics)
        return
    row.verify(ctx, row.right, lambda paper, code, **options: assert_implements(paper, code, ctx=ctx, **options))


@pytest.mark.parametrize("row", table(ROWS, "slip_gap"))
def test_each_slip_is_diverged(ctx, row):
    for slip in row.slips:
        result = row.verify(ctx, slip, ctx.verify_code)
        assert result.status is quorlin.Status.DIVERGED, (result.status, result.diagnostics, slip)


# Right code with names of its own, paired with the paper's by order: never
# DIVERGED on that guess, and the reason names the rename= that states it.
GUESSED = [
    Row("layer_norm", r"\gamma \frac{x - \mu}{\sqrt{\sigma^2 + \epsilon}} + \beta",
        numpy("x, mean, var, gamma, beta, eps", "return gamma * (x - mean) / np.sqrt(var + eps) + beta"), ()),
    Row("variance", r"\frac{1}{n}\sum_{i=1}^{n} (x_i - \mu)^2",
        numpy("x, mean", "return np.sum((x - mean) ** 2) / len(x)"), ()),
    Row("adam", r"\theta - \frac{\alpha \hat{m}}{\sqrt{\hat{v}} + \epsilon}",
        numpy("theta, m, v, lr, beta1, beta2, t, eps", "m_hat = m / (1 - beta1 ** t)",
              "v_hat = v / (1 - beta2 ** t)", "return theta - lr * m_hat / (np.sqrt(v_hat) + eps)"), ()),
    Row("f1", r"\frac{2\,TP}{2\,TP+FP+FN}", numpy("tp, fp, fn", "return 2 * tp / (2 * tp + fp + fn)"), ()),
]


@pytest.mark.parametrize("row", GUESSED, ids=[row.name for row in GUESSED])
def test_right_code_is_never_diverged_on_a_guessed_pairing(ctx, row):
    result = row.verify(ctx, row.right, ctx.verify_code)
    assert result.status is quorlin.Status.UNRESOLVED
    assert any(d.startswith("DIVERGED not claimed: the witness rests on names the library paired by order") and
               "rename=" in d for d in result.diagnostics), result.diagnostics


@pytest.mark.parametrize("row, rename", [
    (GUESSED[0], {"mean": r"\mu", "var": r"\sigma^2"}),
    (GUESSED[1], {"mean": r"\mu", "n_x": "n"}),
    (GUESSED[3], {"tp": "TP", "fp": "FP", "fn": "FN"}),
], ids=["layer_norm", "variance", "f1"])
def test_right_code_is_proven_once_the_names_are_stated(ctx, row, rename):
    row.verify(ctx, row.right, lambda paper, code, **options: assert_implements(paper, code, ctx=ctx, rename=rename,
                                                                                **options))


ADAM = r"\theta - \frac{\alpha m / (1 - \beta_1^t)}{\sqrt{v / (1 - \beta_2^t)} + \epsilon}"


def test_adam_is_proven_once_the_pairing_is_stated(ctx):
    code = GUESSED[2].right
    readings = readings_needed(ADAM)
    guessed = ctx.verify_code(ADAM, code, readings=readings)
    assert guessed.status is quorlin.Status.UNRESOLVED, guessed.status
    assert any("rename=" in d for d in guessed.diagnostics)
    assert_implements(ADAM, code, ctx=ctx, readings=readings,
                      rename={"lr": r"\alpha", "beta1": r"\beta_1", "beta2": r"\beta_2"})


REGRESSION_METRIC = '''
import numpy as np

def mean_squared_error(y_true, y_pred, *, sample_weight=None):
    y_type, y_true, y_pred, multioutput = _check_reg_targets(y_true, y_pred, "uniform_average")
    check_consistent_length(y_true, y_pred, sample_weight)
    output_errors = np.average((y_true - y_pred) ** 2, axis=0, weights=sample_weight)
    return output_errors
'''


def test_a_regression_metric_as_its_library_writes_it(ctx):
    paper = r"\frac{1}{n}\sum_{i=0}^{n-1}(y_i - \hat{y}_i)^2."
    assert_implements(paper, REGRESSION_METRIC, ctx=ctx, readings=readings_needed(paper),
                      preconditions=("_check_reg_targets", "check_consistent_length"),
                      rename={"y_true": "y", "y_pred": "y_hat"})
    slip = REGRESSION_METRIC.replace("** 2", "** 3")
    result = ctx.verify_code(paper, slip, readings=readings_needed(paper),
                             preconditions=("_check_reg_targets", "check_consistent_length"),
                             rename={"y_true": "y", "y_pred": "y_hat"})
    assert result.status is quorlin.Status.DIVERGED, (result.status, result.diagnostics)


# Ranges the paper writes without bounds beside a length it names: the
# reading's bound is N, since the paper writes n.
UNBOUNDED = [
    ("mse", r"\frac{1}{n}\sum (y_i-\hat{y}_i)^2", numpy("y, yhat", "return np.mean((y - yhat) ** 2)"),
     numpy("y, yhat", "return np.mean((y - yhat) ** 3)"), {"yhat": "y_hat"}, "n_y"),
    ("cosine", r"\frac{\sum_{i=1}^{n} a_i b_i}{\|a\|_2 \|b\|_2}",
     numpy("a, b", "return np.dot(a, b) / (np.linalg.norm(a) * np.linalg.norm(b))"),
     numpy("a, b", "return np.dot(a, b) / np.linalg.norm(a)"), {}, "n_a"),
]


@pytest.mark.parametrize("paper, right, slip, rename, length", [row[1:] for row in UNBOUNDED],
                         ids=[row[0] for row in UNBOUNDED])
def test_a_range_without_bounds_beside_n_is_never_diverged(ctx, paper, right, slip, rename, length):
    # A witness with N and n apart rests on a bound the paper never wrote.
    readings = readings_needed(paper)
    reasons = []
    for code in (right, slip):
        for lengths in ({}, {length: "n"}, {length: "N"}):
            result = ctx.verify_code(paper, code, readings=readings, rename={**rename, **lengths})
            assert result.status is quorlin.Status.UNRESOLVED, (result.status, lengths)
            reasons.append(next(d for d in result.diagnostics if d.startswith("DIVERGED not claimed")))
    # Once the paper's length is named, the reason says how the range is
    # read as the paper means it; so read, the pair is decided.
    assert all("names={'N': 'n'}" in reason for reason in reasons[1:3]), reasons
    read = quorlin.read_paper(paper, readings=readings, names={"N": "n"}, ctx=ctx)
    assert read.range_bound is None
    assert_implements(read, right, ctx=ctx, rename=rename)
    assert ctx.verify_code(read, slip, rename=rename).status is quorlin.Status.DIVERGED


def test_an_array_renamed_to_the_papers_accented_name_is_that_name(ctx):
    paper = r"\frac{1}{n}\sum_{i=1}^{n} (y_i - \hat{y}_i)^2"
    result = ctx.verify_code(paper, numpy("y, yhat", "return np.mean((y - yhat) ** 2)"),
                             readings=readings_needed(paper), rename={"yhat": r"\hat{y}"})
    assert result.proven_equal, (result.status, result.diagnostics)
    assert "NAMES_RENAMED_BY_CALLER: yhat=y_hat" in result.assumptions


def test_sums_side_by_side_read_as_one_inside_the_other_are_never_diverged(ctx):
    # A sum's body runs to the end of its group: the denominator reads as
    # Σ_i (p_i + Σ_i g_i), which no paper writing the two sums means.
    paper = r"\frac{2 \sum_{i=1}^{n} p_i g_i}{\sum_{i=1}^{n} p_i + \sum_{i=1}^{n} g_i}"
    right = numpy("p, g", "return 2 * np.sum(p * g) / (np.sum(p) + np.sum(g))")
    result = ctx.verify_code(paper, right, readings=readings_needed(paper))
    assert result.status is quorlin.Status.UNRESOLVED
    reason = next(d for d in result.diagnostics if d.startswith("DIVERGED not claimed"))
    assert reason.startswith("DIVERGED not claimed: a sum's body was read to hold another sum over its own index")
    assert reason.endswith("(read side by side the pair is EXACT_EQUALITY)")
    # A slip that differs however the sums are read keeps its witness.
    slip = numpy("p, g", "return np.sum(p * g) / (np.sum(p) + np.sum(g))")
    assert ctx.verify_code(paper, slip, readings=readings_needed(paper)).status is quorlin.Status.DIVERGED
    # The parentheses the reason asks for: proven (the dice row slips).
    written = r"\frac{2 \sum_{i=1}^{n} p_i g_i}{\left(\sum_{i=1}^{n} p_i\right) + \left(\sum_{i=1}^{n} g_i\right)}"
    assert_implements(written, right, ctx=ctx, readings=readings_needed(written))
