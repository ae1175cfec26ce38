/*
 * Checks how held actions, load, stamina and the joystick become the body's velocity, and how that
 * velocity drives the animation layers and the field of view. Most tests call the movement step
 * directly through step_with, so one step can be compared with exact numbers. The sleep test
 * advances the whole tree instead, because it also needs the life check to run.
 */
#include <cmath>
#include <initializer_list>
#include <string>

#include "engine/canvas/animated_sprite_2d.h"
#include "engine/canvas/point_light_2d.h"
#include "tests/game/player/player_fixture.h"

using namespace game;
using engine::Vector2;

namespace {
// Runs one movement step of 1/60 second with the given actions held and returns the velocity it
// set. The actions are pressed before the speed is worked out, so "sprint" can count, and released
// afterwards so that nothing stays held for the next call. The tree itself does not advance.
Vector2 step_with(player_test::OfflinePlayer& w, std::initializer_list<const char*> held) {
  for (const char* a : held) w.input().action_press(a);
  Player& p = *w.player;
  p.player_movement(1.0 / 60.0, p.get_adjusted_speed());
  for (const char* a : held) w.input().action_release(a);
  return w.body()->get_velocity();
}
}  // namespace

// A single key follows the 2:1 slope at full speed: 60 * (2, 1) / sqrt(5) = (53.666, 26.833). Two
// keys add up and are brought back to length 60: right and down cancel in x and leave (0, 60).
TEST(PlayerMovement, KeysMoveAlongTheIsometricDiagonals) {
  struct Case {
    std::initializer_list<const char*> held;
    Vector2 want;
  } cases[] = {
      {{"move_right"}, {53.666f, 26.833f}},
      {{"move_left"}, {-53.666f, -26.833f}},
      {{"move_down"}, {-53.666f, 26.833f}},
      {{"move_up"}, {53.666f, -26.833f}},
      {{"move_right", "move_down"}, {0, 60}},
      {{"move_left", "move_up"}, {0, -60}},
      {{"move_right", "move_up"}, {60, 0}},
      {{"move_left", "move_down"}, {-60, 0}},
      {{}, {0, 0}},
  };
  player_test::OfflinePlayer w;
  for (const Case& c : cases) {
    Vector2 v = step_with(w, c.held);
    EXPECT_NEAR(v.x, c.want.x, 0.01) << *c.held.begin();
    EXPECT_NEAR(v.y, c.want.y, 0.01);
  }
}

// The base speed is 60. A load of exactly 20 costs nothing, 20.5 leaves 0.9 and 81 leaves 0.6.
// Stamina 90 leaves 0.95, so 57, which sprinting doubles to 114. A swing cuts a sprinting survivor
// to 12, though is_sprinting stays true.
TEST(PlayerMovement, SpeedFactorsForLoadStaminaSprintAndAttack) {
  struct Case {
    const char* what;
    float weight, stamina;
    bool sprint, consuming, attacking;
    float want;
  } cases[] = {
      {"load 20", 20, 120, false, false, false, 60},
      {"load 20.5", 20.5f, 120, false, false, false, 54},
      {"load 81", 81, 120, false, false, false, 36},
      {"stamina 90", 0, 90, false, false, false, 57},
      {"stamina 90 sprinting", 0, 90, true, false, false, 114},
      {"stamina 30", 0, 30, false, false, false, 24},
      {"stamina 50", 0, 50, false, false, false, 36},
      {"stamina 70", 0, 70, false, false, false, 51},
      {"eating forbids sprint", 0, 120, true, true, false, 60},
      {"swing while sprinting", 0, 120, true, false, true, 12},
  };
  for (const Case& c : cases) {
    player_test::OfflinePlayer w;
    Player& p = *w.player;
    p.weight = c.weight;
    p.stamina = c.stamina;
    p.is_consuming = c.consuming;
    p.attack_ip = c.attacking;
    // Right and up together point straight along x, so v.x is the whole speed.
    Vector2 v = c.sprint ? step_with(w, {"move_right", "move_up", "sprint"})
                         : step_with(w, {"move_right", "move_up"});
    EXPECT_NEAR(v.x, c.want, 1e-3) << c.what;
    EXPECT_EQ(p.is_sprinting, c.sprint && !c.consuming) << c.what;
  }
}

