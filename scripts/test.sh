#!/usr/bin/env bash
# Builds and runs every test: the native suite, the same suite under the address and
# undefined-behaviour sanitizers, the installed package consumed by a separate build, the
# thread-sanitizer tests, the Windows DLL with its tests under Wine, the Python package's tests, and
# a short run of every fuzz target.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
for preset in default asan tsan; do
  echo "== $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset"
done
echo "== package"
bash scripts/check-package.sh
echo "== windows"
bash scripts/test-windows.sh
echo "== python"
bash scripts/python.sh
echo "== fuzz"
bash scripts/fuzz.sh 15
