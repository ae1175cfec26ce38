#include "engine/canvas/canvas_item.h"
#include "tests/game/houses/house_fixture.h"

using namespace houses_test;

// Walking in opens the house's wall cells one a frame, nearest first, and
// fades the roof; walking out closes them again.
TEST_F(HouseFixture, EnteringAHouseOpensItsWallsOneAFrameAndFadesTheRoof) {
  show_chunk("0_0", 0, 0);
  HouseWallArea* area = wall_area();
  ASSERT_TRUE(area);
  size_t cells = area->tile_count();
  ASSERT_GT(cells, 20u);
  EXPECT_GE(coord->voted_cell_count(), cells);  // voted, all outside
  EXPECT_EQ(open_cells(), 0);
  CanvasItem* roof = chunk->get_layer(Chunk::ROOF);
  auto* body = add_body(house_centre());
  tree.advance(0.25);
  EXPECT_FALSE(area->player_in_area);  // not yet: 0.3 s
  tree.advance(0.1);
  EXPECT_TRUE(area->player_in_area);
  // One cell a frame from now on.
  int before = open_cells();
  tree.advance_frames(1);
  EXPECT_LE(open_cells(), before + 1);
  tree.advance_frames(int(cells) + 5);
  EXPECT_EQ(size_t(open_cells()), cells);
  EXPECT_NEAR(roof->get_modulate().a, 0.0f, 1e-3);

  body->set_global_position(house_centre() + Vector2(3000, 0));
  tree.advance(0.2);
  EXPECT_FALSE(area->player_in_area);
  tree.advance_frames(int(cells) + 5);
  EXPECT_EQ(open_cells(), 0);
  tree.advance(0.3);
  EXPECT_NEAR(roof->get_modulate().a, 1.0f, 1e-3);
}

// A quick crossing (under 0.3 s) and another peer's survivor open nothing.
TEST_F(HouseFixture, AQuickCrossingOrARemoteSurvivorOpensNothing) {
  show_chunk("0_0", 0, 0);
  auto* body = add_body(house_centre());
  tree.advance(0.2);
  body->set_global_position(house_centre() + Vector2(3000, 0));
  tree.advance(1.0);
  EXPECT_EQ(open_cells(), 0);
  EXPECT_FALSE(wall_area()->player_in_area);
  EXPECT_NEAR(chunk->get_layer(Chunk::ROOF)->get_modulate().a, 1.0f, 1e-3);

  add_body(house_centre(), 7);
  tree.advance(1.0);
  EXPECT_EQ(open_cells(), 0);
  EXPECT_FALSE(wall_area()->player_in_area);
}

// A hidden chunk's walls drop their votes; shown again they vote again,
// with the survivor still inside.
TEST_F(HouseFixture, HidingTheChunkDropsItsVotesAndShowingVotesAgain) {
  show_chunk("0_0", 0, 0);
  HouseWallArea* area = wall_area();
  size_t cells = area->tile_count();
  add_body(house_centre());
  tree.advance(0.5);
  tree.advance_frames(int(cells) + 5);
  ASSERT_EQ(size_t(open_cells()), cells);
  size_t votes = coord->voted_cell_count();
  look_away();
  tree.advance(1.0);
  EXPECT_EQ(area->tile_count(), 0u);
  EXPECT_LT(coord->voted_cell_count(), votes);
  look_at(chunk->get_position() + Vector2(0, 512));
  tree.advance(1.0);
  EXPECT_EQ(area->tile_count(), cells);
  EXPECT_TRUE(area->player_in_area);
  EXPECT_EQ(size_t(open_cells()), cells);
}
