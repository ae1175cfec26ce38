/*
 * Loads font faces, measures characters and breaks text into lines. Measuring goes from codepoint
 * to advance in font units, then to pixels at the requested size; a character the face lacks may
 * be measured with the fallback face. A face that failed to load still answers with estimates
 * based on the size, so layout works without font files. `layout_text` builds on these advances
 * and returns each line with its width.
 */
#include "engine/canvas/font.h"

#include "engine/core/utf8.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <mutex>
#include <unordered_map>

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb/stb_truetype.h>

namespace engine {

struct Font::Impl {
  // `info` points into these bytes, so they must stay unchanged for as long as it is used.
  std::vector<unsigned char> data;
  stbtt_fontinfo info{};
  // In font units, with `descent` negative for a face that reaches below the baseline.
  int ascent = 0, descent = 0, gap = 0;
  int units_per_em = 2048;
  // Advance widths in font units, cached per codepoint.
  mutable std::unordered_map<uint32_t, int> advances;
};

Font::Font(const std::string& path) : impl_(std::make_unique<Impl>()), path_(path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return;
  impl_->data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (impl_->data.empty() || !stbtt_InitFont(&impl_->info, impl_->data.data(), 0)) return;
  stbtt_GetFontVMetrics(&impl_->info, &impl_->ascent, &impl_->descent, &impl_->gap);
  float s = stbtt_ScaleForMappingEmToPixels(&impl_->info, 1.0f);
  // The scale for a one-pixel em is one over the units per em, so its inverse recovers that
  // number: 1/2048 gives 2048.
  impl_->units_per_em = s > 0 ? int(std::lround(1.0f / s)) : 2048;
  loaded_ = true;
}

Font::~Font() = default;

const Font& Font::get(bool bold) {
  // Read-only once loaded; shared by every tree in the process.
  static std::once_flag once;
  static std::unique_ptr<Font> regular, heavy;
  std::call_once(once, [] {
    regular = std::make_unique<Font>(REGULAR_PATH);
    heavy = std::make_unique<Font>(BOLD_PATH);
  });
  // Bold text falls back to the regular face when the bold one did not load. The regular face is
  // returned even if it is not loaded itself.
  return bold && heavy->is_loaded() ? *heavy : *regular;
}

const Font* Font::fallback() {
  static std::once_flag once;
  static std::unique_ptr<Font> face;
  std::call_once(once, [] { face = std::make_unique<Font>(FALLBACK_PATH); });
  return face->is_loaded() ? face.get() : nullptr;
}

// Glyph index 0 means the font has no glyph for the codepoint.
bool Font::has_glyph(uint32_t cp) const { return loaded_ && stbtt_FindGlyphIndex(&impl_->info, int(cp)) != 0; }

bool Font::uses_fallback(uint32_t cp) const {
  // Below the general punctuation block every character the game writes is DejaVu's own.
  if (cp < 0x2000 || !loaded_) return false;
  const Font* f = fallback();
  // The test against `this` keeps the fallback face from deferring to itself, which would make
  // `get_char_advance` recurse without end.
  return f && f != this && !has_glyph(cp) && f->has_glyph(cp);
}

float Font::get_line_height(int size) const {
  if (!loaded_) return float(size) * 1.17f;
  float scale = float(size) / float(impl_->units_per_em);
  // Rounded to whole pixels. Ascent 1900, descent -483 and no gap at 2048 units per em make 18.6
  // at size 16, so 19.
  return std::floor(float(impl_->ascent - impl_->descent + impl_->gap) * scale + 0.5f);
}

float Font::get_ascent(int size) const {
  if (!loaded_) return float(size) * 0.93f;
  return float(impl_->ascent) * float(size) / float(impl_->units_per_em);
}

float Font::get_char_advance(uint32_t cp, uint32_t next, int size) const {
  if (!loaded_) return float(size) * 0.6f;
  // Next is passed as 0 because kerning between two different faces has no meaning.
  if (uses_fallback(cp)) return fallback()->get_char_advance(cp, 0, size);
  auto it = impl_->advances.find(cp);
  int adv;
  if (it == impl_->advances.end()) {
    int lsb = 0;
    stbtt_GetCodepointHMetrics(&impl_->info, int(cp), &adv, &lsb);
    // Cached before scaling, so one entry serves all sizes.
    impl_->advances.emplace(cp, adv);
  } else {
    adv = it->second;
  }
  float scale = float(size) / float(impl_->units_per_em);
  // The advance is rounded but the kerning is not, so widths can be fractional: 1200 units at size
  // 16 of 2048 is 9.375, hence 9, and a kern of -100 units then gives about 8.22.
  float w = std::round(float(adv) * scale);
  if (next) w += float(stbtt_GetCodepointKernAdvance(&impl_->info, int(cp), int(next))) * scale;
  return w;
}

float Font::get_string_width(std::string_view utf8, int size) const {
  auto cps = utf8_decode(utf8);
  float w = 0;
  for (size_t i = 0; i < cps.size(); ++i)
    w += get_char_advance(cps[i], i + 1 < cps.size() ? cps[i + 1] : 0, size);
  return w;
}

// Text arrives from anywhere (names, chat): bad bytes become U+FFFD, one
// each, the same as in the text editors.
std::vector<uint32_t> utf8_decode(std::string_view s) {
  std::u32string cps = utf8_to_u32(s);
  return std::vector<uint32_t>(cps.begin(), cps.end());
}

std::string utf8_encode(const std::vector<uint32_t>& cps, size_t from, size_t to) {
  std::u32string part;
  for (size_t i = from; i < to && i < cps.size(); ++i) part.push_back(char32_t(cps[i]));
  return u32_to_utf8(part);
}

std::vector<TextLine> layout_text(std::string_view utf8, int size, bool bold, float wrap_width) {
  const Font& font = Font::get(bold);
  std::vector<TextLine> lines;
  auto cps = utf8_decode(utf8);
  size_t start = 0;
  auto width_of = [&](size_t a, size_t b) {
    float w = 0;
    // The last character is not kerned against what follows, since that belongs to another line.
    for (size_t i = a; i < b; ++i) w += font.get_char_advance(cps[i], i + 1 < b ? cps[i + 1] : 0, size);
    return w;
  };
  auto emit = [&](size_t a, size_t b) { lines.push_back({utf8_encode(cps, a, b), width_of(a, b)}); };
  // Using `<=` gives empty text one empty line, and text ending in a newline a last empty line.
  while (start <= cps.size()) {
    size_t end = start;
    while (end < cps.size() && cps[end] != '\n') ++end;
    if (wrap_width <= 0) {
      emit(start, end);
    } else {
      size_t a = start;
      while (true) {
        // Take as many characters as fit, then back up to the last space.
        float w = 0;
        size_t b = a, last_space = SIZE_MAX;
        while (b < end) {
          float cw = font.get_char_advance(cps[b], 0, size);
          // The `b > a` test takes at least one character even when it is wider than the wrap
          // width; without it the loop would never advance.
          if (w + cw > wrap_width && b > a) break;
          if (cps[b] == ' ') last_space = b;
          w += cw;
          ++b;
        }
        if (b >= end) {
          emit(a, end);
          break;
        }
        // Breaks at the last space and drops it. With 6-pixel characters and a width of 30, "ab
        // cde f" overflows at "e", goes back to the first space and gives "ab" and "cde f". A
        // space at the very start of the line does not count, as breaking there would emit an
        // empty line.
        if (last_space != SIZE_MAX && last_space > a) {
          emit(a, last_space);
          a = last_space + 1;
        } else {
          emit(a, b);
          // With no usable space the word is cut, and the next line starts at the character that
          // did not fit.
          a = b;
        }
      }
    }
    if (end >= cps.size()) break;
    start = end + 1;
  }
  return lines;
}

}  // namespace engine
