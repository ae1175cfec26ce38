#pragma once

#include <memory>

#include "engine/canvas/cpu_particles_2d.h"
#include "engine/core/routine.h"
#include "game/environment/house_presence.h"

namespace engine {
class Tween;
}

namespace game {

// The match's rain ("map/time_multiplayer/rain"): falling streaks at the
// weather's rain level, faded out while the local survivor is indoors.
// Each peer shows its own; nothing is sent.
class RainParticles : public engine::CPUParticles2D {
  HT_OBJECT(RainParticles, engine::CPUParticles2D)
 public:
  static constexpr const char* SCENE = "map/time_multiplayer/rain";
  RainParticles();
  static void _bind_members(engine::ClassInfo& info);

  double transition_duration = 0.8;
  double _current_intensity = 0.0;
  double _target_intensity = 0.0;
  bool _player_inside_house = false;

  void _ready() override;
  // Keeps the emission box over the middle of the screen.
  void _process(double delta) override;
  // The weather's level arrives here.
  void on_rain_level(double level);
  const HousePresence& houses() const { return houses_; }

 private:
  engine::Routine<> find_weather();
  engine::Routine<> find_houses();
  void fade_to(double target);
  std::shared_ptr<engine::Tween> tween_;
  HousePresence houses_;
};

}  // namespace game
