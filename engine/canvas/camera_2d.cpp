/*
 * Works out which part of the world the screen shows. In the viewport's camera phase update()
 * moves smoothed_ toward the node's position plus offset; the getters then apply the limits and
 * build the canvas transform from the result. A viewport has one current camera: an enabled one
 * takes the place only if it is free, while make_current() takes it regardless.
 */
#include "engine/canvas/camera_2d.h"

#include <algorithm>

#include "engine/canvas/viewport.h"

namespace engine {

Camera2D::~Camera2D() = default;

void Camera2D::_bind_members(ClassInfo& info) {
  info.bind_property("enabled", &Camera2D::is_enabled, &Camera2D::set_enabled);
  info.bind_property("zoom", &Camera2D::get_zoom, &Camera2D::set_zoom);
  info.bind_property("offset", &Camera2D::get_offset, &Camera2D::set_offset);
  info.bind_property("position_smoothing_enabled", &Camera2D::is_position_smoothing_enabled,
                     &Camera2D::set_position_smoothing_enabled);
  info.bind_property("position_smoothing_speed", &Camera2D::get_position_smoothing_speed,
                     &Camera2D::set_position_smoothing_speed);
  info.bind_method("make_current", &Camera2D::make_current);
  info.bind_method("is_current", &Camera2D::is_current);
  info.bind_method("get_screen_center_position", &Camera2D::get_screen_center_position);
  info.bind_method("reset_smoothing", &Camera2D::reset_smoothing);
}

void Camera2D::_enter_tree() {
  Viewport* vp = Viewport::of(this);
  if (enabled_ && !vp->get_camera()) vp->_set_camera(this);
  callback_ = vp->add_frame_callback(this, Viewport::PHASE_CAMERA, [this](double d) { update(d); });
  // The first update() after entering then jumps to the target instead of gliding from a place
  // held earlier.
  has_smoothed_ = false;
}

void Camera2D::_exit_tree() {
  Viewport* vp = Viewport::find(this);
  if (!vp) return;
  vp->remove_frame_callback(callback_);
  // Gives the place up only if this camera holds it, so another current camera is not disturbed.
  if (vp->get_camera() == this) vp->_set_camera(nullptr);
}

void Camera2D::set_enabled(bool on) {
  enabled_ = on;
  if (!is_inside_tree()) return;
  Viewport* vp = Viewport::of(this);
  if (on && !vp->get_camera()) vp->_set_camera(this);
  if (!on && vp->get_camera() == this) vp->_set_camera(nullptr);
}

// Outside the tree this only enables the camera, which on entering still takes the viewport only
// if no other has it. The snap keeps the view from gliding in from an old position.
void Camera2D::make_current() {
  enabled_ = true;
  if (is_inside_tree()) {
    Viewport::of(this)->_set_camera(this);
    reset_smoothing();
  }
}

bool Camera2D::is_current() const {
  Viewport* vp = is_inside_tree() ? Viewport::of(this) : nullptr;
  return vp && vp->get_camera() == this;
}

// Negative and NaN parts fail the comparison too and become 1e-4, so view_size() can always divide
// by the zoom.
void Camera2D::set_zoom(Vector2 z) {
  // A zero zoom would show an infinite view.
  zoom_ = Vector2(z.x > 1e-4f ? z.x : 1e-4f, z.y > 1e-4f ? z.y : 1e-4f);
}

// The view's size in world units: 1920 by 1080 at zoom 2 gives 960 by 540. Outside the tree a
// fixed screen size stands in.
Vector2 Camera2D::view_size() const {
  Viewport* vp = is_inside_tree() ? Viewport::of(this) : nullptr;
  Vector2 s = vp ? vp->get_visible_size() : Vector2(1920, 1080);
  return s / zoom_;
}

Vector2 Camera2D::target_center() const { return get_global_position() + offset_; }

Vector2 Camera2D::apply_limits(Vector2 c) const {
  Vector2 half = view_size() * 0.5f;
  auto fit = [](float v, float half_len, float lo, float hi) {
    // Limits no wider than the view centre it between them: 0 to 600 with a view of 800 gives 300.
    // This also keeps std::clamp from getting a lower bound above the upper one, which is
    // undefined.
    if (hi - lo <= half_len * 2) return (lo + hi) * 0.5f;
    // With limits 0 to 1000 and a view of 800, the centre stays between 400 and 600.
    return std::clamp(v, lo + half_len, hi - half_len);
  };
  return {fit(c.x, half.x, float(limit_left_), float(limit_right_)),
          fit(c.y, half.y, float(limit_top_), float(limit_bottom_))};
}

void Camera2D::reset_smoothing() {
  smoothed_ = target_center();
  has_smoothed_ = true;
}

void Camera2D::update(double delta) {
  Vector2 target = target_center();
  if (!smoothing_ || !has_smoothed_) {
    // With smoothing off the value still follows the target, so switching it on later starts from
    // the present place.
    smoothed_ = target;
    has_smoothed_ = true;
    return;
  }
  // Speed 5 over 0.016 s covers 0.08 of the gap; over 0.25 s it would be 1.25, and the cap at 1
  // prevents overshooting.
  float w = std::min(1.0f, float(smoothing_speed_ * delta));
  smoothed_ = smoothed_.lerp(target, w);
}

Vector2 Camera2D::get_screen_center_position() const {
  Vector2 c = smoothing_ && has_smoothed_ ? smoothed_ : target_center();
  // Limits apply here and not to smoothed_, which may itself lie beyond them.
  return apply_limits(c);
}

Rect2 Camera2D::get_visible_world_rect() const {
  Vector2 size = view_size();
  return Rect2(get_screen_center_position() - size * 0.5f, size);
}

Transform2D Camera2D::get_canvas_transform() const {
  // The zoom cancels out, leaving half the screen in pixels. At 1920 wide, zoom 2 and centre 500,
  // the origin is 960 - 1000 = -40, and world x 500 lands at 1000 - 40 = 960, mid-screen.
  Vector2 half_screen = view_size() * zoom_ * 0.5f;
  Vector2 c = get_screen_center_position();
  // screen = (world - centre) * zoom + half screen
  return Transform2D(Vector2(zoom_.x, 0), Vector2(0, zoom_.y), half_screen - c * zoom_);
}

}  // namespace engine
