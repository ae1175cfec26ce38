// The stand-alone day-night tint: its first tick, the length of its day,
// night and day from the hour even over a stall, and its lamp sprites.
#include <array>
#include <vector>

#include "engine/canvas/sprite_2d.h"
#include "game/environment/day_night_modulate.h"
#include "tests/game/environment/environment_fixture.h"

using namespace env_test;

namespace {
struct Tint : EnvironmentFixture {
  DayNightModulate* tint = nullptr;
  std::vector<std::array<int64_t, 3>> ticks;
  int nights = 0, days = 0;
  void begin(double hour = 10.0) {
    auto t = std::make_unique<DayNightModulate>();
    t->INITIAL_HOUR = hour;
    tint = tree.get_root()->add_child(std::move(t));
    tint->time_tick.connect([this](int64_t d, int64_t h, int64_t m) { ticks.push_back({d, h, m}); });
    tint->night_started.connect([this] { ++nights; });
    tint->day_started.connect([this] { ++days; });
  }
};
}  // namespace

TEST_F(Tint, FirstTickComesWithTheFirstFrameAtTenAndADayLasts720Seconds) {
  begin();
  EXPECT_TRUE(ticks.empty());
  tree.advance_frames(1);
  ASSERT_EQ(ticks.size(), 1u);
  EXPECT_EQ(ticks[0], (std::array<int64_t, 3>{0, 10, 0}));
  // Noon is the gradient's white end; the default gradient runs black to white.
  tree.advance(60.0);  // two in-game hours
  EXPECT_EQ(ticks.back(), (std::array<int64_t, 3>{0, 12, 0}));
  EXPECT_NEAR(tint->get_color().r, 1.0f, 1e-3);
  tree.advance(720.0);
  EXPECT_EQ(ticks.back(), (std::array<int64_t, 3>{1, 12, 0}));
}

// A frame that jumps from 9:00 over the whole of 18:00 still turns night,
// once; whole minutes set by the hour read back whole.
TEST_F(Tint, NightTurnsOnceOverAStallAndWholeMinutesStayWhole) {
  begin(9.0);
  tree.advance_frames(1);
  EXPECT_EQ(nights, 0);
  tree.iteration(11 * 60 / 2.0);  // eleven in-game hours in one frame
  EXPECT_EQ(nights, 1);
  EXPECT_TRUE(tint->is_night);
  EXPECT_EQ(tint->get_total_minutes() / 60, 20);
  tree.advance(1.0);
  EXPECT_EQ(nights, 1);
  EXPECT_EQ(ticks.back(), (std::array<int64_t, 3>{0, 20, 2}));
  tint->set_initial_hour(1.0);
  EXPECT_EQ(tint->get_total_minutes(), 60);
  tree.advance(0.5);
  EXPECT_EQ(ticks.back(), (std::array<int64_t, 3>{0, 1, 1}));
  EXPECT_EQ(days, 0);  // 1:00 is still night
}

// Lamp sprites change only when the lamps turn: one added in between keeps
// its own visibility until the next turn.
TEST_F(Tint, LampSpritesChangeOnlyWhenTheLampsTurn) {
  auto* lamp = tree.get_root()->create_child<Sprite2D>("lamp");
  lamp->add_to_group("light");
  begin(18.5);
  tree.advance_frames(1);
  EXPECT_FALSE(tint->light_enabled);
  EXPECT_TRUE(lamp->is_visible());  // never turned yet
  tree.advance(0.25 * 60 / 2.0 + 0.5);  // past 18:42
  EXPECT_TRUE(tint->light_enabled);
  auto* late = tree.get_root()->create_child<Sprite2D>("late");
  late->add_to_group("light");
  late->set_visible(false);
  tree.advance(5);
  EXPECT_FALSE(late->is_visible());
  EXPECT_TRUE(lamp->is_visible());
}
