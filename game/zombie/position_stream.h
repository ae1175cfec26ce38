#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/variant.h"

namespace game {

// The positions an authority sends in one frame, packed into one message:
// for each id prefix (the peer that numbered the creatures, as in "3_17"),
// a group of (counter, x, y), four bytes each. A position costs 12 bytes,
// and a group's header 6, where a call per creature would carry its path.
class PositionStream {
 public:
  static constexpr size_t ENTRY_BYTES = 12;
  static constexpr size_t GROUP_BYTES = 6;
  struct Entry {
    int32_t prefix = 0;
    uint32_t counter = 0;
    engine::Vector2 position;
  };

  // "3_17" → (3, 17); none for anything else.
  static std::optional<std::pair<int32_t, uint32_t>> parse_id(const std::string& id);
  static uint64_t key(int32_t prefix, uint32_t counter) {
    return (uint64_t(uint32_t(prefix)) << 32) | uint64_t(counter);
  }

  void add(int32_t prefix, uint32_t counter, engine::Vector2 position);
  bool empty() const { return groups_.empty(); }
  size_t count() const { return count_; }
  // The message of what was added, which empties the stream.
  engine::PackedByteArray take();
  // The entries of a message; false (and no entries) when it is malformed
  // or carries a position that is not finite.
  static bool unpack(const engine::PackedByteArray& bytes, std::vector<Entry>& out);

 private:
  std::map<int32_t, std::vector<std::pair<uint32_t, engine::Vector2>>> groups_;
  size_t count_ = 0;
};

}  // namespace game
