#!/usr/bin/env python3
"""Writes legacy_probability_reference.inc: MONTE_CARLO requests over seeded
random samples, confidence levels and supports, with the figures an
independent implementation computes for them.

The estimate sums in sample order from -0.0 and the variance adds each
squared deviation as square + old sum, both rounded to nearest. The Hoeffding
half-width and the enclosure ends are rounded toward the wider side, decided
here with exact rational arithmetic (fractions) rather than the error-free
transformations the library uses; the logarithm is rounded up from a 60-digit
value of decimal arithmetic. Numbers are given as hexadecimal doubles so the test compares
them bit for bit; the claim's numbers are rounded with decimal arithmetic.

Run from the tests folder: python3 legacy_probability_reference.py
"""

import math
import random
from decimal import Context, Decimal, ROUND_CEILING, ROUND_FLOOR
from fractions import Fraction

INF = math.inf
LARGEST = 1.7976931348623157e308


def directed(rounded, exact, up):
    """The double next to `rounded` on the side of `exact` asked for."""
    if math.isinf(rounded):
        # A finite result beyond the largest double, rounded toward zero.
        if not up and rounded == INF:
            return LARGEST
        if up and rounded == -INF:
            return -LARGEST
        return rounded
    error = exact - Fraction(rounded)
    if up and error > 0:
        return math.nextafter(rounded, INF)
    if not up and error < 0:
        return math.nextafter(rounded, -INF)
    return rounded


def add(a, b, up):
    if math.isinf(a) or math.isinf(b):
        return a + b
    return directed(a + b, Fraction(a) + Fraction(b), up)


def multiply(a, b, up):
    if math.isinf(a) or math.isinf(b):
        return a * b
    return directed(a * b, Fraction(a) * Fraction(b), up)


def divide(a, b, up):
    if math.isinf(a) or math.isinf(b):
        return a / b
    try:
        quotient = a / b
    except OverflowError:
        quotient = math.copysign(INF, a) * math.copysign(1.0, b)
    return directed(quotient, Fraction(a) / Fraction(b), up)


def sqrt(a, up):
    if math.isinf(a):
        return a
    root = math.sqrt(a)
    square = Fraction(root) * Fraction(root)
    if up and square < Fraction(a):
        return math.nextafter(root, INF)
    if not up and square > Fraction(a):
        return math.nextafter(root, -INF)
    return root


def log_up(a):
    """The smallest double not below ln a, for a double a > 1. ln a is then
    irrational, and 60 digits tell it from every double near it."""
    value = Fraction(Decimal(a).ln(Context(prec=60)))
    nearest = float(value)
    if Fraction(nearest) < value:
        return math.nextafter(nearest, INF)
    below = math.nextafter(nearest, -INF)
    return below if Fraction(below) >= value else nearest


def claim_number(value, up):
    if math.isinf(value):
        return "inf"
    rounding = ROUND_CEILING if up else ROUND_FLOOR
    # Enough digits for the largest double's integral part and twelve more.
    return str(Decimal(value).quantize(Decimal("1e-12"), rounding=rounding, context=Context(prec=400)))


def hexed(value):
    return "" if value is None or math.isinf(value) else value.hex()


def number_text(value):
    return str(value) if isinstance(value, int) else repr(value)


def outward(x, up):
    """An integer's nearest double, or the next one beyond it toward `up`."""
    nearest = float(x)
    if Fraction(nearest) == Fraction(x):
        return nearest
    if up:
        return nearest if Fraction(nearest) > x else math.nextafter(nearest, INF)
    return nearest if Fraction(nearest) < x else math.nextafter(nearest, -INF)


def reference(samples, alpha, support):
    values = [float(x) for x in samples]
    n = len(values)
    total = -0.0
    below = -0.0
    above = -0.0
    for x, exact in zip(values, samples):
        total = total + x
        below = add(below, outward(exact, False), False)
        above = add(above, outward(exact, True), True)
    count = float(n)
    mean = total / count
    variance = None
    if n >= 2:
        squares = -0.0
        for x in values:
            deviation = x - mean
            squares = deviation * deviation + squares
        variance = squares / count
    a = float(support[0]) if support else None
    b = float(support[1]) if support else None
    resolved = support is not None and 0 < alpha < 1 and a < b
    if not resolved:
        return mean, variance, None
    width = add(outward(support[1], True), -outward(support[0], False), True)
    log_term = log_up(divide(2.0, alpha, True))
    numerator = multiply(sqrt(log_term, True), width, True)
    epsilon = divide(numerator, sqrt(count + count, False), True)
    coverage = add(1.0, -alpha, False)
    lower = add(divide(below, count, False), -epsilon, False)
    upper = add(epsilon, divide(above, count, True), True)
    claim = ("P(|estimate - target| <= " + claim_number(epsilon, True) + ") >= " +
             claim_number(coverage, False))
    return mean, variance, (epsilon, lower, upper, coverage, claim)


def random_number(rng, scale):
    if rng.random() < 0.4:
        # Integers stay within the signed and unsigned 64-bit ranges.
        bound = int(min(scale, 9e18))
        return rng.randint(-bound, bound)
    return rng.uniform(-scale, scale)


def main():
    rng = random.Random(20261215)
    rows = []
    for _ in range(240):
        scale = rng.choice([1.0, 10.0, 1e3, 1e8, 1e15, 9e18, 1e200])
        samples = [random_number(rng, scale) for _ in range(rng.randint(1, 40))]
        members = {"samples": samples}
        alpha = 0.05
        roll = rng.random()
        if roll < 0.6:
            alpha = rng.choice([rng.uniform(1e-9, 0.999), 10.0 ** -rng.randint(1, 300), 0.5, 0.05])
            members["alpha"] = alpha
        elif roll < 0.7:
            alpha = rng.choice([0, 1, -0.1, 1.5])
            members["alpha"] = alpha
        support = None
        if rng.random() < 0.85:
            low = min(samples) - rng.uniform(0, scale)
            high = max(samples) + rng.uniform(0, scale)
            if rng.random() < 0.1:
                low, high = high, low
            if rng.random() < 0.3:
                # Integer ends; beyond 2^53 they are read outward.
                low, high = math.floor(low), math.ceil(high)
                if abs(low) > 9e18 or abs(high) > 1.8e19:
                    low, high = float(low), float(high)
                elif high - low > 2 ** 54:
                    # Ends that no double holds.
                    low, high = low - rng.randint(1, 999), high + rng.randint(1, 999)
                    low, high = max(low, -2 ** 63), min(high, 2 ** 64 - 1)
            members["support"] = [low, high]
            support = (low, high)
        mean, variance, bound = reference(samples, float(alpha), support)
        parts = ['"samples":[' + ",".join(number_text(x) for x in samples) + "]"]
        if "alpha" in members:
            parts.append('"alpha":' + number_text(members["alpha"]))
        if "support" in members:
            parts.append('"support":[' + ",".join(number_text(x) for x in members["support"]) + "]")
        epsilon, lower, upper, coverage, claim = bound if bound else (None, None, None, None, "")
        rows.append((",".join(parts), hexed(mean), hexed(variance), hexed(epsilon), hexed(lower),
                     hexed(upper), hexed(coverage), claim))
    with open("legacy_probability_reference.inc", "w") as out:
        out.write("// Written by legacy_probability_reference.py; do not edit.\n")
        out.write("// members, estimate, variance, epsilon, lower, upper, coverage, claim\n")
        for row in rows:
            out.write("{" + ", ".join('"' + field.replace('"', '\\"') + '"' for field in row) + "},\n")


if __name__ == "__main__":
    main()
