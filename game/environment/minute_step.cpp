/*
 * Splits a running minute total into day, hour and minute and signals what changed against the
 * fields passed in: 2525 becomes day 1, 18:05, which is night.
 */
#include "game/environment/minute_step.h"

#include "engine/core/log.h"

namespace game {

void MinuteStep::step(int64_t total, int64_t& past_minute, int64_t& past_hour, bool& is_night,
                      engine::Signal<int64_t, int64_t, int64_t>& time_tick, engine::Signal<>& night_started,
                      engine::Signal<>& day_started) {
  int64_t day = total / MINUTES_PER_DAY;
  int64_t m = total % MINUTES_PER_DAY;
  int64_t hour = m / MINUTES_PER_HOUR, minute = m % MINUTES_PER_HOUR;
  if (minute != past_minute) {
    // Stored before the signal so a handler reads the new minute; past_hour still holds the old
    // hour during this tick.
    past_minute = minute;
    time_tick.emit(day, hour, minute);
  }
  if (hour != past_hour) past_hour = hour;
  bool night = night_hour(hour);
  if (night != is_night) {
    is_night = night;
    if (night) {
      engine::print("🌙 NIGHT SIGNAL");
      night_started.emit();
    } else {
      engine::print("🌞 DAY SIGNAL");
      day_started.emit();
    }
  }
}

}  // namespace game
