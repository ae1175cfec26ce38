#pragma once

#include <cstdint>
#include <optional>

#include "engine/canvas/canvas_modulate.h"
#include "engine/core/color.h"
#include "engine/core/signal.h"

namespace game {

// The stand-alone day-night tint ("environment/day_night/script/day_night_modulate"):
// an older, simpler form of the match's clock. It sums its own frame times
// (no tree clock, no authority, no sync), runs at half the match's pace
// from 10:00, tints the whole canvas from its gradient and switches the lamp
// sprites of the group "light". No part of the match uses it.
class DayNightModulate : public engine::CanvasModulate {
  HT_OBJECT(DayNightModulate, engine::CanvasModulate)
 public:
  static constexpr int64_t MINUTES_PER_DAY = 1440;
  static constexpr int64_t MINUTES_PER_HOUR = 60;
  static constexpr double INGAME_TO_REAL_MINUTE_DURATION = 2.0 * 3.14159265358979323846 / 1440.0;

  DayNightModulate();
  static void _bind_members(engine::ClassInfo& info);

  // --- tuning (a scene may set these before the node starts) ---
  // Without one, black at 0 to white at 1.
  std::optional<engine::Gradient> gradient_texture;
  double INGAME_SPEED = 2.0;  // a day lasts 720 real seconds
  double INITIAL_HOUR = 10.0;
  double LIGHT_ON_HOUR = 18.7;
  double LIGHT_OFF_HOUR = 5.45;

  // --- state ---
  double time = 0.0;  // day angle in radians since day 0, 00:00
  int64_t past_minute = -1;
  int64_t past_hour = -1;
  bool light_enabled = false;
  bool is_night = false;

  engine::Signal<int64_t, int64_t, int64_t> time_tick;  // day, hour, minute
  engine::Signal<> night_started;
  engine::Signal<> day_started;

  // Restarts the clock at `h` o'clock (fractions of a minute kept); the next
  // frame's step ticks.
  void set_initial_hour(double h);
  int64_t get_total_minutes() const;
  double get_minutes() const { return minutes_; }
  const engine::Gradient& get_gradient() const { return gradient_; }

  void _ready() override;
  void _process(double delta) override;

 private:
  void update_lamps(int64_t day, int64_t hour, int64_t minute);
  void set_lamps(double t);

  // The clock is kept in minutes, the angle worked out from it, so whole
  // minutes read back whole.
  double minutes_ = 0.0;
  engine::Gradient gradient_;
};

}  // namespace game
