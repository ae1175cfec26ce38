/*
 * Tests the canvas nodes without opening a window. Most tests build their own SceneTree, hang
 * nodes under its root, move time with advance or advance_frames, and then read the nodes back.
 * Drawing is checked through build_canvas_frame, which turns the tree into a CanvasFrame of
 * ordered draw items, layers, lights and a camera transform. The expected numbers follow from the
 * times, sizes and keys set in each test, so changing one of those means working out the result
 * again.
 */
#include <gtest/gtest.h>

#include "engine/canvas/animated_sprite_2d.h"
#include "engine/canvas/animation_player.h"
#include "engine/canvas/camera_2d.h"
#include "engine/canvas/canvas_frame.h"
#include "engine/canvas/canvas_layer.h"
#include "engine/canvas/canvas_modulate.h"
#include "engine/canvas/cpu_particles_2d.h"
#include "engine/canvas/label.h"
#include "engine/canvas/parallax_layer.h"
#include "engine/canvas/point_light_2d.h"
#include "engine/canvas/rich_text_label.h"
#include "engine/canvas/shader_material.h"
#include "engine/canvas/silhouette.h"
#include "engine/canvas/sprite_2d.h"
#include "engine/canvas/viewport.h"
#include "engine/core/scene_tree.h"
#include "engine/core/tween.h"

using namespace engine;

