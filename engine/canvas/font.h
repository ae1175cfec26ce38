#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Text metrics of the game's face (DejaVu Sans and its bold), read with
// stb_truetype, so labels know their size without a window. The backend
// draws the same face at the same sizes.
class Font {
 public:
  static constexpr const char* REGULAR_PATH = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  static constexpr const char* BOLD_PATH = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
  // Pictographs DejaVu lacks (the status panels' symbols) come from Symbola
  // when it is installed; without it they stay boxes.
  static constexpr const char* FALLBACK_PATH = "/usr/share/fonts/truetype/ancient-scripts/Symbola_hint.ttf";
  // The shared read-only face; without the font file, metrics fall back to a
  // fixed-width estimate (never null).
  static const Font& get(bool bold = false);
  // The pictograph face, or null when it is not installed.
  static const Font* fallback();

  explicit Font(const std::string& path);
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;
  bool is_loaded() const { return loaded_; }
  const std::string& get_path() const { return path_; }

  float get_line_height(int size) const;
  float get_ascent(int size) const;
  float get_string_width(std::string_view utf8, int size) const;
  // A codepoint this face lacks but the fallback has takes the fallback's advance.
  float get_char_advance(uint32_t codepoint, uint32_t next, int size) const;
  bool has_glyph(uint32_t codepoint) const;
  // Whether the fallback face draws `codepoint` in place of this one.
  bool uses_fallback(uint32_t codepoint) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::string path_;
  bool loaded_ = false;
};

// Decodes UTF-8; bad bytes give U+FFFD.
std::vector<uint32_t> utf8_decode(std::string_view text);
std::string utf8_encode(const std::vector<uint32_t>& cps, size_t from, size_t to);

struct TextLine {
  std::string text;
  float width = 0;
};
// Splits at newlines and, when `wrap_width` > 0, at spaces (a word longer
// than the width is split by characters).
std::vector<TextLine> layout_text(std::string_view utf8, int size, bool bold, float wrap_width);

}  // namespace engine
