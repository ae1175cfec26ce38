/*
 * Events move the zoom target at once, while the frame step eases the real zoom towards it and
 * places the camera on the car. The light is frame-driven too: it stores the scale it has at ready
 * and multiplies that by a sine, so its scale has to be set before then.
 */
#include "game/prototypes/car_camera.h"

#include <algorithm>
#include <cmath>

#include "engine/core/scene_tree.h"
#include "engine/input/input_events.h"
#include "engine/physics/character_body_2d.h"

namespace game {
using namespace engine;

void CarCamera::_bind_members(ClassInfo& info) {
  info.bind_field("target_zoom", &CarCamera::target_zoom);
  info.bind_field("zoom_speed", &CarCamera::zoom_speed);
  info.bind_field("min_zoom", &CarCamera::min_zoom);
  info.bind_field("max_zoom", &CarCamera::max_zoom);
  info.bind_field("zoom_step", &CarCamera::zoom_step);
}

void CarCamera::change_zoom(double amount) {
  // With the defaults, steps of +1 take the target from 1 to 2, 4 and then 5, as 8 is cut to
  // max_zoom; a step of -1 gives 0, which is raised to min_zoom. std::clamp needs min_zoom <=
  // max_zoom.
  target_zoom = std::clamp(target_zoom + target_zoom * amount, min_zoom, max_zoom);
}

void CarCamera::_process(double delta) {
  if (auto* car = get_parent() ? get_parent()->get_node<Node2D>("car") : nullptr)
    set_global_position(car->get_global_position());
  // The weight is capped at 1: at low frame rates an uncapped one would
  // overshoot the target and swing ever wider.
  float w = float(std::min(zoom_speed * delta, 1.0));
  Vector2 z = get_zoom();
  float t = float(target_zoom);
  set_zoom(Vector2(z.x + (t - z.x) * w, z.y + (t - z.y) * w));
}

void CarCamera::_unhandled_input(InputEvent& event) {
  // Mouse events are matched by wheel button alone and skip the actions, so one notch can't count
  // twice.
  auto* mouse = dynamic_cast<InputEventMouseButton*>(&event);
  bool wheel_up = mouse && mouse->pressed && mouse->button_index == MouseButton::WHEEL_UP;
  bool wheel_down = mouse && mouse->pressed && mouse->button_index == MouseButton::WHEEL_DOWN;
  if (wheel_up || (!mouse && event.is_action_pressed("ZoomIn"))) {
    change_zoom(-zoom_step);
  } else if (wheel_down || (!mouse && event.is_action_pressed("ZoomOut"))) {
    change_zoom(zoom_step);
  }
}

void LightPulse::_bind_members(ClassInfo& info) {
  info.bind_field("speed", &LightPulse::speed);
  info.bind_field("intensity", &LightPulse::intensity);
}

void LightPulse::_ready() {
  base_scale = get_scale();
  phase = get_tree()->rng().randf_range(0.0, 2 * 3.14159265358979323846);
}

void LightPulse::_process(double delta) {
  phase += delta * speed;
  // Scaling base_scale and not the current scale keeps the swings from building up: at 0.03, a
  // width of 0.6 stays within 0.582 to 0.618.
  set_scale(base_scale * float(1 + std::sin(phase) * intensity));
}

}  // namespace game
