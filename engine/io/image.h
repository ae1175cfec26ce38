#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/color.h"
#include "engine/core/math.h"

namespace engine {

// A CPU image, RGBA8, rows top to bottom.
class Image {
 public:
  Image() = default;
  Image(int width, int height);
  static std::shared_ptr<Image> create(int width, int height) { return std::make_shared<Image>(width, height); }
  // Null (logged) when the file is missing or not an image.
  static std::shared_ptr<Image> load_png(const std::string& file);
  // Only the size from the file's header; false (logged) as load_png would fail.
  static bool read_png_size(const std::string& file, Vector2i& size);
  static std::shared_ptr<Image> load_from_memory(const uint8_t* data, size_t size);
  bool save_png(const std::string& file) const;

  int width() const { return width_; }
  int height() const { return height_; }
  Vector2i get_size() const { return {width_, height_}; }
  bool is_empty() const { return width_ == 0 || height_ == 0; }
  const std::vector<uint8_t>& data() const { return data_; }
  std::vector<uint8_t>& data() { return data_; }

  // Out-of-range reads give transparent black; writes there do nothing.
  Color get_pixel(int x, int y) const;
  void set_pixel(int x, int y, Color c);
  uint32_t get_rgba8(int x, int y) const;
  void fill(Color c);

 private:
  int width_ = 0, height_ = 0;
  std::vector<uint8_t> data_;
};

}  // namespace engine
