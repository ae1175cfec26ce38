#include <cstdlib>

#include "engine/backend/canvas_renderer.h"
#include "engine/canvas/point_light_2d.h"
#include "engine/canvas/shader_material.h"
#include "engine/canvas/viewport.h"
#include "engine/core/class_info.h"
#include "engine/io/image.h"
#include "game/vegetation/sway_area.h"
#include "game/vegetation/tree_area.h"
#include "game/world/tile_register.h"
#include "tests/engine/backend/xvfb_display.h"
#include "tests/game/world/world_fixture.h"

using namespace world_test;

namespace {
// A forest chunk of the highway: trees, grass and flowers.
constexpr const char* FOREST = "-8_-2";
constexpr int FOREST_X = -8, FOREST_Y = -2;

Vector2 middle(const Chunk* c) { return c->get_position() + Vector2(0, 512); }

// Rain as the vegetation asks for it: the first "weather_system".
class RainingSky : public Node {
  HT_OBJECT(RainingSky, Node)
 public:
  RainingSky() : Node("sky") { add_to_group("weather_system"); }
  static void _bind_members(ClassInfo& info) { info.bind_method("is_raining", &RainingSky::is_raining); }
  bool is_raining() const { return true; }
};

SwayArea* sway_of(const NodeRef<Node>& piece) {
  return piece ? piece->find_child_of_type<SwayArea>() : nullptr;
}
double skew_of(const NodeRef<Node>& piece) {
  SwayArea* a = sway_of(piece);
  return a && a->get_sway_material() ? a->get_sway_material()->get_shader_parameter(SwayArea::SKEW) : 0.0;
}
}  // namespace

// Every marker of a shown chunk becomes a piece of its own that sways apart
// from the others; the trees among them join "grass".
TEST_F(WorldFixture, AShownChunkFillsItsGrassMarkersWithSwayingVegetation) {
  settings->save_setting("gameplay", "high_quality_grass", true);
  Chunk* c = add_chunk(FOREST, FOREST_X, FOREST_Y);
  look_at(middle(c));
  ASSERT_GT(frames_until([&] { return c->is_fully_shown(); }), 0);
  tree.advance_frames(2);
  const auto& pieces = c->high_quality_grass_instances;
  ASSERT_GT(pieces.size(), 50u);
  size_t loaded = 0, trees = 0;
  std::vector<double> before;
  for (const auto& p : pieces) {
    SwayArea* a = sway_of(p);
    loaded += a && a->is_loaded() && a->get_sway_material();
    trees += dynamic_cast<TreeArea*>(a) != nullptr;
    before.push_back(skew_of(p));
  }
  EXPECT_EQ(loaded, pieces.size());
  EXPECT_GT(trees, 0u);
  EXPECT_EQ(tree.get_node_count_in_group("grass"), trees);
  // A small window: the camera shows part of the chunk.
  Viewport::of(&tree)->set_window_size({640, 360});
  tree.advance_frames(10);
  // Those the camera shows sway; the others are not drawn until it does.
  size_t seen = 0, moved = 0;
  const Rect2 view = Viewport::of(&tree)->get_visible_world_rect().grow(VegetationEnvironment::VIEW_MARGIN);
  for (size_t i = 0; i < pieces.size(); ++i) {
    auto* piece = dynamic_cast<Node2D*>(pieces[i].get());
    bool in_view = view.has_point(piece->get_global_position());
    EXPECT_EQ(piece->is_visible(), in_view);
    if (!in_view) continue;
    ++seen;
    moved += std::abs(skew_of(pieces[i]) - before[i]) > 1e-6;
  }
  EXPECT_GT(seen, 20u);
  EXPECT_LT(seen, pieces.size());
  EXPECT_GT(moved, seen * 9 / 10);
  // The materials are the pieces' own.
  EXPECT_NE(sway_of(pieces[0])->get_sway_material(), sway_of(pieces[1])->get_sway_material());
}

struct MaskCase {
  Chunk::Layer layer;
  uint32_t mask;
};

// The wall layer's start-up gives the layers their light masks, bits counted
// from 0; the house lamps reach walls, props, floors and bodies, the street
// lamps grass, floors and bodies.
TEST_F(WorldFixture, WallLayerStartUpSetsTheLightMasksThatTheLampsReach) {
  Chunk* c = add_chunk("0_0", 0, 0);
  tree.advance_frames(1);
  ASSERT_TRUE(dynamic_cast<TileRegister*>(c->get_layer(Chunk::WALL)));
  const MaskCase cases[] = {
      {Chunk::WALL, 1u << 18}, {Chunk::FLOOR, 1u << 19}, {Chunk::GRASS, 1u << 17}, {Chunk::PROPS, 1u << 18}};
  for (const MaskCase& m : cases) EXPECT_EQ(c->get_layer(m.layer)->get_light_mask(), m.mask) << m.layer;
  const uint32_t wall = 1u << 18, floor = 1u << 19, grass = 1u << 17, bodies = 1u;
  auto first_light = [&](const char* group) -> PointLight2D* {
    for (Node* n : tree.get_nodes_in_group(group))
      if (auto* l = dynamic_cast<PointLight2D*>(n)) return l;
    return nullptr;
  };
  PointLight2D* window = first_light("light_window");
  PointLight2D* street = first_light("light_floor");
  ASSERT_TRUE(window && street);
  EXPECT_TRUE(window->affects(wall) && window->affects(floor) && window->affects(bodies));
  EXPECT_FALSE(window->affects(grass));
  EXPECT_TRUE(street->affects(grass) && street->affects(floor) && street->affects(bodies));
  EXPECT_FALSE(street->affects(wall));
}

