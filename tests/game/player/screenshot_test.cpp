#include <cstdlib>

#include "engine/backend/canvas_renderer.h"
#include "engine/canvas/animated_sprite_2d.h"
#include "engine/canvas/camera_2d.h"
#include "engine/canvas/canvas_modulate.h"
#include "engine/canvas/sprite_2d.h"
#include "engine/io/content.h"
#include "engine/io/image.h"
#include "engine/tiles/tile_map_layer.h"
#include "engine/tiles/tile_set_loader.h"
#include "engine/ui/gui_manager.h"
#include "game/player/moodle_element.h"
#include "game/player/vision_system.h"
#include "tests/engine/backend/xvfb_display.h"
#include "tests/game/player/vision_fixture.h"

using namespace engine;

namespace {
int ch(const Image& img, int x, int y, int c) {
  return int(img.data()[(size_t(y) * size_t(img.width()) + size_t(x)) * 4 + size_t(c)]);
}

// Pixels in a box darker than any grass or skin: a silhouette's.
int dark_pixels(const Image& img, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) n += ch(img, x, y, 0) + ch(img, x, y, 1) + ch(img, x, y, 2) < 60 ? 1 : 0;
  return n;
}
}  // namespace

// A survivor standing on a patch of grass, drawn by the real renderer from
// the generated content.
TEST(PlayerScreenshot, SurvivorStandsInTheWorld) {
  XvfbDisplay x;
  if (!x.ok()) GTEST_SKIP() << "Xvfb not available";
  auto floor = content().load_texture("map/tilesets/floor_0.png");
  ASSERT_TRUE(floor) << "generated content missing";

  SceneTree tree;
  game::install_core_services(tree, {player_test::temp_settings("shot")});
  Node* world = tree.get_root()->create_child<Node2D>("World");
  player_test::lay_grass(world, 9);
  auto p = game::build_player_scene();
  p->set_name("1");
  p->set_player_name("Alice");
  game::Player* player = world->add_child(std::move(p));
  tree.advance_frames(2);
  ASSERT_TRUE(player->player_camera->is_current());
  player->player_camera->set_zoom(Vector2(2, 2));
  EXPECT_EQ(player->layer(game::Player::BODY)->get_animation(), "idle_down");

  CanvasRenderer r;
  auto shot = r.render_to_image(tree, Vector2i(256, 256));
  ASSERT_TRUE(shot);
  if (const char* dir = std::getenv("HT_BUILD_DIR"))
    shot->save_png(std::string(dir) + "/player_screenshot.png");
  const Image& img = *shot;
  // The grass at a corner is green-dominant; the survivor at the centre is not grass.
  EXPECT_GT(ch(img, 20, 240, 1), ch(img, 20, 240, 0));
  int figure = 0;
  for (int yy = 96; yy < 160; ++yy)
    for (int xx = 112; xx < 144; ++xx) {
      int rr = ch(img, xx, yy, 0), gg = ch(img, xx, yy, 1);
      figure += (rr >= gg) ? 1 : 0;
    }
  EXPECT_GT(figure, 80);
}

