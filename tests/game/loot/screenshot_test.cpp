/*
 * Builds a small lit scene in an inventory fixture, renders it off screen and counts pixels by
 * colour to prove that the crate, the stove and its fire reach the picture. The slots are filled
 * and the stove is switched on by direct calls instead of input, then both panels are opened and
 * the tree runs on before the one render. All pixel checks read that same image, at positions
 * taken from the live nodes.
 */
#include <cstdlib>

#include "engine/backend/canvas_renderer.h"
#include "engine/canvas/sprite_2d.h"
#include "engine/canvas/viewport.h"
#include "engine/io/content.h"
#include "engine/io/image.h"
#include "game/environment/fire.h"
#include "game/loot/loot_manager.h"
#include "game/loot/loot_scenes.h"
#include "game/loot/loot_slot.h"
#include "game/loot/stove_button.h"
#include "game/loot/stove_slot.h"
#include "game/player/player_camera.h"
#include "tests/engine/backend/xvfb_display.h"
#include "tests/game/items/items_fixture.h"

using namespace engine;
using namespace items_test;
using namespace game;

// The survivor between an open crate and an open stove that is on, cooking
// one drumstick beside a cooked one; it is a grill, so its fire burns on it.
TEST(LootScreenshot, AnOpenCrateAndAStoveThatIsOn) {
  XvfbDisplay& x = XvfbDisplay::shared();
  // Without a display the test is skipped, but a missing floor texture fails it.
  if (!x.ok()) GTEST_SKIP() << "Xvfb not available";
  auto floor = content().load_texture("map/tilesets/floor_0.png");
  ASSERT_TRUE(floor) << "generated content missing";
  const Vector2i size(800, 450);
  Inventory inv;
  Viewport::of(&inv.tree)->set_window_size(size);
  for (int i = -20; i <= 20; ++i)
    for (int j = -20; j <= 20; ++j) {
      auto* cell = inv.world->create_child<Sprite2D>("cell");
      cell->set_texture(floor);
      cell->set_region_enabled(true);
      cell->set_region_rect(Rect2(2 * 32, 1 * 16, 32, 16));
      // Steps of half a 32x16 tile lay the cells out as interlocking diamonds: i=1, j=0 lands at
      // (16, 8) and i=0, j=1 at (-16, 8).
      cell->set_position(Vector2(float((i - j) * 16), float((i + j) * 8)));
      cell->set_z_index(-10);
    }
  auto place = [&](std::unique_ptr<Node> n, const char* name, Vector2 at) {
    // Name and position are set before the node joins the world, which then owns it; the returned
    // pointer only borrows.
    n->set_name(name);
    static_cast<Node2D*>(n.get())->set_position(at);
    return inv.world->add_child_node(std::move(n));
  };
  Node* crate = place(LootScenes::build_container("crate"), "crate", Vector2(-60, 45));
  // The stove makes its fire by path, as in the game.
  Fire::register_scenes();
  content().install(inv.tree);
  std::unique_ptr<Node> grill = LootScenes::build_stove();
  // Set before the stove enters the tree, so the flag is already there when its nodes start up.
  grill->set_meta("fogo_habilitado", true);
  Node* stove = place(std::move(grill), "stove", Vector2(70, 45));
  inv.tree.advance_frames(3);
  auto fill = [&](LootSlot* s, const char* path, int amount, Color c = Color(1, 1, 1, 1)) {
    s->update_from_network(path, amount, 1, 0, true, c);
  };
  std::string grid = "loot_manager/container/loot_container/";
  fill(crate->get_node<LootSlot>(grid + "loot_slot"), APPLE, 3);
  fill(crate->get_node<LootSlot>(grid + "loot_slot2"), SHIRT, 1, Color(0, 0.15f, 0.75f, 1));
  fill(crate->get_node<LootSlot>(grid + "loot_slot3"), SHELLS, 2);
  // A crate fills every slot by itself, so the last one has to be emptied by hand.
  crate->get_node<LootSlot>(grid + "loot_slot4")->set_empty_slot();
  auto* button = stove->get_node<StoveButton>("stove_manager/container/stove_button");
  button->sync_stove_state(true);
  fill(stove->get_node<StoveSlot>("stove_manager/container/stove_slot"), StoveSlot::RAW, 1);
  fill(stove->get_node<StoveSlot>("stove_manager/container/stove_slot2"), StoveSlot::BAKED, 1);
  crate->get_node<LootManager>("loot_manager")->open_container();
  stove->get_node<LootManager>("stove_manager")->open_container();
  inv.player->player_camera->set_zoom(Vector2(3, 3));
  // Long enough for the panels and the fire to appear, yet far short of the 70 s that would turn
  // the raw drumstick into a cooked one.
  inv.tree.advance(0.5);
  ASSERT_TRUE(crate->get_node<Control>("loot_manager/container")->is_visible());
  EXPECT_EQ(button->get_text(), "ON");
  auto* fire = dynamic_cast<Fire*>(button->fire());
  ASSERT_TRUE(fire) << "the grill's fire";

  CanvasRenderer r;
  auto shot = r.render_to_image(inv.tree, size);
  ASSERT_TRUE(shot);
  if (const char* dir = std::getenv("HT_BUILD_DIR")) shot->save_png(std::string(dir) + "/loot_screenshot.png");
  // The crate's panel is dark, with the apples' red in its first slot.
  auto* first = crate->get_node<LootSlot>(grid + "loot_slot");
  Rect2 slot = first->get_screen_rect();
  int red = 0;
  for (int yy = int(slot.position.y); yy < int(slot.position.y + slot.size.y); ++yy)
    for (int xx = int(slot.position.x); xx < int(slot.position.x + slot.size.x); ++xx) {
      Color c = shot->get_pixel(xx, yy);
      // Low green and blue are required too, so white or grey pixels don't count as red.
      red += (c.r > 0.55f && c.g < 0.35f && c.b < 0.35f) ? 1 : 0;
    }
  EXPECT_GT(red, 10) << slot.to_string();
  // The stove's slots glow (the "on" backgrounds).
  Rect2 hot = stove->get_node<StoveSlot>("stove_manager/container/stove_slot3")->get_screen_rect();
  int orange = 0;
  for (int yy = int(hot.position.y); yy < int(hot.position.y + hot.size.y); ++yy)
    for (int xx = int(hot.position.x); xx < int(hot.position.x + hot.size.x); ++xx) {
      Color c = shot->get_pixel(xx, yy);
      orange += (c.r > 0.7f && c.g > 0.3f && c.b < 0.4f) ? 1 : 0;
    }
  EXPECT_GT(orange, 5) << hot.to_string();
  // The fire burns bright over the grill.
  Vector2 at = Viewport::of(&inv.tree)->get_canvas_transform().xform(fire->get_global_position());
  int flame = 0;
  // Screen y grows downwards, so the window reaches further up, where the flames rise.
  for (int yy = int(at.y) - 60; yy < int(at.y) + 20; ++yy)
    for (int xx = int(at.x) - 30; xx < int(at.x) + 30; ++xx) {
      // Clamping keeps reads inside the image if the window crosses an edge.
      Color c = shot->get_pixel(std::clamp(xx, 0, size.x - 1), std::clamp(yy, 0, size.y - 1));
      // The green band picks orange: (1, 0.6, 0.2) counts, pure yellow (1, 1, 0) doesn't.
      flame += (c.r > 0.85f && c.g > 0.35f && c.g < 0.8f && c.b < 0.35f) ? 1 : 0;
    }
  EXPECT_GT(flame, 20) << at.to_string();
}
