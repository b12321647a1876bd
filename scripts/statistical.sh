#!/usr/bin/env bash
# Statistical tests of the reproducible engines: pipes each engine's raw words (qvrand raw, fixed seed)
# into dieharder for a chosen set of tests, several engine/test pairs at a time, and prints every
# assessment line and a table of the worst assessment per engine and test.
#
#   scripts/statistical.sh [QVRAND] [METHOD...]
#
# QVRAND defaults to build/default/qvrand; without METHODs every reproducible engine is tested.
# Environment:
#   QVALEA_STAT_JOBS      pairs run at once (default 4)
#   QVALEA_STAT_SEED      the seed of every stream (default 20261222)
#   QVALEA_STAT_TESTS     tests as dieharder numbers, "D:N" for a test that needs -n N
#   QVALEA_STAT_WORDS64   1: feed next64 words (both halves of a 64-bit output) instead of next32 words
#   QVALEA_STAT_EXPECTED  engines that are expected to fail (default: RANUNI SUBKEY32 SUBKEY64)
#   QVALEA_STAT_TABLE     file that receives the table as Markdown as well
#   QVALEA_STAT_RESOLVE   1: let dieharder repeat a WEAK test with more p-samples (-Y 1); this can add
#                         several minutes per WEAK test
#
# Exit status: 0 when no engine outside the expected set has a FAILED assessment and every engine of
# the expected set that was tested has at least one (which shows that the pipeline detects a bad
# generator); 1 otherwise; 2 when qvrand or dieharder cannot be run. Not part of the default test
# run (CTest label "statistical"): it takes several minutes.
set -uo pipefail
cd "$(dirname "$0")/.." || exit 2

