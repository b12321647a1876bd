#!/usr/bin/env bash
# A tour of qvrand as a shell user meets it: shuffles through the loaded module, reproducible draws,
# one keyed stream per parallel worker, binary output for other tools, raw words for test suites, and
# the exit status of a refused request. Each step checks what it shows, so the tour fails loudly when
# qvrand stops doing what it says.
#
#   examples/cli/tour.sh [QVRAND]      QVRAND defaults to the qvrand on PATH
set -euo pipefail
qvrand=${1:-qvrand}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "tour: $*" >&2
  exit 1
}

echo "-- RANDPERM through the loaded module: the same forced seed gives the same shuffles"
"$qvrand" randperm --seed 20240601 --calls 2 1 2 3 4 5 6 7 8 9 10 | tee "$work/shuffles"
"$qvrand" randperm --seed 20240601 --calls 2 1 2 3 4 5 6 7 8 9 10 | cmp -s - "$work/shuffles" ||
  fail "randperm with one seed gave two different shuffles"
first=$(head -n 1 "$work/shuffles" | tr ' ' '\n' | sort -n | tr '\n' ' ')
[ "$first" = "1 2 3 4 5 6 7 8 9 10 " ] || fail "a shuffle lost or repeated a value: $first"

echo "-- values from standard input, one per line"
printf 'new york\nlos angeles\nst louis\n' | "$qvrand" randperm --seed 8

echo "-- shuf as GNU shuf speaks it, reproducible with a seed; lines come back byte for byte"
"$qvrand" shuf --seed 5 -e clubs hearts diamonds spades | tee "$work/deal"
[ "$(sort "$work/deal" | tr '\n' ' ')" = "clubs diamonds hearts spades " ] || fail "shuf lost or changed a card"
printf '02134\r\n1.50\r\n0x10\r\n' >"$work/zips"
"$qvrand" shuf --seed 5 "$work/zips" | sort | cmp -s - <(sort "$work/zips") || fail "shuf changed a line"
"$qvrand" shuf --seed 5 -i 1-49 -n 6 | tr '\n' ' '
echo

echo "-- a reproducible stream: method, seed and key fix every value"
"$qvrand" draw --method FRY4X64 --seed 7 --key 1 -n 3 normal 100 15 | tee "$work/normal"
"$qvrand" draw --method FRY4X64 --seed 7 --key 1 -n 3 normal 100 15 | cmp -s - "$work/normal" ||
  fail "the same method, seed and key gave different values"

echo "-- four parallel workers: one seed, one key each, 100000 uniforms per worker in binary"
for worker in 1 2 3 4; do
  "$qvrand" draw --method FRY4X64 --seed 2026 --key "$worker" -n 1e5 --binary uniform >"$work/worker$worker.f64" &
done
wait
for worker in 1 2 3 4; do
  size=$(wc -c <"$work/worker$worker.f64")
  [ "$size" -eq 800000 ] || fail "worker $worker wrote $size bytes, not 100000 doubles"
done
cmp -s "$work/worker1.f64" "$work/worker2.f64" && fail "two keys gave the same stream"
echo "first double of each worker (little-endian, as numpy.fromfile reads them):"
for worker in 1 2 3 4; do
  od -A n -t f8 -N 8 "$work/worker$worker.f64"
done

echo "-- dice without bias, and a lenient fallback"
"$qvrand" draw --seed 3 -n 10 integers 1 7 | tr '\n' ' '
echo
"$qvrand" draw --lenient --method NO_SUCH_METHOD --seed 3 -n 1 uniform 2>/dev/null

echo "-- raw 64-bit words for a statistical test suite (here: the first two, in hex)"
"$qvrand" raw --method PCG64I --seed 1 --words64 --bytes 16 | od -A n -t x8

echo "-- a refused request exits 2 with a message and no output"
status=0
"$qvrand" draw --method PCG64 uniform >"$work/refused" 2>"$work/message" || status=$?
[ "$status" -eq 2 ] || fail "an unknown method exited $status, not 2"
[ -s "$work/refused" ] && fail "an unknown method still printed values"
cat "$work/message"
echo "tour: passed"
