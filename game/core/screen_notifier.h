#pragma once

#include "engine/canvas/node_2d.h"

namespace game {

// Tells when a rectangle of this node's space comes into and goes out of
// the local camera's view: checked once a frame after the camera has moved.
class ScreenNotifier : public engine::Node2D {
  HT_OBJECT(ScreenNotifier, engine::Node2D)
 public:
  static constexpr const char* NODE_NAME = "VisibleOnScreenNotifier2D";
  ScreenNotifier() : Node2D(NODE_NAME) {}
  explicit ScreenNotifier(std::string name) : Node2D(std::move(name)) {}
  ~ScreenNotifier() override;
  static void _bind_members(engine::ClassInfo& info);

  void set_rect(engine::Rect2 rect) { rect_ = rect; }
  engine::Rect2 get_rect() const { return rect_; }
  // The state last reported by the signals.
  bool is_on_screen() const { return on_screen_; }
  // Whether the rectangle overlaps the view right now.
  bool is_in_view() const;
  // The rectangle in world space (its bounding box when rotated).
  engine::Rect2 get_global_rect() const;

  engine::Signal<> screen_entered;
  engine::Signal<> screen_exited;

  void _enter_tree() override;
  void _exit_tree() override;

 private:
  void check();
  engine::Rect2 rect_{-10, -10, 20, 20};
  int callback_ = 0;
  bool on_screen_ = false;
};

}  // namespace game
