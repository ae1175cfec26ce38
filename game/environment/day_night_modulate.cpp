/*
 * Runs a clock by adding scaled frame time to minutes_, from which the day angle, the canvas
 * colour and the whole minute are worked out each frame. MinuteStep::step gets the whole minutes
 * with the last minute and hour, the night flag and the signals. The lamps hang on time_tick,
 * which _ready connects to update_lamps.
 */
#include "game/environment/day_night_modulate.h"

#include <cmath>

#include "engine/canvas/canvas_item.h"
#include "engine/canvas/point_light_2d.h"
#include "engine/core/scene_tree.h"
#include "game/environment/minute_step.h"

namespace game {
using namespace engine;

namespace {
constexpr double PI = 3.14159265358979323846;
}

DayNightModulate::DayNightModulate() : CanvasModulate("DayNightModulate") {}

void DayNightModulate::_bind_members(ClassInfo& info) {
  info.bind_signal("time_tick", &DayNightModulate::time_tick);
  info.bind_signal("night_started", &DayNightModulate::night_started);
  info.bind_signal("day_started", &DayNightModulate::day_started);
  info.bind_method("set_initial_hour", &DayNightModulate::set_initial_hour);
  info.bind_method("get_total_minutes", &DayNightModulate::get_total_minutes);
  info.bind_field("is_night", &DayNightModulate::is_night);
  info.bind_field("light_enabled", &DayNightModulate::light_enabled);
  info.bind_field("time", &DayNightModulate::time);
}

void DayNightModulate::_ready() {
  if (gradient_texture && !gradient_texture->points().empty()) {
    gradient_ = *gradient_texture;
  } else {
    gradient_ = Gradient();
    gradient_.add_point(0, Color(0, 0, 0, 1));
    gradient_.add_point(1, Color(1, 1, 1, 1));
  }
  minutes_ = INITIAL_HOUR * 60.0;
  // With the default start at 10:00 this is 600 minutes, an angle of about 2.62.
  time = minutes_ * INGAME_TO_REAL_MINUTE_DURATION;
  time_tick.connect(this, &DayNightModulate::update_lamps);
  // No minute step yet: the first tick comes with the first frame.
  set_lamps(INITIAL_HOUR);
}

void DayNightModulate::set_initial_hour(double h) {
  INITIAL_HOUR = h;
  minutes_ = h * 60.0;
  time = minutes_ * INGAME_TO_REAL_MINUTE_DURATION;
}

int64_t DayNightModulate::get_total_minutes() const { return MinuteStep::whole_minutes(minutes_); }

void DayNightModulate::_process(double delta) {
  // Frame times are summed: a paused or slow tree slows this clock too.
  if (std::isfinite(delta) && delta > 0) minutes_ += delta * INGAME_SPEED;
  time = minutes_ * INGAME_TO_REAL_MINUTE_DURATION;
  // The shifted sine maps the day onto the gradient's 0 to 1: midnight samples 0, 06:00 samples
  // 0.5 and noon samples 1.
  set_color(gradient_.sample(float((std::sin(time - PI / 2) + 1) / 2)));
  MinuteStep::step(get_total_minutes(), past_minute, past_hour, is_night, time_tick, night_started, day_started);
}

void DayNightModulate::update_lamps(int64_t, int64_t hour, int64_t minute) {
  set_lamps(double(hour) + double(minute) / 60.0);
}

void DayNightModulate::set_lamps(double t) {
  // The lit span crosses midnight, hence "or": with the defaults 18:45 (18.75) and 02:00 are lit,
  // 05:30 (5.5) is not.
  bool on = t >= LIGHT_ON_HOUR || t < LIGHT_OFF_HOUR;
  // Sprites are touched only when the state turns, so ones added between
  // two turns keep their own visibility until the next.
  if (on == light_enabled) return;
  light_enabled = on;
  for (Node* n : get_tree()->get_nodes_in_group("light"))
    if (auto* item = dynamic_cast<CanvasItem*>(n); item && !dynamic_cast<PointLight2D*>(n)) item->set_visible(on);
}

}  // namespace game