// What the local survivor (facing up the keys: up-right on screen) sees: a
// zombie in plain sight, one that stepped out of the field and is a black
// silhouette, and one behind a wall that is not drawn at all.
TEST(PlayerScreenshot, VisionShowsTheSeenTheSilhouetteAndHidesTheOneBehindAWall) {
  XvfbDisplay x;
  if (!x.ok()) GTEST_SKIP() << "Xvfb not available";
  auto walls_set = TileSetLoader::load(content(), "map/tilesets/walls.tileset.json");
  ASSERT_TRUE(walls_set) << "generated content missing";

  player_test::VisionWorld w("vision_shot");
  w.walls->set_tile_set(walls_set);
  w.walls->set_y_sort_enabled(true);
  player_test::lay_grass(w.tree.get_root(), 14);
  // A stand-in zombie with the zombie's three layers.
  auto zombie = [&](Vector2 at) {
    player_test::StandInZombie* z = w.zombie(at);
    for (const char* part : {"skin/skin", "shirt/shirt", "legs/pants"}) {
      auto* layer = z->create_child<AnimatedSprite2D>(std::string(part).substr(0, std::string(part).find('/')));
      layer->set_sprite_frames(content().load_sprite_frames(std::string("zombie/sprites/") + part + ".sprites.json"));
      layer->play("walk_down");
    }
    return z;
  };
  const Vector2 seen_at(80, -70), silhouette_at(-80, 30), hidden_at(30, -115);
  auto* seen = zombie(seen_at);
  auto* silhouette = zombie(Vector2(40, -40));
  auto* hidden = zombie(hidden_at);
  // A short wall across the line to the hidden one.
  Vector2i mid = w.walls->local_to_map((Vector2(0, 23) + hidden_at + Vector2(0, 28)) * 0.5f);
  for (int d = -1; d <= 1; ++d) w.walls->set_cell(mid + Vector2i(d, 0), 0, {0, 0});
  w.ticks(4);
  ASSERT_EQ(w.state(seen), game::VisionSystem::VISIBLE);
  ASSERT_EQ(w.state(silhouette), game::VisionSystem::VISIBLE);
  silhouette->set_position(silhouette_at);
  w.tree.advance(0.5);
  ASSERT_EQ(w.state(seen), game::VisionSystem::VISIBLE);
  ASSERT_EQ(w.state(silhouette), game::VisionSystem::BLACK);
  ASSERT_EQ(w.state(hidden), game::VisionSystem::TRANSPARENT);
  w.player->player_camera->set_zoom(Vector2(2, 2));

  CanvasRenderer r;
  auto shot = r.render_to_image(w.tree, Vector2i(512, 512));
  ASSERT_TRUE(shot);
  const char* dir = std::getenv("HT_BUILD_DIR");
  if (dir) shot->save_png(std::string(dir) + "/vision_screenshot.png");
  // Screen = 256 + 2 * world; each zombie's figure stands above its feet.
  auto box = [](Vector2 at) { return Rect2(256 + 2 * at.x - 20, 256 + 2 * at.y - 40, 40, 60); };
  auto dark = [&](Vector2 at) {
    Rect2 b = box(at);
    return dark_pixels(*shot, int(b.position.x), int(b.position.y), int(b.position.x + b.size.x),
                       int(b.position.y + b.size.y));
  };
  EXPECT_GT(dark(silhouette_at), 300);
  EXPECT_LT(dark(seen_at), 150);
  // Where the hidden one stands there is wall and grass, no figure.
  EXPECT_EQ(hidden->get_modulate().a, 0);

  // By night the field-of-view light shows where the survivor looks, and
  // the debug view draws the triangle and the targets in it.
  w.tree.get_root()->create_child<CanvasModulate>("night")->set_color(Color(0.25f, 0.25f, 0.4f, 1));
  w.vision->debug_show_fov = true;
  w.tree.advance_frames(2);
  // A renderer of its own: one that drew into another target loses its
  // light buffers' contents.
  CanvasRenderer night_renderer;
  auto night = night_renderer.render_to_image(w.tree, Vector2i(512, 512));
  ASSERT_TRUE(night);
  if (dir) night->save_png(std::string(dir) + "/vision_screenshot_night.png");
}

