#include <gtest/gtest.h>

#include "engine/backend/canvas_renderer.h"
#include "engine/canvas/camera_2d.h"
#include "engine/core/scene_tree.h"
#include "engine/io/image.h"
#include "engine/io/texture.h"
#include "engine/tiles/tile_map_layer.h"
#include "engine/tiles/tile_set.h"
#include "engine/tiles/tile_set_atlas_source.h"
#include "tests/engine/backend/xvfb_display.h"

using namespace engine;

namespace {
// Two 32x16 tiles side by side: opaque diamonds (a checker so misplaced
// texels show) or, when `soft`, the same with a half-clear pixel inside.
std::shared_ptr<Texture> diamond_atlas(bool soft) {
  auto img = Image::create(64, 16);
  for (int t = 0; t < 2; ++t)
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 32; ++x) {
        float dx = std::abs(float(x) + 0.5f - 16) / 16, dy = std::abs(float(y) + 0.5f - 8) / 8;
        Color c = ((x + y) % 2) ? Color(0.9f, 0.3f * float(t + 1), 0.2f, 1) : Color(0.2f, 0.4f, 0.8f, 1);
        img->set_pixel(t * 32 + x, y, dx + dy < 1 ? c : Color(0, 0, 0, 0));
      }
  if (soft) img->set_pixel(16, 8, Color(1, 1, 1, 0.5f));
  return Texture::from_image(img, "diamonds.png");
}

std::shared_ptr<TileSet> tile_set(std::shared_ptr<Texture> tex) {
  auto set = std::make_shared<TileSet>();
  set->set_tile_size({32, 16});
  auto atlas = std::make_unique<TileSetAtlasSource>();
  atlas->set_texture(std::move(tex));
  atlas->set_texture_region_size({32, 16});
  atlas->create_tile({0, 0});
  atlas->create_tile({1, 0});
  set->add_source(std::move(atlas), 0);
  return set;
}

// The same cells drawn one rectangle each, blended, in the layer's order.
class ReferenceFloor : public Node2D {
 public:
  std::shared_ptr<Texture> tex;
  std::vector<Vector2i> cells;
  void _draw(DrawList& list) const override {
    auto sorted = cells;
    std::sort(sorted.begin(), sorted.end(), [](Vector2i a, Vector2i b) {
      return a.x + a.y != b.x + b.y ? a.x + a.y < b.x + b.y : a.x < b.x;
    });
    for (Vector2i c : sorted) {
      Vector2 centre = IsoCell::to_local(c);
      list.add_texture_rect(tex, Rect2(centre.x - 16, centre.y - 8, 32, 16),
                            Rect2(float(((c.x + c.y) & 1) * 32), 0, 32, 16));
    }
  }
};

struct Shot {
  std::shared_ptr<Image> image;
  int draw_calls = 0;
};

Shot render_floor(bool reference, bool soft, Vector2 camera) {
  SceneTree tree;
  auto tex = diamond_atlas(soft);
  std::vector<Vector2i> cells;
  // Forty by forty cells: several layer chunks.
  for (int i = -4; i < 36; ++i)
    for (int j = -20; j < 20; ++j) cells.push_back({i, j});
  if (reference) {
    auto* f = tree.get_root()->create_child<ReferenceFloor>();
    f->tex = tex;
    f->cells = cells;
  } else {
    auto* layer = tree.get_root()->create_child<TileMapLayer>("floor");
    layer->set_tile_set(tile_set(tex));
    for (Vector2i c : cells) layer->set_cell(c, 0, {(c.x + c.y) & 1, 0});
  }
  auto* cam = tree.get_root()->create_child<Camera2D>("cam");
  cam->set_position(camera);
  cam->make_current();
  CanvasRenderer r;
  Shot s;
  s.image = r.render_to_image(tree, {320, 200});
  s.draw_calls = r.get_draw_calls();
  return s;
}
}  // namespace

// Many tiles of one texture are one draw call (two when some need blending), and drawing them as opaque
// diamonds (or blended, when their alpha asks for it) gives exactly the
// pixels of one blended rectangle per tile, at whole and fractional camera
// positions alike.
TEST(TileBatching, OneDrawCallAndTheSamePixelsAsOneRectPerTile) {
  XvfbDisplay& x = XvfbDisplay::shared();
  if (!x.ok()) GTEST_SKIP() << "Xvfb not available";
  struct Case {
    bool soft;
    Vector2 camera;
    int draw_calls;  // the soft tile goes blended, its neighbour not
  } cases[] = {{false, {256, 0}, 1},
               {false, {256.3f, 0.7f}, 1},
               {false, {255.5f, 10.5f}, 1},
               {true, {256.3f, 0.7f}, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "soft " << c.soft << " camera " << c.camera.x << "," << c.camera.y);
    Shot layer = render_floor(false, c.soft, c.camera);
    Shot ref = render_floor(true, c.soft, c.camera);
    ASSERT_TRUE(layer.image && ref.image);
    EXPECT_EQ(layer.draw_calls, c.draw_calls);
    int differ = 0;
    for (size_t i = 0; i < layer.image->data().size(); ++i)
      differ += layer.image->data()[i] != ref.image->data()[i];
    EXPECT_EQ(differ, 0);
  }
}

