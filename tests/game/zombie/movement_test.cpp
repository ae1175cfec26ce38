/*
 * Checks the direction and speed of chasing zombies: how steering mixes with the run at the
 * target, how chase pressure and crowding change speed, and how close chasers push apart. Most
 * tests set a zombie's fields, call one update method and read the result; the pressure test runs
 * real frames instead. Zombies join the chase through _transition_to_global_chasing, and
 * _update_horde_variations must follow it before separation is asked for, because that call fills
 * the manager's shared list.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "tests/game/zombie/zombie_fixture.h"

using namespace engine;
using game::Zombie;

TEST(ZombieChase, TheHordeSteeringWeighsMoreWithDistance) {
  struct Case {
    double distance, near, far;
  } cases[] = {{30, 0, 0}, {40, 0, 0}, {60, 0, 0.2}, {80, 0.25, 0.4}, {100, 0.5, 0.4}, {120, 0.75, 0.4},
               {400, 0.75, 0.4}};
  for (const Case& c : cases) {
    // The rows fit two straight ramps: near climbs from 0 at 60 to 0.75 at 120, far from 0 at 40
    // to 0.4 at 80, and both stay flat beyond. At 100, near is 40 * 0.0125 = 0.5.
    EXPECT_NEAR(Zombie::near_horde_weight(c.distance), c.near, 1e-12) << c.distance;
    EXPECT_NEAR(Zombie::far_horde_weight(c.distance), c.far, 1e-12) << c.distance;
  }
  // At 100 a chaser runs halfway between its target and its steering.
  zombie_test::OfflineTown t;
  auto* s = t.survivor("1", {100, 0});
  Zombie* z = t.still_zombie({0, 0});
  z->target_player = s->body;
  z->_horde_steering = Vector2(0, 1);
  z->horde_speed_multiplier = 1.0;
  z->_process_chasing_global(1.0 / 60);
  Vector2 v = z->get_velocity();
  EXPECT_NEAR(v.angle(), std::atan2(1.0, 1.0), 1e-4);
  // Half of (1, 0) and half of (0, 1) make (0.5, 0.5), only 0.707 long. The mix must be normalised
  // before the speed is applied, or chasers would slow down whenever they steer.
  EXPECT_NEAR(v.length(), z->speed, 1e-3);
  // At 50 it runs straight at it.
  s->body->set_position({50, 0});
  z->_process_chasing_global(1.0 / 60);
  EXPECT_NEAR(z->get_velocity().angle(), 0.0, 1e-5);
}

TEST(ZombieChase, PressureGrowsToItsCapInAboutTwentyNineSeconds) {
  zombie_test::OfflineTown t;
  Zombie* z = t.still_zombie({0, 0});
  t.survivor("1", {150, 0});
  t.run(1.5);
  ASSERT_TRUE(z->is_chasing());
  // Pressure has already built up during the run above, so it is turned back into ticks and
  // counted in.
  int ticks = int(std::lround(z->_chase_pressure / (Zombie::CHASE_PRESSURE_RATE / 60)));
  // The bound on ticks ends the loop if the pressure stops growing short of its cap.
  while (z->_chase_pressure < Zombie::MAX_CHASE_PRESSURE - 1e-12 && ticks < 4000) {
    t.tree->advance_frames(1);
    ++ticks;
  }
  EXPECT_TRUE(z->is_chasing());
  EXPECT_NEAR(ticks / 60.0, 29.17, 0.05);
  t.run(1.0);
  EXPECT_DOUBLE_EQ(z->_chase_pressure, Zombie::MAX_CHASE_PRESSURE);
}

TEST(ZombieChase, ACrowdSlowsAChaserALongChaseSpeedsItUp) {
  zombie_test::OfflineTown t;
  std::vector<Zombie*> crowd;
  for (int i = 0; i < 7; ++i) {
    Zombie* z = t.still_zombie({float(i % 3) * 30, float(i / 3) * 30});
    z->_transition_to_global_chasing();
    crowd.push_back(z);
  }
  Zombie* lone = t.still_zombie({2000, 2000});
  lone->_transition_to_global_chasing();
  Zombie* z = crowd[0];
  z->_chase_pressure = 0.1;
  z->_update_horde_variations();
  // Crowding lowers the base from 1 to 0.9 and the pressure is added on top; the lone chaser keeps
  // a base of 1 and gets 1.35.
  EXPECT_NEAR(z->horde_speed_multiplier, 0.9 + 0.1, 1e-12);
  lone->_chase_pressure = 0.35;
  lone->_update_horde_variations();
  EXPECT_NEAR(lone->horde_speed_multiplier, 1.35, 1e-12);
  EXPECT_EQ(lone->_horde_steering, Vector2());
  // Every chaser of the tree is in the shared list, in order.
  ASSERT_EQ(t.manager()->_horde_all_chasers_cache.size(), 8u);
  EXPECT_EQ(t.manager()->_horde_all_chasers_cache.front().get(), crowd[0]);
  // A patrolling zombie's variation is reset at the far level.
  lone->current_lod = Zombie::LOD_Level::LOD_2;
  // Set away from 0 so that the check below sees a real reset.
  lone->_flank_side = 1;
  lone->_update_horde_variations();
  EXPECT_DOUBLE_EQ(lone->horde_speed_multiplier, 1.0);
  EXPECT_EQ(lone->_flank_side, 0);
}

TEST(ZombieChase, SeparationPushesAwayFromCloseChasersOnly) {
  zombie_test::OfflineTown t;
  Zombie* a = t.still_zombie({0, 0});
  Zombie* b = t.still_zombie({10, 0});
  // At distance 0 there is no direction to push in. This zombie must add nothing, and no NaN, so
  // the push expected on a comes from b alone.
  Zombie* on_top = t.still_zombie({0, 0});
  for (Zombie* z : {a, b, on_top}) z->_transition_to_global_chasing();
  a->_update_horde_variations();  // builds the shared list
  // The memo answers until 0.12 s of calls have passed: the eighth call.
  Vector2 push;
  // Eight calls at 1/60 s each make 0.133 s, while seven make only 0.117 s and would still return
  // the remembered value.
  for (int i = 0; i < 8; ++i) push = a->_calc_separation(20, 0.5);
  EXPECT_NEAR(push.x, -a->speed * 0.5, 1e-3);
  EXPECT_NEAR(push.y, 0, 1e-4);
  b->set_position({30, 0});
  for (int i = 0; i < 8; ++i) push = a->_calc_separation(20, 0.5);
  EXPECT_EQ(push, Vector2());
}
