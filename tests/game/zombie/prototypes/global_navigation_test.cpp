#include "game/zombie/prototypes/global_navigation.h"

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/tiles/tile_map_layer.h"
#include "tests/support/navigation_tiles.h"

using namespace engine;
using game::GlobalNavigation;

namespace {

// A 20 by 20 floor (with a wall across it when asked), a survivor body and
// a GlobalNavigation that finds both.
struct Grid {
  SceneTree tree;
  TileMapLayer* floor = tree.get_root()->create_child<TileMapLayer>("floor");
  Node2D* body = nullptr;
  GlobalNavigation* nav = nullptr;

  explicit Grid(bool wall, bool with_floor = true) {
    floor->set_tile_set(test::navigation_tiles());
    if (with_floor)
      for (int j = 0; j < 20; ++j)
        for (int i = 0; i < 20; ++i)
          if (!(wall && i == 10 && j < 16)) floor->set_cell({i, j}, 0, {0, 0});
    if (!with_floor) floor->set_navigation_enabled(false);
    body = tree.get_root()->create_child<Node2D>("body");
    body->add_to_group("player_body");
    body->set_position(cell(15, 4));
  }
  Vector2 cell(int i, int j) const { return floor->map_to_world({i, j}); }
  void start() {
    nav = tree.get_root()->create_child<GlobalNavigation>();
    tree.advance_frames(1);
  }
  Node2D* zombie(Vector2 at) {
    auto* z = tree.get_root()->create_child<Node2D>("zombie");
    z->set_position(at);
    return z;
  }
};

}  // namespace

// With no zombie registered the path runs from the survivor to itself and
// every zombie that asks is sent to the survivor.
TEST(GlobalNavigation, WithNoZombiesEveryoneGoesToThePlayer) {
  LogCapture log;
  Grid g(false);
  g.start();
  EXPECT_TRUE(log.contains("GlobalNavigation: Inicializado"));
  EXPECT_TRUE(log.contains("GlobalNavigation: Usando TileMapLayer floor"));
  g.body->set_position(g.cell(15, 12));
  g.nav->force_update();
  ASSERT_TRUE(g.nav->is_path_valid());
  for (Vector2 at : {g.cell(2, 2), g.cell(18, 1), g.cell(15, 12)})
    EXPECT_EQ(g.nav->get_next_position(g.zombie(at)), g.cell(15, 12));
}

// A survivor who never moves 30 units from where it was found never gets a
// path: every zombie is answered with its own position, a freed one with
// (0, 0); the per-frame checks change nothing either.
TEST(GlobalNavigation, APlayerNeverMovingThirtyGivesOwnPositions) {
  Grid g(false);
  g.start();
  Node2D* z = g.zombie(g.cell(3, 3));
  g.nav->register_zombie(z);
  g.body->set_position(g.body->get_position() + Vector2(29, 0));
  g.tree.advance(2.0);
  g.nav->force_update();
  EXPECT_FALSE(g.nav->is_path_valid());
  EXPECT_EQ(g.nav->get_next_position(z), g.cell(3, 3));
  Ref<Node2D> gone(g.zombie(g.cell(4, 4)));
  gone->queue_free();
  g.tree.advance_frames(1);
  EXPECT_EQ(g.nav->get_next_position(gone), Vector2());
}

// The group's path goes round the wall's end; a zombie is sent 20 units
// on from the start of its nearest segment, never past the end.
TEST(GlobalNavigation, TheSharedPathLeadsRoundAWallTwentyUnitsAtATime) {
  Grid g(true);
  g.start();
  Node2D* a = g.zombie(g.cell(3, 3));
  Node2D* b = g.zombie(g.cell(5, 5));
  g.nav->register_zombie(a);
  g.nav->register_zombie(b);
  g.body->set_position(g.cell(16, 3));
  g.tree.advance(0.6);  // the per-frame check computes it
  ASSERT_TRUE(g.nav->is_path_valid());
  const auto& path = g.nav->global_path;
  EXPECT_GE(path.size(), 3u) << "a corner at the wall's end";
  EXPECT_EQ(path.front(), (g.cell(3, 3) + g.cell(5, 5)) / 2.0f);
  EXPECT_EQ(path.back(), g.cell(16, 3));
  EXPECT_EQ(g.nav->path_distances.size(), path.size());
  const Vector2 next = g.nav->get_next_position(a);
  EXPECT_NEAR(next.distance_to(path[0]), 20.0f, 0.01f);
  g.nav->follow_distance = 1e6;
  EXPECT_EQ(g.nav->get_next_position(a), path.back());
}

// Without navigation data a map is made, and the path is the straight line;
// without a survivor at start the service stays idle for good.
TEST(GlobalNavigation, NoDataGivesTheStraightLineAndNoPlayerStaysIdle) {
  {
    LogCapture log;
    Grid g(false, false);
    g.start();
    EXPECT_TRUE(log.contains("GlobalNavigation: Mapa temporário criado"));
    g.body->set_position(Vector2(300, 200));
    g.nav->force_update();
    ASSERT_EQ(g.nav->global_path.size(), 2u);
    EXPECT_EQ(g.nav->global_path.back(), Vector2(300, 200));
  }
  Grid g(false);
  g.body->remove_from_group("player_body");
  g.start();
  g.body->add_to_group("player_body");
  g.body->set_position(g.cell(2, 2));
  g.tree.advance(1.0);
  EXPECT_FALSE(g.nav->player);
  EXPECT_FALSE(g.nav->is_path_valid());
}
