/*
 * Queues one textured rect per sprite; an enabled region replaces the texture's own size, and the
 * base class then applies offset and centring.
 */
#include "engine/canvas/sprite_2d.h"

namespace engine {

void Sprite2D::_bind_members(ClassInfo& info) {
  info.bind_property("region_enabled", &Sprite2D::is_region_enabled, &Sprite2D::set_region_enabled);
  info.bind_property("region_rect", &Sprite2D::get_region_rect, &Sprite2D::set_region_rect);
}

Rect2 Sprite2D::get_rect() const {
  // No texture gives a default rect, even when a region is set.
  if (!texture_) return {};
  Vector2 size = region_enabled_ ? region_.size : texture_->get_size().to_vector2();
  return placed_rect(size);
}

void Sprite2D::_draw(DrawList& list) const {
  if (!texture_) return;
  list.add_texture_rect(texture_, get_rect(), region_enabled_ ? region_ : Rect2(), Color(1, 1, 1, 1), flip_h_,
                        flip_v_, nearest_);
}

}  // namespace engine
