/*
 * Tests path search over tile layers, where one layer supplies the walkable cells and another
 * takes cells away. Town builds that pair with a NavigationGrid over both, and the tests then
 * place walls or doors and ask again. find_cell_path gives the cells crossed, while find_path
 * gives world points with needless corners pulled out. The last test runs the same searches on a
 * small and a huge area and expects equal answers.
 */
#include "engine/navigation/navigation_grid.h"

#include <gtest/gtest.h>

#include "engine/core/scene_tree.h"

using namespace engine;

namespace {

constexpr uint32_t WALLS = 1u << 7;
// Atlas coordinates of the four tiles. The floor tile gets a navigation polygon, the wall and
// closed door get collision, and the open door gets neither, so it does not block.
const Vector2i FLOOR{0, 0}, WALL{1, 0}, DOOR_OPEN{2, 0}, DOOR_CLOSED{3, 0};

// Member order matters: the layers are created from the tree, so it comes first, and the grid
// comes last so that it is destroyed before the tree and the layers it was given.
struct Town {
  SceneTree tree;
  TileMapLayer* floor = tree.get_root()->create_child<TileMapLayer>("floor_layer");
  TileMapLayer* walls = tree.get_root()->create_child<TileMapLayer>("wall_layer");
  NavigationGrid nav;

