"""Shared pieces of the Python tests: the qvrand program the values are checked against, and the
engines it lists."""
import os
import subprocess
from pathlib import Path

import numpy as np
import pytest

REPOSITORY = Path(__file__).resolve().parents[2]
QVRAND = Path(os.environ.get("QVRAND", REPOSITORY / "build" / "default" / "qvrand"))


def run_qvrand(*arguments):
    """qvrand's standard output as a list of lines; fails the test when qvrand fails."""
    result = subprocess.run([str(QVRAND), *map(str, arguments)], capture_output=True, text=True, check=False)
    assert result.returncode == 0, f"qvrand {' '.join(map(str, arguments))}: {result.stderr}"
    return result.stdout.split("\n")[:-1]


def qvrand_doubles(*arguments):
    return np.array([float(line) for line in run_qvrand(*arguments)])


def qvrand_words(*arguments):
    return np.array([int(line) for line in run_qvrand(*arguments)], dtype=np.uint64)


def _engines():
    """The engine of every method name qvrand lists (their ENGINE column), in its order."""
    lines = run_qvrand("methods")[1:]
    engines = []
    for line in lines:
        engine = line.split()[1]
        if engine not in engines:
            engines.append(engine)
    return engines


ENGINES = _engines()
# The hardware engine gives other numbers every run; everything else reproduces.
REPRODUCIBLE = [engine for engine in ENGINES if engine != "RDRAND"]


def key_for(engine):
    """The subtract-with-key engines give their seed for ever without a key: they get one."""
    return 997 if engine.startswith("SUBKEY") else None


def offset_for(engine, key_offset):
    """The key offset for a stream of the engine: methods without keys take none (a strict stream
    refuses one, where the host ignores it)."""
    import qvalea
    return key_offset if qvalea._method_info(engine)["max_key"] > 0 else 0
