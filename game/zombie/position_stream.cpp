#include "game/zombie/position_stream.h"

#include <charconv>
#include <cmath>
#include <cstring>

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

std::optional<std::pair<int32_t, uint32_t>> PositionStream::parse_id(const std::string& id) {
  size_t bar = id.find('_');
  if (bar == std::string::npos || bar == 0 || bar + 1 >= id.size()) return std::nullopt;
  int32_t prefix = 0;
  uint32_t counter = 0;
  const char* end = id.data() + id.size();
  auto a = std::from_chars(id.data(), id.data() + bar, prefix);
  auto b = std::from_chars(id.data() + bar + 1, end, counter);
  if (a.ec != std::errc() || a.ptr != id.data() + bar || b.ec != std::errc() || b.ptr != end) return std::nullopt;
  return std::make_pair(prefix, counter);
}

void PositionStream::add(int32_t prefix, uint32_t counter, Vector2 position) {
  groups_[prefix].emplace_back(counter, position);
  ++count_;
}

PackedByteArray PositionStream::take() {
  PackedByteArray out;
  out.reserve(count_ * ENTRY_BYTES + groups_.size() * GROUP_BYTES);
  for (auto& [prefix, entries] : groups_) {
    // A group holds at most 65535 entries; more start a new group.
    for (size_t start = 0; start < entries.size(); start += 0xFFFF) {
      size_t n = std::min<size_t>(0xFFFF, entries.size() - start);
      put<int32_t>(out, prefix);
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
    int32_t prefix = get<int32_t>(bytes, at);
    size_t n = get<uint16_t>(bytes, at + 4);
    at += GROUP_BYTES;
    if (n == 0 || (bytes.size() - at) / ENTRY_BYTES < n) break;
    for (size_t i = 0; i < n; ++i, at += ENTRY_BYTES) {
      Entry e{prefix, get<uint32_t>(bytes, at), Vector2(get<float>(bytes, at + 4), get<float>(bytes, at + 8))};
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
