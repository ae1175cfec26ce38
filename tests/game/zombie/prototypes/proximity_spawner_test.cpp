#include "game/zombie/prototypes/proximity_spawner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "engine/core/scene_tree.h"
#include "engine/io/content.h"
#include "engine/physics/static_body_2d.h"
#include "engine/physics/rectangle_shape_2d.h"

using namespace engine;
using game::ProximitySpawner;

namespace {
constexpr const char* STILL = "test/still_zombie";

// A spawner in a bare tree round a still body in "player_body"; its zombies
// are plain points, so only the spawner's own rules move the counts.
struct Ring {
  SceneTree tree;
  Node2D* world = tree.get_root()->create_child<Node2D>("world");
  Node2D* body = world->create_child<Node2D>("body");
  ProximitySpawner* spawner = nullptr;

  explicit Ring(int level = 2) {
    content().register_scene(STILL, [] { return std::make_unique<Node2D>("still"); });
    body->add_to_group("player_body");
    auto s = std::make_unique<ProximitySpawner>();
    s->performance_level = level;
    s->zombie_scenes = {STILL};
    spawner = world->add_child(std::move(s));
    tree.advance_frames(1);
  }
  Node2D* at(Vector2 p) { return spawner->_spawn_zombie_optimized(p); }
};
}  // namespace

// Levels 1 to 3 replace the five level settings and the ray budget; any
// other level keeps the exported values and two rays a step.
TEST(ProximitySpawner, LevelsReplaceTheirSettingsAndOtherLevelsKeepTheExports) {
  struct Case {
    int level;
    double interval;
    int max_near;
    double min_d, max_d, despawn;
    int rays;
  } cases[] = {
      {0, 0.5, 10, 300, 500, 700, 2}, {1, 1.0, 20, 250, 400, 600, 1}, {2, 0.1, 50, 400, 500, 700, 1},
      {3, 1.0, 20, 400, 600, 800, 3}, {7, 0.5, 10, 300, 500, 700, 2},
  };
  for (const Case& c : cases) {
    Ring r(c.level);
    const ProximitySpawner& s = *r.spawner;
    EXPECT_EQ(s.spawn_interval, c.interval) << c.level;
    EXPECT_EQ(s.max_zombies_near_player, c.max_near) << c.level;
    EXPECT_EQ(s.min_spawn_distance, c.min_d) << c.level;
    EXPECT_EQ(s.max_spawn_distance, c.max_d) << c.level;
    EXPECT_EQ(s.despawn_radius, c.despawn) << c.level;
    EXPECT_EQ(s.max_raycasts_per_frame, c.rays) << c.level;
  }
  Ring r;
  for (auto [fps, max_near] : {std::pair{20.0, 20}, {30.0, 50}, {60.0, 20}}) {
    r.spawner->adjust_for_performance(fps);
    EXPECT_EQ(r.spawner->max_zombies_near_player, max_near) << fps;
  }
}

// With the exported values (level 0) the ring of 300 to 500 fills to its
// 10 near zombies, 100 apart, and spawning pauses there; a zombie freed
// elsewhere leaves every list and makes room; once the survivor walks off,
// every zombie beyond the despawn radius goes.
TEST(ProximitySpawner, TheRingFillsToItsLimitAndEmptiesBehindTheSurvivor) {
  Ring r(0);
  ProximitySpawner& s = *r.spawner;
  r.tree.advance(20.0);
  ASSERT_EQ(s.zombies_near_player.size(), 10u);
  EXPECT_EQ(s.active_zombies.size(), 10u);
  EXPECT_EQ(s.total_zombies_spawned, 10);
  for (const auto& a : s.zombies_near_player) {
    const float d = a->get_global_position().length();
    EXPECT_GE(d, 299.9f);
    EXPECT_LE(d, 500.1f);
    for (const auto& b : s.zombies_near_player)
      if (a.get() != b.get()) {
        EXPECT_GE(a->get_global_position().distance_to(b->get_global_position()), 100.0f);
      }
  }
  const int64_t before = s.total_zombies_spawned;
  s.zombies_near_player.front()->queue_free();
  r.tree.advance_frames(1);
  EXPECT_EQ(s.active_zombies.size(), 9u);
  EXPECT_EQ(s.zombies_near_player.size(), 9u);
  r.tree.advance(2.0);
  EXPECT_GT(s.total_zombies_spawned, before);
  // 2000 away: every zombie is beyond 700 from the new recorded position.
  r.body->set_position(Vector2(2000, 0));
  r.tree.advance(0.6);
  const auto stats = s.get_performance_stats();
  EXPECT_EQ(stats.get("total_despawned").as_int(), s.zombies_despawned);
  EXPECT_GE(s.zombies_despawned, 10);
  for (const auto& z : s.active_zombies) EXPECT_LE(z->get_global_position().distance_to(Vector2(2000, 0)), 700.0f);
}

