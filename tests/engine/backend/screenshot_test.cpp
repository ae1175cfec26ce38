#include <gtest/gtest.h>

#include "engine/backend/canvas_renderer.h"
#include "engine/canvas/camera_2d.h"
#include "engine/canvas/canvas_layer.h"
#include "engine/canvas/canvas_modulate.h"
#include "engine/canvas/label.h"
#include "engine/canvas/parallax_layer.h"
#include "engine/canvas/point_light_2d.h"
#include "engine/canvas/shader_material.h"
#include "engine/canvas/sprite_2d.h"
#include "engine/core/scene_tree.h"
#include "engine/io/image.h"
#include "engine/io/texture.h"
#include "tests/engine/backend/xvfb_display.h"

using namespace engine;

namespace {
std::shared_ptr<Texture> solid(int w, int h, Color c) {
  auto img = Image::create(w, h);
  img->fill(c);
  return Texture::from_image(img, "solid.png");
}

Sprite2D* sprite(Node* parent, const char* name, Vector2 pos, Color c) {
  auto* s = parent->create_child<Sprite2D>(name);
  s->set_texture(solid(32, 32, c));
  s->set_position(pos);
  return s;
}

// A checker: wrongly placed texels show.
std::shared_ptr<Texture> checker(int w, int h) {
  auto img = Image::create(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      img->set_pixel(x, y,
                     ((x / 3 + y / 3) % 2) ? Color(0.9f, 0.2f, 0.1f, 1) : Color(0.1f, 0.6f, 0.9f, 0.7f));
  return Texture::from_image(img, "checker.png");
}

class Shape : public Node2D {
 public:
  void _draw(DrawList& list) const override {
    list.add_polygon({{20, 50}, {60, 58}, {44, 80}, {8, 70}}, Color(0.3f, 0.9f, 0.4f, 1));
    list.add_line({-8, 20}, {30, -6}, Color(1, 1, 0, 1), 3);
  }
};

// One channel 0..255 of a pixel.
int ch(const Image& img, int x, int y, int c) {
  return int(img.data()[(size_t(y) * size_t(img.width()) + size_t(x)) * 4 + size_t(c)]);
}
}  // namespace

TEST(Backend, ScreenshotShowsSpritesLightTintAndShader) {
  XvfbDisplay& x = XvfbDisplay::shared();
  if (!x.ok()) GTEST_SKIP() << "Xvfb not available";
  SceneTree tree;
  Node* root = tree.get_root();
  auto* tint = root->create_child<CanvasModulate>("tint");
  tint->set_color(Color(0.5f, 0.5f, 0.5f, 1));
  sprite(root, "lit_near", Vector2(48, 48), Color(1, 0, 0, 1));
  sprite(root, "lit_far", Vector2(208, 48), Color(1, 0, 0, 1));
  sprite(root, "unshaded", Vector2(48, 128), Color(0, 1, 0, 1))->set_unshaded(true);
  auto* masked = sprite(root, "other_mask", Vector2(96, 48), Color(1, 0, 0, 1));
  masked->set_light_mask(1u << 17);
  auto* eyes = sprite(root, "eyes", Vector2(208, 128), Color(1, 1, 1, 1));
  auto mat = std::make_shared<ShaderMaterial>("eye_closure");
  mat->set_shader_parameter("eye_closure", 1.0);
  eyes->set_material(mat);
  auto* lamp = root->create_child<PointLight2D>("lamp");
  lamp->set_position(Vector2(64, 48));
  lamp->set_default_radius(80);
  lamp->set_energy(1.0f);
  auto* hud = root->create_child<CanvasLayer>("ui");
  sprite(hud, "hud", Vector2(128, 208), Color(0, 0, 1, 1));
  auto* label = hud->create_child<Label>("label");
  label->set_text("Hollowtown");
  label->set_font_size(20);
  label->set_outline_size(2);
  label->set_position(Vector2(8, 230));
  tree.advance_frames(1);

  CanvasRenderer r;
  auto shot = r.render_to_image(tree, Vector2i(256, 256));
  ASSERT_TRUE(shot);
  if (const char* dir = std::getenv("HT_BUILD_DIR"))
    shot->save_png(std::string(dir) + "/backend_screenshot.png");
  const Image& img = *shot;
  // Near the light: tint plus light saturates the red.
  EXPECT_GT(ch(img, 52, 48, 0), 230);
  // Out of the light: only the tint.
  EXPECT_NEAR(ch(img, 208, 48, 0), 128, 6);
  // A light mask the lamp does not reach: tint only, though it is close.
  EXPECT_NEAR(ch(img, 90, 48, 0), 128, 6);
  // Unshaded: neither the tint nor the light.
  EXPECT_GT(ch(img, 48, 128, 1), 245);
  // The shader shuts the eyes: black where the plain sprite would be grey.
  EXPECT_LT(ch(img, 208, 120, 0), 10);
  // The canvas layer ignores the tint.
  EXPECT_GT(ch(img, 128, 208, 2), 245);
  EXPECT_EQ(ch(img, 128, 208, 0), 0);
  // Background stays black; the label wrote something light on it.
  EXPECT_EQ(ch(img, 5, 5, 0), 0);
  int bright = 0;
  for (int yy = 230; yy < 256; ++yy)
    for (int xx = 8; xx < 120; ++xx) bright += ch(img, xx, yy, 0) > 200 ? 1 : 0;
  EXPECT_GT(bright, 20);
}

// What lies across the target's edges is cut there, and what stays inside
// looks as it does in a larger target that shows all of it.
TEST(Backend, ShapesAcrossTheEdgesKeepTheirPixelsInside) {
  XvfbDisplay& x = XvfbDisplay::shared();
  if (!x.ok()) GTEST_SKIP() << "Xvfb not available";
  SceneTree tree;
  Node* root = tree.get_root();
  auto* left = root->create_child<Sprite2D>("left");
  left->set_texture(checker(40, 40));
  left->set_position({-6, 30});
  auto* turned = root->create_child<Sprite2D>("turned");
  turned->set_texture(checker(40, 24));
  turned->set_nearest_filter(false);
  turned->set_position({60, 6});
  turned->set_rotation(0.4f);
  root->create_child<Shape>();
  auto* cam = root->create_child<Camera2D>("cam");
  cam->set_position({32, 32});
  cam->make_current();
  tree.advance_frames(1);
  CanvasRenderer r;
  auto small = r.render_to_image(tree, {64, 64});
  auto large = r.render_to_image(tree, {192, 192});
  ASSERT_TRUE(small && large);
  int differ = 0, drawn = 0;
  for (int yy = 0; yy < 64; ++yy)
    for (int xx = 0; xx < 64; ++xx) {
      drawn += ch(*small, xx, yy, 0) + ch(*small, xx, yy, 1) + ch(*small, xx, yy, 2) > 0 ? 1 : 0;
      for (int c = 0; c < 4; ++c)
        differ += std::abs(ch(*small, xx, yy, c) - ch(*large, xx + 64, yy + 64, c)) > 2;
    }
  EXPECT_GT(drawn, 64 * 64 / 4);
  EXPECT_EQ(differ, 0);
}

// Runs of one texture that nothing drawn in between overlaps share a draw
// call; where sprites overlap, the order of the tree still decides.
TEST(Backend, SpritesApartShareDrawCallsAndOverlappingOnesKeepTheirOrder) {
  XvfbDisplay& x = XvfbDisplay::shared();
  if (!x.ok()) GTEST_SKIP() << "Xvfb not available";
  auto white = solid(16, 16, Color(1, 1, 1, 1)), blue = solid(16, 16, Color(0, 0, 1, 1));
  auto add = [](Node* parent, std::shared_ptr<Texture> t, Vector2 at) {
    auto* s = parent->create_child<Sprite2D>();
    s->set_texture(std::move(t));
    s->set_position(at);
    return s;
  };
  SceneTree tree;
  Node* root = tree.get_root();
  for (int i = 0; i < 6; ++i) add(root, i % 2 ? blue : white, Vector2(12.0f + 24.0f * float(i), 12));
  add(root, white, {64, 64});
  add(root, blue, {64, 64});
  add(root, white, {64, 64})->set_modulate(Color(0, 1, 0, 1));
  tree.advance_frames(1);
  CanvasRenderer r;
  auto shot = r.render_to_image(tree, {160, 96});
  ASSERT_TRUE(shot);
  // The row in two calls (one a texture); the stack's first two sprites
  // join them, the last must come after the blue one.
  EXPECT_EQ(r.get_draw_calls(), 3);
  EXPECT_EQ(ch(*shot, 12, 12, 0), 255);
  EXPECT_EQ(ch(*shot, 36, 12, 0), 0);
  EXPECT_EQ(ch(*shot, 36, 12, 2), 255);
  EXPECT_EQ(ch(*shot, 64, 64, 0), 0);
  EXPECT_EQ(ch(*shot, 64, 64, 1), 255);
  EXPECT_EQ(ch(*shot, 64, 64, 2), 0);
}

// Text in the world takes the light of its own mask, whatever was drawn
// before it.
TEST(Backend, WorldTextIsLitByTheLightsOfItsMask) {
  XvfbDisplay& x = XvfbDisplay::shared();
  if (!x.ok()) GTEST_SKIP() << "Xvfb not available";
  SceneTree tree;
  Node* root = tree.get_root();
  root->create_child<CanvasModulate>()->set_color(Color(0.5f, 0.5f, 0.5f, 1));
  sprite(root, "lit", Vector2(32, 32), Color(1, 1, 1, 1));
  auto* label = root->create_child<Label>("label");
  label->set_text("MMMM");
  label->set_font_size(24);
  label->set_position(Vector2(4, 56));
  label->set_light_mask(1u << 3);
  auto* lamp = root->create_child<PointLight2D>("lamp");
  lamp->set_position(Vector2(32, 48));
  lamp->set_default_radius(120);
  tree.advance_frames(1);
  CanvasRenderer r;
  auto shot = r.render_to_image(tree, Vector2i(128, 96));
  ASSERT_TRUE(shot);
  // The sprite is lit; the text, out of the lamp's mask, is only tinted.
  EXPECT_GT(ch(*shot, 32, 24, 0), 200);
  int brightest = 0;
  for (int yy = 56; yy < 96; ++yy)
    for (int xx = 4; xx < 100; ++xx) brightest = std::max(brightest, ch(*shot, xx, yy, 0));
  EXPECT_GT(brightest, 100);
  EXPECT_LT(brightest, 150);
}

// The fog material over a repeated parallax layer: thick everywhere at
// density 1 (the copies join without a seam), clear at 0.
TEST(Backend, FogOverARepeatedLayerCoversTheViewAndJoinsUp) {
  XvfbDisplay& x = XvfbDisplay::shared();
  if (!x.ok()) GTEST_SKIP() << "Xvfb not available";
  SceneTree tree;
  auto* layer = tree.get_root()->create_child<ParallaxLayer>("fog_layer");
  layer->set_repeat_size(Vector2(128, 96));
  layer->set_offset(Vector2(-40, 30));
  auto* veil = layer->create_child<Sprite2D>("fog");
  veil->set_texture(solid(128, 96, Color(1, 1, 1, 1)));
  veil->set_centered(false);
  auto mat = std::make_shared<ShaderMaterial>("fog");
  veil->set_material(mat);
  CanvasRenderer r;
  for (double density : {1.0, 0.0}) {
    mat->set_shader_parameter("density", density);
    tree.advance_frames(1);
    auto shot = r.render_to_image(tree, Vector2i(256, 256));
    ASSERT_TRUE(shot);
    int dark = 0, lit = 0;
    for (int yy = 0; yy < 256; ++yy)
      for (int xx = 0; xx < 256; ++xx) (ch(*shot, xx, yy, 0) > 100 ? lit : dark) += 1;
    if (density > 0) {
      if (const char* dir = std::getenv("HT_BUILD_DIR")) shot->save_png(std::string(dir) + "/backend_fog.png");
      EXPECT_EQ(dark, 0);
      // Across the seam at x = 88 (-40 + 128) the fog runs on.
      for (int yy = 0; yy < 256; yy += 16) EXPECT_NEAR(ch(*shot, 87, yy, 0), ch(*shot, 88, yy, 0), 12) << yy;
    } else {
      EXPECT_EQ(lit, 0);
    }
  }
}

// A picture with the "sway" material leans by its "skew" (45 degrees: one
// pixel across for each pixel up) about its bottom edge, whose row stays put.
TEST(Backend, SwayMaterialLeansThePictureAboutItsBase) {
  XvfbDisplay& x = XvfbDisplay::shared();
  if (!x.ok()) GTEST_SKIP() << "Xvfb not available";
  SceneTree tree;
  Node* root = tree.get_root();
  auto* plant = root->create_child<Sprite2D>("plant");
  plant->set_texture(solid(8, 32, Color(0, 1, 0, 1)));
  plant->set_centered(false);
  plant->set_position({100, 100});
  auto mat = std::make_shared<ShaderMaterial>("sway");
  plant->set_material(mat);
  CanvasRenderer r;
  auto leftmost = [&](const Image& img, int y) {
    for (int xx = 0; xx < img.width(); ++xx)
      if (ch(img, xx, y, 1) > 128) return xx;
    return -1;
  };
  for (double skew : {0.0, 45.0, -45.0}) {
    SCOPED_TRACE(skew);
    mat->set_shader_parameter("skew", skew);
    tree.advance_frames(1);
    auto shot = r.render_to_image(tree, Vector2i(256, 256));
    ASSERT_TRUE(shot);
    int lean = int(skew / 45.0);
    // The bottom row stays; the top row has moved by the picture's height.
    EXPECT_NEAR(leftmost(*shot, 131), 100, 1);
    EXPECT_NEAR(leftmost(*shot, 100), 100 + lean * 31, 2);
  }
}
