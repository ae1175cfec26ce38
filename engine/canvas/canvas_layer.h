#pragma once

#include "engine/core/math.h"
#include "engine/core/node.h"

namespace engine {

// A numbered layer drawn over (or, below 0, under) the world; the camera and
// the world tint leave it alone. Its canvas-item children draw in its space.
class CanvasLayer : public Node {
  HT_OBJECT(CanvasLayer, Node)
 public:
  using Node::Node;
  static void _bind_members(ClassInfo& info);
  void set_layer(int l) { layer_ = l; }
  int get_layer() const { return layer_; }
  void set_visible(bool v) { visible_ = v; }
  bool is_visible() const { return visible_; }
  void set_offset(Vector2 o) { offset_ = o; }
  Vector2 get_offset() const { return offset_; }
  void set_scale(Vector2 s) { scale_ = s; }
  Vector2 get_scale() const { return scale_; }
  Transform2D get_transform() const { return Transform2D(0, scale_, 0, offset_); }

 private:
  int layer_ = 1;
  bool visible_ = true;
  Vector2 offset_;
  Vector2 scale_{1, 1};
};

}  // namespace engine
