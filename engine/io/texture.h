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

  Vector2i get_size() const { return image_ ? image_->get_size() : Vector2i(); }
  int get_width() const { return get_size().x; }
  int get_height() const { return get_size().y; }
  std::shared_ptr<const Image> get_image() const { return image_; }
  // Replaces the pixels; the backend re-uploads when the revision moves.
  void set_image(std::shared_ptr<Image> image);
  uint64_t get_revision() const { return revision_; }

 private:
  std::shared_ptr<Image> image_;
  uint64_t revision_ = 0;
};

}  // namespace engine
