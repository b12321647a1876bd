#!/usr/bin/env python3
"""Generates math/math_tables.inc: the tables and polynomial coefficients of the module's log, exp
and pow (math/math.cpp).

Every value is computed with mpmath at 200 bits and rounded once to the nearest double, so the header
is reproducible from this script alone:

    python3 scripts/gen_math_tables.py > math/math_tables.inc

The script also checks the properties the C++ code relies on (exact products and sums) and stops with
an error when one fails.
"""

import struct
import sys

import mpmath
from mpmath import mp, mpf

mp.prec = 200

LOG_TABLE_BITS = 11
LOG_N = 1 << LOG_TABLE_BITS
# z = x / 2^k lies in [OFF, 2*OFF); OFF is offset by half an interval so that 1.0 is the centre of one.
LOG_OFF = 0x3FE6000000000000 + (1 << (51 - LOG_TABLE_BITS))
INVC_BITS = 12  # significant bits of 1/c: with |r| < 2^-10, z*invc - 1 is a double
LOG_HEAD_BITS = 31  # log's z_hi: the r_tail it leaves is below 2^-30, small beside r^2/2
LOGC_HI_QUANTUM = mpf(2) ** -42  # k*ln2_hi + logc_hi is then exact for |k| < 2^11
LOG_K_MIN, LOG_K_MAX = -1075, 1024  # exponents of normalized positive doubles, subnormals included
EXP_TABLE_BITS = 7
LOG_POLY_DEGREE = 2  # log outside the five intervals around 1.0
LOG_LONG_POLY_DEGREE = 3  # pow's double-double log and log next to 1
EXP_N = 1 << EXP_TABLE_BITS


def as_double(bits):
    return struct.unpack("<d", struct.pack("<Q", bits))[0]


def bits_of(x):
    return struct.unpack("<Q", struct.pack("<d", x))[0]


def nearest_double(v):
    """The double nearest to the mpf v (round half to even)."""
    with mp.workprec(53):
        return float(+mpf(v))


def round_to_bits(v, bits):
    """v rounded to the nearest number with the given count of significant bits."""
    m, e = mpmath.frexp(v)  # v = m * 2^e, 0.5 <= |m| < 1
    scaled = mpmath.nint(m * mpf(2) ** bits)
    return float(mpmath.ldexp(scaled, e - bits))


def ulp(x):
    """The unit in the last place of the positive normal double x."""
    return mpf(2) ** (mpmath.floor(mpmath.log(mpf(x), 2)) - 52)


def round_to_quantum(v, quantum):
    return float(mpmath.nint(v / quantum) * quantum)


def significant_bits(x):
    if x == 0:
        return 0
    m, _ = mpmath.frexp(mpf(x))
    n = 0
    while m != mpmath.floor(m):
        m *= 2
        n += 1
    return n


def hexd(x):
    """A C++ hexadecimal floating literal that is exactly x."""
    if x == 0:
        return "-0.0" if str(x).startswith("-") else "0.0"
    return float.hex(x)


def require(condition, message):
    if not condition:
        sys.exit("gen_math_tables.py: " + message)


def check_reduction(i, z_from, z_to, invc, pow_cleared_counts):
    """z in [z_from, z_to], one binade: r = z*invc - 1 lies on the grid ulp(z) * ulp(invc), so with
    fewer than 2^53 steps it is a double and the exact r_head + r_tail rounds to it without error.
    pow's r_head (21-bit head, 37 bits next to 1) must have at most 26 significant bits (its square is
    exact) and log's z_hi*invc (LOG_HEAD_BITS-bit head) must be exact; both r_heads must be multiples
    of 2^-42 outside the interval of 1.0 (k*ln2_hi + logc_hi + r_head is then exact)."""
    ulp_invc = mpf(1) if invc == 1.0 else ulp(invc) * mpf(2) ** (53 - INVC_BITS)
    grid = ulp(float(z_from)) * ulp_invc
    r_bound = max(abs(z_from * mpf(invc) - 1), abs(z_to * mpf(invc) - 1))
    require(r_bound < grid * mpf(2) ** 53, "r is not a double in interval %d" % i)
    for cleared in pow_cleared_counts:
        head_grid = grid * mpf(2) ** cleared
        head_bound = r_bound + head_grid / ulp_invc * mpf(invc)
        require(head_bound < head_grid * mpf(2) ** 26, "r_head too long in interval %d" % i)
        require(cleared != 32 or head_grid >= LOGC_HI_QUANTUM, "r_head off the 2^-42 grid in interval %d" % i)
    require(LOG_HEAD_BITS + INVC_BITS <= 53, "log's z_hi*invc is not exact")
    log_head_grid = grid * mpf(2) ** (53 - LOG_HEAD_BITS)
    require(log_head_grid >= LOGC_HI_QUANTUM, "log's r_head off the 2^-42 grid in interval %d" % i)


