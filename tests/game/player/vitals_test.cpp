/*
 * Checks how a survivor's health, blood, stamina, sickness, drink and damage change from one
 * update to the next. Tests set the fields they depend on, call an update method directly rather
 * than waiting for a timer, and compare the result with a worked number. Because the number of
 * ticks is fixed by the calls, expected values can be exact sums. State carries over between calls
 * on the same player, so the order of steps within a test matters.
 */
#include <cmath>

#include "engine/core/log.h"
#include "engine/ui/progress_bar.h"
#include "tests/game/player/player_fixture.h"

using namespace game;

namespace {
struct SlowCase {
  const char* what;
  float hunger, thirst, sick, health, blood;
  float want_health, want_blood;
};
}  // namespace

// Every expected health includes the 0.2 regained per tick: hunger 15 gives 50 + 0.2 - 0.6 = 49.6,
// and sick 75 gives 50 + 0.2 - 0.15 = 50.05.
TEST(PlayerVitals, SlowTickAtTheThresholds) {
  const SlowCase cases[] = {
      {"thirst 150 gives blood 0.7", 100, 150, 0, 50, 90, 50.2f, 90.7f},
      {"thirst just below 150 gives 0.5", 100, 149.9f, 0, 50, 90, 50.2f, 90.5f},
      {"thirst 170..180 gives nothing", 100, 175, 0, 50, 90, 50.2f, 90.0f},
      {"thirst 180 gives 1.2", 100, 180, 0, 50, 90, 50.2f, 91.2f},
      {"hunger 15 costs 0.6", 15, 100, 0, 50, 90, 49.6f, 90.5f},
      {"hunger just above 15 costs nothing", 15.2f, 100, 0, 50, 90, 50.2f, 90.5f},
      {"hunger 0 costs 0.7", 0, 100, 0, 50, 90, 49.5f, 90.5f},
      {"starving, parched and sick cost 2.1", 0, 0, 100, 50, 90, 48.1f, 90.5f},
      {"sick 75 costs 0.15", 100, 100, 75, 50, 90, 50.05f, 90.5f},
  };
  for (const SlowCase& c : cases) {
    // A new player for each row keeps one row's tick from altering the next row's start.
    player_test::OfflinePlayer w;
    Player& p = *w.player;
    p.hunger = c.hunger;
    p.thirst = c.thirst;
    p.sick = c.sick;
    p.health = c.health;
    p.set_blood(c.blood);
    p._on_slow_update_timeout();
    EXPECT_NEAR(p.health, c.want_health, 1e-3) << c.what;
    EXPECT_NEAR(p.get_blood(), c.want_blood, 1e-3) << c.what;
  }
}

TEST(PlayerVitals, DrinkIsAbsorbedAUnitATickThenWearsOff) {
  player_test::OfflinePlayer w;
  Player& p = *w.player;
  p.restore_player_pre_drunk(2.5f);
  // The 2.5 is absorbed as 1, 1 and the remaining 0.5; only the tick after that takes 1 off,
  // giving 1.5.
  const float want[] = {1, 2, 2.5f, 1.5f};
  for (float d : want) {
    p._on_slow_update_timeout();
    EXPECT_NEAR(p.drunk_value, d, 1e-4);
  }
}

TEST(PlayerVitals, MedicineAtExactlyOneDoesNotCount) {
  player_test::OfflinePlayer w;
  Player& p = *w.player;
  p.sick = 10;
  p.medicated = 1.4f;  // 1.0 after the tick's own decay, tested in step 13
  p._on_slow_update_timeout();
  // Rate 0.2 (+0 immunity 50.5, +0 food): not medicated, so it grows.
  EXPECT_NEAR(p.sick, 10.2f, 1e-4);
  p.medicated = 41;  // 40.6 after decay: dry and medicated, so it falls by 1.018
  p._on_slow_update_timeout();
  // The sickness gains 0.2 and loses 40.6 / 100 * 3 = 1.218, so 10.2 ends at 9.182.
  EXPECT_NEAR(p.sick, 10.2f + 0.2f - 40.6f / 100.0f * 3.0f, 1e-3);
}

