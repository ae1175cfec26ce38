/*
 * Checks tile layers from the ground up: the projection between cells and positions, storage and
 * lookup of cells, scenes placed by cells, collision shapes, loading a tile set from JSON text,
 * and how a tile's picture fits its diamond. A cell names a source, atlas coordinates and an
 * alternative, which lead through the tile set to the tile's data or to a scene. Plain cells read
 * back at once, while the node of a scene cell appears or goes when a frame is advanced.
 */
#include "engine/tiles/tile_map_layer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "engine/canvas/canvas_frame.h"
#include "engine/core/scene_tree.h"
#include "engine/io/image.h"

using namespace engine;

namespace {

// Source 0 is an atlas whose tile (1, 0) is flammable and whose tile (0, 0) has an alternative
// 1000 without custom data of its own. Source 1 makes a bare node through a factory, so the tests
// need no real scene. Custom data layers are numbered in the order they are added, which makes
// layer id 0 the flammable one.
std::shared_ptr<TileSet> make_set() {
  auto set = std::make_shared<TileSet>();
  set->add_custom_data_layer("flammable", VariantType::BOOL);
  set->add_custom_data_layer("SFX", VariantType::STRING);
  set->add_custom_data_layer("door_open", VariantType::VECTOR2I);
  auto atlas = std::make_unique<TileSetAtlasSource>();
  atlas->create_tile({0, 0});
  atlas->create_tile({1, 0});
  atlas->create_alternative_tile({0, 0}, 1000);
  atlas->get_tile_data({1, 0}, 0)->set_custom_data_by_layer_id(0, true);
  set->add_source(std::move(atlas), 0);
  auto scenes = std::make_unique<TileSetScenesCollectionSource>();
  int id = scenes->create_scene_tile("map/placemente/bear_trap/bear_trap", 1);
  scenes->set_scene_tile_factory(id, [] { return std::make_unique<Node2D>("bear_trap"); });
  set->add_source(std::move(scenes), 1);
  return set;
}

TEST(IsoCell, CentresAndCornersFollowTheProjection) {
  struct Case {
    // For 32 x 16 tiles the centre of cell (i, j) is ((i - j) * 16, (i + j) * 8 + 8): cell (64, 0)
    // gives (1024, 520). These are whole numbers that a float holds exactly, so the test can
    // compare with plain equality.
    Vector2i cell;
    Vector2 centre;
  } cases[] = {{{0, 0}, {0, 8}},    {{1, 0}, {16, 16}},     {{0, 1}, {-16, 16}},
               {{-1, -1}, {0, -8}}, {{64, 0}, {1024, 520}}, {{-64, 64}, {-2048, 8}}};
  for (const auto& c : cases) {
    EXPECT_EQ(IsoCell::to_local(c.cell), c.centre) << c.cell.to_string();
    EXPECT_EQ(IsoCell::to_cell(c.centre), c.cell) << c.cell.to_string();
  }
}

TEST(IsoCell, EveryCellOfAChunkRoundTripsAtBordersAndNegativeCoordinates) {
  // Game chunks of 64 x 64 cells around the origin, including negative ones.
  for (Vector2i chunk : {Vector2i{0, 0}, Vector2i{-1, -1}, Vector2i{-1, 0}, Vector2i{3, -2}}) {
    for (int j = 0; j < 64; ++j)
      for (int i = 0; i < 64; ++i) {
        Vector2i cell{chunk.x * 64 + i, chunk.y * 64 + j};
        ASSERT_EQ(IsoCell::to_cell(IsoCell::to_local(cell)), cell);
        // The top corner belongs to the cell; just above it is the cell up-left of it.
        Vector2 top{float((cell.x - cell.y) * 16), float((cell.x + cell.y) * 8)};
        ASSERT_EQ(IsoCell::to_cell(top), cell);
        // Going up by 0.25 lowers both cell axes by 0.25 / 16. From the corner of cell (0, 0) each
        // becomes about -0.016, which has to round down to -1; cutting off the fraction would
        // leave the point in cell (0, 0).
        ASSERT_EQ(IsoCell::to_cell(top - Vector2(0, 0.25f)), (Vector2i{cell.x - 1, cell.y - 1}));
      }
  }
}

// Cell coordinates by power-of-two tile sizes are worked out without
// dividing: they must be the very numbers a division gives, also for odd
// sizes, tiny, huge, negative, infinite and NaN coordinates.
TEST(IsoCell, CellSpaceIsTheQuotientToTheLastBit) {
  const float inf = std::numeric_limits<float>::infinity();
  // The fixed seed gives the same random points on each run, so a failure can be repeated.
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> spread(-1e4f, 1e4f);
  std::vector<Vector2> points{{0, 0},     {-0.0f, 0},   {1e-30f, -1e-45f}, {3.4e38f, -3.4e38f},
                              {inf, -inf}, {NAN, 1.5f}, {0.1f, -7.77f}};
  for (int k = 0; k < 500; ++k) points.push_back({spread(rng), spread(rng)});
  for (Vector2i tile : {Vector2i{32, 16}, Vector2i{64, 32}, Vector2i{1, 1}, Vector2i{1 << 30, 2}, Vector2i{30, 15},
                        Vector2i{-32, 16}})
    for (Vector2 p : points) {
      double u, v;
      IsoCell::to_cell_space(p, tile, u, v);
      // The coordinates are widened to double before the division and the terms keep this order,
      // since the results have to match in each bit and not just nearly.
      double a = double(p.x) / tile.x, b = double(p.y) / tile.y;
      double eu = a + b, ev = b - a;
      // Compared as bytes, because == would call two equal NaNs different and would let -0 pass
      // for 0.
      ASSERT_EQ(std::memcmp(&u, &eu, sizeof u), 0) << p.to_string() << " " << tile.to_string();
      ASSERT_EQ(std::memcmp(&v, &ev, sizeof v), 0) << p.to_string() << " " << tile.to_string();
    }
}

TEST(TileMapLayer, CellsAcrossStorageChunkBordersReadBack) {
  TileMapLayer layer;
  layer.set_tile_set(make_set());
  // The cells lie on both sides of multiples of 16 (15 and 16, -16 and -17) and around 0, where
  // splitting a negative coordinate into block and offset goes wrong if it rounds toward zero.
  const Vector2i cells[] = {{15, 15}, {16, 16}, {-1, -1}, {-16, 0}, {-17, 5}, {0, -1}};
  for (Vector2i c : cells) layer.set_cell(c, 0, {1, 0}, 0);
  layer.set_cell({3, 3}, 0, {0, 0}, 1000);
  EXPECT_EQ(layer.get_used_cells_count(), 7u);
  for (Vector2i c : cells) {
    EXPECT_EQ(layer.get_cell_source_id(c), 0);
    EXPECT_EQ(layer.get_cell_atlas_coords(c), Vector2i(1, 0));
    EXPECT_EQ(layer.get_cell_alternative_tile(c), 0);
    ASSERT_NE(layer.get_cell_tile_data(c), nullptr);
    EXPECT_TRUE(layer.get_cell_tile_data(c)->get_custom_data("flammable").as_bool());
  }
  EXPECT_EQ(layer.get_used_cells_by_id(0, {0, 0}, 1000), std::vector<Vector2i>{Vector2i(3, 3)});
  // Unset custom data reads the layer type's default; an unknown name reads nil.
  const TileData* alt = layer.get_cell_tile_data({3, 3});
  EXPECT_EQ(alt->get_custom_data("SFX"), Variant(std::string()));
  EXPECT_EQ(alt->get_custom_data("door_open"), Variant(Vector2i()));
  EXPECT_TRUE(alt->get_custom_data("nope").is_nil());

  layer.erase_cell({16, 16});
  // A source id of -1 empties the cell, just as erase_cell does.
  layer.set_cell({-1, -1}, -1);
  EXPECT_EQ(layer.get_cell_source_id({16, 16}), -1);
  EXPECT_EQ(layer.get_cell_atlas_coords({-1, -1}), Vector2i(-1, -1));
  EXPECT_EQ(layer.get_cell_tile_data({-1, -1}), nullptr);
  EXPECT_EQ(layer.get_used_cells().size(), 5u);
  // Left are (15, 15), (-16, 0), (-17, 5), (0, -1) and (3, 3). They span x -17 to 15 and y -1 to
  // 15 with both ends counted, hence 33 by 17; the erased (16, 16) no longer stretches the
  // rectangle.
  EXPECT_EQ(layer.get_used_rect(), (CellRect{{-17, -1}, {33, 17}}));
}

TEST(TileMapLayer, ParkedLayerAnswersNoCellInsteadOfNaN) {
  SceneTree tree;
  auto* layer = tree.get_root()->create_child<TileMapLayer>("wall_layer");
  layer->set_tile_set(make_set());
  layer->set_position({100, 50});
  ASSERT_EQ(layer->world_to_map({100, 58}), Vector2i(0, 0));
  // A zero scale squashes the layer to a point and has no inverse, so no world position can be led
  // back to a cell.
  layer->set_scale({0, 0});
  EXPECT_TRUE(layer->is_parked());
  EXPECT_FALSE(layer->world_to_map({100, 58}).has_value());
  layer->set_scale({1, 1});
  // The transform can be inverted again here, so now it is the input alone that must be turned
  // away.
  EXPECT_FALSE(layer->world_to_map({NAN, 0}).has_value());
  EXPECT_FALSE(layer->world_to_map({INFINITY, 0}).has_value());
}

TEST(TileMapLayer, SceneCellPlacesItsNodeAtTheEndOfTheFrameAndErasingFreesIt) {
  SceneTree tree;
  auto* layer = tree.get_root()->create_child<TileMapLayer>("floor_object_layer");
  layer->set_tile_set(make_set());
  // With a scenes source the last argument is the id of the scene tile, 1 as created in make_set.
  layer->set_cell({2, -3}, 1, {0, 0}, 1);
  EXPECT_EQ(layer->get_scene_node({2, -3}), nullptr);
  EXPECT_EQ(layer->get_cell_tile_data({2, -3}), nullptr);
  tree.advance_frames(1);
  auto* trap = dynamic_cast<Node2D*>(layer->get_scene_node({2, -3}));
  ASSERT_NE(trap, nullptr);
  EXPECT_EQ(trap->get_parent(), layer);
  // By the projection cell (2, -3) is centred on (5 * 16, -1 * 8 + 8), which is (80, 0).
  EXPECT_EQ(trap->get_position(), layer->map_to_local({2, -3}));
  EXPECT_EQ(layer->local_to_map(trap->get_position()), Vector2i(2, -3));
  // The plain pointer dangles once the node is freed; the Ref can still be asked afterwards
  // whether the node exists.
  Ref<Node> ref(trap);
  layer->erase_cell({2, -3});
  tree.advance_frames(1);
  EXPECT_FALSE(ref.is_valid());
  // Set and erased within one frame: nothing is placed.
  layer->set_cell({5, 5}, 1, {0, 0}, 1);
  layer->erase_cell({5, 5});
  tree.advance_frames(1);
  EXPECT_EQ(layer->get_child_count(), 0);
}

TEST(TileData, ConcaveCollisionPolygonSplitsIntoConvexPiecesOnTheLayersBits) {
  TileSet set;
  set.add_physics_layer();
  set.set_physics_layer_collision_layer(0, 1u << 7);
  auto atlas = std::make_unique<TileSetAtlasSource>();
  atlas->create_tile({0, 0});
  // The pointer stays good when the atlas is moved into the set: the move hands over ownership and
  // leaves the tile where it is.
  TileData* d = atlas->get_tile_data({0, 0}, 0);
  set.add_source(std::move(atlas));
  d->add_collision_polygon(0, {{0, 0}, {10, 0}, {10, 10}, {5, 3}, {0, 10}});  // an arrow: concave
  EXPECT_EQ(d->get_collision_layer_bits(), 1u << 7);
  // The notch at (5, 3) needs three pieces. A single cut from it to (0, 0) or (10, 0) leaves a
  // part that is still concave; cutting to both gives three triangles.
  EXPECT_EQ(d->get_collision_shapes().size(), 3u);
  set.set_physics_layer_collision_layer(0, 1u << 3);
  // The layer's bits were changed after the polygon was added, and the tile's shapes must report
  // the new ones.
  EXPECT_EQ(d->get_collision_shapes()[0].layer, 1u << 3);
}

}  // namespace

