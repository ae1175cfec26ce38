#include <cstdlib>

#include "engine/backend/canvas_renderer.h"
#include "engine/canvas/canvas_modulate.h"
#include "engine/canvas/sprite_2d.h"
#include "engine/canvas/viewport.h"
#include "engine/io/content.h"
#include "engine/io/image.h"
#include "engine/ui/progress_bar.h"
#include "engine/ui/text_label.h"
#include "game/items/hand_slot.h"
#include "game/items/world_item.h"
#include "game/player/player_camera.h"
#include "tests/engine/backend/xvfb_display.h"
#include "tests/game/items/items_fixture.h"

using namespace engine;
using namespace items_test;

namespace {
// The local survivor with its inventory on a patch of grass, in a window of `size`.
struct OnGrass : Inventory {
  OnGrass(Vector2i size, int reach) {
    Viewport::of(&tree)->set_window_size(size);
    player_test::lay_grass(world, reach);
  }
};
}  // namespace


// The survivor on grass with its inventory open: a backpack worn, food,
// a weapon, shells and the shotgun in their slots, the weight below.
TEST(InventoryScreenshot, TheOpenInventoryOverTheWorld) {
  if (!XvfbDisplay::shared().ok()) GTEST_SKIP() << "Xvfb not available";
  ASSERT_TRUE(content().load_texture("map/tilesets/floor_0.png")) << "generated content missing";
  const Vector2i size(1280, 720);
  OnGrass inv(size, 30);
  inv.backpack()->update_from_network(BACKPACK, 1, 1, 0, true, Color(0.55f, 0.45f, 0.3f, 1));
  inv.body_slot()->update_from_network(SHIRT, 1, 2, 0, true, Color(0.3f, 0.5f, 0.8f, 1));
  inv.head()->update_from_network(BANDANA, 1, 3, 0, true, Color(0.8f, 0.2f, 0.2f, 1));
  inv.grid(1)->update_from_network(APPLE, 3, 4);
  inv.grid(2)->update_from_network(AXE, 1, 5);
  inv.grid(3)->update_from_network(SHELLS, 6, 6);
  inv.grid(4)->update_from_network("itens/textures/food/soda.png", 2, 7);
  inv.slot("slot7_backpack")->update_from_network("itens/textures/health/rag.png", 1, 8);
  inv.gun()->update_from_network(SHOTGUN, 1, 9, 5, true);
  inv.button()->_on_pressed();
  inv.tree.advance(1.2);
  ASSERT_TRUE(inv.container()->is_visible());
  EXPECT_EQ(inv.player->get_node<engine::TextLabel>(std::string(PANEL) + "weight")->get_text(),
            "Weight: 42.0");

  CanvasRenderer r;
  auto shot = r.render_to_image(inv.tree, size);
  ASSERT_TRUE(shot);
  if (const char* dir = std::getenv("HT_BUILD_DIR"))
    shot->save_png(std::string(dir) + "/inventory_screenshot.png");
  // The panel is dark and the grass beside it is green.
  Rect2 panel = inv.window()->panel()->get_screen_rect();
  Color inside = shot->get_pixel(int(panel.position.x) + 6, int(panel.position.y + panel.size.y) - 6);
  EXPECT_LT(inside.r + inside.g + inside.b, 1.0f) << inside.to_html();
  Color grass = shot->get_pixel(size.x - 300, 40);
  EXPECT_GT(grass.g, grass.r) << grass.to_html();
  // The apple's slot shows more than its frame: the icon's colours.
  Rect2 apple = inv.grid(1)->get_screen_rect();
  int coloured = 0;
  for (int yy = int(apple.position.y) + 16; yy < int(apple.position.y) + 48; ++yy)
    for (int xx = int(apple.position.x) + 16; xx < int(apple.position.x) + 48; ++xx) {
      Color c = shot->get_pixel(xx, yy);
      coloured += (c.r - c.b) > 0.2f ? 1 : 0;
    }
  EXPECT_GT(coloured, 60);
}

// The survivor eats an apple beside items lying on the ground: the bar over
// the head fills with the apple's picture over its silhouette.
TEST(InventoryScreenshot, EatingBesideGroundItems) {
  if (!XvfbDisplay::shared().ok()) GTEST_SKIP() << "Xvfb not available";
  ASSERT_TRUE(content().load_texture("map/tilesets/floor_0.png")) << "generated content missing";
  const Vector2i size(640, 360);
  OnGrass inv(size, 20);
  struct Lying {
    const char* path;
    int amount;
    Vector2 at;
    Color color;
  } lying[] = {{"itens/textures/weapons/axe.png", 1, {-34, 30}, Color(1, 1, 1, 1)},
               {SHELLS, 6, {30, 34}, Color(1, 1, 1, 1)},
               {SHIRT, 1, {-12, 44}, Color(0.8f, 0.3f, 0.3f, 1)},
               {"itens/textures/food/soda.png", 2, {44, 10}, Color(1, 1, 1, 1)}};
  for (const Lying& l : lying) {
    auto item = game::WorldItem::build();
    item->apply_item_data(l.path, 0, l.amount, l.at, 1, 0, true, l.color);
    inv.world->add_child(std::move(item));
  }
  auto* hand = inv.player->get_node<game::HandSlot>("ui/hand_container/hand_1/slot_hand_1");
  hand->update_from_network(APPLE, 3, 2);
  inv.tree.advance_frames(2);
  inv.player->player_camera->set_zoom(Vector2(3, 3));
  hand->press_action();
  inv.tree.advance(2.5);
  ASSERT_TRUE(hand->is_consuming);
  CanvasRenderer r;
  auto shot = r.render_to_image(inv.tree, size);
  ASSERT_TRUE(shot);
  if (const char* dir = std::getenv("HT_BUILD_DIR"))
    shot->save_png(std::string(dir) + "/eating_screenshot.png");
  // The apple's red shows above the survivor's head, in the bar.
  int red = 0;
  for (int yy = 40; yy < 170; ++yy)
    for (int xx = 280; xx < 360; ++xx) {
      Color c = shot->get_pixel(xx, yy);
      red += (c.r > 0.6f && c.g < 0.35f && c.b < 0.35f) ? 1 : 0;
    }
  EXPECT_GT(red, 20);
}

