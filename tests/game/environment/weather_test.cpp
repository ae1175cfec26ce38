#include "engine/core/log.h"
#include "engine/core/timer.h"
#include "game/environment/rain_particles.h"
#include "tests/game/environment/environment_fixture.h"

using namespace env_test;

// The roll depends on the seed and the period only, the same everywhere:
// pinned to the engine's generator, in unsigned arithmetic (period 2^40
// multiplies past 64 bits).
TEST(WeatherRoll, FixedSeedGivesAFixedSequence) {
  const struct {
    int64_t r;
    WeatherType t;
  } picks[] = {{0, WeatherType::SUNNY},
               {9, WeatherType::SUNNY},
               {10, WeatherType::CLOUDY},
               {50, WeatherType::WINDY},
               {129, WeatherType::DARK_STORM_NIGHT}};
  for (const auto& p : picks) EXPECT_EQ(WeatherTable::pick(p.r), p.t) << p.r;
  const int expected[10] = {9, 8, 3, 12, 0, 4, 11, 0, 8, 10};
  for (int period = 0; period < 10; ++period)
    EXPECT_EQ(int(WeatherTable::roll(12345, period)), expected[period]) << period;
  EXPECT_EQ(int(WeatherTable::roll(12345, int64_t(1) << 40)), 8);
}

// The authority rolls a period at its first minute as authority and at
// each new period, and keeps the roll when its own broadcast comes back.
TEST_F(EnvironmentFixture, TheAuthorityRollsEachPeriodFromItsSeed) {
  start();
  weather->set_is_weather_authority(true);
  tree.advance(0.3);
  EXPECT_EQ(weather->current_day, 0);
  EXPECT_EQ(weather->current_weather, WeatherTable::roll(weather->get_seed(), 0));
  weather->weather_change_interval_hours = 6;
  clock->set_is_time_authority(false);
  clock->sync_time(2 * 1440 + 5 * 60);  // day 2, 05:00: period (48 + 5) / 6 = 8
  EXPECT_EQ(weather->current_day, 8);
  EXPECT_EQ(weather->current_weather, WeatherTable::roll(weather->get_seed(), 8));
}

// A received weather applies at once; a type outside 0..12 is refused with
// one line and changes nothing.
TEST_F(EnvironmentFixture, SyncWeatherAppliesAtOnceAndRefusesUnknownTypes) {
  start();
  tree.advance_frames(2);
  weather->sync_weather(int64_t(WeatherType::RAIN), 7, -5);
  EXPECT_EQ(weather->current_weather, WeatherType::RAIN);
  EXPECT_EQ(weather->current_day, 7);
  EXPECT_EQ(weather->get_seed(), uint64_t(int64_t(-5)));
  EXPECT_DOUBLE_EQ(weather->_current_rain, 0.6);
  EXPECT_TRUE(clock->_using_rain_gradient);
  for (int64_t bad : {int64_t(13), int64_t(-1), int64_t(1) << 40}) {
    LogCapture log;
    weather->sync_weather(bad, 9, 1);
    EXPECT_EQ(log.count("sync_weather recusado"), 1u) << bad;
    EXPECT_EQ(weather->current_weather, WeatherType::RAIN);
    EXPECT_EQ(weather->current_day, 7);
  }
}

// Rain blended away on the authority ends at exactly 0, and the rain stops.
TEST_F(EnvironmentFixture, RainToSunnyStopsTheParticles) {
  start();
  auto* rain = world->get_node<RainParticles>("RainLayer/rain");
  tree.advance_frames(3);
  EXPECT_FALSE(rain->is_emitting());
  weather->set_weather(WeatherType::RAIN);
  tree.advance_frames(1);
  EXPECT_NEAR(weather->_current_rain, 0.012, 1e-4);  // 0.6 x 1.2 / 60
  tree.advance(6.0);
  EXPECT_TRUE(rain->is_emitting());
  EXPECT_GT(rain->get_amount_ratio(), 0.5f);
  std::vector<double> published;
  weather->rain_intensity_changed.connect([&](double v) { published.push_back(v); });
  weather->set_weather(WeatherType::SUNNY);
  tree.advance(8.0);
  ASSERT_FALSE(published.empty());
  EXPECT_EQ(published.back(), 0.0);
  EXPECT_EQ(weather->_current_rain, 0.0);
  EXPECT_FALSE(rain->is_emitting());
  EXPECT_FLOAT_EQ(rain->get_amount_ratio(), 0.0f);
}

// Settled tints rework the day-night colour: each channel x (0.4 + 0.6 x tint).
TEST_F(EnvironmentFixture, WeatherTintsTheClocksColour) {
  start(12.0);
  tree.advance_frames(1);
  Color day = clock->get_color();
  show_weather(WeatherType::DARK_STORM_NIGHT);
  weather->_lightning_timer = 100;  // no flash in this frame
  tree.advance_frames(1);
  Color c = clock->get_color();
  Color base = clock->get_gradient().sample(float(clock->gradient_position()));
  EXPECT_NEAR(c.r, base.r * 0.52f, 0.01f);
  EXPECT_NEAR(c.g, base.g * 0.52f, 0.01f);
  EXPECT_LT(c.r, day.r);
}

// Lightning: strikes 1.2 to 4.5 s apart on a dark storm night, each a flash.
TEST_F(EnvironmentFixture, ADarkStormNightFlashes) {
  start(23.0);
  int strikes = 0;
  weather->lightning_strike.connect([&](Vector2) { ++strikes; });
  show_weather(WeatherType::DARK_STORM_NIGHT);
  tree.advance(20.0);
  EXPECT_GE(strikes, 20 / 5);
  EXPECT_LE(strikes, 20 / 1 + 1);
  show_weather(WeatherType::SUNNY);
  int before = strikes;
  tree.advance(10.0);
  EXPECT_EQ(strikes, before);
}
