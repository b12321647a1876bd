// The C++ quick start of docs/README.md: built against the installed package and run by CI.
// --- quick start
#include <algorithm>
#include <cstdio>
#include <qvalea/stream.hpp>
#include <random>
#include <vector>

int main() {
  qvalea::Stream stream("PCG64I", 42);              // method and seed, used exactly as given
  std::printf("%.17g %.17g\n", stream.normal(), stream.normal(100, 15));
  std::vector<int> deck{1, 2, 3, 4, 5, 6, 7, 8};
  std::shuffle(deck.begin(), deck.end(), stream);   // a standard engine for <random> and <algorithm>
  std::normal_distribution<double> std_normal;       // <random>'s own distributions take it too
  qvalea::Stream worker("FRY4X64", 42, /*key=*/3);  // one key per parallel worker
  const std::vector<std::byte> saved = worker.save();  // a checked state, restored bit for bit
  std::printf("%d %.17g %d\n", deck[0], std_normal(worker), qvalea::Stream::restore(saved) != worker);
}
// --- end
