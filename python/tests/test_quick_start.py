"""The Python quick start prints what the C quick start prints."""

import os
import subprocess
import sys

from conftest import SOURCE_DIR, program


def test_the_python_quick_start_prints_what_the_c_quick_start_prints():
    from_c = subprocess.run([str(program("QUORLIN_VERIFY_PAIR", "verify_pair"))], capture_output=True, check=True)
    environment = dict(os.environ, PYTHONPATH=str(SOURCE_DIR / "python"))
    from_python = subprocess.run([sys.executable, str(SOURCE_DIR / "examples" / "verify_pair.py")],
                                 capture_output=True, env=environment)
    assert from_python.returncode == 0, from_python.stderr.decode()
    assert from_python.stdout == from_c.stdout
    # Two statuses, their evidence and a kernel response.
    assert from_c.stdout.count(b"\n") == 5
    assert from_c.stdout.startswith(b"status 1\n")
