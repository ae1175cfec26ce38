#include "engine/io/texture.h"

namespace engine {

std::shared_ptr<Texture> Texture::from_image(std::shared_ptr<Image> image, std::string path) {
  auto t = std::make_shared<Texture>();
  t->set_image(std::move(image));
  t->set_path(std::move(path));
  return t;
}

void Texture::set_image(std::shared_ptr<Image> image) {
  image_ = std::move(image);
  ++revision_;
}

}  // namespace engine
