#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/canvas/animated_sprite_2d.h"
#include "engine/core/timer.h"
#include "tests/game/animals/chicken_fixture.h"

using namespace engine;
using game::Chicken;

namespace {
struct Field : zombie_test::OfflineTown {
  chicken_test::Farm farm{*this};
  explicit Field(const char* tag) : OfflineTown(tag) {}
};
}  // namespace

TEST(ChickenLook, DirectionsQuantiseWithTheUpwardDiagonalsUp) {
  struct Case {
    Vector2 v;
    const char* key;
    const char* suffix;
    bool mirrored;
  } cases[] = {
      {{0, 0}, "right", "right", false},        {{1, 0}, "right", "right", false},
      {{1, 1}, "down_right", "down_right", false}, {{0, 1}, "down", "down", false},
      {{-1, 1}, "down_left", "down_right", true}, {{-1, 0}, "left", "right", true},
      {{-1, -1}, "up", "up", false},            {{0, -1}, "up", "up", false},
      {{1, -1}, "up", "up", false},
  };
  for (const Case& c : cases) {
    const char* key = Chicken::_vector_to_direction_key(c.v);
    EXPECT_STREQ(key, c.key) << c.v.x << "," << c.v.y;
    EXPECT_STREQ(Chicken::direction(key).suffix, c.suffix) << key;
    EXPECT_EQ(Chicken::direction(key).mirrored, c.mirrored) << key;
  }
}

TEST(ChickenBehaviour, WandersAtFifteenOrStandsAndNeverWalksDiagonallyUp) {
  Field f("wander");
  Chicken* c = f.farm.chicken({0, 0});
  f.tree->advance_frames(1);
  int walks = 0, ups = 0;
  for (int i = 0; i < 400; ++i) {
    c->_change_to_random_state();
    Vector2 v = c->get_velocity();
    if (c->state == Chicken::State::WALK) {
      ++walks;
      EXPECT_NEAR(v.length(), Chicken::WALK_SPEED, 1e-3);
      EXPECT_FALSE(v.y < 0 && std::abs(v.x) > 1e-4f) << v.x << "," << v.y;
      ups += v.y < 0 ? 1 : 0;
    } else {
      EXPECT_EQ(v, Vector2());
    }
  }
  EXPECT_NEAR(walks, 200, 40);
  // Straight up comes three times in eight.
  EXPECT_NEAR(double(ups) / walks, 3.0 / 8, 0.1);
  // Its timer gives it a new whim every 2 to 5 s.
  EXPECT_GE(c->wander_timer()->get_time_left(), 0.0);
  EXPECT_LE(c->wander_timer()->get_time_left(), 5.0);
}

TEST(ChickenBehaviour, FleesTheNearestThreatSurvivorsFirstSkippingDeadZombies) {
  Field f("threats");
  Chicken* c = f.farm.chicken({0, 0});
  zombie_test::StandInSurvivor* s = f.survivor("2", {100, 0});
  game::Zombie* near = f.still_zombie({0, 60});
  game::Zombie* tie = f.still_zombie({-100, 0});
  // They stand: no chicken hunt here.
  near->chicken_chase_enabled = tie->chicken_chase_enabled = false;
  f.tree->advance_frames(1);
  // Nearest first; a dead zombie is no threat.
  EXPECT_EQ(c->_find_nearest_threat(), near);
  near->is_dead = true;
  EXPECT_EQ(c->_find_nearest_threat(), s->body) << "a survivor wins a tie with a zombie";
  s->body->set_position({0, 2000});
  EXPECT_EQ(c->_find_nearest_threat(), tie);
  tie->set_position({0, -151});
  EXPECT_EQ(c->_find_nearest_threat(), nullptr);
  // The scan runs every 0.4 s: the chicken runs away at 70.
  tie->set_position({-60, 0});
  f.run(0.5);
  EXPECT_EQ(c->state, Chicken::State::RUN);
  EXPECT_EQ(c->player_ref.get(), tie);
  EXPECT_NEAR(c->get_velocity().x, Chicken::RUN_SPEED, 1e-3);
  // Beyond 400 of a threat it stopped sensing, the flight ends.
  f.run(6.0);
  EXPECT_NE(c->state, Chicken::State::RUN);
  EXPECT_GT(c->get_global_position().distance_to(tie->get_global_position()), 400.0f);
}

