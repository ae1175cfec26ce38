/*
 * Keeps an RGBA image in memory, four bytes a pixel, row by row, and converts to and from Color on
 * access.
 */
#pragma once
// Stand-in for engine/io until it lands on main.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/color.h"
namespace engine {
class Image {
 public:
  static std::shared_ptr<Image> create(int w, int h) {
    auto i = std::make_shared<Image>();
    i->w_ = w;
    i->h_ = h;
    // All zero, so a new image is fully transparent.
    i->data_.assign(size_t(w) * size_t(h) * 4, 0);
    return i;
  }
  static std::shared_ptr<Image> load_png(const std::string&) { return nullptr; }
  int width() const { return w_; }
  int height() const { return h_; }
  const std::vector<uint8_t>& data() const { return data_; }
  // The caller must keep x and y inside the image; the index is not checked.
  Color get_pixel(int x, int y) const {
    const uint8_t* p = &data_[(size_t(y) * size_t(w_) + size_t(x)) * 4];
    return Color::from_rgba8(p[0], p[1], p[2], p[3]);
  }
  void set_pixel(int x, int y, Color c) {
    uint8_t* p = &data_[(size_t(y) * size_t(w_) + size_t(x)) * 4];
    // Clamps to 0..1 and rounds: 0.5 becomes 128.
    auto q = [](float v) { return uint8_t(v <= 0 ? 0 : v >= 1 ? 255 : int(v * 255.f + 0.5f)); };
    p[0] = q(c.r), p[1] = q(c.g), p[2] = q(c.b), p[3] = q(c.a);
  }

 private:
  int w_ = 0, h_ = 0;
  std::vector<uint8_t> data_;
};
}  // namespace engine
