// qvrand: the command-line host program (placeholder until the commands exist).
#include <cstdio>

int main() {
  std::puts("qvrand: no commands yet");
  return 0;
}