// With 53 near and a limit of 50, the trim despawns exactly the three farthest.
TEST(ProximitySpawner, TheTrimDespawnsTheFarthestAboveTheLimit) {
  Ring r(0);
  ProximitySpawner& s = *r.spawner;
  s.despawn_enabled = false;
  s.max_spawn_distance = 2000;
  s.max_zombies_near_player = 0;  // no spawns of its own
  std::set<Node2D*> farthest;
  for (int i = 0; i < 53; ++i) {
    Node2D* z = r.at(Vector2(float(300 + i * 10), 0).rotated(float(i)));
    if (i >= 50) farthest.insert(z);
  }
  ASSERT_EQ(s.zombies_near_player.size(), 53u);
  s.set_max_zombies(50);
  s.clear_excess_zombies();
  EXPECT_EQ(s.zombies_near_player.size(), 50u);
  EXPECT_EQ(s.zombies_despawned, 3);
  for (const auto& z : s.zombies_near_player) EXPECT_FALSE(farthest.count(z.get()));
  r.tree.advance_frames(1);
  EXPECT_EQ(r.world->get_child_count(), 2 + 50);  // body, spawner, zombies
}

// The queue holds 20; a step runs the budget; a request whose owner is
// freed before its turn is dropped unanswered; immediate rays hit bodies
// and areas on the first layer.
TEST(ProximitySpawner, RaysQueueTwentyRunByTheBudgetAndSkipFreedOwners) {
  Ring r(0);
  ProximitySpawner& s = *r.spawner;
  s.enable_culling = s.despawn_enabled = false;
  s.max_zombies_near_player = 0;
  auto* wall = r.world->create_child<StaticBody2D>("wall");
  wall->set_collision_layer(1);
  wall->add_shape(std::make_shared<RectangleShape2D>(Vector2(10, 200)));
  wall->set_position(Vector2(100, 0));
  r.tree.advance_frames(1);
  int answered = 0, hits = 0;
  Node* owner = r.world->create_child<Node>("asker");
  for (int i = 0; i < 21; ++i) {
    const bool queued = s.queue_raycast(Vector2(0, 0), Vector2(200, 0), i < 2 ? owner : nullptr,
                                        [&](const Dictionary& hit) {
                                          ++answered;
                                          if (!hit.empty()) ++hits;
                                        });
    EXPECT_EQ(queued, i < 20) << i;
  }
  EXPECT_EQ(s.get_performance_stats().get("raycast_queue").as_int(), 20);
  r.world->remove_child(owner);  // gone at once, before the next step
  r.tree.advance_frames(1);  // two rays a step; the first two asked for the freed owner
  EXPECT_EQ(answered, 0);
  EXPECT_EQ(s.queued_raycasts(), 18u);
  r.tree.advance_frames(9);
  EXPECT_EQ(answered, 18);
  EXPECT_EQ(hits, 18);
  EXPECT_EQ(s.current_raycasts_this_frame, 2);
  EXPECT_EQ(s.pooled_queries(), ProximitySpawner::RAYCAST_POOL_SIZE);
  EXPECT_FALSE(s.immediate_raycast(Vector2(0, 0), Vector2(200, 0)).empty());
  EXPECT_TRUE(s.immediate_raycast(Vector2(0, 0), Vector2(0, 200)).empty());
}

// Freeing the spawner frees every zombie it spawned that still exists.
TEST(ProximitySpawner, FreeingTheSpawnerFreesItsZombies) {
  Ring r;
  r.tree.advance(1.0);
  ASSERT_GE(r.spawner->active_zombies.size(), 5u);
  r.spawner->queue_free();
  r.tree.advance_frames(1);
  EXPECT_EQ(r.world->get_child_count(), 1);  // the body
}
