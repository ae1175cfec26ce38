#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "engine/core/color.h"

namespace game {

// The thirteen weathers, sent between peers as their integers.
enum class WeatherType : int {
  SUNNY = 0,
  CLOUDY = 1,
  OVERCAST = 2,
  DRIZZLE = 3,
  RAIN = 4,
  THUNDERSTORM = 5,
  FOGGY = 6,
  WINDY = 7,
  HEATWAVE = 8,
  BLIZZARD = 9,
  SUNSET = 10,
  COLD_CLEAR = 11,
  DARK_STORM_NIGHT = 12,
};

// What each weather looks like: its tint on the day-night colour, its rain
// and fog levels, whether it has lightning and whether the clock switches to
// the rain gradient. OVERCAST takes the rain gradient without rain; FOGGY
// rains a little without it.
struct WeatherLook {
  const char* name;
  engine::Color tint;
  double rain;
  double fog;
  bool lightning;
  bool rain_gradient;
};

struct LightningLook {
  engine::Color flash;
  double interval_min, interval_max;
  double flash_duration;
};

// Wind and crickets wanted by day and by night in a weather.
struct AmbientConfig {
  bool day_wind = true, day_cricket = false, night_wind = false, night_cricket = true;
};

class WeatherTable {
 public:
  static constexpr int COUNT = 13;
  static constexpr int WEIGHT = 10;
  static constexpr int TOTAL_WEIGHT = COUNT * WEIGHT;
  // The order of the weighted pick, which is not the enumeration's.
  static constexpr std::array<WeatherType, COUNT> PICK_ORDER = {
      WeatherType::SUNNY,       WeatherType::CLOUDY,       WeatherType::OVERCAST, WeatherType::DRIZZLE,
      WeatherType::RAIN,        WeatherType::WINDY,        WeatherType::FOGGY,    WeatherType::THUNDERSTORM,
      WeatherType::HEATWAVE,    WeatherType::COLD_CLEAR,   WeatherType::BLIZZARD, WeatherType::SUNSET,
      WeatherType::DARK_STORM_NIGHT};
  // Knuth's multiplicative-hash constant, mixed into the seed per period.
  static constexpr uint64_t PERIOD_MIX = 2654435761ull;

  static const WeatherLook& look(WeatherType t);
  static const char* name(WeatherType t) { return look(t).name; }
  // Only THUNDERSTORM and DARK_STORM_NIGHT have one.
  static const LightningLook* lightning(WeatherType t);
  static AmbientConfig ambient(WeatherType t);
  static bool is_valid(int64_t value) { return value >= 0 && value < COUNT; }
  static std::optional<WeatherType> from_int(int64_t value);
  // The weather a draw r in [0, TOTAL_WEIGHT) picks: the first in PICK_ORDER
  // whose running weight exceeds r; SUNNY when none does.
  static WeatherType pick(int64_t r);
  // The roll of one period from a weather seed: the same on every peer and
  // platform (unsigned arithmetic, the engine's own generator and draws).
  static WeatherType roll(uint64_t seed, int64_t period);
};

}  // namespace game
