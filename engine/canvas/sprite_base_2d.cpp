/*
 * Binds the placement properties and turns a picture's size into its local rect.
 */
#include "engine/canvas/sprite_base_2d.h"

namespace engine {

void SpriteBase2D::_bind_members(ClassInfo& info) {
  info.bind_property("flip_h", &SpriteBase2D::is_flipped_h, &SpriteBase2D::set_flip_h);
  info.bind_property("flip_v", &SpriteBase2D::is_flipped_v, &SpriteBase2D::set_flip_v);
  info.bind_property("offset", &SpriteBase2D::get_offset, &SpriteBase2D::set_offset);
  info.bind_property("centered", &SpriteBase2D::is_centered, &SpriteBase2D::set_centered);
}

Rect2 SpriteBase2D::placed_rect(Vector2 size) const {
  Vector2 pos = offset_;
  // A 5x4 picture has half size (2.5, 2), floored to (2, 2), so it starts at offset - (2, 2).
  if (centered_) pos -= (size * 0.5f).floor();
  return Rect2(pos, size);
}

}  // namespace engine
