"""Finding the library: importing loads nothing; a missing or wrong library
raises an ImportError that lists every place tried; QUORLIN_LIBRARY names
the library of an installed package."""

import os
import shutil
import subprocess
import sys

from conftest import SOURCE_DIR

PROBE = """
import sys, quorlin, quorlin._library as library
assert library._loaded is None, "import loaded the library"
try:
    quorlin.load_library(sys.argv[1] if len(sys.argv) > 1 else None)
except quorlin.LibraryNotFoundError as error:
    assert isinstance(error, ImportError)
    print(error)
    sys.exit(3)
with quorlin.Context() as ctx:
    print(library.loaded_from(), ctx.verify_pair("x + y", "y + x").status.name)
"""


def run_probe(tmp_path, environment, *arguments):
    """Runs the probe with a copy of the package outside any checkout, so
    that only the places named here can give it a library."""
    shutil.copytree(SOURCE_DIR / "python" / "quorlin", tmp_path / "site" / "quorlin")
    env = {key: value for key, value in os.environ.items() if key not in ("QUORLIN_LIBRARY", "LD_LIBRARY_PATH")}
    env.update(environment, PYTHONPATH=str(tmp_path / "site"), PYTHONDONTWRITEBYTECODE="1")
    return subprocess.run([sys.executable, "-c", PROBE, *arguments], capture_output=True, text=True, env=env)


def built_library():
    return os.environ.get("QUORLIN_LIBRARY") or str(SOURCE_DIR / "build" / "libquorlin.so")


def test_an_installed_package_finds_the_library_quorlin_library_names(tmp_path):
    done = run_probe(tmp_path, {"QUORLIN_LIBRARY": built_library()})
    assert done.returncode == 0, done.stderr
    assert done.stdout == f"{built_library()} EXACT_EQUALITY\n"


def test_the_path_passed_comes_first(tmp_path):
    done = run_probe(tmp_path, {"QUORLIN_LIBRARY": "/nowhere/libquorlin.so"}, built_library())
    assert done.returncode == 0, done.stderr
    assert done.stdout == f"{built_library()} EXACT_EQUALITY\n"


def test_a_missing_or_wrong_library_lists_every_place_tried(tmp_path):
    not_a_library = tmp_path / "libquorlin.so"
    not_a_library.write_text("not a library")
    done = run_probe(tmp_path, {"QUORLIN_LIBRARY": "libm.so.6"}, str(not_a_library))
    if done.returncode == 0:
        assert done.stdout.endswith(" EXACT_EQUALITY\n")
        assert "libquorlin.so.0" in done.stdout  # an installed copy was found last
        return
    assert done.returncode == 3, done.stderr
    lines = done.stdout.splitlines()
    assert lines[0] == "libquorlin could not be loaded; places tried:"
    assert lines[1].startswith(f"  the path passed, {not_a_library}: ")
    assert lines[2] == "  QUORLIN_LIBRARY, libm.so.6: not libquorlin: it has no qz_abi_version"
    # A package outside a checkout has no build folder to look in, and says so.
    root = tmp_path.resolve()  # the folder holding the package's folder, site/
    assert lines[3] == (f"  the checkout's build folder, {root / 'build' / 'libquorlin.so'}: not looked in: "
                        f"this package sits in no checkout (no {root / 'include' / 'quorlin.h'})")
    assert lines[4].startswith("  the system's loader, libquorlin.so.0: ")
    assert lines[5] == quorlin_library_advice()
    assert len(lines) == 6


def quorlin_library_advice():
    return ("set QUORLIN_LIBRARY to the path of libquorlin.so (a build writes build/libquorlin.so), or install "
            "the library where the system's loader finds it")


def test_the_error_names_quorlin_library_when_it_is_not_set(tmp_path):
    done = run_probe(tmp_path, {}, str(tmp_path / "nowhere" / "libquorlin.so"))
    if done.returncode == 0:  # an installed copy answered from the system's loader
        assert done.stdout == "libquorlin.so.0 EXACT_EQUALITY\n"
        return
    assert done.returncode == 3, done.stderr
    lines = done.stdout.splitlines()
    assert lines[1] == f"  the path passed, {tmp_path / 'nowhere' / 'libquorlin.so'}: no such file"
    assert lines[2] == "  QUORLIN_LIBRARY: not set"
    assert lines[3].startswith("  the checkout's build folder, ")
    assert lines[-1] == quorlin_library_advice()


def test_a_package_in_a_checkout_looks_in_its_build_folder(tmp_path):
    checkout = tmp_path / "checkout"
    (checkout / "include").mkdir(parents=True)
    (checkout / "include" / "quorlin.h").write_text("")
    shutil.copytree(SOURCE_DIR / "python" / "quorlin", checkout / "python" / "quorlin")
    env = {key: value for key, value in os.environ.items() if key not in ("QUORLIN_LIBRARY", "LD_LIBRARY_PATH")}
    env.update(PYTHONPATH=str(checkout / "python"), PYTHONDONTWRITEBYTECODE="1")
    done = subprocess.run([sys.executable, "-c", PROBE], capture_output=True, text=True, env=env)
    if done.returncode == 0:  # an installed copy answered from the system's loader
        assert done.stdout == "libquorlin.so.0 EXACT_EQUALITY\n"
        return
    assert f"  the checkout's build folder, {checkout / 'build' / 'libquorlin.so'}: no such file" in done.stdout
    (checkout / "build").mkdir()
    shutil.copy(built_library(), checkout / "build" / "libquorlin.so")
    done = subprocess.run([sys.executable, "-c", PROBE], capture_output=True, text=True, env=env)
    assert done.stdout == f"{checkout / 'build' / 'libquorlin.so'} EXACT_EQUALITY\n", done.stderr
