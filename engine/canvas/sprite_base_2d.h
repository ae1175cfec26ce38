#pragma once

#include "engine/canvas/node_2d.h"

namespace engine {

// What still and animated sprites share: where the picture sits against the
// node (offset, centred or from its top-left) and which way it is mirrored.
class SpriteBase2D : public Node2D {
  HT_OBJECT(SpriteBase2D, Node2D)
 public:
  using Node2D::Node2D;
  static void _bind_members(ClassInfo& info);

  void set_flip_h(bool f) { flip_h_ = f; }
  bool is_flipped_h() const { return flip_h_; }
  void set_flip_v(bool f) { flip_v_ = f; }
  bool is_flipped_v() const { return flip_v_; }
  void set_offset(Vector2 o) { offset_ = o; }
  Vector2 get_offset() const { return offset_; }
  void set_centered(bool c) { centered_ = c; }
  bool is_centered() const { return centered_; }

 protected:
  // The local rect a picture of this size is drawn in; centring snaps to
  // whole pixels so pixel art stays sharp.
  Rect2 placed_rect(Vector2 size) const;

  Vector2 offset_;
  bool flip_h_ = false, flip_v_ = false;
  bool centered_ = true;
};

}  // namespace engine
