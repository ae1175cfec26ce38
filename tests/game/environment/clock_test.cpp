#include <vector>

#include "engine/canvas/point_light_2d.h"
#include "tests/game/environment/environment_fixture.h"

using namespace env_test;

namespace {
struct Tick {
  int64_t day, hour, minute;
  bool operator==(const Tick&) const = default;
};
}  // namespace

// The clock runs on the tree's monotonic time: its first tick at start, 4
// in-game minutes a second, a day in 360 s, one tick for a stalled frame.
TEST_F(EnvironmentFixture, ClockTicksFromTheTreesTime) {
  std::vector<Tick> ticks;
  auto w = build();
  w->get_node<TimeManager>("time_manager")->time_tick.connect([&](int64_t d, int64_t h, int64_t m) {
    ticks.push_back({d, h, m});
  });
  start(std::move(w));
  ASSERT_FALSE(ticks.empty());
  EXPECT_EQ(ticks.front(), (Tick{0, 9, 0}));
  tree.advance(1.0);
  EXPECT_EQ(ticks.back(), (Tick{0, 9, 4}));
  EXPECT_EQ(clock->get_total_minutes(), 544);
  tree.advance(359.0);
  EXPECT_EQ(ticks.back(), (Tick{1, 9, 0}));
  EXPECT_EQ(clock->get_total_minutes(), 1440 + 540);
  // A stall of 10 s (40 minutes) in one frame: one tick with the newest minute.
  size_t before = ticks.size();
  tree.iteration(10.0);
  EXPECT_EQ(ticks.size(), before + 1);
  EXPECT_EQ(ticks.back(), (Tick{1, 9, 40}));
}

// Night from the hour at every step: a jump over 18:00 still turns it, once.
TEST_F(EnvironmentFixture, AJumpFromNineToEightInTheEveningGivesOneNightStarted) {
  start();
  int nights = 0, days = 0;
  clock->night_started.connect([&] { ++nights; });
  clock->day_started.connect([&] { ++days; });
  tree.iteration(165.0);  // 11 hours in one frame: 09:00 to 20:00
  EXPECT_EQ(clock->get_current_hour(), 20);
  EXPECT_EQ(nights, 1);
  EXPECT_TRUE(clock->is_night_time());
  tree.advance(1.0);
  EXPECT_EQ(nights, 1);
  tree.iteration(135.0);  // to 05:04
  EXPECT_EQ(days, 1);
  EXPECT_FALSE(clock->is_night_time());
}

