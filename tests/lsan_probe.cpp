// Leaks on purpose, so the sanitizer run can show that tests/lsan.supp silences only the
// libraries it names and still reports a leak of our own.
#include <cstdio>

int* kept = nullptr;

int main() {
  kept = new int[16]{1};
  std::printf("%d\n", kept[0]);
  kept = nullptr;  // the only pointer to the block is gone: a leak
  return 0;
}