TEST(PlayerMovement, JoystickDeadZoneAndStrength) {
  player_test::OfflinePlayer w;
  Player& p = *w.player;
  // 0.2 lies inside the dead zone and gives no movement.
  p._on_virtual_joystick_2_analogic_chage(Vector2(0.2f, 0));
  EXPECT_EQ(step_with(w, {}).length(), 0.0f);
  p._on_virtual_joystick_2_analogic_chage(Vector2(0.5f, 0));
  Vector2 v = step_with(w, {"move_left"});  // keys are ignored while the stick is held
  // Half a push gives half the speed, 30, along the same 2:1 slope as "move_right": about (26.8,
  // 13.4). The held "move_left" would have made x negative.
  EXPECT_NEAR(v.x, 0.894f * 30, 0.02);
  EXPECT_NEAR(v.y, 0.447f * 30, 0.02);
  int released = 0;
  p.joystick_released.connect([&] { ++released; });
  p._on_virtual_joystick_analogic_released();
  EXPECT_EQ(released, 1);
  EXPECT_FALSE(p.is_using_joystick);
}

TEST(PlayerMovement, StepAnimatesTheLayersAndTurnsLeftByFlipping) {
  player_test::OfflinePlayer w;
  Player& p = *w.player;
  step_with(w, {"move_left", "move_down"});
  EXPECT_EQ(p.layer(Player::BODY)->get_animation(), "walk_right");
  // There is no separate left-facing set in play here: walking left uses the "right" animation,
  // mirrored on the layers. Standing still afterwards keeps the mirroring, so the survivor goes on
  // facing left.
  EXPECT_TRUE(p.layer(Player::LEGS)->is_flipped_h());
  EXPECT_TRUE(p.get_current_flip());
  EXPECT_FLOAT_EQ(float(p.layer(Player::BODY)->get_speed_scale()), 0.8f);
  step_with(w, {});
  EXPECT_EQ(p.layer(Player::BODY)->get_animation(), "idle_right");
  EXPECT_TRUE(p.layer(Player::HEAD)->is_flipped_h());
}

TEST(PlayerMovement, AsleepTheBodyStandsAndTheLifeCheckWaits) {
  player_test::OfflinePlayer w;
  Player& p = *w.player;
  p.sleeping = true;
  p.health = 0;
  w.input().action_press("move_right");
  w.tree.advance(0.5);
  EXPECT_EQ(w.body()->get_velocity().length(), 0.0f);
  // Health is already 0, but death is not decided during sleep; it follows within a tenth of a
  // second of waking.
  EXPECT_TRUE(p.player_alive);
  p.sleeping = false;
  w.tree.advance(0.1);
  EXPECT_FALSE(p.player_alive);
}

// The field of view turns 0.15 of the short way toward the travel, whatever
// whole turns its rotation has gathered in either direction.
TEST(PlayerMovement, FieldOfViewTurnsTheShortWayAfterManyTurns) {
  player_test::OfflinePlayer w;
  Player& p = *w.player;
  ASSERT_TRUE(p.fov_de_visao);
  // Walking "move_right": travel angle atan2(1, 2), plus the quarter turn.
  const double target = std::atan2(1.0, 2.0) + engine::PI / 2;
  for (int turns : {0, 2, 5, -2, -5}) {
    // Offsets stay below half a turn, so the short way is never in doubt. From 0.5 past the target
    // the step is -0.075, from -3.0 it is +0.45, and added whole turns must not change either.
    for (double off : {0.5, -0.5, 3.0, -3.0}) {
      double start = target + off + turns * engine::TAU;
      p.fov_de_visao->set_rotation(float(start));
      step_with(w, {"move_right"});
      // Measured from the rounded float that was stored, so rounding the start does not count as
      // turning.
      double turned = double(p.fov_de_visao->get_rotation()) - double(float(start));
      EXPECT_NEAR(turned, -0.15 * off, 1e-4) << turns << " turns, " << off << " off";
    }
  }
}
