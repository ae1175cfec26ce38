#pragma once

#include <cstdint>

namespace content {

// A small fixed-algorithm generator (splitmix64), so that every platform and
// library version produces the same content from the same seed.
class Rng {
 public:
  explicit Rng(uint64_t seed) : state_(seed) {}
  uint64_t next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Uniform in [0, 1).
  double real() { return double(next() >> 11) * (1.0 / 9007199254740992.0); }
  double range(double lo, double hi) { return lo + (hi - lo) * real(); }
  // Uniform integer in [lo, hi], both ends included.
  int irange(int lo, int hi) { return lo + int(next() % uint64_t(hi - lo + 1)); }
  bool chance(double p) { return real() < p; }

 private:
  uint64_t state_;
};

// Hash of a few integers, for position-keyed variation that does not depend on
// the order things are generated in.
inline uint64_t hash_ints(int64_t a, int64_t b = 0, int64_t c = 0) {
  Rng r(uint64_t(a) * 0x100000001B3ull ^ uint64_t(b) * 0x9E3779B1ull ^ uint64_t(c) * 0x85EBCA77ull);
  r.next();
  return r.next();
}
inline double hash_real(int64_t a, int64_t b = 0, int64_t c = 0) {
  return double(hash_ints(a, b, c) >> 11) * (1.0 / 9007199254740992.0);
}

}  // namespace content
