#include <gtest/gtest.h>

#include "engine/physics/ray_cast_2d.h"
#include "game/player/vision_system.h"
#include "tests/game/player/player_fixture.h"
#include "tests/game/zombie/zombie_fixture.h"

using namespace engine;
using game::Zombie;
using State = game::Zombie::ZombieState;

TEST(ZombieBehaviour, NoticesAWalkerAt180AndASprinterAt230InSight) {
  struct Case {
    bool sprinting;
    float distance;
    bool wall;
    bool chases;
  } cases[] = {{false, 175, false, true}, {false, 188, false, false}, {true, 225, false, true},
               {true, 238, false, false}, {false, 120, true, false}};
  for (const Case& c : cases) {
    zombie_test::OfflineTown t;
    Zombie* z = t.still_zombie({0, 0});
    auto* s = t.survivor("1", {c.distance, 0});
    s->is_sprinting = c.sprinting;
    if (c.wall) t.wall_between({0, 23}, {c.distance, 23});
    t.run(1.5);
    EXPECT_EQ(z->is_chasing(), c.chases) << c.distance << (c.sprinting ? " sprinting" : " walking");
    EXPECT_EQ(z->target_player.get(), s->body);
    EXPECT_EQ(z->_cached_is_sprinting, c.sprinting);
  }
}

TEST(ZombieBehaviour, ADeadSurvivorIsNoTarget) {
  zombie_test::OfflineTown t;
  Zombie* z = t.still_zombie({0, 0});
  auto* s = t.survivor("1", {100, 0});
  s->player_alive = false;
  Vector2 at = z->get_position();
  t.run(2.0);
  EXPECT_FALSE(z->target_player);
  EXPECT_FALSE(z->is_chasing());
  // Nobody to hunt: it does not even patrol.
  EXPECT_EQ(z->get_position(), at);
  EXPECT_EQ(z->direction, Vector2());
}

TEST(ZombieBehaviour, PatrolsAtTenUnitsASecondAlongADiagonal) {
  zombie_test::OfflineTown t;
  Zombie* z = t.zombie({0, 0});
  t.survivor("1", {3000, 0});
  t.run(0.7);  // the first batch gives it a target; the first patrol tick a heading
  ASSERT_TRUE(z->target_player);
  Vector2 from = z->get_position();
  Vector2 heading = z->direction;
  double left = z->move_timer;
  ASSERT_GE(left, 1.0);
  t.run(1.0);
  EXPECT_NEAR(z->get_position().distance_to(from), 10.0f, 0.3f);
  EXPECT_EQ(z->direction, heading);
  EXPECT_NEAR(std::abs(heading.x), std::abs(heading.y), 0.55f);  // a diagonal, turned at most 0.26 rad
  EXPECT_EQ(z->current_animation.rfind("walk_", 0), 0u);
  EXPECT_FALSE(z->is_chasing());
}

TEST(ZombieBehaviour, HuntsTheNearestChickenAndDropsItBeyond396) {
  zombie_test::OfflineTown t;
  Zombie* z = t.still_zombie({0, 0});
  auto* near = t.chicken({100, 0});
  t.chicken({0, 150});
  t.run(1.1);
  ASSERT_TRUE(z->is_chasing());
  EXPECT_EQ(z->_chicken_target_override.get(), near);
  EXPECT_EQ(z->target_player.get(), near);
  EXPECT_EQ(z->_state_sequence, 1);
  // The check comes before the tick's move: a chicken 395 away is kept, 397 is not.
  near->set_position(z->get_position() + Vector2(0, 395));
  t.tree->advance_frames(1);
  EXPECT_EQ(z->_chicken_target_override.get(), near);
  near->set_position(z->get_position() + Vector2(0, 397));
  t.tree->advance_frames(1);
  EXPECT_FALSE(z->_chicken_target_override);
  EXPECT_FALSE(z->is_chasing());
  EXPECT_EQ(z->_state_sequence, 2);
  // Dead chickens are no prey.
  zombie_test::OfflineTown t2;
  Zombie* z2 = t2.still_zombie({0, 0});
  t2.chicken({50, 0})->is_dead = true;
  t2.run(2.5);
  EXPECT_FALSE(z2->is_chasing());
}