#include "engine/core/log.h"
#include "engine/tiles/tile_set_loader.h"

namespace {

TEST(TileSetLoader, ReadsTheGeneratorsFormatAndSkipsBadTiles) {
  const char* text = R"({"name": "doors", "tile_shape": "isometric", "tile_size": [32, 16],
    "custom_data_layers": [{"name": "door_open", "type": "Vector3i"}, {"name": "SFX", "type": "String"}],
    "sources": [
      {"id": 0, "kind": "atlas", "texture": "map/tilesets/doors_0.png", "region_size": [32, 72],
       "texture_offset": [0, 4],
       "tiles": [
        {"atlas": [0, 0], "custom_data": {"door_open": [1, 0, 0], "SFX": "house"},
         "collision": [{"layer": 8, "polygon": [[0, -8], [16, 0], [0, 8], [-16, 0]]}], "navigation": true,
         "alternatives": [{"id": 0}, {"id": 1000, "flip_h": true, "custom_data": {"door_open": [1, 0, 1000]}}]},
        {"atlas": [1, 0], "collision": [{"layer": 8, "polygon": "oops"}]}]},
      {"id": 1, "kind": "scenes", "scenes": [{"id": 1, "scene": "map/placemente/bear_trap/bear_trap"}]}]})";
  // Set up before the parse so that it catches what the parse reports.
  LogCapture logs;
  auto set = TileSetLoader::parse(text, "map/tilesets/doors.tileset.json");
  ASSERT_NE(set, nullptr);
  const TileData* d = set->find_tile_data(0, {0, 0}, 0);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->get_custom_data("door_open"), Variant(Vector3i{1, 0, 0}));
  // Layer numbers in the text count from 1, so layer 8 is bit 7.
  EXPECT_EQ(d->get_collision_layer_bits(), 1u << 7);
  EXPECT_EQ(d->get_texture_origin(), Vector2i(0, 4));
  EXPECT_TRUE(d->get_navigation_layer_bits() & 1u);
  // Alternative 1000 states only its flip and door_open. What it leaves out, SFX and the
  // collision, comes from tile (0, 0).
  const TileData* alt = set->find_tile_data(0, {0, 0}, 1000);
  ASSERT_NE(alt, nullptr);
  EXPECT_TRUE(alt->get_flip_h());
  EXPECT_EQ(alt->get_custom_data("door_open"), Variant(Vector3i{1, 0, 1000}));
  EXPECT_EQ(alt->get_custom_data("SFX"), Variant(std::string("house")));  // inherited
  EXPECT_EQ(alt->get_collision_layer_bits(), 1u << 7);
  // A polygon that cannot be read drops the whole tile (1, 0) with a single error, while the rest
  // of the set still loads. The errors are counted before the array text is parsed below, so the
  // count covers this parse alone.
  EXPECT_EQ(set->find_tile_data(0, {1, 0}, 0), nullptr);
  EXPECT_EQ(logs.count(LogLevel::Error), 1u);
  ASSERT_NE(set->get_scenes_source(1), nullptr);
  EXPECT_EQ(set->get_scenes_source(1)->get_scene_tile_scene(1), "map/placemente/bear_trap/bear_trap");
  EXPECT_EQ(TileSetLoader::parse("[1, 2]", "x"), nullptr);
}

}  // namespace

