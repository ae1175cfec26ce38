#pragma once

#include "engine/canvas/camera_2d.h"
#include "engine/canvas/sprite_2d.h"

namespace game {

// The car prototype's camera ("wip/scripts/camera_car"): follows its sibling
// "car" and zooms in steps, each step out doubling the magnification up to
// `max_zoom` and any step in going straight back to `min_zoom`.
class CarCamera : public engine::Camera2D {
  HT_OBJECT(CarCamera, engine::Camera2D)
 public:
  explicit CarCamera(std::string name = "camera_car") : Camera2D(std::move(name)) {}
  static void _bind_members(engine::ClassInfo& info);

  double zoom_speed = 20.0;
  double min_zoom = 1.0;
  double max_zoom = 5.0;
  double zoom_step = 1.0;
  double target_zoom = 1.0;

  // Moves the target by `amount` of itself, within min_zoom..max_zoom.
  void change_zoom(double amount);

  void _process(double delta) override;
  void _unhandled_input(engine::InputEvent& event) override;
};

// A sprite whose scale pulses ("wip/light/light_move"): the car's light.
class LightPulse : public engine::Sprite2D {
  HT_OBJECT(LightPulse, engine::Sprite2D)
 public:
  explicit LightPulse(std::string name = "light") : Sprite2D(std::move(name)) {}
  static void _bind_members(engine::ClassInfo& info);

  double speed = 2.0;       // phase per second
  double intensity = 0.03;  // share of the scale it swings by
  double phase = 0.0;
  engine::Vector2 base_scale{1, 1};

  void _ready() override;
  void _process(double delta) override;
};

}  // namespace game
