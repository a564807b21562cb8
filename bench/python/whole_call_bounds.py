"""The cost of whole calls whose work would grow out of proportion to their
input without the package's and the library's bounds: read_paper on a
\\binom nested in a \\binom (10, 15, 20 and 60 deep), verify_code on a chain
of temporaries each used twice (t_k = exp(t_(k-1) + log(t_(k-1) + 1)), 9, 10
and 12 levels, against the formula written out where it is read),
verify_pair on Σ exp(x_k)^2 against Σ exp(2·x_k) over 1,000 to 2,000 names,
and verify_code with ranges= on compound interest P·(1 + r/12)^360,
P·(1 + r/1200)^100000 and P·(1 + r/n)^(n·t), whose bound's search evaluates
the power at every sub-box, and on the stable sigmoid, a branch bounded
cell by cell.
Each row runs in a process of its own and prints the input's size, how the
call ended, the result's size, the call's processor time and the process's
peak resident memory:

    python3 bench/python/whole_call_bounds.py

The library is found as the package finds it (QUORLIN_LIBRARY, else the
checkout's build/).
"""

import json
import resource
import subprocess
import sys
import time
from pathlib import Path

SOURCE_DIR = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(SOURCE_DIR / "python"))


def nested_binomial(depth):
    tex = "n"
    for _ in range(depth):
        tex = "\\binom{" + tex + "}{k}"
    return tex


def shared_chain(levels):
    body = "".join(f"    t{k} = math.exp(t{k - 1} + math.log(t{k - 1} + 1))\n" for k in range(1, levels + 1))
    return f"import math\ndef f(x):\n    t0 = x\n{body}    return t{levels}\n"


def shared_chain_tex(levels):
    tex = "x"
    for _ in range(min(levels, 9)):  # the theory past nine levels is refused with the code
        tex = f"\\exp({tex} + \\log({tex} + 1))"
    return tex


def balanced(terms):
    if len(terms) == 1:
        return terms[0]
    half = len(terms) // 2
    return "(" + balanced(terms[:half]) + "+" + balanced(terms[half:]) + ")"


def many_names(count):
    names = [f"\\mathrm{{x\\_{k}}}" for k in range(count)]
    return balanced([f"\\exp({name})^{{2}}" for name in names]), balanced([f"\\exp(2·{name})" for name in names])


ROWS = [("read_paper: \\binom nested", "binomial", (10, 15, 20, 60)),
        ("verify_code: temporaries used twice", "chain", (9, 10, 12)),
        ("verify_pair: exp over distinct names", "names", (1000, 1200, 1500, 1900, 2000)),
        ("verify_code ranges=: P·(1 + r/12)^k", "interest-12", (360,)),
        ("verify_code ranges=: P·(1 + r/1200)^k", "interest-1200", (100000,)),
        ("verify_code ranges=: P·(1 + r/n)^(n·t)", "interest-n", (1,)),
        ("verify_code ranges=: stable sigmoid", "sigmoid", (1,))]

COMPOUNDED = "def f(P, r, n, t):\n    return P * (1 + r / n) ** (n * t)\n"
SIGMOID = ("import math\ndef f(x):\n    if x >= 0:\n        return 1 / (1 + math.exp(-x))\n"
           "    z = math.exp(x)\n    return z / (1 + z)\n")


def run(kind, size):
    """One row, in this process: (input bytes, end, result bytes, cpu s)."""
    import quorlin
    with quorlin.Context() as ctx:
        if kind == "binomial":
            given = nested_binomial(size)
            work = lambda: quorlin.read_paper(given, readings=["BINOMIAL"], ctx=ctx)
            written = lambda paper: json.dumps(paper.formula.ir)
        elif kind == "chain":
            given = shared_chain(size)
            work = lambda: ctx.verify_code(shared_chain_tex(size), given)
            written = lambda result: result.to_json()
        elif kind in ("interest-n", "sigmoid"):
            given = COMPOUNDED if kind == "interest-n" else SIGMOID
            box = {"P": (1, 1e6), "r": (0.001, 0.2), "n": (1, 365), "t": (1, 30)} if kind == "interest-n" \
                else {"x": (-20, 20)}
            work = lambda: ctx.verify_code(quorlin.extract(given).ir, given, ranges=box)
            written = lambda result: result.to_json()
        elif kind.startswith("interest"):
            given = f"def f(P, r):\n    return P * (1 + r / {kind.split('-')[1]}) ** {size}\n"
            box = {"P": (1, 1e6), "r": (0.001, 0.2)}
            work = lambda: ctx.verify_code(quorlin.extract(given).ir, given, ranges=box)
            written = lambda result: result.to_json()
        else:
            left, right = many_names(size)
            given = left + right
            work = lambda: ctx.verify_pair(left, right)
            written = lambda result: result.to_json()
        start = time.process_time()
        try:
            answer = work()
            text = written(answer)
            end = getattr(getattr(answer, "status", None), "name", "READ")
        except quorlin.QuorlinError as error:
            text, end = "", type(error).__name__
        return len(given.encode()), end, len(text), time.process_time() - start


def main():
    if len(sys.argv) == 3:
        print(json.dumps(run(sys.argv[1], int(sys.argv[2])) +
                         (resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024,)))
        return
    print(f"{'row':40} {'size':>6} {'input':>8} {'ends':>22} {'result':>9} {'cpu s':>6} {'peak MB':>8}")
    for label, kind, sizes in ROWS:
        for size in sizes:
            line = subprocess.run([sys.executable, __file__, kind, str(size)], check=True, capture_output=True,
                                  text=True).stdout
            given, end, result, cpu, peak = json.loads(line)
            print(f"{label:40} {size:>6} {given:>8,} {end:>22} {result:>9,} {cpu:>6.3f} {peak:>8.1f}")


if __name__ == "__main__":
    main()
