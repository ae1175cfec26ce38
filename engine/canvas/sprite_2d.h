#pragma once

#include <memory>

#include "engine/canvas/sprite_base_2d.h"
#include "engine/io/texture.h"

namespace engine {

// A texture, or a region of one, drawn centred (or from its top-left).
class Sprite2D : public SpriteBase2D {
  HT_OBJECT(Sprite2D, SpriteBase2D)
 public:
  using SpriteBase2D::SpriteBase2D;
  static void _bind_members(ClassInfo& info);

  void set_texture(std::shared_ptr<Texture> t) { texture_ = std::move(t); }
  const std::shared_ptr<Texture>& get_texture() const { return texture_; }
  void set_region_enabled(bool on) { region_enabled_ = on; }
  bool is_region_enabled() const { return region_enabled_; }
  void set_region_rect(Rect2 r) { region_ = r; }
  Rect2 get_region_rect() const { return region_; }
  // Nearest-neighbour sampling (pixel art); off gives linear filtering.
  void set_nearest_filter(bool on) { nearest_ = on; }
  bool is_nearest_filter() const { return nearest_; }

  // The drawn rect in local space.
  Rect2 get_rect() const;
  void _draw(DrawList& list) const override;

 private:
  std::shared_ptr<Texture> texture_;
  Rect2 region_;
  bool region_enabled_ = false;
  bool nearest_ = true;
};

}  // namespace engine
