#pragma once

#include "engine/canvas/node_2d.h"

namespace engine {

// The world view: the current camera centres the canvas on its (smoothed)
// position; a zoom of z shows the view size / z.
class Camera2D : public Node2D {
  HT_OBJECT(Camera2D, Node2D)
 public:
  using Node2D::Node2D;
  ~Camera2D() override;
  static void _bind_members(ClassInfo& info);

  void set_enabled(bool on);
  bool is_enabled() const { return enabled_; }
  void make_current();
  bool is_current() const;

  void set_zoom(Vector2 z);
  Vector2 get_zoom() const { return zoom_; }
  void set_offset(Vector2 o) { offset_ = o; }
  Vector2 get_offset() const { return offset_; }

  void set_position_smoothing_enabled(bool on) { smoothing_ = on; }
  bool is_position_smoothing_enabled() const { return smoothing_; }
  void set_position_smoothing_speed(float s) { smoothing_speed_ = s; }
  float get_position_smoothing_speed() const { return smoothing_speed_; }
  // Jumps to the target at once.
  void reset_smoothing();

  // Canvas-space limits of the view's edges.
  void set_limit_left(int v) { limit_left_ = v; }
  void set_limit_top(int v) { limit_top_ = v; }
  void set_limit_right(int v) { limit_right_ = v; }
  void set_limit_bottom(int v) { limit_bottom_ = v; }
  int get_limit_left() const { return limit_left_; }
  int get_limit_top() const { return limit_top_; }
  int get_limit_right() const { return limit_right_; }
  int get_limit_bottom() const { return limit_bottom_; }

  // The world point at the centre of the screen (smoothing and limits applied).
  Vector2 get_screen_center_position() const;
  Rect2 get_visible_world_rect() const;
  // World to canvas pixels.
  Transform2D get_canvas_transform() const;

  void _enter_tree() override;
  void _exit_tree() override;

 private:
  Vector2 target_center() const;
  Vector2 apply_limits(Vector2 center) const;
  Vector2 view_size() const;
  void update(double delta);

  Vector2 zoom_{1, 1};
  Vector2 offset_;
  Vector2 smoothed_;
  bool has_smoothed_ = false;
  bool enabled_ = true;
  bool smoothing_ = false;
  float smoothing_speed_ = 5.0f;
  int limit_left_ = -10000000, limit_top_ = -10000000, limit_right_ = 10000000, limit_bottom_ = 10000000;
  int callback_ = 0;
};

}  // namespace engine
