#pragma once

#include <string>
#include <string_view>

namespace engine {

// UTF-8 to code points; malformed bytes become U+FFFD, one per byte, so
// text typed or pasted from anywhere never breaks editing.
std::u32string utf8_to_u32(std::string_view text);
std::string u32_to_utf8(std::u32string_view text);
std::string u32_to_utf8(char32_t c);
// Code points in `text`.
size_t utf8_length(std::string_view text);
// The first `limit` code points of `text` (all of it when shorter).
std::string utf8_truncate(std::string_view text, size_t limit);

}  // namespace engine
