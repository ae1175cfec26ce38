#pragma once

#include <cstdint>
#include <string_view>

namespace engine {

// PCG32 with its own bounded draws, so a seed gives the same sequence on
// every peer and platform (the standard distributions are not portable).
class RandomNumberGenerator {
 public:
  RandomNumberGenerator() { set_seed(0); }
  explicit RandomNumberGenerator(uint64_t seed) { set_seed(seed); }

  void set_seed(uint64_t seed);
  uint64_t get_seed() const { return seed_; }
  uint64_t get_state() const { return state_; }
  void set_state(uint64_t state) { state_ = state; }
  // Seeds from the clock.
  void randomize();

  uint32_t randi();
  // [0, 1)
  double randf();
  double randf_range(double from, double to);
  // Inclusive at both ends; the bounds may come in either order.
  int64_t randi_range(int64_t from, int64_t to);
  // Normal distribution (Box-Muller on this generator's draws).
  double randfn(double mean = 0.0, double deviation = 1.0);

 private:
  uint64_t seed_ = 0;
  uint64_t state_ = 0;
  uint64_t inc_ = 0;
};

// Stable text hashes, equal on every peer.
uint32_t hash_fnv1a_32(std::string_view text);
uint64_t hash_fnv1a_64(std::string_view text);

}  // namespace engine
