#!/usr/bin/env bash
# qvrand beside its command-line peers, each the best of five runs on this machine:
#   qvrand shuf FILE                      GNU shuf FILE                       (10^7 lines)
#   qvrand draw -n 1e7 normal             gsl-randist SEED 1e7 gaussian 1     (text; also --digits 6)
#   qvrand draw -n 1e7 --binary normal    numpy standard_normal(1e7).tofile   (and uniform / random)
# Output goes to /dev/null (shuf's to a file's worth of pipe), so the figures are the programs' own.
# Usage: bash bench/cli_speed.sh [QVRAND]   (default build/release/qvrand, else build/default/qvrand)
set -euo pipefail
cd "$(dirname "$0")/.."
qvrand=${1:-}
if [ -z "$qvrand" ]; then
  qvrand=build/release/qvrand
  [ -x "$qvrand" ] || qvrand=build/default/qvrand
fi
python=/usr/bin/python3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
seq 1 10000000 >"$work/lines"

best() {  # prints the best wall time of five runs of the command, in seconds
  for _ in 1 2 3 4 5; do
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null
    end=$(date +%s%N)
    echo $((end - start))
  done | sort -n | head -n 1 | awk '{ printf "%.3f", $1 / 1e9 }'
}

compare() {  # label, then the peer's command and ours separated by --
  local label=$1
  shift
  local peer=() ours=()
  while [ "$1" != "--" ]; do peer+=("$1"); shift; done
  shift
  ours=("$@")
  local peer_time our_time
  peer_time=$(best "${peer[@]}")
  our_time=$(best "${ours[@]}")
  printf '%-44s peer %6.3f s  qvrand %6.3f s  peer/qvrand %5.2f\n' "$label" "$peer_time" "$our_time" \
    "$(awk -v p="$peer_time" -v q="$our_time" 'BEGIN { print p / q }')"
}

compare "shuf, 10^7 lines" shuf "$work/lines" -- "$qvrand" shuf --seed 1 "$work/lines"
compare "randperm, 10^7 lines (against shuf)" shuf "$work/lines" -- \
  sh -c "\"$qvrand\" randperm --seed 1 <\"$work/lines\""
compare "text, normal, 17 digits (gsl-randist: 6)" gsl-randist 1 10000000 gaussian 1 -- \
  "$qvrand" draw --seed 1 -n 1e7 normal
compare "text, normal, --digits 6" gsl-randist 1 10000000 gaussian 1 -- \
  "$qvrand" draw --seed 1 -n 1e7 --digits 6 normal
compare "binary, normal (numpy: ziggurat)" "$python" -c \
  "import numpy as np; np.random.default_rng(1).standard_normal(10**7).tofile('/dev/stdout')" -- \
  "$qvrand" draw --seed 1 -n 1e7 --binary normal
compare "binary, uniform" "$python" -c \
  "import numpy as np; np.random.default_rng(1).random(10**7).tofile('/dev/stdout')" -- \
  "$qvrand" draw --seed 1 -n 1e7 --binary uniform
