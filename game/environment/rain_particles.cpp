/*
 * Turns the weather's rain level into falling streaks, with a fade for each change. Two routines
 * started by _ready look for the weather and the houses, and both sources end in fade_to, the one
 * place that starts a tween. The last level is kept while the player is indoors, so going out can
 * bring it back.
 */
#include "game/environment/rain_particles.h"

#include <cmath>

#include "engine/canvas/viewport.h"
#include "engine/core/scene_tree.h"
#include "engine/core/tween.h"
#include "game/environment/weather_system.h"

namespace game {
using namespace engine;

RainParticles::RainParticles() : CPUParticles2D("rain") {}

void RainParticles::_bind_members(ClassInfo& info) {
  info.bind_field("_current_intensity", &RainParticles::_current_intensity);
  info.bind_field("_target_intensity", &RainParticles::_target_intensity);
}

void RainParticles::_ready() {
  set_amount_ratio(0);
  Color m = get_modulate();
  m.a = 1;
  set_modulate(m);
  set_emitting(false);
  // Leaving one house while still inside another matches neither branch, so the rain stays hidden.
  houses_.on_change = [this](bool entered) {
    _player_inside_house = houses_.inside();
    if (entered)
      fade_to(0);
    else if (!_player_inside_house)
      fade_to(_current_intensity);
  };
  find_weather().is_valid();
  find_houses().is_valid();
}

void RainParticles::_process(double) {
  if (Viewport* vp = Viewport::find(this)) set_position(vp->get_visible_size() * 0.5f);
}

// Looks once a frame until the weather exists. The signal only brings later changes, so the
// present level is applied by hand after connecting.
Routine<> RainParticles::find_weather() {
  for (;;) {
    if (auto* w = dynamic_cast<WeatherSystem*>(get_tree()->get_first_node_in_group("weather_system"))) {
      w->rain_intensity_changed.connect(this, &RainParticles::on_rain_level);
      on_rain_level(w->_current_rain);
      co_return;
    }
    co_await get_tree()->next_frame();
  }
}

Routine<> RainParticles::find_houses() {
  co_await get_tree()->next_frame();
  while (houses_.connect_houses(this) == 0) co_await get_tree()->wait(0.5);
  _player_inside_house = houses_.inside();
}

void RainParticles::on_rain_level(double level) {
  _current_intensity = level;
  if (!_player_inside_house) fade_to(level);
}

void RainParticles::fade_to(double target) {
  // A repeated target leaves the running fade alone instead of starting its duration again.
  if (std::abs(target - _target_intensity) < 1e-5) return;
  _target_intensity = target;
  if (tween_) tween_->kill();
  auto tw = create_tween();
  tw->set_parallel(true);
  if (target > 0) {
    set_emitting(true);
    tw->tween_property(this, "modulate:a", 1.0, transition_duration);
    tw->tween_property(this, "amount_ratio", target, transition_duration);
  } else {
    tw->tween_property(this, "amount_ratio", 0.0, transition_duration);
    tw->tween_property(this, "modulate:a", 0.0, transition_duration);
    // Runs after both parallel fades. Alpha returns to 1 only once emission is off.
    tw->chain().tween_callback([this] {
      set_emitting(false);
      Color m = get_modulate();
      m.a = 1;
      set_modulate(m);
    });
  }
  tween_ = tw;
}

}  // namespace game
