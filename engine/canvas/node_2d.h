#pragma once

#include "engine/canvas/canvas_item.h"

namespace engine {

// A canvas item with a position, rotation, scale and skew.
class Node2D : public CanvasItem {
  HT_OBJECT(Node2D, CanvasItem)
 public:
  using CanvasItem::CanvasItem;
  static void _bind_members(ClassInfo& info);

  void set_position(Vector2 p) { position_ = p; }
  Vector2 get_position() const { return position_; }
  void set_rotation(float r) { rotation_ = r; }
  float get_rotation() const { return rotation_; }
  void set_rotation_degrees(float d) { rotation_ = float(deg_to_rad(d)); }
  float get_rotation_degrees() const { return float(rad_to_deg(rotation_)); }
  void set_scale(Vector2 s) { scale_ = s; }
  Vector2 get_scale() const { return scale_; }
  void set_skew(float s) { skew_ = s; }
  float get_skew() const { return skew_; }
  void translate(Vector2 by) { position_ += by; }

  Transform2D get_transform() const override;
  Vector2 get_global_position() const { return get_global_transform().origin; }
  void set_global_position(Vector2 p);
  float get_global_rotation() const { return get_global_transform().get_rotation(); }
  // Between canvas space and this node's space. A collapsed transform (zero
  // scale) has no inverse: to_local then reports failure through `ok`.
  Vector2 to_local(Vector2 global, bool* ok = nullptr) const;
  Vector2 to_global(Vector2 local) const { return get_global_transform().xform(local); }
  void look_at(Vector2 point);

 private:
  Vector2 position_;
  Vector2 scale_{1, 1};
  float rotation_ = 0;
  float skew_ = 0;
};

}  // namespace engine