// On its own the start-up hides the layers it knows, skips missing ones and
// leaves the frames and blood alone.
TEST_F(WorldFixture, WallLayerStartUpSkipsMissingSiblings) {
  auto holder = std::make_unique<Node2D>("tilemaps");
  auto* wall = holder->create_child<TileRegister>("wall_layer");
  auto* floor = holder->create_child<TileMapLayer>("floor_layer");
  auto* frames = holder->create_child<TileMapLayer>("frames_layer");
  auto* blood = holder->create_child<TileMapLayer>("blood_layer");
  tree.get_root()->add_child_node(std::move(holder));
  EXPECT_FALSE(wall->is_visible());
  EXPECT_FALSE(floor->is_visible());
  EXPECT_TRUE(frames->is_visible());
  EXPECT_TRUE(blood->is_visible());
  EXPECT_EQ(wall->get_light_mask(), TileRegister::WALL_LIGHT_MASK);
  EXPECT_EQ(floor->get_light_mask(), TileRegister::FLOOR_LIGHT_MASK);
  EXPECT_EQ(frames->get_light_mask(), 1u);
}

// A look at the forest: the grass and trees stand where their markers were
// and lean with the wind from one moment to the next.
TEST_F(WorldFixture, ScreenshotShowsVegetationSwayingInAChunk) {
  XvfbDisplay x;
  if (!x.ok()) GTEST_SKIP() << "Xvfb not available";
  constexpr int W = 480, H = 320;
  settings->save_setting("gameplay", "high_quality_grass", true);
  Chunk* c = add_chunk(FOREST, FOREST_X, FOREST_Y);
  look_at(middle(c));
  ASSERT_GT(frames_until([&] { return c->is_fully_shown(); }), 0);
  // Close on the thickest clump, in the rain (the widest sway).
  tree.get_root()->create_child<RainingSky>();
  Vector2 at = middle(c);
  size_t best = 0;
  for (const auto& p : c->high_quality_grass_instances) {
    auto* n = dynamic_cast<Node2D*>(p.get());
    if (!n) continue;
    size_t near = 0;
    for (const auto& q : c->high_quality_grass_instances)
      if (auto* m = dynamic_cast<Node2D*>(q.get()); m && m->get_global_position().distance_to(n->get_global_position()) < 90)
        ++near;
    if (near > best) best = near, at = n->get_global_position();
  }
  look_at(at + Vector2(0, -24));
  camera->set_zoom({2, 2});
  Viewport::of(&tree)->set_window_size({W, H});
  tree.advance_frames(2);
  CanvasRenderer r;
  auto first = r.render_to_image(tree, {W, H});
  ASSERT_TRUE(first);
  tree.advance(0.5);
  auto second = r.render_to_image(tree, {W, H});
  ASSERT_TRUE(second);
  if (const char* dir = std::getenv("HT_BUILD_DIR")) {
    first->save_png(std::string(dir) + "/vegetation_sway_1.png");
    second->save_png(std::string(dir) + "/vegetation_sway_2.png");
  }
  int changed = 0;
  for (int y = 0; y < H; ++y)
    for (int xx = 0; xx < W; ++xx) {
      Color a = first->get_pixel(xx, y), b = second->get_pixel(xx, y);
      changed += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 0.05f;
    }
  // The plants moved; the ground and walls did not.
  EXPECT_GT(changed, 100);
  EXPECT_LT(changed, W * H / 4);
}

// The plants come out a batch a frame; leaving the screen halfway puts
// every flat tile back and leaves no plant behind.
TEST_F(WorldFixture, VegetationComesOutABatchAFrameAndAnExitMidwayRestoresTheFlatTiles) {
  settings->save_setting("gameplay", "high_quality_grass", true);
  Chunk* c = add_chunk(FOREST, FOREST_X, FOREST_Y);
  TileMapLayer* grass = c->get_layer(Chunk::GRASS);
  const size_t cells = grass->get_used_cells_count();
  size_t markers = 0;
  for (Vector2i cell : grass->get_used_cells())
    markers += grass->get_cell_tile_data(cell)->get_custom_data("grass_high_quality").as_bool();
  ASSERT_GT(markers, Chunk::GRASS_PIECES_PER_FRAME);
  look_at(middle(c));
  ASSERT_GE(frames_until([&] { return !c->high_quality_grass_instances.empty(); }), 0);
  EXPECT_EQ(c->high_quality_grass_instances.size(), Chunk::GRASS_PIECES_PER_FRAME);
  EXPECT_EQ(grass->get_used_cells_count(), cells - Chunk::GRASS_PIECES_PER_FRAME);
  // Leaving before the next batch.
  look_away();
  tree.advance_frames(3);
  EXPECT_TRUE(c->high_quality_grass_instances.empty());
  EXPECT_EQ(grass->get_used_cells_count(), cells);
  EXPECT_EQ(tree.get_node_count_in_group("grass"), 0u);
  // Back on screen: the whole set, once.
  look_at(middle(c));
  ASSERT_GT(frames_until([&] { return c->is_fully_shown(); }), 0);
  EXPECT_EQ(c->high_quality_grass_instances.size(), markers);
  EXPECT_EQ(grass->get_used_cells_count(), cells - markers);
}
