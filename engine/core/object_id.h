#pragma once

#include <cstdint>
#include <functional>

namespace engine {

// A 64-bit instance id, never reused within a run. 0 is "no object".
struct ObjectID {
  uint64_t value = 0;
  constexpr ObjectID() = default;
  constexpr explicit ObjectID(uint64_t v) : value(v) {}
  constexpr bool is_valid() const { return value != 0; }
  constexpr bool operator==(const ObjectID&) const = default;
  constexpr auto operator<=>(const ObjectID&) const = default;
};

}  // namespace engine

template <>
struct std::hash<engine::ObjectID> {
  size_t operator()(const engine::ObjectID& v) const noexcept { return std::hash<uint64_t>()(v.value); }
};