  Town() {
    auto set = std::make_shared<TileSet>();
    set->add_physics_layer();
    set->set_physics_layer_collision_layer(0, WALLS);
    set->add_navigation_layer();
    auto atlas = std::make_unique<TileSetAtlasSource>();
    const std::vector<Vector2> diamond{{0, -8}, {16, 0}, {0, 8}, {-16, 0}};
    for (int x = 0; x < 4; ++x) atlas->create_tile({x, 0});
    atlas->get_tile_data(FLOOR, 0)->set_navigation_polygon(0, {diamond});
    atlas->get_tile_data(WALL, 0)->add_collision_polygon(0, diamond);
    atlas->get_tile_data(DOOR_CLOSED, 0)->add_collision_polygon(0, diamond);
    set->add_source(std::move(atlas), 0);
    floor->set_tile_set(set);
    walls->set_tile_set(set);
    for (int j = 0; j < 20; ++j)
      for (int i = 0; i < 20; ++i) floor->set_cell({i, j}, 0, FLOOR, 0);
    nav.add_walkable_layer(floor);
    nav.add_obstacle_layer(walls, WALLS);
  }
  // Every point along the path lies on a walkable cell.
  bool stays_on_walkable(const std::vector<Vector2>& path) {
    // Writing k + 1 < size keeps an empty path from wrapping around. Each segment is sampled at 51
    // points, both ends included, so a segment that clips a blocked cell between two good corners
    // is caught as well.
    for (size_t k = 0; k + 1 < path.size(); ++k)
      for (int s = 0; s <= 50; ++s) {
        Vector2 p = path[k].lerp(path[k + 1], s / 50.0f);
        if (!nav.is_walkable(*floor->world_to_map(p))) return false;
      }
    return true;
  }
};

TEST(NavigationGrid, PathsAroundAWallAndThroughADoorCell) {
  struct Case {
    const char* name;
    // The floor has rows 0 to 19, so 15 leaves rows 16 to 19 open at the end of the wall and 19
    // closes the column completely.
    int wall_to;  // wall cells (10, 0..wall_to)
    bool door;    // a door at (10, 5)
    bool door_closed;
    bool expect_path;
    size_t min_points;
  } cases[] = {
      {"around the end of a wall", 15, false, false, true, 3},  // a corner at least
      {"through the open door", 19, true, false, true, 2},      // the door is on the straight line
      {"closed door, no way", 19, true, true, false, 0},
      {"wall across, no way", 19, false, false, false, 0},
  };
  for (const auto& c : cases) {
    Town t;
    for (int j = 0; j <= c.wall_to; ++j) t.walls->set_cell({10, j}, 0, WALL, 0);
    // Comes after the wall loop because it replaces the wall cell already placed at (10, 5).
    if (c.door) t.walls->set_cell({10, 5}, 0, c.door_closed ? DOOR_CLOSED : DOOR_OPEN, 0);
    Vector2 from = t.floor->map_to_world({5, 5}), to = t.floor->map_to_world({15, 5});
    auto path = t.nav.find_path(from, to);
    if (!c.expect_path) {
      EXPECT_TRUE(path.empty()) << c.name;
      continue;
    }
    // Has to stop the test on a short path, since front and back on an empty vector are undefined.
    ASSERT_GE(path.size(), c.min_points) << c.name;
    EXPECT_EQ(path.front(), from) << c.name;
    EXPECT_EQ(path.back(), to) << c.name;
    EXPECT_TRUE(t.stays_on_walkable(path)) << c.name;
    // The pulled path may hold just its two ends, so the door is looked for in the cell path,
    // which lists the cells between.
    auto cells = t.nav.find_cell_path({5, 5}, {15, 5});
    bool via_door = std::find(cells.begin(), cells.end(), Vector2i(10, 5)) != cells.end();
    EXPECT_EQ(via_door, c.door) << c.name;
  }
}

TEST(NavigationGrid, EndsOffTheWalkableCellsGiveNoPath) {
  Town t;
  t.walls->set_cell({3, 3}, 0, WALL, 0);
  EXPECT_TRUE(t.nav.find_path(t.floor->map_to_world({1, 1}), t.floor->map_to_world({3, 3})).empty());
  // Cell (-5, 1) lies outside the floor, so here it is the start that is not walkable.
  EXPECT_TRUE(t.nav.find_path(t.floor->map_to_world({-5, 1}), t.floor->map_to_world({2, 2})).empty());
  // Open ground pulls straight: start and end only.
  EXPECT_EQ(t.nav.find_path(t.floor->map_to_world({1, 1}), t.floor->map_to_world({8, 2})).size(), 2u);
  t.floor->set_scale({0, 0});  // parked: no cell answers
  EXPECT_TRUE(t.nav.find_path({0, 0}, {10, 10}).empty());
}

// A floor tile far off makes the walkable box too large for the dense
// scratch, so the search falls back to hash maps: paths, ties among equally
// short ones included, must not change with it.
TEST(NavigationGrid, DenseAndSparseSearchesFindTheSamePaths) {
  // In the gap case (10, 9), (12, 9), (11, 8) and (11, 10) are all walls, so the open cell (11, 9)
  // could be entered only by cutting a corner. In the last case all eight neighbours of the start
  // are walls.
  struct Case {
    const char* name;
    std::vector<Vector2i> walls;
    Vector2i from, to;
  } cases[] = {
      {"open ground, many equal paths", {}, {1, 1}, {18, 7}},
      {"around the end of a wall",
       {{10, 0}, {10, 1}, {10, 2}, {10, 3}, {10, 4}, {10, 5}, {10, 6}, {10, 7}},
       {5, 5},
       {15, 5}},
      {"through a gap, corners not cut",
       {{8, 9}, {9, 9}, {10, 9}, {12, 9}, {13, 9}, {11, 10}, {11, 8}, {3, 14}, {4, 13}},
       {2, 3},
       {17, 16}},
      {"walled in, no way",
       {{4, 5}, {6, 5}, {5, 4}, {5, 6}, {4, 4}, {6, 6}, {4, 6}, {6, 4}},
       {5, 5},
       {15, 15}},
  };
  for (const auto& c : cases) {
    Town dense, sparse;
    for (Vector2i w : c.walls) {
      dense.walls->set_cell(w, 0, WALL, 0);
      sparse.walls->set_cell(w, 0, WALL, 0);
    }
    // Stretches the box around the floor from 20 x 20, or 400 cells, to 4001 x 4020, about 16
    // million. The tile touches no other, so it cannot change any route.
    sparse.floor->set_cell({4000, -4000}, 0, FLOOR, 0);
    EXPECT_EQ(dense.nav.find_cell_path(c.from, c.to), sparse.nav.find_cell_path(c.from, c.to)) << c.name;
    // Starts a little off the centre but inside the same diamond: 3/16 + 1/8 is 0.3125, below 1.
    Vector2 a = dense.floor->map_to_world(c.from) + Vector2(3, -1), b = dense.floor->map_to_world(c.to);
    EXPECT_EQ(dense.nav.find_path(a, b), sparse.nav.find_path(a, b)) << c.name;
  }
}

}  // namespace
