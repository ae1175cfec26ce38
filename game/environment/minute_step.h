#pragma once

#include <cmath>
#include <cstdint>

#include "engine/core/signal.h"

namespace game {

// The minute step both day-night clocks share: the tick of every new
// in-game minute, and night or day whenever the hour's phase differs from
// the one held. The phase is read from the hour at every step, so a stall
// that skips over 18:00 or 5:00 still turns it, and signals it once. The
// state stays in the clock's own fields, which handlers may read while the
// signals run.
struct MinuteStep {
  static constexpr int64_t MINUTES_PER_DAY = 1440;
  static constexpr int64_t MINUTES_PER_HOUR = 60;

  // Whole minutes of a running clock held in minutes; the small bias keeps a
  // whole minute whole (60.0 read back from an angle is 59.999...).
  static int64_t whole_minutes(double minutes) { return int64_t(std::floor(minutes + 1e-6)); }
  static bool night_hour(int64_t hour) { return hour >= 18 || hour < 5; }

  // One step at `total` whole minutes since day 0, 00:00.
  static void step(int64_t total, int64_t& past_minute, int64_t& past_hour, bool& is_night,
                   engine::Signal<int64_t, int64_t, int64_t>& time_tick, engine::Signal<>& night_started,
                   engine::Signal<>& day_started);
};

}  // namespace game