namespace {
std::shared_ptr<Texture> make_texture(int w, int h, Color c) {
  auto img = Image::create(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img->set_pixel(x, y, c);
  return Texture::from_image(img, "test.png");
}

// Both animations have six frames of duration 1 at 10 fps, so one pass takes 0.6 s; only "walk"
// loops. The frames share one texture, so tests can tell them apart by index only.
std::shared_ptr<SpriteFrames> make_frames() {
  auto tex = make_texture(4, 4, Color(1, 1, 1, 1));
  auto sf = std::make_shared<SpriteFrames>();
  SpriteFrames::Animation walk{"walk", 10.0, true, {}};
  SpriteFrames::Animation die{"death_down", 10.0, false, {}};
  for (int i = 0; i < 6; ++i) {
    walk.frames.push_back({tex, Rect2(), 1.0});
    die.frames.push_back({tex, Rect2(), 1.0});
  }
  sf->add_animation(walk);
  sf->add_animation(die);
  return sf;
}
}  // namespace

TEST(AnimatedSprite, AdvancesHeadlessLoopsAndFinishesOnlyAtNaturalEnd) {
  SceneTree tree;
  auto* s = tree.get_root()->create_child<AnimatedSprite2D>("body");
  s->set_sprite_frames(make_frames());
  int changes = 0, finished = 0;
  s->frame_changed.connect([&] { ++changes; });
  s->animation_finished.connect([&] { ++finished; });

  s->play("walk");
  tree.advance(0.25);  // 10 fps: frames 0,1,2 passed
  EXPECT_EQ(s->get_frame(), 2);
  // The steps 0 to 1 and 1 to 2 count; showing frame 0 at the start does not.
  EXPECT_EQ(changes, 2);
  s->play("walk");  // the current one does not restart
  EXPECT_EQ(s->get_frame(), 2);
  tree.advance(0.5);  // wraps around: loops never finish
  // 0.25 s and 0.5 s make 0.75 s, or 7.5 frames; less one pass of 6 that leaves 1.5, so frame 1
  // shows.
  EXPECT_EQ(s->get_frame(), 1);
  EXPECT_EQ(finished, 0);

  s->play("death_down");
  EXPECT_EQ(s->get_frame(), 0);
  // Longer than the 0.6 s pass, so it must hold on the last frame and report the end once.
  tree.advance(1.0);
  EXPECT_EQ(s->get_frame(), 5);
  EXPECT_FALSE(s->is_playing());
  EXPECT_EQ(finished, 1);

  s->play("walk");
  s->stop();  // stopping is not finishing
  tree.advance(0.5);
  EXPECT_EQ(finished, 1);
  s->set_frame(99);  // past the end shows the last
  EXPECT_EQ(s->get_frame(), 5);

  // A disabled subtree does not advance.
  s->play("walk");
  // Starts from a known frame: 0.5 s of running would move it to frame 5.
  s->set_frame(0);
  s->set_process_mode(ProcessMode::DISABLED);
  tree.advance(0.5);
  EXPECT_EQ(s->get_frame(), 0);
}

TEST(Canvas, TweenFadesModulateAndShaderParameter) {
  SceneTree tree;
  auto* s = tree.get_root()->create_child<Sprite2D>("s");
  auto mat = std::make_shared<ShaderMaterial>("blood_overlay");
  mat->set_shader_parameter("intensity", 0.0);
  s->set_material(mat);
  auto tw = s->create_tween();
  tw->tween_property(s, "modulate:a", 0.0, 0.25);
  // Without parallel() this step would wait for the fade and end at 0.75 s, after the 0.625 s the
  // test runs.
  tw->parallel().tween_property(mat.get(), "shader_parameter/intensity", 1.0, 0.5);
  tree.advance(0.125);
  // Halfway through the 0.25 s fade from 1 to 0.
  EXPECT_NEAR(s->get_modulate().a, 0.5, 0.05);
  tree.advance(0.5);
  EXPECT_FLOAT_EQ(s->get_modulate().a, 0.0f);
  EXPECT_DOUBLE_EQ(mat->get_shader_parameter("intensity"), 1.0);
  // The generic property path, which the tween also uses, must read the same value as the typed
  // getter.
  EXPECT_DOUBLE_EQ(mat->get("shader_parameter/intensity").as_float(), 1.0);
  // A duplicate is independent.
  auto copy = mat->duplicate();
  copy->set_shader_parameter("intensity", 0.25);
  EXPECT_DOUBLE_EQ(mat->get_shader_parameter("intensity"), 1.0);
}

// Covers the sort keys together with the layers, which are listed apart from the world items and
// ordered by layer number.
TEST(Canvas, DrawOrderIsZThenYAmongYSortedThenTreeOrder) {
  SceneTree tree;
  auto tex = make_texture(2, 2, Color(1, 1, 1, 1));
  Node* root = tree.get_root();
  auto* ground = root->create_child<Sprite2D>("ground");
  ground->set_texture(tex);
  auto* world = root->create_child<Node2D>("world");
  world->set_y_sort_enabled(true);
  auto add = [&](Node* parent, const char* name, float y, int z) {
    auto* s = parent->create_child<Sprite2D>(name);
    s->set_texture(tex);
    s->set_position(Vector2(0, y));
    s->set_z_index(z);
    return s;
  };
  // Among the children of "world" the y order is high (10), the two ties (30), low (50). "roof"
  // has the smallest visible y, but its z of 5 puts it last.
  add(world, "low", 50, 0);
  auto* high = add(world, "high", 10, 0);
  add(high, "high_hat", 100, 0);  // drawn with its parent, after it
  add(world, "roof", 0, 5);
  add(world, "tie_a", 30, 0);
  add(world, "tie_b", 30, 0);
  auto* ui = root->create_child<CanvasLayer>("ui");
  ui->set_layer(2);
  add(ui, "hud", 0, 0);
  auto* under = root->create_child<CanvasLayer>("under");
  // Created after "ui" but expected first, since -1 is below 2.
  under->set_layer(-1);
  add(under, "sky", 0, 0);
  // At y 0 it would come before "high" if hidden items were listed.
  auto* hidden = add(world, "hidden", 0, 0);
  hidden->hide();

  CanvasFrame f = build_canvas_frame(tree);
  // Only the world list is compared here, so "hud" and "sky" must not appear in it.
  std::vector<std::string> names;
  for (auto& d : f.world) names.push_back(d.item->get_name());
  EXPECT_EQ(names, (std::vector<std::string>{"ground", "high", "high_hat", "tie_a", "tie_b", "low", "roof"}));
  ASSERT_EQ(f.layers.size(), 2u);
  EXPECT_EQ(f.layers[0].layer, -1);
  EXPECT_EQ(f.layers[1].items[0].item->get_name(), "hud");
}

TEST(Canvas, ModulateChainTintLightsAndCamera) {
  SceneTree tree;
  auto tex = make_texture(2, 2, Color(1, 1, 1, 1));
  Node* root = tree.get_root();
  auto* parent = root->create_child<Node2D>("p");
  parent->set_modulate(Color(1, 0.5f, 1, 1));
  auto* s = parent->create_child<Sprite2D>("s");
  s->set_texture(tex);
  s->set_self_modulate(Color(0.5f, 1, 1, 1));
  auto* tint = root->create_child<CanvasModulate>("tint");
  tint->set_color(Color(0.2f, 0.2f, 0.3f, 1));
  auto* light = root->create_child<PointLight2D>("lamp");
  light->set_energy(2);
  light->set_color(Color(1, 0.5f, 0, 1));
  light->set_item_cull_mask(1u << 17);
  auto* off = root->create_child<PointLight2D>("off");
  // A disabled light must be left out of the frame, so only "lamp" is counted below.
  off->set_enabled(false);
  auto* cam = root->create_child<Camera2D>("cam");
  cam->set_position(Vector2(100, 50));
  cam->set_zoom(Vector2(2, 2));
  cam->make_current();
  tree.advance_frames(1);

  CanvasFrame f = build_canvas_frame(tree);
  ASSERT_EQ(f.world.size(), 1u);
  // The parent's (1, 0.5, 1) times the sprite's own (0.5, 1, 1) gives (0.5, 0.5, 1). The tint is
  // not multiplied in; the frame carries it separately.
  EXPECT_TRUE(f.world[0].modulate.is_equal_approx(Color(0.5f, 0.5f, 1, 1)));
  EXPECT_TRUE(f.tint.is_equal_approx(Color(0.2f, 0.2f, 0.3f, 1)));
  ASSERT_EQ(f.lights.size(), 1u);
  // Energy scales the colour channels and may take them above 1: (1, 0.5, 0) times 2 is (2, 1, 0),
  // with alpha left at 1.
  EXPECT_TRUE(f.lights[0].color.is_equal_approx(Color(2, 1, 0, 1)));
  EXPECT_TRUE(light->affects(1u << 17));
  EXPECT_FALSE(light->affects(1));
  // Zoom 2 shows half the 1920x1080 view, centred on the camera.
  EXPECT_EQ(cam->get_visible_world_rect(), Rect2(100 - 480, 50 - 270, 960, 540));
  // The camera's own position lands in the middle of the 1920x1080 view.
  EXPECT_TRUE(f.world_transform.xform(Vector2(100, 50)).is_equal_approx(Vector2(960, 540)));
}

TEST(Camera, SmoothingFollowsAndLimitsClamp) {
  SceneTree tree;
  auto* cam = tree.get_root()->create_child<Camera2D>("cam");
  cam->set_position_smoothing_enabled(true);
  cam->set_position_smoothing_speed(5);
  // One frame at the origin comes first, so the jump to 1000 is a move to smooth and not the
  // starting place.
  tree.advance_frames(1);
  cam->set_position(Vector2(1000, 0));
  tree.advance_frames(1);
  float x1 = cam->get_screen_center_position().x;
  EXPECT_GT(x1, 0);
  EXPECT_LT(x1, 1000);
  tree.advance(3);
  EXPECT_NEAR(cam->get_screen_center_position().x, 1000, 1);
  cam->set_limit_right(1200);
  // The view is 1920 wide at zoom 1, so its centre must stay 960 left of the limit, at 240. The
  // limit counts at once, with no frame in between.
  EXPECT_NEAR(cam->get_screen_center_position().x, 1200 - 960, 1);
}

TEST(Label, SizeKnownAfterLayoutPass) {
  SceneTree tree;
  auto* l = tree.get_root()->create_child<Label>("l");
  l->set_font_size(26);
  l->set_text("Players: 3/8");
  // Setting text does not measure it; the size stays zero until a frame has run the layout.
  EXPECT_EQ(l->get_size(), Vector2());
  tree.advance_frames(1);
  Vector2 one = l->get_size();
  // Loose lower bounds, since the exact size depends on the font.
  EXPECT_GT(one.x, 60);
  EXPECT_GT(one.y, 26);
  l->set_text("Players: 3/8\nSURVIVING");
  tree.advance_frames(1);
  EXPECT_NEAR(l->get_size().y, one.y * 2, 1);
  // Wrapping at a minimum width keeps the width and adds lines.
  l->set_text("one two three four five six seven eight nine ten");
  l->set_autowrap(true);
  l->set_custom_minimum_size(Vector2(120, 0));
  tree.advance_frames(1);
  EXPECT_FLOAT_EQ(l->get_size().x, 120);
  EXPECT_GT(l->get_line_count(), 2);
}

TEST(RichText, TagsParseAndBrokenOnesShowAsText) {
  struct Case {
    const char* markup;
    const char* parsed;
    size_t spans;
  };
  // A span is a run of text in one style, so plain text between tags counts too: "bold", the space
  // and "big" make three. A tag that is unknown, has a bad value or closes nothing stays in the
  // text and starts no new span.
  const Case cases[] = {
      {"[color=#ff0000]Ana[/color]: oi", "Ana: oi", 2},
      {"[color=FFFFFF]a[/color][color=808080]b[/color]", "ab", 2},
      {"[color=#00ff0080]x", "x", 1},  // left open: ends with the text
      {"[color=YELLOW_GREEN]x[/color]", "x", 1},
      {"[b]bold[/b] [font_size=30]big[/font_size]", "bold big", 3},
      {"[lb]b]", "[b]", 1},
      {"[color=nope]x[/color]", "[color=nope]x[/color]", 1},
      {"[url=x]y[/url] [/b] [font_size=abc]", "[url=x]y[/url] [/b] [font_size=abc]", 1},
      {"a[b", "a[b", 1},
      {"[[b]x]", "[x]", 2},
  };
  for (const Case& c : cases) {
    auto spans = parse_bbcode(c.markup);
    std::string text;
    for (auto& s : spans) text += s.text;
    EXPECT_EQ(text, c.parsed) << c.markup;
    EXPECT_EQ(spans.size(), c.spans) << c.markup;
  }
  // Styles nest: "rb" keeps the outer red while bold, and "n" has lost both and has only the size.
  auto s = parse_bbcode("[color=#ff0000]r[b]rb[/b][/color][font_size=30]n");
  ASSERT_EQ(s.size(), 3u);
  EXPECT_TRUE(s[0].color.is_equal_approx(Color(1, 0, 0, 1)));
  EXPECT_TRUE(s[1].bold && s[1].color.is_equal_approx(Color(1, 0, 0, 1)));
  EXPECT_EQ(s[2].font_size, 30);
  EXPECT_FALSE(s[2].bold);

  // Outside text is shown exactly as written.
  std::string name = "[b]hacker[/color]";
  // Unescaped, the "[b]" in the name would be taken as a tag and vanish from the text.
  auto esc = parse_bbcode(escape_bbcode(name));
  ASSERT_EQ(esc.size(), 1u);
  EXPECT_EQ(esc[0].text, name);
  EXPECT_FALSE(esc[0].bold);
}

TEST(RichText, AppendFitContentAndFollowEnd) {
  SceneTree tree;
  auto* r = tree.get_root()->create_child<RichTextLabel>("chat");
  r->set_size(Vector2(300, 60));
  r->set_scroll_following(true);
  for (int i = 0; i < 10; ++i) r->append_text("[b]p" + std::to_string(i) + "[/b]: hi\n");
  tree.advance_frames(1);
  // Ten lines do not fit in a height of 60, so following the end scrolls the first ones out of
  // view.
  EXPECT_GT(r->get_first_visible_line(), 5);
  r->set_fit_content(true);
  tree.advance_frames(1);
  EXPECT_GT(r->get_size().y, 60);
  // Once the box has grown to its content there is nothing left to scroll.
  EXPECT_EQ(r->get_first_visible_line(), 0);
  r->clear();
  tree.advance_frames(1);
  EXPECT_EQ(r->get_size().y, 0);
}

TEST(Canvas, ParticlesFollowAmountRatio) {
  SceneTree tree;
  auto* p = tree.get_root()->create_child<CPUParticles2D>("rain");
  p->set_amount(100);
  p->set_lifetime(0.5);
  p->set_amount_ratio(0.25f);
  // Two lifetimes, enough for the count to settle at 100 * 0.25 = 25.
  tree.advance(1);
  EXPECT_EQ(p->get_active_count(), 25);
  p->set_amount_ratio(1.0f);
  tree.advance(1);
  EXPECT_GE(p->get_active_count(), 95);
  p->set_emitting(false);
  // Particles already alive run out their 0.5 s and are not replaced.
  tree.advance(1);
  EXPECT_EQ(p->get_active_count(), 0);
}

TEST(Canvas, AnimationPlayerKeysFieldsAndPauses) {
  SceneTree tree;
  auto* icon = tree.get_root()->create_child<Sprite2D>("icon");
  auto* ap = icon->create_child<AnimationPlayer>("anim");
  AnimationPlayer::Animation a;
  a.length = 1.0;
  // The path "." is the player's parent, the icon. At 0.25 s the scale is a quarter of the way to
  // 2, so 0.5, and the alpha is halfway to its key at 0.5 s, also 0.5.
  a.tracks.push_back({".", "scale", {{0.0, Variant(Vector2(0, 0))}, {1.0, Variant(Vector2(2, 2))}}, false});
  a.tracks.push_back({".", "modulate:a", {{0.0, Variant(0.0)}, {0.5, Variant(1.0)}}, false});
  ap->add_animation("moodle_comes", a);
  EXPECT_TRUE(ap->has_animation("moodle_comes"));
  EXPECT_FALSE(ap->has_animation("low_anim"));
  std::string done;
  ap->animation_finished.connect([&](const std::string& n) { done = n; });
  ap->play("moodle_comes");
  tree.advance(0.25);
  EXPECT_NEAR(icon->get_scale().x, 0.5, 0.05);
  EXPECT_NEAR(icon->get_modulate().a, 0.5, 0.05);
  ap->pause();
  tree.advance(0.5);
  EXPECT_NEAR(icon->get_scale().x, 0.5, 0.05);
  ap->play("moodle_comes");  // resumes
  // 0.75 s is left after the pause, so this passes the end, where the last key's value holds.
  tree.advance(1);
  EXPECT_FLOAT_EQ(icon->get_scale().x, 2);
  EXPECT_EQ(done, "moodle_comes");
}

TEST(Canvas, SilhouetteKeepsShape) {
  auto img = Image::create(2, 1);
  img->set_pixel(0, 0, Color(0.3f, 0.6f, 0.9f, 1));
  img->set_pixel(1, 0, Color(0, 0, 0, 0));
  auto tex = Texture::from_image(img, "itens/textures/guns/shotgun.png");
  auto sil = make_silhouette(*tex, Color(0, 0, 0, 0.5f));
  ASSERT_TRUE(sil);
  // In 8 bits an alpha of 0.5 becomes 128/255, about 0.502, so a match within 0.01 on alpha alone
  // is accepted too.
  EXPECT_TRUE(sil->get_image()->get_pixel(0, 0).is_equal_approx(Color(0, 0, 0, 0.5f)) ||
              std::abs(sil->get_image()->get_pixel(0, 0).a - 0.5f) < 0.01f);
  // The shape comes from alpha: a transparent source pixel stays empty.
  EXPECT_EQ(sil->get_image()->get_pixel(1, 0).a, 0);
}

// A parallax layer draws its children once per repeat that meets the view,
// wherever its offset stands; without a repeat once; a tiny repeat is capped.
TEST(Canvas, ParallaxLayerRepeatsItsChildrenAcrossTheView) {
  // With offset (-30, 20) the view covers columns 0 to 2 and rows -1 to 2, hence 3 * 4. The tiny
  // repeat would need thousands of copies, so each axis stops at MAX_REPEATS.
  const struct {
    Vector2 repeat, offset, scale;
    size_t copies;
  } cases[] = {
      {{0, 0}, {-30, 20}, {1, 1}, 1},
      {{100, 50}, {0, 0}, {1, 1}, 3 * 3},      // 256 / 100 -> 3, 128 / 50 -> 3
      {{100, 50}, {-30, 20}, {1, 1}, 3 * 4},   // x 30..286, y -20..108
      {{100, 0}, {-30, 20}, {1, 1}, 3},        // only across
      {{100, 50}, {0, 0}, {0.5f, 0.5f}, 6 * 6},  // half scale: twice the local view
      {{0.01f, 0.01f}, {0, 0}, {1, 1}, size_t(ParallaxLayer::MAX_REPEATS) * ParallaxLayer::MAX_REPEATS},
  };
  for (const auto& c : cases) {
    SceneTree tree;
    // The copy counts above hold for this view size only.
    Viewport::of(&tree)->set_window_size({256, 128});
    auto* layer = tree.get_root()->create_child<ParallaxLayer>("fog");
    layer->set_repeat_size(c.repeat);
    layer->set_offset(c.offset);
    layer->set_scale(c.scale);
    auto* s = layer->create_child<Sprite2D>("veil");
    s->set_texture(make_texture(4, 4, Color(1, 1, 1, 1)));
    CanvasFrame f = build_canvas_frame(tree);
    ASSERT_EQ(f.layers.size(), 1u);
    EXPECT_EQ(f.layers[0].items.size(), c.copies) << c.repeat.x << " " << c.offset.x << " " << c.scale.x;
    // Each copy sits a whole number of repeats from the layer's own place.
    for (const DrawItem& d : f.layers[0].items) {
      // Undoes the layer's offset and scale, leaving the copy's shift in repeat units of the
      // layer.
      Vector2 local = (d.transform.origin - c.offset) / c.scale;
      if (c.repeat.x > 1) {
        // std::remainder measures to the nearest multiple, so 99.9999 gives -0.0001 and not nearly
        // a whole repeat. The check above keeps out a repeat of 0, which would give NaN.
        EXPECT_NEAR(std::remainder(local.x, c.repeat.x), 0, 1e-3);
      }
      if (c.repeat.y > 1) {
        EXPECT_NEAR(std::remainder(local.y, c.repeat.y), 0, 1e-3);
      }
    }
  }
}
