/*
 * Paints one colour through a source image's alpha and wraps the result as a texture, with a
 * suffix on the source's path.
 */
#include "engine/canvas/silhouette.h"

namespace engine {

std::shared_ptr<Image> make_silhouette_image(const Image& source, Color color) {
  auto out = Image::create(source.width(), source.height());
  if (!out) return nullptr;
  for (int y = 0; y < source.height(); ++y)
    for (int x = 0; x < source.width(); ++x) {
      Color p = source.get_pixel(x, y);
      // Alphas multiply: colour alpha 0.5 on a source pixel of 0.5 gives 0.25.
      out->set_pixel(x, y, Color(color.r, color.g, color.b, color.a * p.a));
    }
  return out;
}

std::shared_ptr<Texture> make_silhouette(const Texture& source, Color color) {
  auto img = source.get_image();
  if (!img || img->width() == 0) return nullptr;
  auto out = make_silhouette_image(*img, color);
  return out ? Texture::from_image(out, source.get_path() + "#silhouette") : nullptr;
}

}  // namespace engine