TEST(PlayerVitals, DamageFormulaTable) {
  struct Case {
    float hunger, panic, weapon, want;
  } cases[] = {
      {100, 0, 0, 20}, {10, 90, 0, 1},  {120, 0, 0, 22}, {200, 0, 0, 25},     {119.9f, 0, 0, 20},
      {80, 0, 0, 18},  {60, 20, 0, 10}, {20, 0, 0, 6},   {100, 19.9f, 2, 22}, {100, 80, 0, 1},
  };
  player_test::OfflinePlayer w;
  Player& p = *w.player;
  // One player serves all rows, so damage must be worked out afresh from hunger, panic and
  // weapon_damage, never added to the previous row's result.
  for (const Case& c : cases) {
    p.hunger = c.hunger;
    p.panic = c.panic;
    p.weapon_damage = c.weapon;
    p._update_damage_calculations();
    EXPECT_FLOAT_EQ(p.damage, c.want) << "hunger " << c.hunger << " panic " << c.panic;
  }
}

TEST(PlayerVitals, FastTickDrainsStaminaOnlyWhileSprintingAndMoving) {
  player_test::OfflinePlayer w;
  Player& p = *w.player;
  w.input().action_press("sprint");
  p.stamina = 100;
  p.is_moving = false;
  p._on_fast_update_timeout();
  EXPECT_NEAR(p.stamina, 100 + 2.1f * 0.2f, 1e-4);
  p.is_moving = true;
  p._on_fast_update_timeout();
  // The moving tick only drains: 100.42 - 0.16 = 100.26, with no regain on top.
  EXPECT_NEAR(p.stamina, 100 + 2.1f * 0.2f - 0.8f * 0.2f, 1e-4);
}

// While debug_status is set, every fast tick logs the survivor's status in one line.
TEST(PlayerVitals, DebugStatusLineWhileAsked) {
  player_test::OfflinePlayer w;
  Player& p = *w.player;
  p.health = 81.5f;
  p.hunger = 150;
  p.thirst = 12.345f;
  p.stamina = 120;
  p.immunity = 60;
  p.panic = 7;
  // Still printed as 10.00 after two fast ticks, so the fast tick must not recompute damage.
  p.damage = 10;
  p.bleed = 2.5f;
  p.tired = 33;
  p.set_blood(95);
  p.pain = 4;
  p.weight = 21;
  p.sick = 1;
  p.wet = 0.5f;
  p.medicated = 3;
  engine::LogCapture log;
  p._on_fast_update_timeout();
  EXPECT_EQ(log.entries().size(), 0u);
  p.debug_status = true;
  p._on_fast_update_timeout();
  ASSERT_EQ(log.entries().size(), 1u);
  EXPECT_EQ(log.entries()[0].text,
            "Health: 81.50 | Hunger: 150.00 | Thirst: 12.35 | Stamina: 120.00 | Immunity: 60.00 | Panic: 7.00 | "
            "Damage: 10.00 | Bleed: 2.50 | Tired: 33.00 | Blood: 95.00 | Pain: 4.00 | Weight: 21.00 | "
            "Sick: 1.00 | Wet: 0.50 | Medicated: 3.00");
}

TEST(PlayerVitals, RestoresClampAndRemoteAmountsAreChecked) {
  player_test::OfflinePlayer w;
  Player& p = *w.player;
  p.hunger = 150;
  p.restore_player_hunger(80);
  EXPECT_FLOAT_EQ(p.hunger, 200);
  p.bleed = 10;
  p.restore_player_bleed(-20);
  EXPECT_FLOAT_EQ(p.bleed, -1);
  p.thirst = 60;
  // Bad amounts are dropped whole, not clamped: even 201, just over the limit, leaves thirst at
  // 60.
  for (double bad : {-50.0, std::nan(""), 1e30, 201.0}) p.rpc_restore_thirst(bad);
  EXPECT_FLOAT_EQ(p.thirst, 60);
  p.remote_restore_thirst(30);  // the owner sends to itself
  EXPECT_FLOAT_EQ(p.thirst, 90);
}

TEST(PlayerVitals, LifeCheckEndsTheSurvivorAndTheLifeBarFollows) {
  player_test::OfflinePlayer w;
  Player& p = *w.player;
  p.health = -3;
  // Writing health alone does not end the life; this call clears player_alive and lifts -3 to 0.
  p.check_vital_status();
  EXPECT_FALSE(p.player_alive);
  EXPECT_FLOAT_EQ(p.health, 0);
  auto* bar = w.tree.get_root()->get_node<engine::TextureProgressBar>("1/ui/life_bar");
  ASSERT_TRUE(bar);
  EXPECT_DOUBLE_EQ(bar->get_value(), 0.0);
}
