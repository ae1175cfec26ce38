/*
 * Tests the fire from the single burned cell up to a whole field. Contacts, made by hand through
 * touch() or by physics, put flammable cells in a queue; timed waves burn cells from its front and
 * add their neighbours at its back, and flames follow a few per frame. The tests therefore advance
 * the tree by exact times and compare tiles, queue and flames. Tiles outlive the fire and its
 * flames, and on a dedicated server they burn without any flames.
 */
#include <set>

#include "engine/canvas/animated_sprite_2d.h"
#include "engine/physics/static_body_2d.h"
#include "tests/game/environment/fire_fixture.h"

using namespace fire_test;

TEST_F(FireField, EveryBurnedTileFormReplacesOrErasesTheCell) {
  struct Case {
    const char* what;
    Variant burned;
    int source;  // -1: erased
    Vector2i atlas;
  } cases[] = {
      {"(source, x, y)", Variant(Vector3i(0, 6, 2)), 0, {6, 2}},
      {"(0, 0, 0)", Variant(Vector3i(0, 0, 0)), -1, {}},
      {"source -1, the fence's", Variant(Vector3i(-1, -1, -1)), -1, {}},
      {"(x, y) keeps the source", Variant(Vector2i(3, 1)), 0, {3, 1}},
      {"(0, 0)", Variant(Vector2i(0, 0)), -1, {}},
      {"a source number", Variant(int64_t(1)), 1, {0, 0}},
      {"0", Variant(int64_t(0)), -1, {}},
      {"-1", Variant(int64_t(-1)), -1, {}},
      {"no value", Variant(), -1, {}},
      {"text", Variant("scorched"), -1, {}},
      {"an array of three", Variant(Array{Variant(int64_t(0)), Variant(int64_t(6)), Variant(int64_t(2))}), 0, {6, 2}},
  };
  for (const Case& c : cases) {
    // Hay is put back for each case, so none can pass on what the one before it left.
    floor->set_cell({4, 4}, 0, HAY);
    Fire::burn_cell(floor, {4, 4}, c.burned);
    EXPECT_EQ(floor->get_cell_source_id({4, 4}), c.source) << c.what;
    // An erased cell has no tile whose atlas place could be compared.
    if (c.source != -1) {
      EXPECT_EQ(floor->get_cell_atlas_coords({4, 4}), c.atlas) << c.what;
    }
  }
}

TEST_F(FireField, OnlyFlammableTilesOfTileLayersCatchFire) {
  // The default place is far outside the field, so contacts come from touch() alone.
  Fire* fire = add_fire();
  floor->set_cell({1, 1}, 0, GRASS);
  touch(fire, floor, {1, 1});  // not flammable
  touch(fire, floor, {9, 9});  // empty
  auto* body = tree.get_root()->create_child<StaticBody2D>("crate");
  fire->_on_body_shape_entered(body->get_instance_id(), body, 0, 0);  // not a tile layer
  EXPECT_TRUE(fire->get_pending_tiles().empty());
  floor->set_cell({2, 2}, 0, HAY);
  touch(fire, floor, {2, 2});
  // The same contact twice must leave one entry, or the cell would be handled twice.
  touch(fire, floor, {2, 2});
  EXPECT_EQ(fire->get_pending_tiles().size(), 1u);
}

// 25 waiting cells go 10, 10 and 5, a wave every 0.8 s and the first one a
// period after the first contact; what the waves add waits behind them.
TEST_F(FireField, TwentyFivePendingCellsBurnTenTenAndFive) {
  Fire* fire = add_fire();
  std::vector<Vector2i> cells;
  for (int k = 0; k < 25; ++k) cells.push_back({2 * k, 0});  // no two touch
  for (Vector2i c : cells) floor->set_cell(c, 0, HAY);
  floor->set_cell({0, 1}, 0, HAY);  // the first cell's neighbour below
  for (Vector2i c : cells) touch(fire, floor, c);
  ASSERT_EQ(fire->get_pending_tiles().size(), 25u);
  auto burned = [&] {
    size_t n = 0;
    for (Vector2i c : cells) n += floor->get_cell_atlas_coords(c) == SCORCHED;
    return n;
  };
  tree.advance(0.79);
  EXPECT_EQ(burned(), 0u);
  // Now 0.81 s in, just past the first wave; the check at 0.79 s shows that nothing burns early.
  tree.advance(0.02);
  EXPECT_EQ(burned(), 10u);
  // The queue is first in, first out: ten cells are gone, the eleventh contact leads, and the
  // neighbour found by burning (0, 0) stands last behind the other fourteen.
  EXPECT_EQ(fire->get_pending_tiles().front().cell, cells[10]);
  EXPECT_EQ(fire->get_pending_tiles().back().cell, Vector2i(0, 1));
  tree.advance(0.8);
  EXPECT_EQ(burned(), 20u);
  EXPECT_EQ(floor->get_cell_atlas_coords({0, 1}), HAY);
  // The third wave has room for ten and takes six: the last five contacts and the neighbour.
  tree.advance(0.8);
  EXPECT_EQ(burned(), 25u);
  EXPECT_EQ(floor->get_cell_atlas_coords({0, 1}), SCORCHED);
  EXPECT_TRUE(fire->get_pending_tiles().empty());
  // Contacts are refused while more than 30 cells wait.
  field(floor, {0, 10}, {40, 1});
  for (int i = 0; i < 40; ++i) touch(fire, floor, {i, 10});
  // The limit is tested before a cell is added: with 30 waiting the next one still goes in, which
  // makes 31, and the other nine are refused.
  EXPECT_EQ(fire->get_pending_tiles().size(), 31u);
}

