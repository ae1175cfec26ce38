/*
 * Checks what rays, points and shapes report in a small physics world that holds a tile layer and
 * a few bodies. Cells and bodies are placed first and one frame is stepped so that the space knows
 * them. After that a ray node is moved, given new masks and recast, or the space is queried
 * directly. Both ways must name what was met, and for tiles also the cell.
 */
#include <gtest/gtest.h>

#include "physics_fixture.h"

using namespace engine;
using namespace engine::test;

namespace {

TEST(RayCast, HitsTilesAndBodiesByMaskWithExceptions) {
  World w;
  // With 32 x 16 diamond cells the near side of column 6 is the line x / 32 + y / 16 = 6. A level
  // ray at y 0 therefore meets it at x 192, and one at y 40 at x 112.
  for (int j = -10; j <= 10; ++j) w.walls->set_cell({6, j}, 0, {0, 0}, 0);
  auto* crate = w.root->create_child<StaticBody2D>("crate");
  crate->set_position({40, 0});
  crate->set_collision_layer(1u << 1);
  crate->add_shape(std::make_shared<RectangleShape2D>(Vector2{10, 10}));
  auto* shooter = w.body({0, 0}, 4, 1, 0, "shooter");
  auto* ray = shooter->create_child<RayCast2D>("ray");
  ray->set_target_position({300, 0});
  w.tree.advance_frames(1);

  struct Case {
    const char* name;
    uint32_t mask;
    bool except_crate;
    bool from_inside;
    Vector2 origin;
    const char* collider;
    float x;
  } cases[] = {
      {"crate first", WALLS | (1u << 1), false, false, {0, 0}, "crate", 35},
      {"crate excepted", WALLS | (1u << 1), true, false, {0, 0}, "wall_layer", 192},
      {"mask without crates", WALLS, false, false, {0, 0}, "wall_layer", 192},
      {"mask without walls", 1u << 1, false, false, {60, 0}, nullptr, 0},
      {"parent excluded", 1u, false, false, {0, 0}, nullptr, 0},
      {"inside the crate, not hit", 1u << 1, false, false, {40, 0}, nullptr, 0},
      {"inside the crate, hit", 1u << 1, false, true, {40, 0}, "crate", 40},
  };
  for (const auto& c : cases) {
    shooter->set_position(c.origin);
    ray->set_collision_mask(c.mask);
    ray->set_hit_from_inside(c.from_inside);
    ray->clear_exceptions();
    if (c.except_crate) ray->add_exception(crate);
    // The shooter has moved and no frame runs inside this loop, so without the call the ray would
    // still answer for the case before.
    ray->force_raycast_update();
    if (!c.collider) {
      EXPECT_FALSE(ray->is_colliding()) << c.name;
      continue;
    }
    ASSERT_TRUE(ray->is_colliding()) << c.name;
    EXPECT_EQ(ray->get_collider()->get_name(), c.collider) << c.name;
    EXPECT_NEAR(ray->get_collision_point().x, c.x, 0.01f) << c.name;
  }
  // A tile hit names its cell and the face it met.
  ray->set_collision_mask(WALLS);
  shooter->set_position({0, 0});
  ray->force_raycast_update();
  Vector2i cell = TileMapLayer::get_coords_for_shape_index(ray->get_collider_shape());
  EXPECT_EQ(w.walls->get_cell_source_id(cell), 0);
  // The hit point lies on the edge of the cell; half a unit further along the ray is inside it, so
  // the lookup cannot land on a neighbour.
  EXPECT_EQ(w.walls->local_to_map(ray->get_collision_point() + Vector2(0.5f, 0)), cell);
  EXPECT_LT(ray->get_collision_normal().x, 0);

  // Enabled rays update after each step on their own.
  shooter->set_position({0, 40});
  w.tree.advance_frames(1);
  ASSERT_TRUE(ray->is_colliding());
  EXPECT_NEAR(ray->get_collision_point().x, 112, 0.01f);
}

TEST(DirectSpaceState, RayDictionaryPointAndShapeQueries) {
  World w;
  w.walls->set_cell({0, 0}, 0, {0, 0}, 0);
  auto* body = w.body({100, 0}, 5, 1u << 2, 0, "chicken");
  w.tree.advance_frames(1);
  PhysicsSpace2D* space = w.space();

  Dictionary hit = space->intersect_ray({100, -50}, {100, 50}, 1u << 2);
  ASSERT_FALSE(hit.empty());
  EXPECT_EQ(hit.get(Variant("collider")).as_object_id(), body->get_instance_id());
  EXPECT_NEAR(hit.get(Variant("position")).as_vector2().y, -5, 0.01f);
  EXPECT_TRUE(space->intersect_ray({100, -50}, {100, 50}, 1u << 2, {body->get_instance_id()}).empty());

  auto at_cell = space->intersect_point(w.walls->map_to_local({0, 0}), WALLS);
  ASSERT_EQ(at_cell.size(), 1u);
  EXPECT_EQ(at_cell[0].collider, w.walls);
  EXPECT_EQ(TileMapLayer::get_coords_for_shape_index(at_cell[0].shape), Vector2i(0, 0));
  EXPECT_TRUE(space->intersect_point({100, 0}, WALLS).empty());
  // The circle spans x 87 to 103 and overlaps the body's 95 to 105, while the cell ends at x 16:
  // one result.
  EXPECT_EQ(space->intersect_shape(CircleShape2D(8), Transform2D(0, {95, 0})).size(), 1u);
  EXPECT_TRUE(space->intersect_ray({NAN, 0}, {1, 1}).empty());
}

}  // namespace
