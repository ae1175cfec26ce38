/*
 * Holds pictures as 8-bit RGBA in memory and leaves reading and writing PNG to stb. Both loaders
 * ask stb for four channels whatever the source holds, copy the result into an Image and then
 * release stb's buffer with its own call. Loading, saving and pixel access share one layout, rows
 * without padding, so pixel (x, y) starts at byte (y * width + x) * 4. The stb code is built in
 * here as static functions, so it can't clash with another copy in the program.
 */
#include "engine/io/image.h"

#include <algorithm>

#include "engine/core/log.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_FAILURE_USERMSG
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb/stb_image.h>
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace engine {

// Negative sizes become 0. The sizes are declared before data_, so they are set by the time the
// buffer length is computed from them.
Image::Image(int width, int height)
    : width_(std::max(0, width)), height_(std::max(0, height)), data_(size_t(width_) * size_t(height_) * 4, 0) {}

std::shared_ptr<Image> Image::load_png(const std::string& file) {
  int w = 0, h = 0, n = 0;
  unsigned char* px = stbi_load(file.c_str(), &w, &h, &n, 4);
  if (!px) {
    print_error("cannot read image \"{}\": {}", file, stbi_failure_reason());
    return nullptr;
  }
  auto img = std::make_shared<Image>(w, h);
  std::copy(px, px + size_t(w) * size_t(h) * 4, img->data_.begin());
  stbi_image_free(px);
  return img;
}

bool Image::read_png_size(const std::string& file, Vector2i& size) {
  int n = 0;
  if (!stbi_info(file.c_str(), &size.x, &size.y, &n)) {
    print_error("cannot read image \"{}\": {}", file, stbi_failure_reason());
    return false;
  }
  return true;
}

std::shared_ptr<Image> Image::load_from_memory(const uint8_t* data, size_t size) {
  int w = 0, h = 0, n = 0;
  unsigned char* px = stbi_load_from_memory(data, int(size), &w, &h, &n, 4);
  if (!px) return nullptr;
  auto img = std::make_shared<Image>(w, h);
  std::copy(px, px + size_t(w) * size_t(h) * 4, img->data_.begin());
  stbi_image_free(px);
  return img;
}

bool Image::save_png(const std::string& file) const {
  if (is_empty()) return false;
  // The last argument is the row stride in bytes.
  return stbi_write_png(file.c_str(), width_, height_, 4, data_.data(), width_ * 4) != 0;
}

Color Image::get_pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return Color(0, 0, 0, 0);
  const uint8_t* p = &data_[(size_t(y) * size_t(width_) + size_t(x)) * 4];
  return Color::from_rgba8(p[0], p[1], p[2], p[3]);
}

uint32_t Image::get_rgba8(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  const uint8_t* p = &data_[(size_t(y) * size_t(width_) + size_t(x)) * 4];
  // Red lands in the top byte: opaque red gives 0xFF0000FF.
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// Adding 0.5 rounds to the nearest step, so 0.5 gives 128; 2.0 gives 510 and is clamped to 255.
static uint8_t to8(float v) { return uint8_t(std::clamp(int(v * 255.0f + 0.5f), 0, 255)); }

void Image::set_pixel(int x, int y, Color c) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  uint8_t* p = &data_[(size_t(y) * size_t(width_) + size_t(x)) * 4];
  p[0] = to8(c.r);
  p[1] = to8(c.g);
  p[2] = to8(c.b);
  p[3] = to8(c.a);
}

void Image::fill(Color c) {
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x) set_pixel(x, y, c);
}

}  // namespace engine
