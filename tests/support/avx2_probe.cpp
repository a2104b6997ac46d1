// Prints whether the processor it runs on has AVX2, asked the way the library asks when it
// chooses its code: "AVX2" or "no AVX2".
#include <cstdio>

int main() {
  std::puts(__builtin_cpu_supports("avx2") ? "AVX2" : "no AVX2");
  return 0;
}
