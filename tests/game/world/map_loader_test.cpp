/*
 * Follows map data from its files to a running scene: tile sets with their alternative tiles, the
 * decoder for layer data, one chunk as a node tree, and the world scene with its chunks. The first
 * two tests call the loader's static functions and use no scene tree. The last two take their tree
 * and helpers from WorldFixture and compare what was built with counts and positions known from
 * the shipped maps, so editing those maps can change the expected numbers.
 */
#include "engine/tiles/tile_set_loader.h"
#include "game/world/chunk_map_loader.h"
#include "game/core/screen_notifier.h"
#include "tests/game/world/world_fixture.h"

using namespace world_test;

TEST(TileSetLoader, AlternativesInheritAndOverride) {
  // A plain TEST has no fixture to set things up, so the tile set loader goes into the content
  // library before the first load.
  TileSetLoader::install(content());
  auto walls = ChunkMapLoader::load_tile_set(content(), "map/tilesets/walls");
  ASSERT_TRUE(walls);
  EXPECT_EQ(walls->get_tile_size(), Vector2i(32, 16));
  // Compares the handles, not the contents: a second load of one path must give back the same tile
  // set.
  EXPECT_EQ(ChunkMapLoader::load_tile_set(content(), "map/tilesets/walls"), walls);
  const TileData* base = walls->find_tile_data(0, {0, 0}, 0);
  const TileData* mirrored = walls->find_tile_data(0, {0, 0}, 1000);
  ASSERT_TRUE(base && mirrored);
  EXPECT_TRUE(base->get_custom_data("blood_R").as_bool());
  // Mirroring moves the wall to the other side, so the alternative turns the tile's blood_R off
  // and sets blood_L instead.
  EXPECT_FALSE(mirrored->get_custom_data("blood_R").as_bool());
  EXPECT_TRUE(mirrored->get_custom_data("blood_L").as_bool());
  EXPECT_TRUE(mirrored->get_flip_h());
  // Inherited: the see-through pointer, kept from the tile.
  EXPECT_EQ(mirrored->get_custom_data("invisible_tile").as_vector3i(), (Vector3i{0, 0, 0}));
  // Collision on physics layer 8 (bit 7), mirrored polygon of its own.
  EXPECT_EQ(base->get_collision_layer_bits(), 1u << 7);
  ASSERT_EQ(base->get_collision_polygons_count(0), 1);
  EXPECT_NE(base->get_collision_polygon_points(0, 0), mirrored->get_collision_polygon_points(0, 0));
  auto grass = ChunkMapLoader::load_tile_set(content(), "map/tilesets/grass");
  ASSERT_TRUE(grass && grass->get_atlas_source(1));
  EXPECT_EQ(grass->find_tile_data(1, {0, 0}, 0)->get_custom_data("grass_high_quality_id").as_int(), 2);
  EXPECT_EQ(grass->find_tile_data(1, {0, 0}, 0)->get_texture_origin(), Vector2i(-16, 0));
}

TEST(ChunkMapLoader, DecodesOnlyWellFormedData) {
  std::vector<uint32_t> out;
  // "AQAAAAIAAAA=" is the two numbers 1 and 2, uncompressed.
  EXPECT_TRUE(ChunkMapLoader::decode_layer_data("AQAAAAIAAAA=", "", 2, out));
  EXPECT_EQ(out, (std::vector<uint32_t>{1, 2}));
  // Two 32-bit numbers fill 8 bytes; a count of 3 would need 12, so the length check refuses it.
  EXPECT_FALSE(ChunkMapLoader::decode_layer_data("AQAAAAIAAAA=", "", 3, out));
  EXPECT_FALSE(ChunkMapLoader::decode_layer_data("AQAAAAIAAAA=", "zlib", 2, out));
  EXPECT_FALSE(ChunkMapLoader::decode_layer_data("AQ*AAAIAAAA=", "", 2, out));
  EXPECT_FALSE(ChunkMapLoader::decode_layer_data("AQAAAAIAAAA=", "gzip", 2, out));
  // Resolved from the folder of the first path: two ".." climb from map/modular_chunks/chunks to
  // map, and the rest is appended there.
  EXPECT_EQ(
      ChunkMapLoader::resolve_relative("map/modular_chunks/chunks/c.tmj", "../../tilesets/tiled/walls_0.tsj"),
      "map/tilesets/tiled/walls_0.tsj");
  // The first ".." already reaches the content root; climbing further yields an empty path.
  EXPECT_EQ(ChunkMapLoader::resolve_relative("map/c.tmj", "../../../etc/passwd"), "");
  std::string err;
  EXPECT_FALSE(ChunkMapLoader::from_json(parse_json(R"({"orientation": "isometric", "width": -3})").value(),
                                         "map/x.tmj", &err));
  EXPECT_FALSE(err.empty());
}

