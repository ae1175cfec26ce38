/*
 * Checks how votes from rooms open and close wall cells by switching the tile's alternative. A
 * vote names a voter, a layer, a cell and whether the survivor is inside; a cell whose look has to
 * change is queued, and the coordinator settles the queue as frames advance, one cell a frame,
 * nearest to the survivor first. Tests therefore place the tile, vote, advance the tree and then
 * read the alternative back. The last two tests cover older forms: one settles its whole queue in
 * a single frame, the other counts claims on a cell and restores the kept tile.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/canvas/node_2d.h"
#include "engine/core/scene_tree.h"
#include "engine/tiles/tile_map_layer.h"
#include "game/core/services.h"
#include "engine/core/log.h"
#include "game/core/tile_coordinator.h"
#include "game/houses/older_tile_forms.h"

using namespace engine;
using namespace game;

namespace {
// The coordinator with one wall layer under "World" and, at `body`, this
// peer's survivor.
struct Coordinator : ::testing::Test {
  SceneTree tree;
  TileCoordinator* coord = nullptr;
  Node2D* world = nullptr;
  TileMapLayer* layer = nullptr;
  Node2D* body = nullptr;
  void SetUp() override {
    install_core_services(tree, {::testing::TempDir() + "ht_coord.cfg"});
    // The coordinator comes from the core services and sits under the root, beside "World" and not
    // in it, so it outlives a freed world.
    coord = tree.get_root()->get_node<TileCoordinator>("TileCoordinator");
    world = tree.get_root()->create_child<Node2D>("World");
    layer = world->create_child<TileMapLayer>("wall_layer");
    body = world->create_child<Node2D>("body");
    // The body is never passed to the coordinator; this group is what marks it as the survivor to
    // measure from.
    body->add_to_group("player_body");
    tree.advance_frames(1);
  }
  int alt(Vector2i c) const { return layer->get_cell_alternative_tile(c); }
};
}  // namespace

TEST_F(Coordinator, CellsMoveWithinTheirPairOfAlternatives) {
  const struct {
    int start;
    bool inside;
    // The closed and open looks are 0 and 1, or 1000 and 1001. An alternative outside both pairs,
    // such as 5, falls back to 0 or 1.
    int expect;
  } cases[] = {{0, true, 1}, {1, false, 0}, {1000, true, 1001}, {1001, false, 1000}, {5, true, 1}, {5, false, 0},
               {1, true, 1}};
  int x = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.start);
    // A fresh cell for each case keeps voter 7's earlier votes from affecting the next one.
    Vector2i cell{x++, 0};
    layer->set_cell(cell, 0, {0, 0}, c.start);
    coord->set_vote(7, layer, cell, c.inside);
    tree.advance_frames(2);
    EXPECT_EQ(alt(cell), c.expect);
  }
  // A cell whose look is right already queues nothing.
  layer->set_cell({20, 0}, 0, {0, 0}, 1);
  coord->set_vote(7, layer, {20, 0}, true);
  EXPECT_EQ(coord->pending_count(), 0u);
}

// A wall two rooms share: open while either room holds the survivor.
TEST_F(Coordinator, ASharedCellIsOpenWhileAnyAreaHoldsThePlayer) {
  Vector2i cell{3, 3};
  layer->set_cell(cell, 0, {0, 0}, 0);
  coord->set_vote(1, layer, cell, true);
  coord->set_vote(2, layer, cell, false);
  tree.advance_frames(2);
  EXPECT_EQ(alt(cell), 1);
  // Room 2 votes open before room 1 withdraws, so the cell has an open vote throughout and must
  // not close.
  coord->set_vote(2, layer, cell, true);
  coord->set_vote(1, layer, cell, false);
  tree.advance_frames(2);
  EXPECT_EQ(alt(cell), 1);
  coord->set_vote(2, layer, cell, false);
  tree.advance_frames(2);
  EXPECT_EQ(alt(cell), 0);
  // Votes withdrawn: the cell keeps its look, nothing is re-evaluated.
  coord->set_vote(1, layer, cell, true);
  tree.advance_frames(2);
  // Voter 1 still says open here. Re-evaluating the cell with no votes left would close it, so
  // alternative 1 shows that removal leaves the tile alone.
  coord->remove_all_votes(1);
  coord->remove_vote(2, layer, cell);
  tree.advance_frames(2);
  EXPECT_EQ(alt(cell), 1);
  EXPECT_EQ(coord->voted_cell_count(), 0u);
}

TEST_F(Coordinator, FiftyCellsOpenInFiftyFramesNearestFirst) {
  body->set_position(layer->map_to_local({25, 0}));
  std::vector<Vector2i> cells;
  // 37 and 50 share no factor, so x runs through 0 to 49 once each, as 0, 37, 24, 11 and so on.
  for (int i = 0; i < 50; ++i) cells.push_back({(i * 37) % 50, 0});  // queued out of order
  for (Vector2i c : cells) {
    layer->set_cell(c, 0, {0, 0}, 0);
    coord->set_vote(9, layer, c, true);
  }
  EXPECT_EQ(coord->pending_count(), 50u);
  std::vector<float> opened;
  for (int f = 0; f < 50; ++f) {
    tree.advance_frames(1);
    int now = 0;
    for (Vector2i c : cells)
      if (alt(c) == 1) ++now;
    // Exactly one more cell must be open after each frame; none may be skipped or doubled up.
    ASSERT_EQ(now, f + 1) << "frame " << f;
    for (Vector2i c : cells)
      if (alt(c) == 1 && std::find(opened.begin(), opened.end(), float(c.x)) == opened.end()) opened.push_back(float(c.x));
  }
  std::vector<float> dist;
  for (float x : opened) dist.push_back(std::abs(x - 25));
  // With the survivor at x = 25 the distances run 0, 1, 1, 2, 2 and so on up to 25 at x = 0. Equal
  // distances, such as 24 and 26, may open in either order.
  EXPECT_TRUE(std::is_sorted(dist.begin(), dist.end()));
  EXPECT_EQ(coord->pending_count(), 0u);
  EXPECT_FALSE(coord->is_processing());
}

// The coordinator outlives every match: a freed world leaves it nothing.
TEST_F(Coordinator, AFreedWorldLeavesNothingQueued) {
  for (int i = 0; i < 50; ++i) {
    layer->set_cell({i, 1}, 0, {0, 0}, 0);
    coord->set_vote(4, layer, {i, 1}, true);
  }
  // Three frames settle three cells, so 47 are still queued for a layer that is about to be freed.
  tree.advance_frames(3);
  world->queue_free();
  tree.advance_frames(60);
  EXPECT_EQ(coord->pending_count(), 0u);
  EXPECT_EQ(coord->voted_layer_count(), 0u);
  EXPECT_FALSE(coord->is_processing());
}

// The earlier coordinator settles its whole queue in the next frame.
TEST_F(Coordinator, TheWarningFormSettlesEveryQueuedCellInOneFrame) {
  auto* warning = tree.get_root()->create_child<WarningTileCoordinator>();
  tree.advance_frames(1);
  for (int i = 0; i < 10; ++i) {
    // Odd cells start at 1000 and even ones at 0, so a single frame has to handle both pairs.
    layer->set_cell({i, 5}, 0, {0, 0}, i % 2 ? 1000 : 0);
    warning->set_vote(3, layer, {i, 5}, true);
  }
  LogCapture log(false);
  tree.advance_frames(1);
  EXPECT_EQ(warning->pending_count(), 0u);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(alt({i, 5}), i % 2 ? 1001 : 1);
  EXPECT_EQ(log.count("[TileCoordinator] tile="), 10u);
}

// The oldest helper counts claims and puts the kept tile back at the last.
TEST_F(Coordinator, TheAltManagerRestoresTheTileAtTheLastRelease) {
  TileAltManager m;
  Vector2i cell{1, 1};
  LogCapture log(false);
  m.add_tile(layer, {40, 40});  // empty: ignored
  EXPECT_EQ(log.count("Tile vazio em"), 1u);
  // Atlas (2, 0) and alternative 1000 are not defaults, so the final checks can tell a restored
  // tile from a reset one.
  layer->set_cell(cell, 0, {2, 0}, 1000);
  m.add_tile(layer, cell);
  m.add_tile(layer, cell);
  EXPECT_EQ(m.claims(cell), 2);
  // The first release takes the claims from 2 to 1; the second reaches 0 and is the one that puts
  // the tile back.
  m.remove_tile(layer, cell);
  m.remove_tile(layer, cell);
  EXPECT_EQ(m.claims(cell), 0);
  EXPECT_EQ(layer->get_cell_atlas_coords(cell), Vector2i(2, 0));
  EXPECT_EQ(alt(cell), 1000);
}