def log_table():
    """Per interval: invc (INVC_BITS bits, near 1/centre), log(1/invc) as hi + lo; and the range of r."""
    rows = []
    r_min = r_max = mpf(0)
    one_index = ((0x3FF0000000000000 - LOG_OFF) >> (52 - LOG_TABLE_BITS)) % LOG_N
    for i in range(LOG_N):
        first_bits = LOG_OFF + (i << (52 - LOG_TABLE_BITS))
        last_bits = first_bits + (1 << (52 - LOG_TABLE_BITS)) - 1
        z_first, z_last = mpf(as_double(first_bits)), mpf(as_double(last_bits))
        invc = 1.0 if i == one_index else round_to_bits(2 / (z_first + z_last), INVC_BITS)
        require(significant_bits(invc) <= INVC_BITS, "invc has too many bits")
        logc = -mpmath.log(mpf(invc))
        logc_hi = round_to_quantum(logc, LOGC_HI_QUANTUM)
        logc_lo = nearest_double(logc - mpf(logc_hi))
        r_a, r_b = z_first * mpf(invc) - 1, z_last * mpf(invc) - 1
        r_min, r_max = min(r_min, r_a), max(r_max, r_b)
        r_bound = max(abs(r_a), abs(r_b))
        # r = z*invc - 1 and the heads r_head = z_head*invc - 1 (z_head the leading 21 or 31 bits of z,
        # or 37 next to 1 in pow), checked per binade of z.
        if i == one_index:
            for z_from, z_to in ((z_first, mpf(1) - ulp(0.5)), (mpf(1), z_last)):
                check_reduction(i, z_from, z_to, invc, (32, 16))
        else:
            check_reduction(i, z_first, z_last, invc, (32,))
        if i != one_index:
            # hi = logc_hi + r followed by (logc_hi - hi) + r must be exact (Fast2Sum).
            require(abs(logc_hi) >= r_bound, "logc smaller than r in interval %d" % i)
        rows.append((invc, logc_hi, logc_lo))
    require(rows[one_index][0] == 1.0 and rows[one_index][1] == 0.0, "1.0 is not a table point")
    return rows, one_index, r_min, r_max


def chebyshev_fit(f, a, b, degree):
    """Near-minimax polynomial coefficients of f on [a, b], lowest degree first, rounded to doubles."""
    coeffs, error = mpmath.chebyfit(f, [a, b], degree + 1, error=True)
    return [nearest_double(c) for c in reversed(coeffs)], error


def log_poly(r_min, r_max, degree):
    """P with log1p(r) = r - r^2/2 + r^3 * P(r) on the range of r."""

    def p(r):
        if r == 0:
            return mpf(1) / 3
        return (mpmath.log1p(r) - r + r * r / 2) / (r * r * r)

    return chebyshev_fit(p, r_min * (1 + mpf(2) ** -20), r_max * (1 + mpf(2) ** -20), degree)


