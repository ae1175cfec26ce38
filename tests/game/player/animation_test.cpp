/*
 * Checks how the player picks animations: direction to name and mirroring, stamina to playback
 * speed, and what each sprite layer plays when a name is missing from its set. The direction table
 * calls a static function, while the other tests use an offline player from the fixture and set
 * its fields directly.
 */
#include <cmath>

#include "engine/canvas/animated_sprite_2d.h"
#include "tests/game/player/player_fixture.h"

using namespace game;
using engine::Vector2;

namespace {
// Unit vector for an angle in degrees. With y pointing down the screen, 90 is down and 270 is up.
Vector2 at(double deg) {
  double r = deg * engine::PI / 180.0;
  return Vector2(float(std::cos(r)), float(std::sin(r)));
}
}  // namespace

TEST(PlayerAnimation, DirectionToBaseAndFlip) {
  // Eight sectors of 45 degrees, where an edge belongs to the sector that begins there: 22.4 is
  // still "right", 22.5 is "down_right". The left half reuses the right-hand names with flip set,
  // so 180 is "right" mirrored.
  struct Case {
    double deg;
    const char* base;
    bool flip;
  } cases[] = {
      {0, "right", false},        {22.4, "right", false},  {22.5, "down_right", false},
      {67.5, "down", false},      {90, "down", false},     {135, "down_right", true},
      {157.5, "right", true},     {180, "right", true},    {225, "up_right", true},
      {247.5, "up", false},       {270, "up", false},      {292.5, "up_right", false},
      {337.4, "up_right", false}, {337.5, "right", false}, {-45, "up_right", false},
  };
  for (const Case& c : cases) {
    // The length of 37 shows that only the direction counts.
    Player::BaseAndFlip b = Player::base_for_motion(at(c.deg) * 37.0f);
    EXPECT_STREQ(b.anim_base, c.base) << c.deg;
    EXPECT_EQ(b.flip, c.flip) << c.deg;
  }
}

TEST(PlayerAnimation, NamesFollowTheFacing) {
  player_test::OfflinePlayer w;
  Player& p = *w.player;
  EXPECT_EQ(p.get_idle_animation(), "idle_down");
  // A zero motion falls back to the last facing, which is down for a new player, while the walk
  // name is empty when there is no motion.
  EXPECT_STREQ(p.get_base_animation_and_flip(Vector2()).anim_base, "down");
  EXPECT_EQ(p.get_walk_animation(Vector2()), "");
  EXPECT_EQ(p.get_walk_animation(Vector2(-1, 0)), "walk_right");
  EXPECT_EQ(p.get_run_animation(Vector2(0, -1)), "run_up");
  EXPECT_EQ(p.get_shotgun_attack_animation(Vector2()), "rifle_down");
  p.previous_motion = Vector2(-1, -1);
  EXPECT_EQ(p.get_idle_animation(), "idle_up_right");
  EXPECT_TRUE(p.get_base_animation_and_flip(Vector2()).flip);
}

TEST(PlayerAnimation, TiredFactorTable) {
  player_test::OfflinePlayer w;
  Player& p = *w.player;
  // The values 30 and 70 already belong to the higher step: 29.9 gives 0.4 and 30 gives 0.6.
  const std::pair<float, float> cases[] = {
      {29.9f, 0.4f}, {30, 0.6f}, {49.9f, 0.6f}, {69.9f, 0.8f}, {70, 1.0f}};
  for (auto [stamina, want] : cases) {
    p.stamina = stamina;
    EXPECT_FLOAT_EQ(p.get_tired_animation_speed(), want) << stamina;
  }
  // Stamina is still 70 from the last case, a factor of 1.0, so the result is the multiplier
  // alone.
  p.animation_speed_multiplier = 0.5f;
  EXPECT_FLOAT_EQ(p.get_tired_animation_speed(), 0.5f);
}

TEST(PlayerAnimation, PlayingFallsBackToIdleDownElseKeepsTheLayer) {
  player_test::OfflinePlayer w;
  Player& p = *w.player;
  // A set with only one animation on the legs.
  auto lone = std::make_shared<engine::SpriteFrames>();
  lone->add_animation({"idle_down", 5.0, true, {}});
  auto bare = std::make_shared<engine::SpriteFrames>();
  bare->add_animation({"something_else", 5.0, true, {}});
  p.layer(Player::LEGS)->set_sprite_frames(lone);
  p.layer(Player::SHOES)->set_sprite_frames(bare);
  // Gives the shoes a current animation, so there is something to keep when neither the wanted
  // name nor "idle_down" exists in their set.
  p.layer(Player::SHOES)->play("something_else");
  // Rebuilt after the sets are swapped, so that the lookup knows the new ones.
  p._build_animation_cache();
  p.play_parts_animation("walk_up");
  EXPECT_EQ(p.layer(Player::BODY)->get_animation(), "walk_up");
  EXPECT_EQ(p.layer(Player::LEGS)->get_animation(), "idle_down");
  EXPECT_EQ(p.layer(Player::SHOES)->get_animation(), "something_else");
}