namespace {
// Two 32x16 tiles: an opaque diamond, clear around it; and a full rectangle.
std::shared_ptr<Image> diamond_and_block() {
  auto img = Image::create(64, 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 32; ++x) {
      // Measured from pixel centres, hence the 0.5. Pixel (0, 0) gives 15.5 / 16 + 7.5 / 8, about
      // 1.91, and is left clear; pixel (16, 8) gives about 0.09 and is painted.
      float dx = std::abs(float(x) + 0.5f - 16) / 16, dy = std::abs(float(y) + 0.5f - 8) / 8;
      if (dx + dy < 1) img->set_pixel(x, y, Color(1, 0, 0, 1));
      img->set_pixel(32 + x, y, Color(0, 0, 1, 1));
    }
  return img;
}
}  // namespace

// The fit of a tile in its diamond is worked out once per source and picture,
// and every layer drawing from the source gets what a first look would.
TEST(TileMapLayer, DiamondFitsAreSharedByTheLayersOfASourceAndFollowItsPicture) {
  auto set = std::make_shared<TileSet>();
  set->set_tile_size({32, 16});
  auto owned = std::make_unique<TileSetAtlasSource>();
  // Kept because add_source takes the ownership below; the atlas then lives in the set, which this
  // test holds to its end.
  TileSetAtlasSource* atlas = owned.get();
  auto texture = Texture::from_image(diamond_and_block(), "tiles.png");
  atlas->set_texture(texture);
  atlas->set_texture_region_size({32, 16});
  atlas->create_tile({0, 0});
  atlas->create_tile({1, 0});
  set->add_source(std::move(owned), 0);
  Rect2 diamond = atlas->get_tile_texture_region({0, 0}), block = atlas->get_tile_texture_region({1, 0});
  EXPECT_TRUE(atlas->get_diamond_fit(diamond).clear_outside);
  EXPECT_TRUE(atlas->get_diamond_fit(diamond).opaque_inside);
  EXPECT_FALSE(atlas->get_diamond_fit(block).clear_outside);

  SceneTree tree;
  std::vector<TileMapLayer*> layers;
  for (const char* name : {"a", "b"}) {
    auto* layer = tree.get_root()->create_child<TileMapLayer>(name);
    layer->set_tile_set(set);
    for (int i = 0; i < 4; ++i) layer->set_cell({i, 0}, 0, {0, 0});
    layers.push_back(layer);
  }
  // Yields one flag for each batch of quads drawn. The four cells of a layer go out as one batch,
  // so two layers give two flags. They are copied out because the frame ends with the call.
  auto diamond_batches = [&] {
    CanvasFrame frame = build_canvas_frame(tree);
    std::vector<bool> out;
    for (const DrawCommand& c : frame.commands.commands())
      if (c.kind == DrawCommand::Kind::QUADS) out.push_back(c.quads->diamonds);
    return out;
  };
  EXPECT_EQ(diamond_batches(), (std::vector<bool>{true, true}));
  // A hole inside the diamond: no longer opaque, for every layer.
  auto holed = diamond_and_block();
  holed->set_pixel(16, 8, Color(1, 0, 0, 0));
  // The texture stays the same object and only its picture changes, so a fit remembered from the
  // old picture must not be used again.
  texture->set_image(holed);
  // Pixel (16, 8) is inside the diamond, so the surroundings are still clear; losing the opaque
  // inside is enough to turn diamond drawing off.
  EXPECT_TRUE(atlas->get_diamond_fit(diamond).clear_outside);
  EXPECT_FALSE(atlas->get_diamond_fit(diamond).opaque_inside);
  EXPECT_EQ(diamond_batches(), (std::vector<bool>{false, false}));
}
