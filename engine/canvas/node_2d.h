#pragma once

#include <cstring>

#include "engine/canvas/canvas_item.h"

namespace engine {

// A canvas item with a position, rotation, scale and skew.
class Node2D : public CanvasItem {
  HT_OBJECT(Node2D, CanvasItem)
 public:
  using CanvasItem::CanvasItem;
  static void _bind_members(ClassInfo& info);

  void set_position(Vector2 p) { set_field(position_, p); }
  Vector2 get_position() const { return position_; }
  void set_rotation(float r) { set_field(rotation_, r); }
  float get_rotation() const { return rotation_; }
  void set_rotation_degrees(float d) { set_field(rotation_, float(deg_to_rad(d))); }
  float get_rotation_degrees() const { return float(rad_to_deg(rotation_)); }
  void set_scale(Vector2 s) { set_field(scale_, s); }
  Vector2 get_scale() const { return scale_; }
  void set_skew(float s) { set_field(skew_, s); }
  float get_skew() const { return skew_; }
  void translate(Vector2 by) { set_field(position_, position_ + by); }

  Transform2D get_transform() const override;
  Vector2 get_global_position() const { return get_global_transform().origin; }
  void set_global_position(Vector2 p);
  float get_global_rotation() const { return get_global_transform().get_rotation(); }
  // Between canvas space and this node's space. A collapsed transform (zero
  // scale) has no inverse: to_local then reports failure through `ok`.
  Vector2 to_local(Vector2 global, bool* ok = nullptr) const;
  Vector2 to_global(Vector2 local) const { return get_global_transform().xform(local); }
  void look_at(Vector2 point);

  // Asks to hear of changes to this node's global transform: from then on
  // (for as long as the node lives) this node and its ancestors carry a mark,
  // and a change to the transform of a marked node calls
  // _global_transform_changed on it and on every marked descendant whose
  // transform follows it. The physics space follows bodies and tile layers
  // this way, so a still world costs it nothing.
  void _follow_global_transform();
  // Asks to hear only of changes to this node's own transform, not of its
  // parents' (a collision shape, whose body already hears those).
  void _follow_own_transform() { followed_ = true; }
  // Only the nodes under a chain of Node2Ds are told: another canvas item on
  // the way up (a control, which places itself) makes no calls. True when
  // every canvas item above this node is a Node2D.
  bool _global_transform_followable() const;

 protected:
  virtual void _global_transform_changed() {}
  void _top_level_changed() override { transform_changed(); }

 private:
  // Stores `v`; tells the followers when the bits differ.
  template <class T>
  void set_field(T& field, T v) {
    bool same = std::memcmp(&field, &v, sizeof(T)) == 0;
    field = v;
    if (!same) transform_changed();
  }
  void transform_changed() {
    if (followed_) propagate_transform_changed();
  }
  void propagate_transform_changed();
  bool followed_ = false;         // changes to this node's transform are told
  bool hears_parent_ = false;     // and so are its parents' changes
  bool tells_children_ = false;   // some child hears this node's changes
  Vector2 position_;
  Vector2 scale_{1, 1};
  float rotation_ = 0;
  float skew_ = 0;
};

}  // namespace engine
