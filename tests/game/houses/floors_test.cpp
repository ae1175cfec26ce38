/*
 * Checks how a two-floor house shows and hides its upper storey, and how stair triggers move a
 * body between floors. The fixture builds a small house from bare layers, a stairway and a floor
 * switch; the tests then jump a body from area to area and read which layers are enabled. Jumps
 * skip everything in between, so the order of the stops decides what the switch has seen. Frames
 * must run after each jump for the areas to notice it.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/scene_tree.h"
#include "engine/physics/character_body_2d.h"
#include "engine/physics/circle_shape_2d.h"
#include "engine/physics/collision_shape_2d.h"
#include "engine/physics/rectangle_shape_2d.h"
#include "engine/physics/static_body_2d.h"
#include "engine/tiles/tile_map_layer.h"
#include "game/houses/stairway.h"
#include "game/houses/two_floor_house.h"

using namespace engine;
using namespace game;

namespace {
// A two-floor house around (0, 0): the ground floor is x, y in [-100, 100];
// the way out of the ground floor at (80, 0), the landing's trigger at
// (80, -80).
struct TwoFloors : ::testing::Test {
  // The tree owns all the nodes; the pointers below only borrow them and are valid as long as it
  // lives.
  SceneTree tree;
  Node2D* house = nullptr;
  FloorSwitch* sw = nullptr;
  TileMapLayer *walls2 = nullptr, *floor2 = nullptr, *roof2 = nullptr;
  void SetUp() override {
    house = tree.get_root()->create_child<Node2D>("house");
    walls2 = house->create_child<TileMapLayer>("walls2");
    floor2 = house->create_child<TileMapLayer>("floor2");
    roof2 = house->create_child<TileMapLayer>("roof2");
    auto stairs = std::make_unique<Stairway>();
    stairs->set_meta("polygon", PackedVector2Array{{70, -60}, {90, -60}, {90, -20}, {70, -20}});
    // One outline is given as a packed array and the next as text, and the switch below mixes them
    // too, so both forms have to be understood.
    stairs->set_meta("upper_polygon", "[[-100,-100],[100,-100],[100,100],[-100,100]]");
    house->add_child(std::move(stairs));
    auto s = FloorSwitch::build();
    s->set_meta("polygon", PackedVector2Array{{-100, -100}, {100, -100}, {100, 100}, {-100, 100}});
    s->set_meta("exit_polygon", "[[75,-5],[85,-5],[85,5],[75,5]]");
    s->set_meta("floor_1_off_polygon", "[[75,-85],[85,-85],[85,-75],[75,-75]]");
    sw = house->add_child(std::move(s));
    tree.advance_frames(1);
  }
  // With a radius of 2 the body fits well inside the 10 by 10 way out and landing areas and
  // touches one at a time.
  CharacterBody2D* add_body(Vector2 at, const char* name = "body") {
    auto* b = tree.get_root()->create_child<CharacterBody2D>(name);
    b->add_to_group("player");
    b->set_collision_layer(layer_bit(1));
    b->set_collision_mask(layer_bit(8));
    b->add_shape(std::make_shared<CircleShape2D>(2.0f));
    b->set_global_position(at);
    return b;
  }
  bool storey(bool walls, bool floor, bool roof) const {
    return walls2->is_enabled() == walls && floor2->is_enabled() == floor && roof2->is_enabled() == roof;
  }
};
}  // namespace

TEST_F(TwoFloors, TheGroundFloorHidesTheUpperStoreyAndTheDoorBringsItBack) {
  auto* b = add_body({-50, 0});
  tree.advance_frames(2);
  EXPECT_TRUE(storey(false, false, false));
  // Leaves the ground floor without touching the way out at (80, 0), which is why the roof returns
  // here, unlike in the next test.
  b->set_global_position({500, 0});
  tree.advance_frames(3);
  EXPECT_TRUE(storey(true, true, true));
}

TEST_F(TwoFloors, GoingUpThroughTheWayOutLeavesTheRoofOffUntilTheNextEntry) {
  auto* b = add_body({-50, 0});
  tree.advance_frames(2);
  b->set_global_position({80, 0});  // the way out
  tree.advance_frames(2);
  EXPECT_TRUE(sw->exited_via_exit);
  // (80, -80) still lies within the ground floor's outline, which reaches y = -100, so the body
  // has not walked out of it; the disabled shape is what stops the ground floor from holding it.
  b->set_global_position({80, -80});  // the landing switches the ground floor's shapes off
  tree.advance_frames(3);
  EXPECT_TRUE(sw->floor_area()->is_disabled());
  EXPECT_TRUE(house->get_node<StaticBody2D>("stairway_new/staitway_down_collision")->get_shapes().front()->is_disabled());
  EXPECT_TRUE(storey(true, true, false));
  // Back down through the way out: the shapes return, and the ground floor
  // hides the storey again.
  b->set_global_position({80, 0});
  tree.advance_frames(3);
  EXPECT_FALSE(sw->floor_area()->is_disabled());
  b->set_global_position({-50, 0});
  tree.advance_frames(3);
  EXPECT_TRUE(storey(false, false, false));
  EXPECT_FALSE(sw->exited_via_exit);
}

// The storey comes back when one survivor leaves, though another is still
// downstairs: the switch keeps no count.
TEST_F(TwoFloors, OneSurvivorLeavingBringsTheStoreyBackForAll) {
  auto* a = add_body({-50, 0}, "a");
  // Stays inside for the whole test, about 22 units from the first body, so the two circles never
  // touch.
  add_body({-60, 20}, "b");
  tree.advance_frames(2);
  a->set_global_position({500, 0});
  tree.advance_frames(3);
  EXPECT_TRUE(storey(true, true, true));
}

TEST(StairTriggers, MoveABodyBetweenTheFloors) {
  // The columns after `up` are the state expected once the body has met the trigger.
  const struct {
    bool up;
    int z;
    bool layer1, layer21, mask8, mask20;
  } cases[] = {{true, 1, false, true, false, true}, {false, 0, true, false, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.up);
    SceneTree tree;
    auto t = StairTrigger::build(c.up);
    t->add_shape(std::make_shared<RectangleShape2D>(Vector2(20, 20)));
    tree.get_root()->add_child(std::move(t));
    auto* b = tree.get_root()->create_child<CharacterBody2D>("body");
    b->add_to_group("player");
    // Start on the other floor.
    b->set_collision_layer(layer_bit(c.up ? 1 : 21));
    b->set_collision_mask(layer_bit(c.up ? 8 : 20));
    b->set_z_index(c.up ? 0 : 1);
    b->add_shape(std::make_shared<CircleShape2D>(2.0f));
    // Waits a frame outside the trigger, which covers -10 to 10 around the origin, so that the
    // next move is a real entry.
    b->set_global_position({500, 0});
    tree.advance_frames(1);
    b->set_global_position({0, 0});
    tree.advance_frames(2);
    EXPECT_EQ(b->get_z_index(), c.z);
    EXPECT_EQ(b->get_collision_layer_value(1), c.layer1);
    EXPECT_EQ(b->get_collision_layer_value(21), c.layer21);
    EXPECT_EQ(b->get_collision_mask_value(8), c.mask8);
    EXPECT_EQ(b->get_collision_mask_value(20), c.mask20);
  }
}
