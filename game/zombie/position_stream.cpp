/*
 * Groups creature positions by kind and id prefix, writes them as compact bytes and reads such
 * bytes back with checks. Calls to add fill the groups, and take encodes and empties them. Since
 * unpack reads fields in exactly the order take writes them, the two must change together.
 */
#include "game/zombie/position_stream.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

namespace game {
using namespace engine;

namespace {
// Copies the value in the machine's own byte order, so sender and receiver must share it.
template <class T>
void put(PackedByteArray& out, T value) {
  uint8_t raw[sizeof(T)];
  std::memcpy(raw, &value, sizeof(T));
  out.insert(out.end(), raw, raw + sizeof(T));
}
// Does no bounds check: the caller makes sure sizeof(T) bytes remain at `at`.
template <class T>
T get(const PackedByteArray& in, size_t at) {
  T value;
  std::memcpy(&value, in.data() + at, sizeof(T));
  return value;
}
// Seven bits a byte, lowest first, with the high bit set while more follow: 300 becomes 0xAC 0x02.
void put_varint(PackedByteArray& out, uint64_t value) {
  while (value >= 0x80) {
    out.push_back(uint8_t(value | 0x80));
    value >>= 7;
  }
  out.push_back(uint8_t(value));
}
// A varint of at most 32 bits at `at`, which it moves past; none when cut
// short, longer than five bytes or beyond 32 bits.
std::optional<uint32_t> get_varint(const PackedByteArray& in, size_t& at) {
  uint64_t value = 0;
  for (size_t i = 0; i < PositionStream::MAX_VARINT_BYTES && at < in.size(); ++i) {
    uint8_t b = in[at++];
    value |= uint64_t(b & 0x7F) << (7 * i);
    if (!(b & 0x80)) {
      // Five bytes carry 35 bits, so the value can still be too large here.
      if (value > UINT32_MAX) return std::nullopt;
      return uint32_t(value);
    }
  }
  return std::nullopt;
}
}  // namespace

std::optional<PositionStream::Id> PositionStream::parse_id(const std::string& text) {
  Id id;
  std::string_view s(text);
  if (!s.empty() && s.front() == 'c') {
    id.kind = CHICKEN;
    s.remove_prefix(1);
  }
  size_t bar = s.find('_');
  if (bar == std::string_view::npos || bar == 0 || bar + 1 >= s.size()) return std::nullopt;
  const char* end = s.data() + s.size();
  auto a = std::from_chars(s.data(), s.data() + bar, id.prefix);
  auto b = std::from_chars(s.data() + bar + 1, end, id.counter);
  // Both numbers must use up their whole part: "3_17x" and "-3_17" are refused.
  if (a.ec != std::errc() || a.ptr != s.data() + bar || b.ec != std::errc() || b.ptr != end || id.prefix < 0)
    return std::nullopt;
  return id;
}

void PositionStream::add(const Id& id, Vector2 position) {
  groups_[{uint8_t(id.kind), id.prefix}].emplace_back(id.counter, position);
  ++count_;
}

PackedByteArray PositionStream::take() {
  PackedByteArray out;
  out.reserve(count_ * (MIN_ENTRY_BYTES + 1) + groups_.size() * (MIN_GROUP_BYTES + 4));
  for (auto& [group, entries] : groups_) {
    // Steps are unsigned, so counters must ascend: 17 and 20 are written as 17 and 3. Equal
    // counters give step 0 and keep the order they were added in.
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    put_varint(out, uint64_t(uint32_t(group.second)) * 2 + group.first);
    put_varint(out, entries.size());
    uint32_t last = 0;
    for (const auto& [counter, position] : entries) {
      put_varint(out, counter - last);
      last = counter;
      put<float>(out, position.x);
      put<float>(out, position.y);
    }
  }
  groups_.clear();
  count_ = 0;
  return out;
}

bool PositionStream::unpack(const PackedByteArray& bytes, std::vector<Entry>& out) {
  out.clear();
  size_t at = 0;
  auto fail = [&] {
    out.clear();
    return false;
  };
  while (at < bytes.size()) {
    auto head = get_varint(bytes, at);
    // A count that the remaining bytes cannot hold is refused before the loop: 20 bytes left allow
    // at most 2 entries.
    auto n = get_varint(bytes, at);
    // Kind in the low bit, so the prefix is a non-negative int32.
    if (!head || !n || *n == 0 || (bytes.size() - at) / MIN_ENTRY_BYTES < *n)
      return fail();
    // A head of 7 is kind 1 with prefix 3.
    const Kind kind = Kind(*head & 1);
    const int32_t prefix = int32_t(*head >> 1);
    uint64_t counter = 0;
    for (uint32_t i = 0; i < *n; ++i) {
      auto step = get_varint(bytes, at);
      // The sum is kept in 64 bits, so passing the 32-bit limit is noticed instead of wrapping.
      if (!step || (counter += *step) > UINT32_MAX || bytes.size() - at < 8) return fail();
      Entry e{kind, prefix, uint32_t(counter), Vector2(get<float>(bytes, at), get<float>(bytes, at + 4))};
      at += 8;
      if (!std::isfinite(e.position.x) || !std::isfinite(e.position.y)) return fail();
      out.push_back(e);
    }
  }
  return true;
}

}  // namespace game