// Three survivors in three outfits (the local one with the shotgun on its
// back, one in a mask, one with a hammer in hand), and four status icons in
// the local survivor's HUD.
TEST(PlayerScreenshot, ThreeOutfitsAndFourStatusIcons) {
  XvfbDisplay x;
  if (!x.ok()) GTEST_SKIP() << "Xvfb not available";
  SceneTree tree;
  game::install_core_services(tree, {player_test::temp_settings("outfits")});
  GuiManager::of(&tree)->set_viewport_size(Vector2(1920, 1080));
  Node* world = tree.get_root()->create_child<Node2D>("World");
  player_test::lay_grass(world, 14);
  auto add = [&](const char* name, int authority, Vector2 at) {
    auto p = game::build_player_scene();
    p->set_name(name);
    p->set_multiplayer_authority(authority);
    p->set_player_name(std::string("Survivor ") + name);
    game::Player* player = world->add_child(std::move(p));
    player->player_body->set_position(at);
    return player;
  };
  game::Player* ana = add("1", 1, Vector2(0, 0));
  // In front of the local survivor, who looks down the screen.
  game::Player* bo = add("2", 2, Vector2(-40, 40));
  game::Player* cy = add("3", 3, Vector2(40, 40));
  tree.advance_frames(2);
  const Color green(0.35f, 0.75f, 0.35f, 1), red(0.85f, 0.25f, 0.2f, 1), blue(0.3f, 0.45f, 0.9f, 1);
  ana->rpc_set_body_sprite("player/sprites/body/shirt/shirt", green);
  ana->rpc_set_legs_sprite("player/sprites/legs/grey_jeans/jeans", Color(1, 1, 1, 1));
  ana->rpc_set_head_overlay_sprite("player/sprites/head/bandana/bandana", red);
  ana->rpc_set_backpack_sprite("player/sprites/backpack/civil_backpack/civil_backpack", Color(1, 1, 1, 1));
  ana->rpc_set_backpack_weapon_visual(true, "");
  bo->rpc_set_body_sprite("player/sprites/body/shirt_brown/shirt_brown", Color(1, 1, 1, 1));
  bo->rpc_set_legs_sprite("player/sprites/legs/black_jeans/pants_black", Color(1, 1, 1, 1));
  bo->rpc_set_head_overlay_sprite("player/sprites/head/mask/mask", Color(1, 1, 1, 1));
  bo->rpc_sync_appearance(Color(0.95f, 0.85f, 0.3f, 1), Color(0.55f, 0.38f, 0.25f, 1));
  cy->rpc_set_body_sprite("player/sprites/body/shirt_white/shirt_white", blue);
  cy->rpc_set_head_overlay_sprite("player/sprites/head/bandana_red/bandana_red", Color(1, 1, 1, 1));
  cy->rpc_set_backpack_sprite("player/sprites/backpack/civil_backpack/civil_backpack", red);
  cy->rpc_equip_hammer();
  // Hungry, thirsty, bleeding and in a panic.
  ana->hunger = 30;
  ana->thirst = 70;
  ana->bleed = 50;
  ana->panic = 95;
  tree.advance(0.8);
  auto* column = ana->get_node<game::MoodleElement>("ui/moodle_container/moodle_element");
  ASSERT_TRUE(column);
  EXPECT_EQ(column->shown_icons().size(), 4u);
  ana->player_camera->set_zoom(Vector2(5, 5));
  tree.advance_frames(2);

  CanvasRenderer r;
  // The HUD is laid out for a 1920 by 1080 window.
  auto shot = r.render_to_image(tree, Vector2i(1920, 1080));
  ASSERT_TRUE(shot);
  if (const char* dir = std::getenv("HT_BUILD_DIR")) shot->save_png(std::string(dir) + "/outfits_screenshot.png");
}

namespace {
// The mean brightness of a box.
double brightness(const Image& img, int x0, int y0, int x1, int y1) {
  double sum = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) sum += ch(img, x, y, 0) + ch(img, x, y, 1) + ch(img, x, y, 2);
  return sum / (3.0 * (x1 - x0) * (y1 - y0));
}
}  // namespace

// A shot at night: the muzzle flash lights the survivor holding the
// shotgun and the grass around it, and 0.15 s later the night is back.
TEST(PlayerScreenshot, ANightShotFlashesAroundTheShooter) {
  XvfbDisplay x;
  if (!x.ok()) GTEST_SKIP() << "Xvfb not available";
  ASSERT_TRUE(content().load_texture("map/tilesets/floor_0.png")) << "generated content missing";
  SceneTree tree;
  game::install_core_services(tree, {player_test::temp_settings("night")});
  Node* world = tree.get_root()->create_child<Node2D>("World");
  player_test::lay_grass(world, 9);
  auto* night = world->create_child<CanvasModulate>("day_night");
  night->add_to_group("day_night");
  night->set_color(Color(0.12f, 0.12f, 0.22f, 1));
  auto p = game::build_player_scene();
  p->set_name("1");
  p->set_player_name("Alice");
  game::Player* player = world->add_child(std::move(p));
  tree.advance_frames(2);
  player->player_camera->set_zoom(Vector2(2, 2));
  player->rpc_equip_shotgun();
  player->previous_motion = Vector2(1, 0.5f);
  player->shotgun().perform_attack_shotgun("rifle_down_right", player->attack_charged_animation_speed);
  tree.advance_frames(1);

  CanvasRenderer r;
  auto dark = r.render_to_image(tree, Vector2i(256, 256));
  player->rpc_trigger_fire_flash();
  ASSERT_EQ(player->shotgun().flashes(), 1);
  auto lit = r.render_to_image(tree, Vector2i(256, 256));
  ASSERT_TRUE(dark && lit);
  if (const char* dir = std::getenv("HT_BUILD_DIR")) {
    lit->save_png(std::string(dir) + "/player_night_shot.png");
    dark->save_png(std::string(dir) + "/player_night_dark.png");
  }
  // Beside the shooter, away from its field of view's cone, the flash is far
  // brighter than the night.
  EXPECT_GT(brightness(*lit, 24, 96, 88, 176), brightness(*dark, 24, 96, 88, 176) + 25);
  tree.advance(0.2);
  auto after = r.render_to_image(tree, Vector2i(256, 256));
  ASSERT_TRUE(after);
  EXPECT_LT(brightness(*after, 24, 96, 88, 176), brightness(*dark, 24, 96, 88, 176) + 5);
}