// The HUD at two window sizes: the hands low in the middle, the inventory
// button in the bottom corner and the frame counter at the top, each scaled
// toward its own edge.
TEST(HudScreenshot, TheHudFitsTwoWindowSizes) {
  if (!XvfbDisplay::shared().ok()) GTEST_SKIP() << "Xvfb not available";
  ASSERT_TRUE(content().load_texture("map/tilesets/floor_0.png")) << "generated content missing";
  for (Vector2i size : {Vector2i(1920, 1080), Vector2i(1280, 720)}) {
    SCOPED_TRACE(size.to_string());
    OnGrass inv(size, 40);
    auto* hand = inv.player->get_node<game::HandSlot>("ui/hand_container/hand_1/slot_hand_1");
    hand->update_from_network(APPLE, 3, 2);
    inv.grid(1)->update_from_network(SHELLS, 6, 6);
    inv.player->get_node<CanvasItem>("ui/fps_counter")->show();
    inv.button()->_on_pressed();
    inv.tree.advance(1.2);
    CanvasRenderer r;
    auto shot = r.render_to_image(inv.tree, size);
    ASSERT_TRUE(shot);
    if (const char* dir = std::getenv("HT_BUILD_DIR"))
      shot->save_png(std::string(dir) + "/hud_" + std::to_string(size.x) + "x" + std::to_string(size.y) + ".png");
    float scale = size.x >= 1920 ? 1.2f : 0.8f;
    Rect2 hands = inv.player->get_node<Control>("ui/hand_container")->get_screen_rect();
    EXPECT_NEAR(hands.size.x, 168 * scale, 0.5f);
    EXPECT_NEAR(hands.get_center().x, size.x / 2.0f, 0.5f);
    EXPECT_NEAR(hands.position.y + hands.size.y, size.y - 24.0f, 0.5f);
    // The chat bar ends short of them.
    Rect2 chat = inv.player->get_node<Control>("ui/chat_container")->get_screen_rect();
    EXPECT_LT(chat.position.x + chat.size.x, hands.position.x - 8);
    Rect2 button = inv.button()->get_screen_rect();
    EXPECT_LE(button.position.x + button.size.x, float(size.x));
    EXPECT_LE(button.position.y + button.size.y, float(size.y));
    EXPECT_GT(button.position.x, size.x * 0.8f);
    // The open panel lies inside the window.
    Rect2 panel = inv.window()->panel()->get_screen_rect();
    EXPECT_LE(panel.position.y + panel.size.y, float(size.y));
  }
}

// Night: another survivor says two lines and eats; its bubbles keep their
// colours in the dark, its bar fills over its head. The local survivor
// says one line too.
TEST(HudScreenshot, BubblesAndABarOverAnotherSurvivorAtNight) {
  if (!XvfbDisplay::shared().ok()) GTEST_SKIP() << "Xvfb not available";
  ASSERT_TRUE(content().load_texture("map/tilesets/floor_0.png")) << "generated content missing";
  const Vector2i size(1280, 720);
  OnGrass inv(size, 24);
  inv.world->create_child<CanvasModulate>("night")->set_color(Color(0.25f, 0.25f, 0.4f, 1));
  auto made = game::build_survivor_scene();
  made->set_name("2");
  made->set_multiplayer_authority(2);
  made->set_player_name("Bo");
  made->set_player_color(Color(1, 0.6f, 0.2f, 1));
  made->set_position(Vector2(130, -40));  // in the local survivor's sight
  game::Player* other = inv.world->add_child(std::move(made));
  inv.tree.advance_frames(2);
  inv.player->player_camera->set_zoom(Vector2(2, 2));
  const Color orange(1, 0.6f, 0.2f, 1);
  other->_create_chat_message("Over here! The pharmacy is open.", orange);
  inv.tree.advance(1.0);
  other->_create_chat_message("[b]bring[/b] the shotgun", orange);
  inv.player->_create_chat_message("On my way", Color(0.5f, 0.8f, 1, 1));
  other->rpc_sync_consume_start(APPLE, 5.0);
  inv.tree.advance(1.5);
  CanvasRenderer r;
  auto shot = r.render_to_image(inv.tree, size);
  ASSERT_TRUE(shot);
  if (const char* dir = std::getenv("HT_BUILD_DIR")) shot->save_png(std::string(dir) + "/bubbles_screenshot.png");
  // Orange text shows at full strength though the night darkens the grass.
  int bright_orange = 0;
  for (int yy = 0; yy < size.y; ++yy)
    for (int xx = 0; xx < size.x; ++xx) {
      Color c = shot->get_pixel(xx, yy);
      bright_orange += (c.r > 0.9f && c.g > 0.45f && c.g < 0.75f && c.b < 0.35f) ? 1 : 0;
    }
  EXPECT_GT(bright_orange, 50);
  Color grass = shot->get_pixel(20, size.y - 20);
  EXPECT_LT(grass.g, 0.5f) << grass.to_html();
  EXPECT_TRUE(other->progress_bar_node()->is_visible());
}