TEST_F(WorldFixture, ChunkSceneHasItsLayersCellsAndParts) {
  auto node = content().instantiate(chunk_scene("0_0"));
  auto* c = dynamic_cast<Chunk*>(node.get());
  ASSERT_TRUE(c);
  EXPECT_EQ(c->get_name(), "chunk_0_0");
  EXPECT_EQ(c->get_meta("chunk_key").as_string(), "0_0");
  Node* maps = c->get_node_or_null("tilemaps");
  ASSERT_TRUE(maps);
  // The children must stand in enum order, because the lines below pick layers by Chunk::WALL and
  // Chunk::FLOOR as child indices.
  for (int i = 0; i < Chunk::LAYER_COUNT; ++i)
    EXPECT_EQ(maps->get_child(i)->get_name(), Chunk::LAYER_NAMES[i]);
  auto* wall = dynamic_cast<TileMapLayer*>(maps->get_child(Chunk::WALL));
  auto* floor = dynamic_cast<TileMapLayer*>(maps->get_child(Chunk::FLOOR));
  EXPECT_EQ(floor->get_used_cells_count(), 64u * 64u);
  EXPECT_EQ(wall->get_used_cells_count(), 277u);
  // The -1 values leave source and atlas coordinates open, so only the alternative id filters: 103
  // of the 277 wall cells are mirrored.
  EXPECT_EQ(wall->get_used_cells_by_id(-1, {-1, -1}, 1000).size(), 103u);
  EXPECT_TRUE(wall->is_collision_enabled());
  EXPECT_TRUE(floor->is_in_group("tilemap_floor"));
  EXPECT_EQ(wall->get_light_mask(), 1u << 18);
  // Mirrored cells read the mirrored tile's data.
  Vector2i flipped = wall->get_used_cells_by_id(-1, {-1, -1}, 1000).front();
  EXPECT_TRUE(wall->get_cell_tile_data(flipped)->get_custom_data("blood_L").as_bool());
  // House parts and windows are placed as nodes for the parts built on them.
  Node* door = c->get_node_or_null("house_1/door");
  ASSERT_TRUE(door);
  EXPECT_EQ(door->get_meta("scene").as_string(), "map/door/door");
  EXPECT_EQ(dynamic_cast<Node2D*>(door)->get_position(), Vector2(264 - 376, (264 + 376) / 2));
  EXPECT_TRUE(c->has_node("tilemaps/windows/house_1_window1"));
  ASSERT_TRUE(c->get_notifier());
  // With 32x16 tiles, 64x64 cells form a diamond 2048 wide and 1024 high, x from -1024 to 1024;
  // the rect adds 128 on each side.
  EXPECT_EQ(c->get_notifier()->get_rect(), Rect2(-1152, -128, 2304, 1280));
}

TEST_F(WorldFixture, WorldSceneHoldsEveryChunkAtItsPlace) {
  auto world = tree.instantiate(WorldScene::SCENE_PATH);
  ASSERT_TRUE(world);
  EXPECT_TRUE(world->is_in_group("world"));
  Node* chunks = world->get_node_or_null("chunks");
  ASSERT_TRUE(chunks);
  EXPECT_EQ(chunks->get_child_count(), 105);
  auto* c = dynamic_cast<Chunk*>(chunks->get_node_or_null("chunk_-19_-4"));
  ASSERT_TRUE(c);
  // Isometric placement: x is (-19 + 4) * 1024 = -15360 and y is (-19 - 4) * 512 = -11776.
  EXPECT_EQ(c->get_position(), Vector2(-15360, -11776));
  EXPECT_EQ(world->get_node_or_null("SpawnPoints")->get_child_count(), 8);
  // Ownership moves to the tree here; w and c stay usable as plain pointers until the world is
  // freed.
  Node* w = tree.get_root()->add_child_node(std::move(world));
  tree.advance_frames(2);
  EXPECT_EQ(tree.get_node_count_in_group("chunk"), 105u);
  EXPECT_EQ(tree.get_node_count_in_group("spawn_point"), 8u);
  EXPECT_EQ(global->get_tilemap_layers("wall_layers").size(), 105u);
  // The chunk key of a point in a chunk names that chunk.
  EXPECT_EQ(Global::world_position_to_chunk_key(c->get_position() + Vector2(0, 512)), "-19_-4");
  w->queue_free();
  tree.advance_frames(1);
}
