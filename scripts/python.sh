#!/usr/bin/env bash
# Builds and installs the Python package (python/) into a virtual environment over Debian's Python,
# which sees Debian's numpy, scipy, dask, distributed and pytest, checks the type stubs with mypy, then runs
# the Python tests against qvrand and every example of examples/python and examples/quickstart.
# The environment is build/python-venv; nothing is installed into the system.
set -euo pipefail
cd "$(dirname "$0")/.."
python=/usr/bin/python3
venv=$PWD/build/python-venv
jobs=${QVALEA_JOBS:-$(nproc)}
cmake --preset default >/dev/null
cmake --build --preset default -j "$jobs" --target qvrand qvalea
[ -x "$venv/bin/python" ] || "$python" -m venv --system-site-packages --without-pip "$venv"
QVALEA_JOBS=$jobs "$venv/bin/python" -m pip install --no-build-isolation --no-deps --no-index --quiet ./python
# The stubs must accept code as users write it (mypy, over the installed package).
mypy --python-executable "$venv/bin/python" --strict --no-incremental python/tests/typing_usage.py \
  python/tests/typing_dask_usage.py
# From outside python/, so that the tests import the installed package.
cd build
QVRAND=$PWD/default/qvrand "$venv/bin/python" -m pytest -q -p no:cacheprovider ../python/tests
# Every example of examples/python and the Python quick starts must run to the end.
for example in ../examples/python/*.py ../examples/quickstart/*.py; do
  "$venv/bin/python" "$example" >/dev/null || { echo "example $example failed" >&2; exit 1; }
done
