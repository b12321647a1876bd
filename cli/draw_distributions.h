// The distributions behind `qvrand draw`: their names, their parameters, and the drawing and printing
// of variates from a stream.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "stream/rng_stream.h"

// True when `what` names one of the twenty distributions (bernoulli, beta, ..., weibull).
bool is_distribution(std::string_view what);

// Draws `count` variates of distribution `what` with the given parameters (as the user typed them)
// from the stream's distribution operations and prints them to `out`, one per line with "%.17g" and
// any NaN as "nan". With `fill` the array form runs once with fill_count = count. Returns 0 after
// printing, 2 for a usage error (unknown name, wrong parameter count, unparsable number) and 1 when
// the buffer for the array form cannot be had; errors are explained on stderr.
int draw_distribution(qv::RngStream* stream, std::string_view what, const std::vector<std::string>& params,
                      int64_t count, bool fill, std::FILE* out);

// One line per distribution: its name and its parameters in order, for the command's help.
void print_distribution_usage(std::FILE* out);
