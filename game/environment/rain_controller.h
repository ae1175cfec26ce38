#pragma once

#include <string>

#include "engine/canvas/cpu_particles_2d.h"

namespace game {

// Stand-alone rain ("environment/rain/rain_controller") that runs its own
// showers: it waits, rises to a drawn peak, holds, and dies away again, over
// and over. No weather drives it and no other part reads it.
class RainController : public engine::CPUParticles2D {
  HT_OBJECT(RainController, engine::CPUParticles2D)
 public:
  static constexpr const char* SCENE = "environment/rain/rain_controller";
  RainController();
  static void _bind_members(engine::ClassInfo& info);

  std::string state = "waiting";  // waiting, increasing, holding or decreasing
  double custom_amount_ratio = 0.0;
  double max_amount_ratio = 0.0;
  double time_to_increase = 0.0, time_at_max = 0.0, time_to_decrease = 0.0;
  bool rain_active = false;

  bool is_raining() const { return rain_active; }
  void _ready() override;
  void _physics_process(double delta) override;
};

}  // namespace game