TEST(ZombieBehaviour, ASurvivorWithin180ReplacesTheChickenWithoutANewChase) {
  zombie_test::OfflineTown t;
  Zombie* z = t.still_zombie({0, 0});
  auto* s = t.survivor("1", {0, 2000});
  t.chicken({100, 0});
  t.run(1.1);
  ASSERT_TRUE(z->is_chasing());
  int64_t sequence = z->_state_sequence;
  s->body->set_position(z->get_position() + Vector2(-150, 0));
  t.run(0.8);
  EXPECT_FALSE(z->_chicken_target_override);
  EXPECT_EQ(z->target_player.get(), s->body);
  EXPECT_TRUE(z->is_chasing());
  EXPECT_EQ(z->_state_sequence, sequence);
}

TEST(ZombieBehaviour, AWallEndsTheChaseBareADeadChickenFully) {
  // A wall between: the chase ends within half a second, but only its
  // state: the fast stream, the pressure and the flank stay for the next.
  zombie_test::OfflineTown t;
  Zombie* z = t.still_zombie({0, 0});
  z->LOD_DISTANCE_0 = 250;  // the full-detail steps, which watch walls
  auto* s = t.survivor("1", {160, 0});
  t.run(1.5);
  ASSERT_TRUE(z->is_chasing());
  t.wall_between(z->get_position() + Vector2(0, 23), s->body->get_position() + Vector2(0, 23));
  double pressure = z->_chase_pressure;
  t.run(0.5);
  EXPECT_FALSE(z->is_chasing());
  EXPECT_TRUE(z->_is_in_chase_sync);
  EXPECT_DOUBLE_EQ(z->sync_interval, Zombie::SYNC_INTERVAL_CHASE);
  EXPECT_GE(z->_chase_pressure, pressure);
  // Behind the wall it never sees the survivor again.
  t.run(1.0);
  EXPECT_FALSE(z->is_chasing());

  // A dead chicken ends it fully.
  zombie_test::OfflineTown t2;
  Zombie* hunter = t2.still_zombie({0, 0});
  auto* chicken = t2.chicken({100, 0});
  t2.run(3.0);
  ASSERT_TRUE(hunter->is_chasing());
  ASSERT_GT(hunter->_chase_pressure, 0);
  chicken->is_dead = true;
  t2.tree->advance_frames(1);
  EXPECT_FALSE(hunter->is_chasing());
  EXPECT_FALSE(hunter->_is_in_chase_sync);
  EXPECT_DOUBLE_EQ(hunter->sync_interval, Zombie::SYNC_INTERVAL_PATROL);
  EXPECT_EQ(hunter->_chase_pressure, 0);
  EXPECT_EQ(hunter->_flank_side, 0);
  EXPECT_FALSE(hunter->target_player);
  EXPECT_FALSE(hunter->ray_cast_2d->is_enabled());
}

TEST(ZombieBehaviour, GivesUpAfterFiftySecondsWithoutSight) {
  zombie_test::OfflineTown t;
  Zombie* z = t.still_zombie({0, 0});
  z->LOD_DISTANCE_0 = 250;
  auto* s = t.survivor("1", {150, 0});
  t.run(1.5);
  ASSERT_TRUE(z->is_chasing());
  // The survivor stays the target but no ray finds it any more.
  s->body->set_collision_layer(0);
  t.run(49.0);
  EXPECT_TRUE(z->is_chasing());
  t.run(1.5);
  EXPECT_FALSE(z->is_chasing());
  EXPECT_FALSE(z->_is_in_chase_sync);
}

