/*
 * Checks how MapWorld picks a spawn point from its rarity lists and how its probability tally
 * matches the configured chances. A Picker sets up the world before it enters the tree, and
 * entering already draws a point and moves the player, so the tests can read the position and the
 * captured log straight after construction. Further draws come from spawn_player and
 * test_probabilities, with a fixed seed to make them repeatable.
 */
#include <gtest/gtest.h>

#include <functional>

#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "game/world/tools/map_world.h"

using namespace engine;
using namespace game;

namespace {
struct Picker {
  SceneTree tree;
  MapWorld* world = nullptr;
  Node2D* player = nullptr;
  explicit Picker(const std::function<void(MapWorld&)>& configure) {
    auto w = std::make_unique<MapWorld>();
    player = w->create_child<Node2D>("player");
    // The lists and the seed must be in place before add_child, since the first draw happens
    // there. After the move the tree owns the world, and `world` and `player` only point into it.
    configure(*w);
    tree.rng().set_seed(11);
    world = tree.get_root()->add_child(std::move(w));
  }
};
}  // namespace

TEST(MapWorldPicker, DrawsFromTheListsByRarity) {
  const Vector2 a(1, 1), b(2, 2), c(3, 3);
  struct Case {
    const char* name;
    std::function<void(MapWorld&)> configure;
    const char* category;
    Vector2 where;
    int common, medium, rare;  // of 1000 draws, within a margin
  };
  const Case cases[] = {
      {"defaults", [](MapWorld&) {}, nullptr, Vector2(86, 610), 900, 0, 0},
      {"only rare", [&](MapWorld& w) { w.common_spawns.clear(); w.rare_spawns = {c}; }, "Categoria: Rara", c, 0, 0,
       1000},
      {"only medium", [&](MapWorld& w) { w.common_spawns.clear(); w.medium_spawns = {b}; }, "Categoria: Média", b, 0,
       1000, 0},
      {"chances past 100",
       [&](MapWorld& w) {
         w.common_spawns = {a};
         w.medium_spawns = {b};
         w.rare_spawns = {c};
         // The two chances add up to 110, so medium gets only the 40 left above common's 60 and
         // rare gets nothing: 600, 400 and 0 of 1000.
         w.common_chance = 60;
         w.medium_chance = 50;
       },
       nullptr, Vector2(), 600, 400, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    LogCapture log;
    Picker p(k.configure);
    if (k.category) {
      EXPECT_TRUE(log.contains(k.category));
    }
    // A zero vector means the position is not checked, as the last case may land on either a or b.
    if (k.where != Vector2()) {
      EXPECT_EQ(p.player->get_global_position(), k.where);
    }
    MapWorld::Counts n = p.world->test_probabilities(1000);
    EXPECT_NEAR(n.common, k.common, 40);
    EXPECT_NEAR(n.medium, k.medium, 40);
    EXPECT_EQ(n.rare, k.rare);
  }
}

TEST(MapWorldPicker, DefaultsAlwaysEndAtTheCommonPointAndEmptyListsMoveNothing) {
  for (uint64_t seed = 1; seed <= 40; ++seed) {
    Picker p([](MapWorld&) {});
    p.tree.rng().set_seed(seed);
    p.world->spawn_player();
    EXPECT_EQ(p.player->get_global_position(), Vector2(86, 610));
  }
  LogCapture log;
  Picker none([](MapWorld& w) { w.common_spawns.clear(); });
  EXPECT_TRUE(log.contains("Nenhuma posição de spawn definida!"));
  EXPECT_EQ(none.player->get_global_position(), Vector2());
}

// No runs: every share is 0 per cent, not a division by zero.
TEST(MapWorldPicker, ZeroRunsLogZeroShares) {
  Picker p([](MapWorld&) {});
  // Captured only after the Picker is built, so lines logged by the spawn on entry stay out.
  LogCapture log;
  MapWorld::Counts n = p.world->test_probabilities(0);
  EXPECT_EQ(n.common + n.medium + n.rare, 0);
  EXPECT_TRUE(log.contains("Total de runs: 0"));
  EXPECT_TRUE(log.contains("Comum: 0 (0%)"));
}
