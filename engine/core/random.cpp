/*
 * Every random result is built from randi(), which advances the state once per call, so it depends
 * on the draws made before it as well as the seed. randfn() takes two draws. The text hashes use
 * no generator state.
 */
#include "engine/core/random.h"

#include <chrono>
#include <cmath>

namespace engine {

void RandomNumberGenerator::set_seed(uint64_t seed) {
  seed_ = seed;
  state_ = 0;
  inc_ = (0xda3e39cb94b95bdbULL << 1) | 1u;
  randi();
  state_ += seed;
  randi();
}

void RandomNumberGenerator::randomize() {
  auto now = std::chrono::steady_clock::now().time_since_epoch().count();
  auto wall = std::chrono::system_clock::now().time_since_epoch().count();
  set_seed(uint64_t(now) * 6364136223846793005ULL ^ uint64_t(wall));
}

uint32_t RandomNumberGenerator::randi() {
  uint64_t old = state_;
  state_ = old * 6364136223846793005ULL + inc_;
  uint32_t xorshifted = uint32_t(((old >> 18u) ^ old) >> 27u);
  uint32_t rot = uint32_t(old >> 59u);
  return (xorshifted >> rot) | (xorshifted << ((-rot) & 31));
}

double RandomNumberGenerator::randf() { return double(randi()) * (1.0 / 4294967296.0); }

double RandomNumberGenerator::randf_range(double from, double to) { return from + (to - from) * randf(); }

int64_t RandomNumberGenerator::randi_range(int64_t from, int64_t to) {
  if (from > to) std::swap(from, to);
  uint64_t span = uint64_t(to - from);
  // A span of 0xffffffff belongs here too: as a 32-bit range, span + 1 would wrap to 0 and break
  // the modulo.
  if (span >= 0xffffffffULL) {
    uint64_t r = (uint64_t(randi()) << 32) | randi();
    return from + int64_t(span == UINT64_MAX ? r : r % (span + 1));
  }
  uint32_t range = uint32_t(span + 1);
  // Rejection keeps every value equally likely.
  uint32_t threshold = uint32_t(-range) % range;
  // For 1 to 6, range is 6 and threshold 4: draws 0 to 3 are redrawn, leaving a count divisible by
  // 6.
  for (;;) {
    uint32_t r = randi();
    if (r >= threshold) return from + int64_t(r % range);
  }
}

double RandomNumberGenerator::randfn(double mean, double deviation) {
  double u1 = randf();
  // randf() can give 0, whose logarithm is minus infinity.
  if (u1 < 1e-300) u1 = 1e-300;
  double u2 = randf();
  return mean + deviation * std::sqrt(-2.0 * std::log(u1)) * std::cos(6.283185307179586 * u2);
}

uint32_t hash_fnv1a_32(std::string_view text) {
  uint32_t h = 2166136261u;
  // Unsigned bytes keep values above 127 from sign-extending into the hash.
  for (unsigned char c : text) {
    h ^= c;
    h *= 16777619u;
  }
  return h;
}

uint64_t hash_fnv1a_64(std::string_view text) {
  uint64_t h = 14695981039346656037ULL;
  for (unsigned char c : text) {
    h ^= c;
    h *= 1099511628211ULL;
  }
  return h;
}

}  // namespace engine
