/*
 * Checks the service that routes blood to map chunks, along with its registries of players and
 * tile layers. The fixture installs the core services in a fresh tree, and add_chunk gives it fake
 * chunks, each with a registered wall layer. A blood call then goes in through Global, which picks
 * a chunk, and the fake's list of calls shows which one was picked and what it was asked to do.
 */
#include <gtest/gtest.h>

#include "engine/core/scene_tree.h"
#include "engine/tiles/tile_map_layer.h"
#include "engine/tiles/tile_set_atlas_source.h"
#include "game/core/blood_chunk.h"
#include "game/core/global.h"
#include "game/core/services.h"

using namespace engine;
using namespace game;

namespace {
// A chunk that records what the blood routing asks of it.
class FakeChunk : public Node2D, public BloodChunk {
  HT_OBJECT(FakeChunk, Node2D)
 public:
  explicit FakeChunk(std::string name) : Node2D(std::move(name)) { add_to_group("chunk"); }
  void add_blood_hit(Vector2 p, Vector2) override { calls.push_back("hit"); }
  void add_blood_death(Vector2 p, Vector2) override { calls.push_back("death"); }
  void add_blood_floor_single(Vector2 p) override { calls.push_back("floor"); }
  void add_blood_floor_hit(Vector2 p, Vector2) override { calls.push_back("floor_hit"); }
  // There is floor everywhere, so a floor call that fails does so for another reason, such as
  // chance.
  bool has_floor_at_position(Vector2) override { return true; }
  std::vector<std::string> calls;
};

// The smallest set a wall cell needs: source 0 with a single tile at atlas position (0, 0), which
// is what add_chunk puts into its cell.
std::shared_ptr<TileSet> wall_set() {
  auto set = std::make_shared<TileSet>();
  set->set_tile_size({32, 16});
  auto src = std::make_unique<TileSetAtlasSource>();
  src->set_texture_region_size({32, 16});
  src->create_tile({0, 0});
  set->add_source(std::move(src), 0);
  return set;
}

struct GlobalTest : ::testing::Test {
  void SetUp() override {
    install_core_services(tree, {::testing::TempDir() + "ht_global_settings.cfg"});
    global = get_global(tree.get_root());
  }
  // A chunk at `origin` with a wall layer holding one tile at `cell`.
  FakeChunk* add_chunk(const std::string& name, Vector2 origin, Vector2i cell) {
    auto* c = tree.get_root()->create_child<FakeChunk>(name);
    c->set_position(origin);
    auto* maps = c->create_child<Node2D>("tilemaps");
    auto* wall = maps->create_child<TileMapLayer>("wall_layer");
    wall->set_tile_set(wall_set());
    wall->set_cell(cell, 0, {0, 0});
    // Comes last, when the layer is in the tree and its chunk has been moved to the origin asked
    // for, so its global position is already the final one.
    global->register_tilemap_layer(wall, "wall_layers");
    return c;
  }
  SceneTree tree;
  Global* global = nullptr;
};
}  // namespace

// The keys are those of a diamond grid: floor((x/1024 + y/512) / 2), then floor((y/512 - x/1024) /
// 2). For (2048, 0) that is 2/2 = 1 and -2/2 = -1. Rounding must go down and not towards zero, or
// (-1, 0) would share the key 0_0 with its neighbour.
TEST(ChunkKey, BordersAndNegatives) {
  struct Case {
    Vector2 p;
    const char* key;
  } cases[] = {{{0, 0}, "0_0"},         {{1024, 512}, "1_0"}, {{0, 1024}, "1_1"},
               {{-1024, 512}, "0_1"},   {{-1, 0}, "-1_0"},    {{0, -0.25f}, "-1_-1"},
               {{2048, 0}, "1_-1"},     {{1023.9f, 511.9f}, "0_-1"}, {{1000, 500}, "0_0"}};
  for (const auto& c : cases) EXPECT_EQ(Global::world_position_to_chunk_key(c.p), c.key) << c.p.to_string();
}

// The cell's left edge is its index times 32: 7 gives 224 and 15 gives 480.
TEST(MoodleCells, ThirtyTwoPixelRow) {
  EXPECT_EQ(Global::moodle_bg_reference(7), Rect2(224, 0, 32, 32));
  EXPECT_EQ(Global::moodle_icon_reference(15), Rect2(480, 0, 32, 32));
}

TEST_F(GlobalTest, ServicesLiveAtTheirPaths) {
  EXPECT_TRUE(tree.get_root()->get_node_or_null("/root/Global"));
  EXPECT_TRUE(tree.get_root()->get_node_or_null("/root/SettingsData"));
  EXPECT_TRUE(tree.get_root()->get_node_or_null("/root/GameMode"));
}

