/*
 * Converts between UTF-8 and code points by hand, putting U+FFFD in place of whatever is not
 * valid. Length and truncation go through the decoder, so they count code points rather than
 * bytes.
 */
#include "engine/core/utf8.h"

namespace engine {

std::u32string utf8_to_u32(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // The lead byte's high bits give the length; 0 marks a stray continuation byte or an
    // impossible lead.
    int len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (len == 0 || i + size_t(len) > s.size()) {
      out.push_back(U'\uFFFD');
      ++i;
      continue;
    }
    char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    bool ok = true;
    for (int k = 1; k < len; ++k) {
      unsigned char cc = static_cast<unsigned char>(s[i + size_t(k)]);
      if ((cc & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      cp = (cp << 6) | (cc & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not text.
    static constexpr char32_t min_for_len[5] = {0, 0, 0x80, 0x800, 0x10000};
    // Only the lead byte is skipped on failure, so decoding resumes at the very next byte. The
    // overlong pair C0 80 decodes to 0, below the minimum 0x80, and yields two U+FFFD.
    if (!ok || cp < min_for_len[len] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) {
      out.push_back(U'\uFFFD');
      ++i;
      continue;
    }
    out.push_back(cp);
    i += size_t(len);
  }
  return out;
}

std::string u32_to_utf8(char32_t c) {
  std::string out;
  if (c >= 0xD800 && c <= 0xDFFF) c = U'\uFFFD';
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    // U+00E9 becomes C3 A9: its top bits, 3, go into the lead byte and its low six, 0x29, into the
    // continuation.
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  } else if (c <= 0x10FFFF) {
    out += char(0xF0 | (c >> 18));
    out += char(0x80 | ((c >> 12) & 0x3F));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  } else {
    // These bytes are U+FFFD in UTF-8.
    out += "\xEF\xBF\xBD";
  }
  return out;
}

std::string u32_to_utf8(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : text) out += u32_to_utf8(c);
  return out;
}

size_t utf8_length(std::string_view text) { return utf8_to_u32(text).size(); }

std::string utf8_truncate(std::string_view text, size_t limit) {
  std::u32string u = utf8_to_u32(text);
  // Text within the limit comes back byte for byte, malformed bytes included; cut text is
  // re-encoded with U+FFFD in their place.
  if (u.size() <= limit) return std::string(text);
  u.resize(limit);
  return u32_to_utf8(u);
}

}  // namespace engine
