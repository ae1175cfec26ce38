#pragma once

#include <memory>

#include "engine/canvas/node_2d.h"
#include "engine/io/texture.h"

namespace engine {

// A texture, or a region of one, drawn centred (or from its top-left).
class Sprite2D : public Node2D {
  HT_OBJECT(Sprite2D, Node2D)
 public:
  using Node2D::Node2D;
  static void _bind_members(ClassInfo& info);

  void set_texture(std::shared_ptr<Texture> t) { texture_ = std::move(t); }
  const std::shared_ptr<Texture>& get_texture() const { return texture_; }
  void set_region_enabled(bool on) { region_enabled_ = on; }
  bool is_region_enabled() const { return region_enabled_; }
  void set_region_rect(Rect2 r) { region_ = r; }
  Rect2 get_region_rect() const { return region_; }
  void set_flip_h(bool f) { flip_h_ = f; }
  bool is_flipped_h() const { return flip_h_; }
  void set_flip_v(bool f) { flip_v_ = f; }
  bool is_flipped_v() const { return flip_v_; }
  void set_offset(Vector2 o) { offset_ = o; }
  Vector2 get_offset() const { return offset_; }
  void set_centered(bool c) { centered_ = c; }
  bool is_centered() const { return centered_; }
  // Nearest-neighbour sampling (pixel art); off gives linear filtering.
  void set_nearest_filter(bool on) { nearest_ = on; }
  bool is_nearest_filter() const { return nearest_; }

  // The drawn rect in local space.
  Rect2 get_rect() const;
  void _draw(DrawList& list) const override;

 private:
  std::shared_ptr<Texture> texture_;
  Rect2 region_;
  Vector2 offset_;
  bool region_enabled_ = false;
  bool flip_h_ = false, flip_v_ = false;
  bool centered_ = true;
  bool nearest_ = true;
};

}  // namespace engine
