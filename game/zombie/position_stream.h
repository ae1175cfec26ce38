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
// for each kind and id prefix (the peer that numbered the creatures, as in
// zombie "3_17" or chicken "c3_17"), a group of (counter, x, y). The group's
// header is two varints (prefix * 2 + kind, then the count); its entries go
// in counter order, each counter a varint step from the one before, then x
// and y as four-byte floats. Neighbouring counters cost one byte, so a
// position takes about 9 bytes and a group 2, where a call per creature
// would carry its path.
class PositionStream {
 public:
  // The smallest entry and group header; the largest varint (a u32's).
  static constexpr size_t MIN_ENTRY_BYTES = 9;
  static constexpr size_t MIN_GROUP_BYTES = 2;
  static constexpr size_t MAX_VARINT_BYTES = 5;
  enum Kind : uint8_t { ZOMBIE = 0, CHICKEN = 1 };
  struct Id {
    Kind kind = ZOMBIE;
    int32_t prefix = 0;
    uint32_t counter = 0;
  };
  struct Entry {
    Kind kind = ZOMBIE;
    int32_t prefix = 0;
    uint32_t counter = 0;
    engine::Vector2 position;
  };

  // "3_17" → a zombie (3, 17), "c3_17" → a chicken; none for anything else.
  static std::optional<Id> parse_id(const std::string& id);
  static uint64_t key(Kind kind, int32_t prefix, uint32_t counter) {
    return (uint64_t(kind) << 63) | (uint64_t(uint32_t(prefix) & 0x7FFFFFFFu) << 32) | uint64_t(counter);
  }
  static uint64_t key(const Id& id) { return key(id.kind, id.prefix, id.counter); }

  void add(const Id& id, engine::Vector2 position);
  bool empty() const { return groups_.empty(); }
  size_t count() const { return count_; }
  // The message of what was added, which empties the stream.
  engine::PackedByteArray take();
  // The entries of a message; false (and no entries) when it is malformed
  // or carries a position that is not finite.
  static bool unpack(const engine::PackedByteArray& bytes, std::vector<Entry>& out);

 private:
  std::map<std::pair<uint8_t, int32_t>, std::vector<std::pair<uint32_t, engine::Vector2>>> groups_;
  size_t count_ = 0;
};

}  // namespace game