// A received clock is exact to the minute and turns the phase once.
TEST_F(EnvironmentFixture, SyncTimeSetsWholeMinutesAndRefusesOutOfRange) {
  start();
  int nights = 0;
  clock->night_started.connect([&] { ++nights; });
  const struct {
    int64_t minutes;
    int64_t expect;  // -1: refused, the clock keeps its reading
  } cases[] = {{60, 60}, {15, 15}, {1 * 1440 + 19 * 60, 1 * 1440 + 19 * 60}, {-1, -1}, {1'000'000'001, -1},
               {1'000'000'000, 1'000'000'000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.minutes);
    int64_t before = clock->get_total_minutes();
    clock->sync_time(c.minutes);
    EXPECT_EQ(clock->get_total_minutes(), c.expect < 0 ? before : c.expect);
  }
  clock->sync_time(60);
  EXPECT_EQ(clock->get_current_hour(), 1);
  EXPECT_EQ(clock->get_total_minutes() % 60, 0);  // reads 1:00, not 0:59
  EXPECT_TRUE(clock->is_night_time());
  // 09:00 → 1:00 (night) → 0:15 → day 1 19:00 → 10:40 (day) → 1:00 (night):
  // two starts of night, one per crossing.
  EXPECT_EQ(nights, 2);
  // The authority keeps its own clock.
  clock->set_is_time_authority(true);
  int64_t own = clock->get_total_minutes();
  clock->sync_time(600);
  EXPECT_EQ(clock->get_total_minutes(), own);
}

// Lamps: off at 18:41, on from 18:42 through 5:26, off at 5:27; each fades
// in 1.5 s and a high light switches off at the end of its fade.
TEST_F(EnvironmentFixture, LampsFollowTheClockWithTheirFades) {
  settings->save_setting("gameplay", "window_lights_enabled", true);
  auto w = build();
  auto* floor = w->create_child<PointLight2D>("floor");
  floor->add_to_group("light_floor");
  floor->set_enabled(false);
  floor->set_energy(0);
  auto* high = w->create_child<PointLight2D>("high");
  high->add_to_group("light_high");
  high->set_enabled(false);
  auto* glass = w->create_child<Node2D>("glass");
  glass->add_to_group("light_glass");
  glass->set_visible(false);
  auto* head = w->create_child<Node2D>("head");
  head->add_to_group("light");
  head->set_visible(false);
  start(std::move(w));
  // The lamp state at the minutes either side of dusk and dawn.
  const struct {
    int64_t minutes;
    bool on;
  } cases[] = {{18 * 60 + 41, false}, {18 * 60 + 42, true}, {24 * 60 + 5 * 60 + 26, true},
               {24 * 60 + 5 * 60 + 27, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.minutes);
    clock->sync_time(c.minutes);
    EXPECT_EQ(clock->light_enabled, c.on);
  }
  // At dusk each light fades in over 1.5 s; at dawn it fades out and is
  // switched off at the end, and the glass hides after the high lights.
  clock->sync_time(2 * 1440 + 20 * 60);
  tree.advance(0.2);
  EXPECT_TRUE(floor->is_enabled());
  EXPECT_GT(floor->get_energy(), 0.0f);
  EXPECT_LT(floor->get_energy(), TimeManager::FLOOR_ENERGY);
  EXPECT_TRUE(glass->is_visible());
  tree.advance(1.4);
  EXPECT_FLOAT_EQ(floor->get_energy(), TimeManager::FLOOR_ENERGY);
  EXPECT_FLOAT_EQ(high->get_energy(), TimeManager::HIGH_ENERGY);
  EXPECT_TRUE(head->is_visible());
  clock->sync_time(3 * 1440 + 12 * 60);
  tree.advance(0.2);
  EXPECT_TRUE(floor->is_enabled());
  EXPECT_TRUE(glass->is_visible());
  tree.advance(1.4);
  EXPECT_FALSE(floor->is_enabled());
  EXPECT_FLOAT_EQ(floor->get_energy(), 0.0f);
  EXPECT_FALSE(high->is_enabled());
  EXPECT_FALSE(glass->is_visible());
  EXPECT_FALSE(head->is_visible());
  // High-quality lamps off: floor and high lights dark at night, the glass shown.
  clock->sync_time(4 * 1440 + 23 * 60);
  clock->set_window_lights_allowed(false);
  tree.advance(1.6);
  EXPECT_FALSE(floor->is_enabled());
  EXPECT_FALSE(high->is_enabled());
  EXPECT_TRUE(glass->is_visible());
}

// The tint follows the gradient: dark at midnight (the shot flash shows),
// full daylight at noon; the rain gradient in rainy weather.
TEST_F(EnvironmentFixture, TintFollowsTheDayNightGradient) {
  start(0.0);
  tree.advance_frames(1);
  Color night = clock->get_color();
  EXPECT_LT((night.r + night.g + night.b) / 3, 0.6f);
  clock->sync_time(12 * 60);
  tree.advance_frames(1);
  Color noon = clock->get_color();
  EXPECT_GT((noon.r + noon.g + noon.b) / 3, 0.95f);
  clock->set_rain_gradient(true);
  tree.advance_frames(1);
  EXPECT_LT(clock->get_color().b, noon.b);
  EXPECT_TRUE(clock->_using_rain_gradient);
}

// A dedicated server runs the clock and sets no colour.
TEST_F(EnvironmentFixture, ADedicatedServerRunsTheClockWithoutATint) {
  set_dedicated(true);
  start(0.0);
  tree.advance(1.0);
  EXPECT_EQ(clock->get_total_minutes(), 4);
  EXPECT_EQ(clock->get_color(), Color(1, 1, 1, 1));
}
