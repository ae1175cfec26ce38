/*
 * Wraps an image that is either handed over at once or read from its file when get_image is first
 * called.
 */
#include "engine/io/texture.h"

namespace engine {

std::shared_ptr<Texture> Texture::from_image(std::shared_ptr<Image> image, std::string path) {
  auto t = std::make_shared<Texture>();
  t->set_image(std::move(image));
  t->set_path(std::move(path));
  return t;
}

std::shared_ptr<Texture> Texture::from_file(std::string file, Vector2i size, std::string path) {
  auto t = std::make_shared<Texture>();
  t->file_ = std::move(file);
  t->size_ = size;
  t->revision_ = 1;  // as if its pixels had been set, like from_image's
  t->set_path(std::move(path));
  return t;
}

std::shared_ptr<const Image> Texture::get_image() const {
  if (!image_ && !file_.empty()) {
    image_ = Image::load_png(file_);
    // Cleared even when loading failed, so a bad file is tried and logged once and later calls
    // just return null.
    file_.clear();
  }
  return image_;
}

void Texture::set_image(std::shared_ptr<Image> image) {
  image_ = std::move(image);
  file_.clear();
  ++revision_;
}

}  // namespace engine