TEST_F(FireField, WallFlamesAreShiftedAndFloorFlamesSitOnTheCell) {
  // Both layers use the floor's tile set, so only their names can mark them as walls; the two
  // cases differ in word and in letter case.
  TileMapLayer* wall = layer("Wall_Layer", "map/tilesets/floor");
  TileMapLayer* parede = layer("PAREDE_fundos", "map/tilesets/floor");
  Fire* fire = add_fire();
  struct Case {
    TileMapLayer* layer;
    Vector2i cell;
    const char* flame;
    Vector2 offset;
  } cases[] = {{floor, {3, 3}, "flame_floor", {}},
               {wall, {8, 3}, "flame_wall", {-10, 20}},
               {parede, {13, 3}, "flame_wall", {-10, 20}}};
  for (const Case& c : cases) {
    c.layer->set_cell(c.cell, 0, HAY);
    touch(fire, c.layer, c.cell);
  }
  tree.advance(0.8);
  // Two flames a frame.
  EXPECT_EQ(fire->get_active_fire_count(), 2u);
  // All three cells burned in the same wave, but the third flame has to wait for this frame.
  tree.advance_frames(1);
  ASSERT_EQ(fire->get_active_fire_count(), 3u);
  for (const Case& c : cases) {
    Vector2 want = chunk->get_global_position() + c.layer->map_to_local(c.cell) + c.offset;
    bool found = false;
    // Each flame is looked up by its place, so the order in which flames were made doesn't matter.
    for (Node2D* f : fire->get_active_fires())
      if (f->get_global_position().distance_to(want) < 0.01f) {
        found = true;
        EXPECT_TRUE(f->get_name().starts_with(c.flame)) << c.layer->get_name() << " " << f->get_name();
        EXPECT_EQ(f->get_parent(), chunk);
        EXPECT_EQ(Fire::flame_sprite(f)->get_animation(), "burn");
      }
    EXPECT_TRUE(found) << c.layer->get_name();
  }
}

// The fire comes through physics at one corner and spreads over the whole
// field: every cell burns once and gets one flame, on the floor and on a
// second layer of the chunk alike.
TEST_F(FireField, ATwentyByTwentyHayFieldGetsOneFlamePerCell) {
  field(floor, {0, 0}, {20, 20});
  // Needed here because no touch() is called: physics itself has to report the first contact.
  floor->set_collision_enabled(true);
  Fire* fire = add_fire(floor->map_to_world({0, 0}));
  // The front grows a cell a wave until waves are full: 45 waves.
  tree.advance(40.0);
  // Two flames on one cell would share a place, leaving this set smaller than the flame count. The
  // 40 s suffice: waves of 1 to 10 cells burn 55, the other 345 take 35 full waves, and 45 waves
  // of 0.8 s make 36 s.
  std::set<std::pair<float, float>> places;
  for (Node2D* f : fire->get_active_fires()) {
    Vector2 p = f->get_global_position();
    places.insert({p.x, p.y});
  }
  EXPECT_EQ(fire->get_active_fire_count(), 400u);
  EXPECT_EQ(places.size(), 400u);
  EXPECT_EQ(floor->get_used_cells_by_id(0, SCORCHED).size(), 400u);
  // Burning from 30 s on, smoking 40 s, faded: none after 91 s.
  tree.advance(90.0);
  EXPECT_EQ(fire->get_active_fire_count(), 0u);
  EXPECT_EQ(floor->get_used_cells_by_id(0, SCORCHED).size(), 400u);
}

TEST_F(FireField, FreeingTheFireEndsEveryFlameAndTheSpreadButNotTheBurnedCells) {
  field(floor, {0, 0}, {20, 20});
  Fire* fire = add_fire();
  touch(fire, floor, {0, 0});
  tree.advance(8.0);
  size_t burned = floor->get_used_cells_by_id(0, SCORCHED).size();
  ASSERT_GT(burned, 20u);
  // Handles that read as null once their node is freed; plain pointers would dangle after the fire
  // goes.
  std::vector<Ref<Node2D>> flames;
  for (Node2D* f : fire->get_active_fires()) flames.push_back(f);
  ASSERT_GT(flames.size(), 20u);
  fire->queue_free();
  // queue_free() only marks the node; it is gone after this frame.
  tree.advance_frames(1);
  for (const Ref<Node2D>& f : flames) EXPECT_FALSE(f.get());
  // Time for six more waves, with plenty of hay left to burn if the spread had survived.
  tree.advance(5.0);
  EXPECT_EQ(floor->get_used_cells_by_id(0, SCORCHED).size(), burned);
}

TEST_F(FireField, ADedicatedServerBurnsTilesAndMakesNoFlames) {
  set_server(true);
  field(floor, {0, 0}, {3, 3});
  Fire* fire = add_fire();
  touch(fire, floor, {1, 1});
  // From the centre the waves take 1, 4 and 4 cells, the last at 2.4 s.
  tree.advance(3.0);
  EXPECT_EQ(floor->get_used_cells_by_id(0, SCORCHED).size(), 9u);
  EXPECT_EQ(fire->get_active_fire_count(), 0u);
  // Counts the chunk's own children as well, since a flame the fire doesn't list would escape the
  // check above.
  size_t flames = 0;
  for (Node* c : chunk->get_children()) flames += c->get_name().starts_with("flame");
  EXPECT_EQ(flames, 0u);
}
