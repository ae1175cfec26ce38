#pragma once

#include <memory>

#include "engine/io/image.h"
#include "engine/io/resource.h"

namespace engine {

// A texture by path with its CPU pixels (the backend uploads them on first
// draw; silhouettes and tests read them).
class Texture : public Resource {
 public:
  Texture() = default;
  static std::shared_ptr<Texture> from_image(std::shared_ptr<Image> image, std::string path = "");
  // A PNG file of a known size whose pixels are read when first asked for
  // (a process that never draws may never need them).
  static std::shared_ptr<Texture> from_file(std::string file, Vector2i size, std::string path);

  Vector2i get_size() const { return image_ ? image_->get_size() : size_; }
  int get_width() const { return get_size().x; }
  int get_height() const { return get_size().y; }
  // Reads a from_file texture's pixels the first time (main thread).
  std::shared_ptr<const Image> get_image() const;
  // Replaces the pixels; the backend re-uploads when the revision moves.
  void set_image(std::shared_ptr<Image> image);
  uint64_t get_revision() const { return revision_; }

 private:
  mutable std::shared_ptr<Image> image_;
  mutable std::string file_;  // still to read
  Vector2i size_;
  uint64_t revision_ = 0;
};

}  // namespace engine
