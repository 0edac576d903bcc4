// entry.cc - the program vizave.com (placeholder until the engine lands).
#include <cstdio>

int main() {
  std::fputs("vizave.com: not built yet\n", stderr);
  return 2;
}
