"""Every seed request of the kernel's fuzz corpus answers through the
package byte for byte what a C caller gets: the response text, or the
refusal's text carried by the exception."""

import subprocess

import pytest
import quorlin

from conftest import SOURCE_DIR, program

SEEDS = sorted((SOURCE_DIR / "fuzz" / "corpus" / "kernel_request").iterdir())


def c_answers():
    """(kind, text) per seed, kind "R" for a response and "E" for a refusal,
    as the C program kernel_answer prints them."""
    output = subprocess.run([str(program("QUORLIN_KERNEL_ANSWER", "python/kernel_answer"))] + [str(s) for s in SEEDS],
                            capture_output=True, check=True).stdout
    answers = []
    at = 0
    while at < len(output):
        header_end = output.index(b"\n", at)
        kind, length = output[at:header_end].decode().split(" ")
        start = header_end + 1
        answers.append((kind, output[start:start + int(length)].decode("utf-8")))
        at = start + int(length) + 1
    return answers


def test_every_seed_answers_as_the_c_call_answers():
    answers = c_answers()
    assert len(answers) == len(SEEDS) > 100
    answered = refused = 0
    with quorlin.Context() as ctx:
        for seed, (kind, text) in zip(SEEDS, answers):
            request = seed.read_bytes()
            if kind == "R":
                assert ctx.kernel_json(request) == text, seed.name
                assert ctx.kernel(request.decode("utf-8")) == quorlin._api.json.loads(text), seed.name
                answered += 1
            else:
                with pytest.raises(quorlin.QuorlinError) as raised:
                    ctx.kernel_json(request)
                assert raised.value.text == text, seed.name
                assert str(raised.value) == text
                refused += 1
    assert answered > 100 and refused > 10
