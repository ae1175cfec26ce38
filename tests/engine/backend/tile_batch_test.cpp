#include <gtest/gtest.h>

#include "engine/backend/canvas_renderer.h"
#include "engine/canvas/camera_2d.h"
#include "engine/canvas/shader_material.h"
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
  uint64_t pages = 0;
};

Shot render_floor(bool reference, bool soft, Vector2 camera, float zoom = 1) {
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
  cam->set_zoom({zoom, zoom});
  cam->make_current();
  CanvasRenderer r;
  Shot s;
  s.image = r.render_to_image(tree, {320, 200});
  s.draw_calls = r.get_draw_calls();
  s.pages = r.get_floor_pages_drawn();
  return s;
}
}  // namespace

// Many tiles of one texture are one draw call (two when some need blending), and drawing them as opaque
// diamonds (or blended, when their alpha asks for it) gives exactly the
// pixels of one blended rectangle per tile, at whole and fractional camera
// positions alike, and at whole zooms.
TEST(TileBatching, OneDrawCallAndTheSamePixelsAsOneRectPerTile) {
  XvfbDisplay& x = XvfbDisplay::shared();
  if (!x.ok()) GTEST_SKIP() << "Xvfb not available";
  struct Case {
    bool soft;
    Vector2 camera;
    int draw_calls;  // at zoom 1 the soft tile goes blended, its neighbour not
    float zoom;
    bool pages;  // shown through cached pages: off halfway pixels, no soft tile
  } cases[] = {{false, {256, 0}, 1, 1, true},          {false, {256.3f, 0.7f}, 1, 1, true},
               {false, {255.5f, 10.5f}, 1, 1, false},  {true, {256.3f, 0.7f}, 2, 1, false},
               {false, {256.3f, 0.7f}, 1, 2, true},    {false, {255.6f, 10.2f}, 1, 2, true},
               {false, {255.25f, 10.75f}, 1, 2, false}, {false, {256.3f, 0.7f}, 1, 3, true},
               {true, {256.3f, 0.7f}, 1, 2, false}};  // zoomed, no diamond goes unblended
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "soft " << c.soft << " camera " << c.camera.x << "," << c.camera.y
                                    << " zoom " << c.zoom);
    Shot layer = render_floor(false, c.soft, c.camera, c.zoom);
    Shot ref = render_floor(true, c.soft, c.camera, c.zoom);
    ASSERT_TRUE(layer.image && ref.image);
    EXPECT_EQ(layer.draw_calls, c.draw_calls);
    EXPECT_EQ(layer.pages > 0, c.pages);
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

// A wet floor glints in single texels whether it is drawn tile by tile or
// shown through its pages, whose atlases are far larger than a tile
// texture: the glints are measured in texels, not in the texture's width.
TEST(TileBatching, AWetFloorGlintsInTexelsAlsoThroughItsPages) {
  XvfbDisplay& x = XvfbDisplay::shared();
  if (!x.ok()) GTEST_SKIP() << "Xvfb not available";
  for (float zoom : {1.0f, 2.0f}) {
    SCOPED_TRACE(zoom);
    SceneTree tree;
    auto* layer = tree.get_root()->create_child<TileMapLayer>("floor");
    layer->set_tile_set(tile_set(diamond_atlas(false)));
    for (int i = -4; i < 36; ++i)
      for (int j = -20; j < 20; ++j) layer->set_cell({i, j}, 0, {(i + j) & 1, 0});
    auto rain = std::make_shared<ShaderMaterial>("rain");
    rain->set_shader_parameter("density", 1.0);
    layer->set_material(rain);
    auto* cam = tree.get_root()->create_child<Camera2D>("cam");
    cam->set_position({256, 0});
    cam->set_zoom({zoom, zoom});
    cam->make_current();
    CanvasRenderer r;
    auto shot = r.render_to_image(tree, {320, 200});
    ASSERT_TRUE(shot);
    EXPECT_GT(r.get_floor_pages_drawn(), 0u);
    // A glint lifts a texel to 0.8 of itself plus 0.2: the checker's reds
    // 0.9 and 0.2 become 0.92 and 0.36.
    auto glint = [&](int px, int py) {
      int red = int(std::lround(shot->get_pixel(px, py).r * 255));
      return std::abs(red - 235) <= 2 || std::abs(red - 92) <= 2;
    };
    int glints = 0, blocks = 0;
    for (int py = 0; py + 2 < 200; ++py)
      for (int px = 0; px + 2 < 320; ++px) {
        glints += glint(px, py);
        bool block = true;
        for (int k = 0; k < 9 && block; ++k) block = glint(px + k % 3, py + k / 3);
        blocks += block;
      }
    EXPECT_GT(glints, 0);
    // Glints are a texel high at most: never a 3 by 3 block, even zoomed in.
    EXPECT_EQ(blocks, 0);
  }
}
