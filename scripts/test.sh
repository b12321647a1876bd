#!/usr/bin/env bash
# Builds and runs every test: the native suite, the same suite under the address and
# undefined-behaviour sanitizers, the thread-sanitizer tests, a Release build as users build it
# (GCC, no -Werror), a Clang build, the installed package consumed by a separate build with the
# examples, the Windows DLL with its tests under Wine, the Python package's tests, one figure of the
# docs, and a short run of every fuzz target. QVALEA_JOBS sets the parallel jobs (all cores by default).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${QVALEA_JOBS:-$(nproc)}
export QVALEA_JOBS=$jobs
for preset in default asan tsan release clang; do
  echo "== $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done
echo "== package and examples"
bash scripts/check-package.sh
echo "== windows"
bash scripts/test-windows.sh
echo "== python"
bash scripts/python.sh
echo "== figures"
/usr/bin/python3 scripts/make_figures.py --qvrand build/default/qvrand --out build/figures --only normal
echo "== fuzz"
bash scripts/fuzz.sh 15