TEST(ChickenBehaviour, AStandingChickenKeepsItsPlaceAndItsAreaSensesABodyComing) {
  Field f("standing");
  Chicken* c = f.farm.chicken({0, 0});
  f.tree->advance_frames(1);
  c->wander_timer()->stop();
  // A walk, then a stand: the detection area must be where the chicken
  // stopped, although a standing chicken is not moved step after step.
  c->state = Chicken::State::WALK;
  c->set_velocity({Chicken::WALK_SPEED, 0});
  f.tree->advance_frames(60);
  Vector2 here = c->get_global_position();
  EXPECT_NEAR(here.x, 15.0f, 0.5f);
  c->state = Chicken::State::IDLE;
  f.tree->advance_frames(60);
  EXPECT_EQ(c->get_global_position(), here);
  EXPECT_EQ(c->state, Chicken::State::IDLE);
  // The survivor's feet (23 below its body) touch the 150 circle while
  // the body itself stays beyond the scan's 150: only the area sees it.
  zombie_test::StandInSurvivor* s = f.survivor("2", here + Vector2(150, -23));
  f.tree->advance_frames(2);
  EXPECT_EQ(c->state, Chicken::State::RUN);
  EXPECT_EQ(c->player_ref.get(), s->body);
  f.tree->advance_frames(10);
  EXPECT_LT(c->get_global_position().x, here.x);
}

TEST(ChickenBehaviour, AShotSendsItRunningUntilTheShooterIs800Away) {
  Field f("gunshot");
  Chicken* c = f.farm.chicken({0, 0});
  zombie_test::StandInSurvivor* shooter = f.survivor("2", {300, 0});
  shooter->add_to_group("players");
  f.tree->advance_frames(1);
  c->alert_to_gunshot("9", {300, 0});
  EXPECT_NE(c->state, Chicken::State::RUN) << "no such shooter";
  c->alert_to_gunshot("2", {2201, 0});
  EXPECT_NE(c->state, Chicken::State::RUN) << "too far";
  c->alert_to_gunshot("2", {2200, 0});
  ASSERT_EQ(c->state, Chicken::State::RUN);
  EXPECT_TRUE(c->_fleeing_from_gunshot);
  EXPECT_EQ(c->player_ref.get(), shooter->body);
  // A body that comes near meanwhile takes over, the 800 stays.
  zombie_test::StandInSurvivor* other = f.survivor("3", {c->get_global_position().x - 40, 0});
  f.tree->advance_frames(2);
  EXPECT_EQ(c->player_ref.get(), other->body);
  EXPECT_TRUE(c->_fleeing_from_gunshot);
  other->body->set_position(c->get_global_position() + Vector2(-790, 0));
  f.tree->advance_frames(2);
  EXPECT_EQ(c->state, Chicken::State::RUN);
  other->body->set_position(c->get_global_position() + Vector2(-805, 0));
  f.tree->advance_frames(1);
  EXPECT_NE(c->state, Chicken::State::RUN);
  EXPECT_FALSE(c->_fleeing_from_gunshot);
  // A running chicken ignores shots.
  other->body->set_position(c->get_global_position() + Vector2(-40, 0));
  f.tree->advance_frames(2);
  ASSERT_EQ(c->state, Chicken::State::RUN);
  c->alert_to_gunshot("2", c->get_global_position());
  EXPECT_FALSE(c->_fleeing_from_gunshot);
  EXPECT_EQ(c->player_ref.get(), other->body);
}

TEST(ChickenLife, HitsKillAtTenAndABadHitIsRefused) {
  struct Case {
    double amount;
    int hits_to_die;
  } cases[] = {{5, 2}, {4, 3}, {2, 5}, {1e30, 1}};
  for (const Case& k : cases) {
    Field f("hits");
    Chicken* c = f.farm.chicken({0, 0});
    f.tree->advance_frames(1);
    int hits = 0;
    while (!c->is_dead && hits < 10) {
      c->receive_damage("", k.amount, {}, false);
      ++hits;
      f.run(0.35);
    }
    EXPECT_EQ(hits, k.hits_to_die) << k.amount;
  }
  Field f("bad");
  Chicken* c = f.farm.chicken({0, 0});
  f.tree->advance_frames(1);
  // A hit below one takes nothing but starts the cooldown, which drops the next.
  c->receive_damage("", 0.9, {}, false);
  EXPECT_EQ(c->health, 10);
  EXPECT_FALSE(c->can_take_damage);
  c->receive_damage("", 5, {}, false);
  EXPECT_EQ(c->health, 10);
  f.run(0.35);
  c->receive_damage("", std::numeric_limits<double>::quiet_NaN(), {}, false);
  c->receive_damage(std::string(40, '7'), 5, {}, false);
  EXPECT_EQ(c->health, 10);
  EXPECT_TRUE(c->can_take_damage);
  // No amount: the named survivor's own damage, else 5.
  f.survivor("2", {500, 0})->damage = 3;
  c->receive_damage("2", 0, {}, false);
  EXPECT_EQ(c->health, 7);
  f.run(0.35);
  c->receive_damage("nobody", 0, {}, false);
  EXPECT_EQ(c->health, 2);
}
