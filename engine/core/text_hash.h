#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace engine {

// Hashes std::string keys so maps can be searched by string_view without
// building a string for each lookup (with std::equal_to<>).
struct TextHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
};

}  // namespace engine