TEST(ZombieBehaviour, ChasesTheRealSurvivorAndAsksOnlyTheLocalSight) {
  // The zombie is made before any survivor sees; it finds the local sight
  // later, and loses it without harm when that survivor goes.
  SceneTree tree;
  game::install_core_services(tree, {player_test::temp_settings("zsight")});
  game::install_zombie_services(tree);
  game::register_zombie_scenes();
  auto* zombies = tree.get_root()->create_child<Node2D>("zombies");
  Zombie* z = Zombie::spawn(zombies, "1_1", "civil", {120, -120}, 1);
  z->random_move_speed = 0;
  z->LOD_DISTANCE_0 = 250;
  tree.advance_frames(1);
  EXPECT_FALSE(z->vision_system);
  auto p = game::build_player_scene();
  p->set_name("1");
  game::Player* player = tree.get_root()->add_child(std::move(p));
  tree.advance(1.5);
  EXPECT_EQ(z->vision_system.get(), player->vision_system.get());
  EXPECT_TRUE(z->is_raycast_hitting);
  EXPECT_GT(z->get_modulate().a, 0.5f);
  // The survivor's own node speaks for its body: a dead survivor is dropped.
  ASSERT_TRUE(z->is_chasing());
  EXPECT_EQ(z->target_player.get(), player->player_body);
  EXPECT_EQ(z->target_player_status.get(), player);
  player->player_alive = false;
  tree.advance(1.0);
  EXPECT_FALSE(z->target_player);
  player->queue_free();
  tree.advance(1.0);
  EXPECT_FALSE(z->vision_system);
  EXPECT_FALSE(z->is_raycast_hitting);
}

// A house alarm, by the name the alarm calls: a patrolling zombie of this
// peer within 800 heads for it at its patrol pace until it gets there.
TEST(ZombieBehaviour, APatrollingZombieWithinEightHundredWalksToAnAlarm) {
  struct Case {
    const char* what;
    Vector2 alarm;
    int authority;
    bool heads_there;
  } cases[] = {{"within reach", {300, 400}, 1, true},
               {"beyond reach", {600, 800}, 1, false},
               {"another peer's zombie", {300, 400}, 2, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    zombie_test::OfflineTown t;
    Zombie* z = t.zombie({0, 0}, "civil", c.authority);
    t.survivor("1", {3000, 0});
    t.run(0.7);
    Vector2 heading = z->direction;
    const Vector2 way = c.alarm - z->get_position();
    ASSERT_TRUE(z->has_method("_on_alarm_triggered"));
    z->call("_on_alarm_triggered", {Variant(c.alarm)});
    if (!c.heads_there) {
      EXPECT_EQ(z->direction, heading);
      continue;
    }
    EXPECT_NEAR(z->direction.x, way.normalized().x, 1e-4f);
    EXPECT_NEAR(z->direction.y, way.normalized().y, 1e-4f);
    // Until it gets there, at ten units a second.
    EXPECT_NEAR(z->move_timer, way.length() / 10.0, 1e-3);
    Vector2 from = z->get_position();
    t.run(2.0);
    Vector2 moved = z->get_position() - from;
    EXPECT_GT(moved.length(), 10.0f);
    EXPECT_LE(moved.length(), 20.5f);
    EXPECT_GT(moved.normalized().dot(way.normalized()), 0.99f);
  }
}

TEST(ZombieBehaviour, AChasingZombieIgnoresAnAlarm) {
  zombie_test::OfflineTown t;
  Zombie* z = t.still_zombie({0, 0});
  t.survivor("1", {120, 0});
  t.run(1.5);
  ASSERT_TRUE(z->is_chasing());
  z->call("_on_alarm_triggered", {Variant(Vector2(-300, 0))});
  t.run(0.5);
  EXPECT_TRUE(z->is_chasing());
  EXPECT_GT(z->direction.x, 0.5f);
}
