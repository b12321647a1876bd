// Four reproducible workers: one Threefry stream per worker under one seed, separated by their keys.
#include <algorithm>
#include <cstdio>
#include <qvalea/stream.hpp>
#include <vector>

int main() {
  for (double worker = 1; worker <= 4; ++worker) {
    qvalea::Stream stream("FRY4X64", /*seed=*/2026, /*key=*/worker);
    std::vector<int> deck{1, 2, 3, 4, 5, 6, 7, 8};
    std::shuffle(deck.begin(), deck.end(), stream);
    std::printf("worker %.0f (%s): u=%.17g normal=%.17g deck=", worker, stream.method_name().c_str(),
                stream.uniform(), stream.normal());
    for (int card : deck)
      std::printf("%d", card);
    std::printf("\n");
    if (stream.status() != 0) return 1;
  }
  return 0;
}
