/*
 * Wraps a shared Image as a Resource: from_image takes over the caller's pointer and sets the
 * path, and a texture holding no image reports a default Vector2i as its size.
 */
#pragma once
// Stand-in for engine/io until it lands on main.
#include <memory>

#include "engine/core/math.h"
#include "engine/io/image.h"
#include "engine/io/resource.h"
namespace engine {
class Texture : public Resource {
 public:
  static std::shared_ptr<Texture> from_image(std::shared_ptr<Image> img, std::string path = "") {
    auto t = std::make_shared<Texture>();
    t->image_ = std::move(img);
    t->set_path(std::move(path));
    return t;
  }
  Vector2i get_size() const { return image_ ? Vector2i(image_->width(), image_->height()) : Vector2i(); }
  std::shared_ptr<const Image> get_image() const { return image_; }

 private:
  std::shared_ptr<Image> image_;
};
}  // namespace engine
