#include "game/zombie/position_stream.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

namespace game {
using namespace engine;

namespace {
template <class T>
void put(PackedByteArray& out, T value) {
  uint8_t raw[sizeof(T)];
  std::memcpy(raw, &value, sizeof(T));
  out.insert(out.end(), raw, raw + sizeof(T));
}
template <class T>
T get(const PackedByteArray& in, size_t at) {
  T value;
  std::memcpy(&value, in.data() + at, sizeof(T));
  return value;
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
  out.reserve(count_ * ENTRY_BYTES + groups_.size() * GROUP_BYTES);
  for (auto& [group, entries] : groups_) {
    // A group holds at most 65535 entries; more start a new group.
    for (size_t start = 0; start < entries.size(); start += 0xFFFF) {
      size_t n = std::min<size_t>(0xFFFF, entries.size() - start);
      put<uint8_t>(out, group.first);
      put<int32_t>(out, group.second);
      put<uint16_t>(out, uint16_t(n));
      for (size_t i = start; i < start + n; ++i) {
        put<uint32_t>(out, entries[i].first);
        put<float>(out, entries[i].second.x);
        put<float>(out, entries[i].second.y);
      }
    }
  }
  groups_.clear();
  count_ = 0;
  return out;
}

bool PositionStream::unpack(const PackedByteArray& bytes, std::vector<Entry>& out) {
  out.clear();
  size_t at = 0;
  while (at < bytes.size()) {
    if (bytes.size() - at < GROUP_BYTES) break;
    uint8_t kind = get<uint8_t>(bytes, at);
    int32_t prefix = get<int32_t>(bytes, at + 1);
    size_t n = get<uint16_t>(bytes, at + 5);
    at += GROUP_BYTES;
    if (kind > CHICKEN || prefix < 0 || n == 0 || (bytes.size() - at) / ENTRY_BYTES < n) break;
    for (size_t i = 0; i < n; ++i, at += ENTRY_BYTES) {
      Entry e{Kind(kind), prefix, get<uint32_t>(bytes, at),
              Vector2(get<float>(bytes, at + 4), get<float>(bytes, at + 8))};
      if (!std::isfinite(e.position.x) || !std::isfinite(e.position.y)) {
        out.clear();
        return false;
      }
      out.push_back(e);
    }
  }
  if (at != bytes.size()) out.clear();
  return at == bytes.size();
}

}  // namespace game
