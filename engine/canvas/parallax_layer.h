#pragma once

#include <vector>

#include "engine/canvas/canvas_layer.h"

namespace engine {

// A canvas layer for backgrounds and veils that scroll against the world:
// its owner moves it by its offset, usually by some `scroll_scale` of what
// the camera or a body travelled. With a repeat size its children are drawn
// again every repeat size across the screen, so content laid out over one
// repeat in [0, repeat) covers the view wherever the offset stands. An axis
// of 0 does not repeat.
class ParallaxLayer : public CanvasLayer {
  HT_OBJECT(ParallaxLayer, CanvasLayer)
 public:
  using CanvasLayer::CanvasLayer;
  static void _bind_members(ClassInfo& info);
  // At most this many copies along an axis, however small the repeat.
  static constexpr int MAX_REPEATS = 64;

  void set_repeat_size(Vector2 s) { repeat_size_ = Vector2(s.x > 0 ? s.x : 0, s.y > 0 ? s.y : 0); }
  Vector2 get_repeat_size() const { return repeat_size_; }
  void set_scroll_scale(Vector2 s) { scroll_scale_ = s; }
  Vector2 get_scroll_scale() const { return scroll_scale_; }
  // The shifts (in the layer's own space) at which its children are drawn
  // to cover a view of `view_size` pixels: just (0, 0) without a repeat.
  std::vector<Vector2> repeat_shifts(Vector2 view_size) const;

 private:
  Vector2 repeat_size_;
  Vector2 scroll_scale_{1, 1};
};

}  // namespace engine
