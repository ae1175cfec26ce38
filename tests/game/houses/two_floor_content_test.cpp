#include "engine/physics/static_body_2d.h"
#include "game/houses/stairway.h"
#include "game/houses/two_floor_house.h"
#include "tests/game/houses/house_fixture.h"

using namespace houses_test;

// The town's two-floor house as the map builds it: its upper storey's
// layers beside the chunk's own, the switch over its ground floor, the
// stairs with both bodies and the two triggers, each with its shape.
TEST_F(HouseFixture, TheTwoFloorHouseOfItsChunkIsComplete) {
  show_chunk("0_-4", 0, -4);
  auto* sw = chunk->get_node<FloorSwitch>("tilemaps/floor_switch");
  ASSERT_TRUE(sw);
  EXPECT_TRUE(sw->walls_2() && sw->floor_2() && sw->roof_2());
  EXPECT_GT(sw->walls_2()->get_used_cells_count(), 20u);
  EXPECT_GT(sw->roof_2()->get_used_cells_count(), 50u);
  EXPECT_TRUE(sw->floor_area());
  for (const char* child : {"exit_area", "floor_1_off"}) EXPECT_EQ(sw->get_node<Area2D>(child)->get_shape_count(), 1) << child;
  auto* down = chunk->get_node<StaticBody2D>("tilemaps/stairway_new/staitway_down_collision");
  auto* up = chunk->get_node<StaticBody2D>("tilemaps/stairway_new/stairway_up_collision");
  ASSERT_TRUE(down && up);
  EXPECT_EQ(down->get_collision_layer(), layer_bit(8));
  EXPECT_EQ(up->get_collision_layer(), layer_bit(20));
  EXPECT_GE(up->get_shape_count(), 4);
  for (const char* t : {"tilemaps/stair_index_up", "tilemaps/stair_index_down"}) {
    auto* trigger = chunk->get_node<StairTrigger>(t);
    ASSERT_TRUE(trigger) << t;
    EXPECT_EQ(trigger->get_shape_count(), 1);
  }
  EXPECT_TRUE(chunk->get_node<StairTrigger>("tilemaps/stair_index_up")->goes_up());

  // A survivor walking in on the ground floor hides the storey; the stairs'
  // foot takes it up, and the storey comes back without its roof.
  auto* body = add_body(sw->get_global_position() + Vector2(0, 40));
  body->set_collision_mask(layer_bit(8));
  tree.advance_frames(3);
  EXPECT_FALSE(sw->walls_2()->is_enabled());
  EXPECT_FALSE(sw->roof_2()->is_enabled());
  body->set_global_position(chunk->get_node<StairTrigger>("tilemaps/stair_index_up")->get_global_position() +
                            Vector2(0, 8));
  tree.advance_frames(3);
  EXPECT_EQ(body->get_z_index(), 1);
  EXPECT_TRUE(body->get_collision_layer_value(21));
  EXPECT_TRUE(sw->walls_2()->is_enabled());
  EXPECT_FALSE(sw->roof_2()->is_enabled());
}
