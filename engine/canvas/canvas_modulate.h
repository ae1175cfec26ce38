#pragma once

#include "engine/canvas/node_2d.h"

namespace engine {

// One colour multiplied into the world canvas only (canvas layers keep
// their colours). The last visible one in the tree wins.
class CanvasModulate : public Node2D {
  HT_OBJECT(CanvasModulate, Node2D)
 public:
  using Node2D::Node2D;
  static void _bind_members(ClassInfo& info);
  void set_color(Color c) { color_ = c; }
  Color get_color() const { return color_; }
  void _enter_tree() override;
  void _exit_tree() override;

 private:
  Color color_{1, 1, 1, 1};
};

}  // namespace engine