qvrand=${1:-build/default/qvrand}
shift || true
methods=("$@")
if [ ${#methods[@]} -eq 0 ]; then
  # Every engine by its own name (the rows of `qvrand methods` whose name is the engine's), but the
  # hardware engine, whose output is not reproducible.
  mapfile -t methods < <("$qvrand" methods | awk 'NR > 1 && $1 == $2 && $1 != "RDRAND" {print $1}')
  if [ ${#methods[@]} -eq 0 ]; then
    echo "cannot list the methods with $qvrand" >&2
    exit 2
  fi
fi
jobs=${QVALEA_STAT_JOBS:-4}
seed=${QVALEA_STAT_SEED:-20261222}
words64=${QVALEA_STAT_WORDS64:-0}
resolve=${QVALEA_STAT_RESOLVE:-0}
read -r -a expected <<<"${QVALEA_STAT_EXPECTED:-RANUNI SUBKEY32 SUBKEY64}"
# birthdays, OPERM5, 32x32 and 6x8 binary rank, bitstream, count-the-1s (stream), parking lot,
# minimum distance 2d and 3d, squeeze, runs, craps, STS monobit, runs and serial, RGB bit distribution
# over 8-bit tuples, RGB permutations, RGB lagged sum (lag 1), RGB Kolmogorov-Smirnov, byte
# distribution, DAB DCT, DAB monobit 2. Left out for their run time: 17 (GCD, ~2 minutes per engine)
# and 201 (RGB minimum distance, ~3 minutes).
read -r -a tests <<<"${QVALEA_STAT_TESTS:-0 1 2 3 4 8 10 11 12 13 15 16 100 101 102 200:8 202 203:1 204 205 206 209}"

command -v dieharder >/dev/null || { echo "statistical: dieharder is not installed" >&2; exit 2; }
[ -x "$qvrand" ] || { echo "statistical: no qvrand at $qvrand" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The subtract-with-key engines give the seed itself for ever without a key; a key makes them count.
stream_options() {
  case "$1" in
    SUBKEY32 | SUBKEY64) echo "--key 997" ;;
    *) echo "" ;;
  esac
}

# One engine and one test: the assessment lines, prefixed with the engine's name, into a file.
run_pair() {
  local method=$1 choice=$2
  local test=${choice%%:*} ntuple=()
  [ "$choice" != "$test" ] && ntuple=(-n "${choice#*:}")
  local raw=(raw --method "$method" --seed "$seed")
  [ "$words64" = 1 ] && raw+=(--words64)
  local resolve_weak=()
  [ "$resolve" = 1 ] && resolve_weak=(-Y 1)
  # shellcheck disable=SC2046
  "$qvrand" "${raw[@]}" $(stream_options "$method") 2>/dev/null |
    dieharder -g 200 -d "$test" "${ntuple[@]}" "${resolve_weak[@]}" 2>/dev/null |
    grep -E '\|[[:space:]]*(PASSED|WEAK|FAILED)[[:space:]]*$' |
    awk -v m="$method" '{ printf "%-9s %s\n", m, $0 }' >"$work/$method.$choice"
}
export -f run_pair stream_options
export qvrand seed words64 resolve work

start=$SECONDS
for method in "${methods[@]}"; do
  for choice in "${tests[@]}"; do
    echo "$method $choice"
  done
done | xargs -P "$jobs" -n 2 bash -c 'run_pair "$1" "$2"' _
elapsed=$((SECONDS - start))

for method in "${methods[@]}"; do
  for choice in "${tests[@]}"; do
    cat "$work/$method.$choice"
  done
done

# The worst assessment of an engine and test, over the lines of its last round: with -Y 1 dieharder
# repeats a test with more p-samples while any line is WEAK, so only the lines with the most p-samples
# count (without it there is one round). For tests with several lines, how many lines had it; "*" when an earlier round was WEAK.
cell() {
  awk -F'|' '
    { psamples[NR] = $4 + 0; verdict[NR] = $6; if ($4 + 0 > last) last = $4 + 0 }
    END {
      if (NR == 0) { print "none"; exit }
      for (i = 1; i <= NR; ++i) {
        if (psamples[i] < last) { if (verdict[i] ~ /WEAK/) earlier = 1; continue }
        total++
        if (verdict[i] ~ /FAILED/) failed++
        else if (verdict[i] ~ /WEAK/) weak++
      }
      mark = earlier ? "*" : ""
      if (failed) text = "FAILED" (total > 1 ? " " failed "/" total : "")
      else if (weak) text = "WEAK" (total > 1 ? " " weak "/" total : "")
      else text = "PASSED" mark
      print text
    }' "$1"
}

is_expected() {
  local m
  for m in "${expected[@]}"; do [ "$m" = "$1" ] && return 0; done
  return 1
}

table=$work/table.md
{
  printf '| method |'
  for choice in "${tests[@]}"; do printf ' %s |' "$choice"; done
  printf ' failed |\n|---|'
  for choice in "${tests[@]}"; do printf -- '---|'; done
  printf -- '---|\n'
  for method in "${methods[@]}"; do
    printf '| %s |' "$method"
    failed_tests=0
    for choice in "${tests[@]}"; do
      c=$(cell "$work/$method.$choice")
      [[ $c == FAILED* || $c == none ]] && failed_tests=$((failed_tests + 1))
      printf ' %s |' "$c"
    done
    printf ' %d |\n' "$failed_tests"
  done
} >"$table"
echo
cat "$table"
[ "$resolve" = 1 ] && echo "PASSED*: WEAK at first, PASSED with more p-samples (dieharder -Y 1)"
[ -n "${QVALEA_STAT_TABLE:-}" ] && cp "$table" "$QVALEA_STAT_TABLE"

status=0
for method in "${methods[@]}"; do
  failures=0
  for choice in "${tests[@]}"; do
    [[ $(cell "$work/$method.$choice") == FAILED* ]] && failures=$((failures + 1))
  done
  missing=0
  for choice in "${tests[@]}"; do
    [ -s "$work/$method.$choice" ] || missing=$((missing + 1))
  done
  if is_expected "$method"; then
    if [ "$failures" -eq 0 ]; then
      echo "statistical: $method was expected to fail and passed every test: is the pipeline sound?"
      status=1
    fi
  elif [ "$failures" -gt 0 ] || [ "$missing" -gt 0 ]; then
    echo "statistical: $method: $failures tests FAILED, $missing tests without a result"
    status=1
  fi
done
echo "statistical: ${#methods[@]} engines, ${#tests[@]} tests, seed $seed, $( [ "$words64" = 1 ] && echo next64 || echo next32) words, ${elapsed}s"
exit $status
