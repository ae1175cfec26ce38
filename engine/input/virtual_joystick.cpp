/*
 * Turns left-button mouse events into a stick deflection: a press inside the circle starts a hold,
 * motion updates the output, and letting go zeroes it. Each change goes to the move actions first
 * (when the stick drives them) and then out as a signal, so listeners find the actions already
 * updated.
 */
#include "engine/input/virtual_joystick.h"

#include <cmath>

#include "engine/core/scene_tree.h"
#include "engine/input/input.h"
#include "engine/input/input_events.h"

namespace engine {

void VirtualJoystick::_bind_members(ClassInfo& info) {
  info.bind_signal("joystick_changed", &VirtualJoystick::joystick_changed);
  info.bind_signal("joystick_released", &VirtualJoystick::joystick_released);
}

bool VirtualJoystick::press(Vector2 pos) {
  if (held_ || pos.distance_to(center_) > radius_) return false;
  held_ = true;
  drag(pos);
  return true;
}

void VirtualJoystick::drag(Vector2 pos) {
  if (!held_) return;
  // With radius 100, a point 50 px right of the centre gives (0.5, 0), and one 200 px away is cut
  // to length 1. Deflections under dead_zone_ snap to zero; those above it are not rescaled.
  Vector2 d = (pos - center_) / radius_;
  d = d.limit_length(1.0f);
  if (d.length() < dead_zone_) d = Vector2();
  output_ = d;
  apply_actions();
  joystick_changed.emit(output_);
}

void VirtualJoystick::release() {
  if (!held_) return;
  held_ = false;
  output_ = Vector2();
  apply_actions();
  joystick_released.emit();
}

void VirtualJoystick::apply_actions() {
  if (!drives_actions_ || !is_inside_tree()) return;
  Input* in = Input::of(this);
  // Each branch also releases the opposite action, so a swing from left to right can't leave both
  // held. An x of -0.5 presses move_left at strength 0.5.
  auto axis = [&](const char* neg, const char* pos, float v) {
    if (v > 0) {
      in->action_press(pos, v);
      in->action_release(neg);
    } else if (v < 0) {
      in->action_press(neg, -v);
      in->action_release(pos);
    } else {
      in->action_release(pos);
      in->action_release(neg);
    }
  };
  axis("move_left", "move_right", output_.x);
  axis("move_up", "move_down", output_.y);
}

void VirtualJoystick::_input(InputEvent& event) {
  if (auto* b = dynamic_cast<InputEventMouseButton*>(&event)) {
    if (b->button_index != MouseButton::LEFT) return;
    if (b->pressed) {
      if (press(b->position) && get_tree()) get_tree()->set_input_as_handled();
    } else if (held_) {
      release();
    }
  } else if (auto* m = dynamic_cast<InputEventMouseMotion*>(&event)) {
    if (held_) drag(m->position);
  }
}

}  // namespace engine
