#pragma once

#include <memory>

#include "engine/core/color.h"
#include "engine/io/image.h"
#include "engine/io/texture.h"

namespace engine {

// A flat-coloured copy of a texture's shape: every pixel takes `color`, its
// alpha scaled by the source pixel's alpha (item icons in drag previews and
// consume bars). Null for a texture without pixels.
std::shared_ptr<Image> make_silhouette_image(const Image& source, Color color);
std::shared_ptr<Texture> make_silhouette(const Texture& source, Color color);

}  // namespace engine
