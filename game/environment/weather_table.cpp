/*
 * Holds the fixed look and lightning data of the weathers and makes the weighted roll. A roll
 * derives a fresh generator from seed and period, draws one number and lets pick turn it into a
 * weather, with no state kept between calls.
 */
#include "game/environment/weather_table.h"

#include "engine/core/random.h"

namespace game {
using engine::Color;

namespace {
// Indexed by the WeatherType integer, so rows follow the enumeration and not PICK_ORDER.
const WeatherLook LOOKS[WeatherTable::COUNT] = {
    {"Ensolarado", Color(1.0f, 1.0f, 1.0f), 0.0, 0.0, false, false},
    {"Nublado", Color(0.8f, 0.83f, 0.88f), 0.0, 0.05, false, false},
    {"Encoberto", Color(0.6f, 0.62f, 0.68f), 0.0, 0.15, false, true},
    {"Garoa", Color(0.72f, 0.78f, 0.84f), 0.5, 0.2, false, true},
    {"Chuva", Color(0.55f, 0.6f, 0.72f), 0.6, 0.25, false, true},
    {"Tempestade", Color(0.3f, 0.32f, 0.42f), 0.8, 0.3, true, true},
    {"Névoa", Color(0.78f, 0.8f, 0.8f), 0.2, 0.8, false, false},
    {"Ventania", Color(0.88f, 0.9f, 0.85f), 0.0, 0.02, false, false},
    {"Onda de Calor", Color(1.05f, 0.853f, 0.537f), 0.0, 0.0, false, false},
    {"Nevasco", Color(0.82f, 0.88f, 0.98f), 0.8, 0.65, false, true},
    {"Pôr do Sol", Color(1.0f, 0.581f, 0.32f), 0.0, 0.08, false, false},
    {"Frio Cristalino", Color(0.7f, 0.85f, 1.0f), 0.0, 0.0, false, false},
    {"Noite das Trevas", Color(0.2f, 0.2f, 0.2f), 1.0, 0.18, true, true},
};
const LightningLook STORM{Color(0.9f, 0.95f, 1.0f), 4.0, 20.0, 0.1};
const LightningLook DARK_NIGHT{Color(0.85f, 0.9f, 1.0f), 1.2, 4.5, 0.22};
}  // namespace

const WeatherLook& WeatherTable::look(WeatherType t) {
  int i = int(t);
  // An integer outside the table falls back to row 0, SUNNY.
  return LOOKS[is_valid(i) ? i : 0];
}

// Callers take null as no lightning. The lightning flag in LOOKS is not read here, so a new stormy
// weather needs both.
const LightningLook* WeatherTable::lightning(WeatherType t) {
  if (t == WeatherType::THUNDERSTORM) return &STORM;
  if (t == WeatherType::DARK_STORM_NIGHT) return &DARK_NIGHT;
  return nullptr;
}

AmbientConfig WeatherTable::ambient(WeatherType) {
  // Every weather has wind by day and crickets by night; rain silences both.
  return AmbientConfig{};
}

std::optional<WeatherType> WeatherTable::from_int(int64_t value) {
  // Checked before narrowing, so a huge value cannot wrap into the valid range.
  if (!is_valid(value)) return std::nullopt;
  return WeatherType(int(value));
}

WeatherType WeatherTable::pick(int64_t r) {
  int64_t running = 0;
  for (WeatherType t : PICK_ORDER) {
    // With weight 10, a draw of 75 passes 70 and stops at 80, the eighth entry: THUNDERSTORM.
    running += WEIGHT;
    if (running > r) return t;
  }
  return WeatherType::SUNNY;
}

WeatherType WeatherTable::roll(uint64_t seed, int64_t period) {
  engine::RandomNumberGenerator rng(seed ^ (uint64_t(period) * PERIOD_MIX));
  return pick(rng.randi_range(0, TOTAL_WEIGHT - 1));
}

}  // namespace game