def log_poly_absolute(r_min, r_max, degree, nodes=300, rounds=30):
    """P as above, minimizing the largest error of r^3 * P(r) rather than of P: near-minimax by
    Lawson's reweighted least squares on Chebyshev nodes. The error that matters is absolute (it adds
    to log(c)), and this one is smaller where |r| is largest."""

    def g(r):
        return mpmath.log1p(r) - r + r * r / 2

    mid, half = (r_min + r_max) / 2, (r_max - r_min) / 2 * (1 + mpf(2) ** -20)
    points = [mid + half * mpmath.cos(mpmath.pi * (2 * i + 1) / (2 * nodes)) for i in range(nodes)]
    weights = [mpf(1)] * nodes
    for _ in range(rounds):
        a = mpmath.matrix(nodes, degree + 1)
        b = mpmath.matrix(nodes, 1)
        for i, r in enumerate(points):
            s = mpmath.sqrt(weights[i])
            for j in range(degree + 1):
                a[i, j] = s * r ** (3 + j)
            b[i] = s * g(r)
        c = mpmath.qr_solve(a, b)[0]
        errors = [abs(sum(c[j] * r ** (3 + j) for j in range(degree + 1)) - g(r)) for r in points]
        total = sum(w * e for w, e in zip(weights, errors))
        weights = [w * e / total for w, e in zip(weights, errors)]
    coeffs = [nearest_double(c[j]) for j in range(degree + 1)]
    error = max(
        abs(sum(mpf(coeffs[j]) * r ** (3 + j) for j in range(degree + 1)) - g(r)) for r in points
    )
    return coeffs, error


def exp_table():
    rows = []
    for j in range(EXP_N):
        exact = mpf(2) ** (mpf(j) / EXP_N)
        hi = nearest_double(exact)
        tail = nearest_double((exact - mpf(hi)) / mpf(hi))
        # The index bits are added back by the exponent shift of k.
        rows.append((bits_of(hi) - (j << (52 - EXP_TABLE_BITS)), tail))
    return rows


def exp_constants():
    ln2 = mpmath.log(2)
    inv_ln2_n = nearest_double(EXP_N / ln2)
    # |k| < 2^18 for |x| < 1024: ln2/N in 35 bits makes k * hi exact.
    ln2_n_hi = round_to_bits(ln2 / EXP_N, 35)
    ln2_n_lo = nearest_double(ln2 / EXP_N - mpf(ln2_n_hi))
    return inv_ln2_n, ln2_n_hi, ln2_n_lo


def exp_poly():
    """C with expm1(r) = r + r^2 * C(r) for |r| <= ln2 / (2N), a little margin for the rounded k."""
    h = mpmath.log(2) / (2 * EXP_N) * (1 + mpf(2) ** -20)

    def c(r):
        if r == 0:
            return mpf(1) / 2
        return (mpmath.expm1(r) - r) / (r * r)

    return chebyshev_fit(c, -h, h, 3)


def braced_doubles(w, indent, opening, values, closing):
    """Writes opening, one hex double a line, then closing, the values indented one step more."""
    w(indent + opening)
    for value in values:
        w("%s    %s," % (indent, hexd(value)))
    w(indent + closing)


