/*
 * Runs the rain as a repeating cycle of waiting, increasing, holding and decreasing, handling one
 * state per physics step and writing the resulting ratio to the particles at the end of it. A
 * shower's peak and durations are all drawn when waiting ends.
 */
#include "game/environment/rain_controller.h"

#include "engine/core/scene_tree.h"

namespace game {
using namespace engine;

RainController::RainController() : CPUParticles2D("rain_controller") {}

void RainController::_bind_members(ClassInfo& info) {
  info.bind_method("is_raining", &RainController::is_raining);
  info.bind_field("state", &RainController::state);
  info.bind_field("custom_amount_ratio", &RainController::custom_amount_ratio);
  info.bind_field("rain_active", &RainController::rain_active);
}

void RainController::_ready() { time_to_increase = get_tree()->rng().randf_range(10, 30); }

void RainController::_physics_process(double delta) {
  RandomNumberGenerator& rng = get_tree()->rng();
  if (state == "waiting") {
    time_to_increase -= delta;
    if (time_to_increase <= 0) {
      state = "increasing";
      custom_amount_ratio = 0;
      max_amount_ratio = rng.randf_range(0.01, 1.0);
      time_at_max = rng.randf_range(20, 30);
      time_to_decrease = rng.randf_range(5, 20);
      // Until here the field counted down the wait; from now on it is the time a rise from 0 to 1
      // would take.
      time_to_increase = rng.randf_range(5, 20);
    }
  } else if (state == "increasing") {
    // With a time of 10 s and a peak of 0.5, the peak is reached after 5 s.
    custom_amount_ratio += delta / time_to_increase;
    if (custom_amount_ratio >= max_amount_ratio) {
      custom_amount_ratio = max_amount_ratio;
      state = "holding";
      // The flag stays false during the rise and true through the fall.
      rain_active = true;
    }
  } else if (state == "holding") {
    time_at_max -= delta;
    if (time_at_max <= 0) state = "decreasing";
  } else if (state == "decreasing") {
    custom_amount_ratio -= delta / time_to_decrease;
    if (custom_amount_ratio <= 0) {
      custom_amount_ratio = 0;
      state = "waiting";
      time_to_increase = rng.randf_range(10, 30);
      rain_active = false;
    }
  }
  set_amount_ratio(float(custom_amount_ratio));
}

}  // namespace game
