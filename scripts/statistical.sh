#!/usr/bin/env bash
# Pipes each reproducible engine's raw words (qvrand raw, fixed seed) into dieharder for a chosen set
# of tests and prints one line per engine and test. Not part of the default test run (CTest label
# "statistical"); it takes several minutes.
#   scripts/statistical.sh [QVRAND] [METHOD...]
set -uo pipefail
cd "$(dirname "$0")/.."
qvrand=${1:-build/default/qvrand}
shift || true
methods=("$@")
if [ ${#methods[@]} -eq 0 ]; then
  methods=(XOR64 XOR128 XOR1024 XOR4096 XORGENS FRY2X32 FRY2X64 FRY4X64 SUBKEY32 SUBKEY64 RANUNI
           PCG32I PCG64I MH3 MT1998 MT32 MT64 MTHYBRID)
fi
# birthdays, 32x32 binary rank, 6x8 binary rank, count-the-1s (stream), runs, STS monobit, STS serial,
# RGB bit distribution
tests=(0 2 3 8 15 100 102 200)
command -v dieharder >/dev/null || { echo "dieharder is not installed" >&2; exit 2; }
failed=0
for method in "${methods[@]}"; do
  for test in "${tests[@]}"; do
    line=$("$qvrand" raw --method "$method" --seed 20261222 2>/dev/null |
           dieharder -g 200 -d "$test" -S 1 2>/dev/null |
           grep -E 'PASSED|WEAK|FAILED' | awk -v m="$method" '{ printf "%-9s %s\n", m, $0 }')
    echo "$line"
    grep -q FAILED <<<"$line" && failed=$((failed + 1))
  done
done
echo "statistical: $failed failed assessments"