TEST_F(GlobalTest, PlayerListsHaveNoDuplicates) {
  auto* a = tree.get_root()->create_child<Node>("a");
  global->register_player(a);
  global->register_player(a);
  EXPECT_EQ(global->players().size(), 1u);
  global->unregister_player(a);
  EXPECT_TRUE(global->players().empty());
}

TEST_F(GlobalTest, LayerRegistryKeepsFirstEntryAndDropsFreedLayers) {
  auto* c = add_chunk("c", {0, 0}, {0, 0});
  auto* wall = c->get_node<TileMapLayer>("tilemaps/wall_layer");
  Vector2 first = wall->get_global_position();
  wall->set_position({50, 50});
  // A second entry under the same group is dropped, while another group keeps an entry of its own
  // for the same layer.
  global->register_tilemap_layer(wall, "wall_layers");
  global->register_tilemap_layer(wall, "blood_layer");
  EXPECT_EQ(global->get_tilemap_layers("wall_layers").size(), 1u);
  EXPECT_EQ(global->get_tilemap_layers("blood_layer").size(), 1u);
  EXPECT_EQ(global->get_closest_tilemap_layer("wall_layers", first), wall);
  EXPECT_TRUE(global->get_tilemap_layers("never").empty());
  // remove_child hands over ownership, and the reset frees the chunk with its wall layer. The
  // registry still counts the entry until get_tilemap_layers is called, which drops it, so the
  // order of the next three checks matters.
  tree.get_root()->remove_child(c).reset();
  EXPECT_EQ(global->registered_entry_count("wall_layers"), 1u);
  EXPECT_TRUE(global->get_tilemap_layers("wall_layers").empty());
  EXPECT_EQ(global->registered_entry_count("wall_layers"), 0u);
}

TEST_F(GlobalTest, NoChunksNoWallsEveryBloodCallFails) {
  EXPECT_FALSE(global->add_blood_hit({10, 10}));
  EXPECT_FALSE(global->add_blood_death({10, 10}));
  EXPECT_FALSE(global->add_blood_floor({10, 10}));
  // This call also fails by chance about half the time, so a single failure would prove little;
  // twenty in a row do.
  for (int i = 0; i < 20; ++i) EXPECT_FALSE(global->add_blood_floor_hit({10, 10}));
}

TEST_F(GlobalTest, WallBloodGoesToTheChunkOwningTheWallNearby) {
  auto* near = add_chunk("near", {0, 0}, {0, 0});
  // The other chunk's origin is nearer, but its wall is far away.
  auto* far = add_chunk("far", {5, 5}, {40, 40});
  Vector2 at_wall = near->get_node<TileMapLayer>("tilemaps/wall_layer")->map_to_world({0, 0});
  // The hit is 20 to the side of the wall's point and must still find that wall.
  EXPECT_TRUE(global->add_blood_hit(at_wall + Vector2(20, 0)));
  EXPECT_TRUE(global->add_blood_death(at_wall));
  EXPECT_EQ(near->calls, (std::vector<std::string>{"hit", "death"}));
  EXPECT_TRUE(far->calls.empty());
}

TEST_F(GlobalTest, ParkedLayerIsSkippedButStillFoundAsClosest) {
  auto* c = add_chunk("c", {0, 0}, {0, 0});
  auto* wall = c->get_node<TileMapLayer>("tilemaps/wall_layer");
  // A zero scale cannot be inverted, so no world position can be turned into a cell of this layer.
  wall->set_scale({0, 0});  // parked: visible, but collapsed
  EXPECT_EQ(global->get_wall_layer_at_world_position({0, 8}), wall);  // by the last step
  EXPECT_TRUE(global->add_blood_hit({0, 8}));
  EXPECT_EQ(c->calls, (std::vector<std::string>{"hit"}));
}

TEST_F(GlobalTest, FloorBloodAndTheHalfChanceFloorHit) {
  auto* c = add_chunk("c", {0, 0}, {0, 0});
  EXPECT_TRUE(global->add_blood_floor({3, 3}, {1, 1}));
  EXPECT_EQ(c->calls, (std::vector<std::string>{"floor"}));
  tree.rng().set_seed(7);
  int taken = 0;
  // With a half chance 200 of 400 are expected, with a standard deviation of 10, so the bounds of
  // 150 and 250 leave five deviations on either side.
  for (int i = 0; i < 400; ++i) taken += global->add_blood_floor_hit({3, 3}) ? 1 : 0;
  EXPECT_GT(taken, 150);
  EXPECT_LT(taken, 250);
}

TEST_F(GlobalTest, SplatterDropsOneEveryTwoHundredthOfASecond) {
  auto* c = add_chunk("c", {0, 0}, {0, 0});
  global->add_blood_death_splatter({0, 8}, 40, 6).is_valid();
  EXPECT_EQ(c->calls.size(), 1u);  // the first drop comes at once
  // The other five of the six drops need the tree's time to run.
  tree.advance(0.2);
  EXPECT_EQ(c->calls.size(), 6u);
}
