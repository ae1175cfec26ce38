#include "engine/navigation/navigation_server.h"

#include <gtest/gtest.h>

#include "engine/core/scene_tree.h"
#include "tests/support/navigation_tiles.h"

using namespace engine;

namespace {

TileMapLayer* floor_of(SceneTree& tree, const char* name, int size) {
  auto* layer = tree.get_root()->create_child<TileMapLayer>(name);
  layer->set_tile_set(test::navigation_tiles());
  for (int j = 0; j < size; ++j)
    for (int i = 0; i < size; ++i) layer->set_cell({i, j}, 0, {0, 0});
  return layer;
}

}  // namespace

// Maps are listed, made, switched on and given layers; a layer belongs to
// the default map until it is given another, and a path runs over the
// layers of its map only.
TEST(NavigationServer, MapsListCreateActivateAndTheirLayers) {
  SceneTree tree;
  NavigationServer2D* nav = NavigationServer2D::get(&tree);
  EXPECT_TRUE(nav->get_maps().empty());
  TileMapLayer* a = floor_of(tree, "a", 10);
  const Vector2 from = a->map_to_world({1, 1}), to = a->map_to_world({8, 8});
  const NavMap world = nav->layer_get_map(a);
  ASSERT_NE(world, 0u);
  EXPECT_TRUE(nav->map_is_active(world));
  EXPECT_EQ(nav->get_maps(), std::vector<NavMap>{world});
  const auto straight = nav->map_get_path(world, from, to, true);
  ASSERT_EQ(straight.size(), 2u);
  EXPECT_EQ(straight.front(), from);
  EXPECT_EQ(straight.back(), to);
  // Without pulling: the cell centres, one per cell of the diagonal.
  const auto cells = nav->map_get_path(world, from, to, false);
  EXPECT_EQ(cells.size(), 8u);
  // A new map starts inactive and empty; the layer moved there leaves the world's.
  const NavMap other = nav->map_create();
  EXPECT_EQ(nav->get_maps(), (std::vector<NavMap>{world, other}));
  EXPECT_FALSE(nav->map_is_active(other));
  nav->layer_set_map(a, other);
  EXPECT_EQ(nav->layer_get_map(a), other);
  EXPECT_TRUE(nav->map_get_path(other, from, to, true).empty()) << "inactive";
  nav->map_set_active(other, true);
  EXPECT_EQ(nav->map_get_path(other, from, to, true).size(), 2u);
  EXPECT_TRUE(nav->map_get_path(world, from, to, true).empty()) << "no layers left on the world's map";
  // Navigation off: on no map; ends off the cells, bad ends, unknown maps: no path.
  a->set_navigation_enabled(false);
  EXPECT_EQ(nav->layer_get_map(a), 0u);
  a->set_navigation_enabled(true);
  EXPECT_TRUE(nav->map_get_path(other, from, a->map_to_world({40, 40}), true).empty());
  EXPECT_TRUE(nav->map_get_path(other, from, Vector2(NAN, 0), true).empty());
  EXPECT_TRUE(nav->map_get_path(999, from, to, true).empty());
  nav->map_free(other);
  EXPECT_FALSE(nav->map_is_valid(other));
  EXPECT_EQ(nav->layer_get_map(a), world);
}

// A hole in the floor is walked round, and a layer that goes leaves its map.
TEST(NavigationServer, PathsFollowTheLayersAsTheyChange) {
  SceneTree tree;
  NavigationServer2D* nav = NavigationServer2D::get(&tree);
  TileMapLayer* a = floor_of(tree, "a", 12);
  for (int j = 0; j < 10; ++j) a->erase_cell({6, j});
  const NavMap world = nav->layer_get_map(a);
  const Vector2 from = a->map_to_world({2, 2}), to = a->map_to_world({10, 2});
  const auto around = nav->map_get_path(world, from, to, true);
  ASSERT_GE(around.size(), 3u);
  for (const Vector2& p : around) EXPECT_TRUE(a->has_cell(*a->world_to_map(p)));
  a->queue_free();
  tree.advance_frames(1);
  EXPECT_TRUE(nav->map_get_path(world, from, to, true).empty());
}