def main():
    ln2 = mpmath.log(2)
    ln2_hi = round_to_quantum(ln2, LOGC_HI_QUANTUM)
    rows, one_index, r_min, r_max = log_table()
    log_coeffs, log_err = log_poly_absolute(r_min, r_max, LOG_POLY_DEGREE)
    long_coeffs, long_err = log_poly(r_min, r_max, LOG_LONG_POLY_DEGREE)
    exp_rows = exp_table()
    inv_ln2_n, ln2_n_hi, ln2_n_lo = exp_constants()
    exp_coeffs, exp_err = exp_poly()
    require(significant_bits(ln2_hi) <= 42, "ln2_hi too long")
    k_rows = ([], [])
    for k in range(LOG_K_MIN, LOG_K_MAX + 1):
        k_hi = k * ln2_hi
        require(mpf(k_hi) == k * mpf(ln2_hi), "k * ln2_hi is not exact for k = %d" % k)
        k_rows[0].append(k_hi)
        k_rows[1].append(nearest_double(k * ln2 - mpf(k_hi)))

    out = []
    w = out.append
    w("// Generated by scripts/gen_math_tables.py; do not edit. Regenerate with")
    w("//   python3 scripts/gen_math_tables.py > math/math_tables.inc")
    w("// Tables and polynomial coefficients of log, exp and pow in math/math.cpp, each the double")
    w("// nearest the value computed at 200 bits (mpmath).")
    w("")
    w("// ---- log ----------------------------------------------------------------------------------------")
    w("// x = 2^k * z with z in [OFF, 2*OFF); the top %d significand bits of the bits of x - OFF pick the" % LOG_TABLE_BITS)
    w("// interval. invc has %d significant bits; c = 1/invc exactly; log(c) = hi + lo with hi a multiple" % INVC_BITS)
    w("// of 2^-42. Interval %d holds 1.0, with invc = 1. r = z*invc - 1 lies in [%s, %s]." % (one_index, mpmath.nstr(r_min, 6), mpmath.nstr(r_max, 6)))
    w("inline constexpr int kLogTableBits = %d;" % LOG_TABLE_BITS)
    w("inline constexpr uint64_t kLogOff = 0x%016xULL;" % LOG_OFF)
    w("inline constexpr int kLogHeadBits = %d;  // significant bits of log's z_hi" % LOG_HEAD_BITS)
    for label, coeffs, err, note, fit in (
        ("kLogPoly", log_coeffs, log_err, "log outside the intervals next to 1.0",
         "error %s on r^3 * P"),
        ("kLogLongPoly", long_coeffs, long_err, "log next to 1.0 and pow",
         "Chebyshev fit, error %s on P"),
    ):
        degree = len(coeffs) - 1
        w("// log1p(r) = r - r^2/2 + r^3 * (P0 + ... + P%d r^%d), %s;" % (degree, degree, note))
        w("// " + (fit % mpmath.nstr(err, 3)) + ".")
        braced_doubles(w, "", "inline constexpr double %s[%d] = {" % (label, degree + 1), coeffs, "};")
    w("// log(c) as hi, lo pairs and invc in a column of its own: two cache lines per lookup.")
    w("struct LogC {")
    w("  double hi, lo;")
    w("};")
    w("// k*ln2 as k_ln2_hi[k - kLogKMin] + k_ln2_lo[k - kLogKMin]: k_ln2_hi = k * ln2_hi exactly, with")
    w("// ln2_hi = %s a multiple of 2^-42; k_ln2_lo = k*ln2 - k_ln2_hi, rounded once." % hexd(ln2_hi))
    w("inline constexpr int kLogKMin = %d;" % LOG_K_MIN)
    w("struct LogTable {")
    w("  LogC logc[%d];" % LOG_N)
    w("  double invc[%d];" % LOG_N)
    w("  double k_ln2_hi[%d], k_ln2_lo[%d];" % (LOG_K_MAX - LOG_K_MIN + 1, LOG_K_MAX - LOG_K_MIN + 1))
    w("};")
    w("inline constexpr LogTable kLogTable = {")
    w("    {")
    for row in rows:
        w("        {%s, %s}," % (hexd(row[1]), hexd(row[2])))
    w("    },")
    braced_doubles(w, "    ", "{", [row[0] for row in rows], "},")
    for column in k_rows:
        braced_doubles(w, "    ", "{", column, "},")
    w("};")
    w("")
    w("// ---- exp ----------------------------------------------------------------------------------------")
    w("// x = k*ln2/N + r, N = %d; 2^(j/N) = s (1 + tail), the bits of s stored less j << %d so that adding" % (EXP_N, 52 - EXP_TABLE_BITS))
    w("// k << %d gives the bits of 2^(k/N)'s head." % (52 - EXP_TABLE_BITS))
    w("inline constexpr int kExpTableBits = %d;" % EXP_TABLE_BITS)
    w("inline constexpr double kInvLn2N = %s;  // N/ln2" % hexd(inv_ln2_n))
    w("inline constexpr double kLn2NHi = %s;  // ln2/N in 35 bits: k * kLn2NHi is exact" % hexd(ln2_n_hi))
    w("inline constexpr double kLn2NLo = %s;" % hexd(ln2_n_lo))
    w("// expm1(r) = r + r^2 * (C0 + C1 r + C2 r^2 + C3 r^3), Chebyshev fit, error %s on C." % mpmath.nstr(exp_err, 3))
    braced_doubles(w, "", "inline constexpr double kExpPoly[4] = {", exp_coeffs, "};")
    w("struct ExpEntry {")
    w("  uint64_t head_bits;")
    w("  double tail;")
    w("};")
    w("inline constexpr ExpEntry kExpTable[%d] = {" % EXP_N)
    for head_bits, tail in exp_rows:
        w("    {0x%016xULL, %s}," % (head_bits, hexd(tail)))
    w("};")
    print("\n".join(out))


if __name__ == "__main__":
    main()
