// The corpora's random numbers: splitmix64, small, fast and the same on every platform, so
// that the same arguments always give the same sheets.
#ifndef TESSAROW_BENCH_RANDOM_H
#define TESSAROW_BENCH_RANDOM_H

#include <cstdint>

class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  int Below(int n) { return int(Next() % uint64_t(n)); }

 private:
  uint64_t state_;
};

#endif  // TESSAROW_BENCH_RANDOM_H