// The renderer keeps drawn floors between frames: a changed cell, a
// removed one and new pixels in the tile texture all show in the next
// frame exactly as a renderer seeing the floor for the first time draws it.
TEST(TileBatching, AChangedFloorShowsInTheNextFrameAsIfDrawnAfresh) {
  XvfbDisplay& x = XvfbDisplay::shared();
  if (!x.ok()) GTEST_SKIP() << "Xvfb not available";
  SceneTree tree;
  auto tex = diamond_atlas(false);
  auto* layer = tree.get_root()->create_child<TileMapLayer>("floor");
  layer->set_tile_set(tile_set(tex));
  for (int i = -4; i < 36; ++i)
    for (int j = -20; j < 20; ++j) layer->set_cell({i, j}, 0, {(i + j) & 1, 0});
  auto* cam = tree.get_root()->create_child<Camera2D>("cam");
  cam->set_position({256, 0});
  cam->make_current();
  CanvasRenderer kept;
  auto same_as_fresh = [&] {
    auto shot = kept.render_to_image(tree, {320, 200});
    CanvasRenderer fresh;
    auto want = fresh.render_to_image(tree, {320, 200});
    return shot && want && shot->data() == want->data();
  };
  ASSERT_TRUE(same_as_fresh());
  layer->set_cell({16, 0}, 0, {0, 0});
  layer->set_cell({17, 0}, 0, {0, 0});
  layer->erase_cell({16, -2});
  EXPECT_TRUE(same_as_fresh());
  auto img = std::make_shared<Image>(*tex->get_image());
  for (int y = 0; y < 16; ++y)
    for (int xx = 0; xx < 64; ++xx)
      if (img->get_pixel(xx, y).a > 0) img->set_pixel(xx, y, Color(0.9f, 0.8f, 0.1f, 1));
  tex->set_image(img);
  EXPECT_TRUE(same_as_fresh());
}

// A kept renderer makes a floor's pages a few a frame, ahead of the view,
// and draws the squares still waiting as tiles: every frame of a pan over
// a floor of many pages, with squares of both kinds, gives the pixels of
// one blended rectangle per tile.
TEST(TileBatching, EveryFrameOfAPanHasThePixelsOfOneRectPerTile) {
  XvfbDisplay& x = XvfbDisplay::shared();
  if (!x.ok()) GTEST_SKIP() << "Xvfb not available";
  auto tex = diamond_atlas(false);
  std::vector<Vector2i> cells;
  for (int i = -40; i < 40; ++i)
    for (int j = -40; j < 40; ++j) cells.push_back({i, j});
  SceneTree layer_tree, ref_tree;
  auto* layer = layer_tree.get_root()->create_child<TileMapLayer>("floor");
  layer->set_tile_set(tile_set(tex));
  for (Vector2i c : cells) layer->set_cell(c, 0, {(c.x + c.y) & 1, 0});
  auto* ref = ref_tree.get_root()->create_child<ReferenceFloor>();
  ref->tex = tex;
  ref->cells = cells;
  Camera2D* cams[2] = {layer_tree.get_root()->create_child<Camera2D>("cam"),
                       ref_tree.get_root()->create_child<Camera2D>("cam")};
  for (Camera2D* c : cams) c->make_current();
  CanvasRenderer kept;
  for (int step = 0; step < 6; ++step) {
    SCOPED_TRACE(testing::Message() << "step " << step);
    for (Camera2D* c : cams) c->set_position({float(step * 90), float(step * 40) + 0.3f});
    auto shot = kept.render_to_image(layer_tree, {1024, 640});
    CanvasRenderer fresh;
    auto want = fresh.render_to_image(ref_tree, {1024, 640});
    ASSERT_TRUE(shot && want);
    int differ = 0;
    for (size_t i = 0; i < shot->data().size(); ++i) differ += shot->data()[i] != want->data()[i];
    EXPECT_EQ(differ, 0);
  }
}
