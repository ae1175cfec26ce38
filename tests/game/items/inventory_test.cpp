/*
 * Checks the inventory as a whole: dropping items into the world, the backpack's extra slots, the
 * carried weight, how the panel opens and closes, and dragging its window. Tests fill slots
 * directly, act through drops, button presses, signals or input events, and then read the
 * interface, the player or the drops kept by RecordingWorld. Drops between slots are expected to
 * take effect at once, while the camera zoom, the weight timer and the dragged panel need the tree
 * to be advanced first.
 */
#include "engine/canvas/animated_sprite_2d.h"
#include "engine/core/log.h"
#include "engine/input/input_events.h"
#include "engine/io/image.h"
#include "engine/io/texture.h"
#include "engine/ui/grid_container.h"
#include "engine/ui/text_label.h"
#include "game/items/drop_area.h"
#include "game/player/player_camera.h"
#include "tests/engine/ui/test_events.h"
#include "tests/game/items/items_fixture.h"

using namespace game;
using namespace items_test;
using engine::Color;
using engine::Vector2;

TEST(DropArea, HandsTheItemToTheHostAndEmptiesTheSlot) {
  Inventory inv;
  inv.player->player_body->set_global_position(Vector2(120, -40));
  auto* drop = inv.player->get_node<DropArea>(std::string(PANEL) + "drop_area");
  ASSERT_TRUE(drop);
  // Five rounds and uncocked differ from the 0 rounds and cocked state expected of the apples, so
  // the two records show that each item brings its own state along.
  inv.gun()->update_from_network(SHOTGUN, 1, 12, 5, false);
  inv.gun()->set_durability_text("100");
  drop->_drop_data({}, inv.gun()->make_drag_payload());
  inv.grid(3)->update_from_network(APPLE, 3, 4);
  drop->_drop_data({}, inv.grid(3)->make_drag_payload());
  ASSERT_EQ(inv.world->drops.size(), 2u);
  const engine::Dictionary& gun = inv.world->drops[0].record;
  EXPECT_EQ(gun.get("texture_path").as_string(), SHOTGUN);
  EXPECT_EQ(gun.get("ammo").as_int(), 5);
  EXPECT_FALSE(gun.get("cocked").as_bool(true));
  EXPECT_EQ(gun.get("durability").as_string(), "100");
  const engine::Dictionary& apples = inv.world->drops[1].record;
  EXPECT_EQ(apples.get("amount").as_string(), "3");  // the slot's text, as the payload carries it
  // The fallback of -1 is not the expected value, so a record without the key fails here.
  EXPECT_EQ(apples.get("ammo").as_int(-1), 0);
  EXPECT_TRUE(apples.get("cocked").as_bool(false));
  EXPECT_EQ(inv.world->drops[1].position, Vector2(120, -40));
  EXPECT_FALSE(inv.gun()->has_item());
  EXPECT_FALSE(inv.grid(3)->has_item());
}

// A slot may be emptied only once the drop has been accepted; otherwise the item would be lost. In
// the third case the lobby names peer 5 first, which makes it the host, but this tree has no
// connection to it.
TEST(DropArea, WithoutAWorldOrAHostTheItemStays) {
  struct Case {
    const char* what;
    bool world;
    std::vector<int> lobby;
  } cases[] = {{"no World", false, {1}}, {"no host known", true, {}}, {"a host not connected", true, {5, 1}}};
  for (const Case& c : cases) {
    Inventory inv(c.world, c.lobby);
    auto* drop = inv.player->get_node<DropArea>(std::string(PANEL) + "drop_area");
    inv.grid(1)->update_from_network(APPLE, 3, 4);
    drop->_drop_data({}, inv.grid(1)->make_drag_payload());
    EXPECT_EQ(inv.grid(1)->get_amount(), 3) << c.what;
    // The first case builds no World, so the pointer is null there.
    if (inv.world) {
      EXPECT_TRUE(inv.world->drops.empty()) << c.what;
    }
  }
}

TEST(Backpack, WearingItOpensTheExtraSlotsAndTakingItOffDropsTheirItems) {
  Inventory inv;
  auto* grid = inv.window()->grid();
  engine::AnimatedSprite2D* layer = inv.player->layer(Player::BACKPACK);
  EXPECT_EQ(grid->get_columns(), 2);
  EXPECT_FALSE(inv.gun()->is_visible());
  // Filling the backpack slot is enough to open the third column. No frame is advanced before the
  // checks, so the layout has to follow the slot directly.
  inv.backpack()->update_from_network(BACKPACK, 1, 1);
  EXPECT_EQ(grid->get_columns(), 3);
  EXPECT_TRUE(inv.gun()->is_visible());
  EXPECT_TRUE(inv.slot("slot8_backpack")->is_visible());
  EXPECT_TRUE(layer->is_visible());
  EXPECT_TRUE(inv.world->drops.empty());
  // The picked-up shotgun now fits the gun slot (the hand already holds an axe).
  auto pick = [&](const char* path) {
    PickupRecord r;
    r.texture = engine::Texture::from_image(engine::Image::create(1, 1), path);
    r.ammo = 5;
    r.cocked = false;
    return inv.player->player_body->add_item_inventory(r);
  };
  ASSERT_TRUE(pick(AXE));
  ASSERT_TRUE(pick(SHOTGUN));
  EXPECT_EQ(inv.gun()->get_item_path(), SHOTGUN);
  inv.slot("slot8_backpack")->update_from_network(APPLE, 2, 3);
  // Taking the backpack off into a general slot.
  inv.grid(1)->_drop_data({}, inv.backpack()->make_drag_payload());
  EXPECT_EQ(inv.grid(1)->get_item_path(), BACKPACK);
  EXPECT_EQ(grid->get_columns(), 2);
  EXPECT_FALSE(inv.gun()->is_visible());
  EXPECT_FALSE(layer->is_visible());
  ASSERT_EQ(inv.world->drops.size(), 2u);
  // The order is part of the check: the contents of slot 8 are dropped first and the gun slot
  // second.
  EXPECT_EQ(inv.world->drops[0].record.get("texture_path").as_string(), APPLE);
  EXPECT_EQ(inv.world->drops[0].record.get("amount").as_int(), 2);
  // The 5 rounds and the uncocked state were set on the pick-up record, so they have come through
  // the gun slot and out again unchanged.
  EXPECT_EQ(inv.world->drops[1].record.get("ammo").as_int(), 5);
  EXPECT_FALSE(inv.world->drops[1].record.get("cocked").as_bool(true));
  EXPECT_FALSE(inv.gun()->has_item());
  EXPECT_FALSE(inv.slot("slot8_backpack")->has_item());
}

// Three apples at 1 and an axe at 15 make 18, and the shells add nothing. Pain adds weight as its
// value falls: nothing at 100, 20 at 80, 40 at 50 and 80 at 20. The extra is not in proportion to
// the pain lost, so 50 points below 100 cost 40.
TEST(CarriedWeight, CountsTheStacksOfEveryHolderAndThePain) {
  struct Case {
    float pain;
    int shells;
    const char* want;
  } cases[] = {
      {100, 0, "Weight: 18.0"}, {50, 0, "Weight: 58.0"}, {80, 8, "Weight: 38.0"}, {20, 0, "Weight: 98.0"}};
  for (const Case& c : cases) {
    Inventory inv;
    inv.grid(1)->update_from_network(APPLE, 3, 1);
    inv.grid(2)->update_from_network(AXE, 1, 2);
    if (c.shells) inv.grid(3)->update_from_network(SHELLS, c.shells, 3);
    inv.player->pain = c.pain;
    inv.grid(1)->update_total_weight();
    auto* label = inv.player->get_node<engine::TextLabel>(std::string(PANEL) + "weight");
    EXPECT_EQ(label->get_text(), c.want);
    // The label's prefix, with its colon and space, is 8 characters long, so the rest parses as
    // the number expected on the player.
    EXPECT_FLOAT_EQ(inv.player->weight, std::stof(std::string(c.want).substr(8)));
  }
  // Worn clothes count too, and the timer refreshes without a drop.
  Inventory inv;
  inv.body_slot()->update_from_network(SHIRT, 1, 1);
  // Nothing calls update_total_weight here, so the 3 for the shirt has to come from the timer
  // within these 0.6 seconds.
  inv.tree.advance(0.6);
  EXPECT_FLOAT_EQ(inv.player->weight, 3.0f);
}

// The button and the camera each have a zoom_travado flag. Pressing to open raises the button's
// flag at once, and closing by a press or by death has to clear both, or the camera would stay
// locked with no panel on screen.
TEST(InventoryButton, OpensOnTheCameraZoomAndClosesOnPressZoomDeathOrFainting) {
  Inventory inv;
  InventoryButton* b = inv.button();
  auto* cam = inv.player->get_node<PlayerCamera>("camera");
  engine::Control* box = inv.container();
  ASSERT_TRUE(b && cam && box);
  EXPECT_FALSE(box->is_visible());
  // Call this only while the panel is closed, because a press on an open panel closes it.
  auto open = [&] {
    b->_on_pressed();
    EXPECT_TRUE(b->zoom_travado);
    EXPECT_FALSE(box->is_visible());  // until the camera reports the zoom
    inv.tree.advance(1.0);
    EXPECT_TRUE(box->is_visible());
    EXPECT_GT(box->get_modulate().a, 0.9f);
  };
  open();
  b->_on_pressed();
  EXPECT_FALSE(box->is_visible());
  EXPECT_FALSE(b->zoom_travado);
  EXPECT_FALSE(cam->zoom_travado);

  // I opens it too; a zoom input closes it and the camera keeps the panel zoom.
  engine::InputEventKey i_key(engine::Key::I, true);
  inv.tree.push_input(i_key);
  EXPECT_TRUE(b->zoom_travado);
  inv.tree.advance(0.7);
  EXPECT_TRUE(box->is_visible());
  engine::InputEventMouseButton wheel(engine::MouseButton::WHEEL_UP, true, {});
  inv.tree.push_input(wheel);
  EXPECT_FALSE(box->is_visible());
  EXPECT_FALSE(b->zoom_travado);
  EXPECT_FLOAT_EQ(cam->target_zoom, cam->max_zoom_painel);

  // Death closes it and returns the zoom; presses do nothing until the survivor comes back.
  cam->set_zoom_imediato(2);
  open();
  inv.player->player_died.emit();
  EXPECT_FALSE(box->is_visible());
  EXPECT_FALSE(cam->zoom_travado);
  // The press is ignored after the death signal, so the flag stays down and the panel does not
  // begin to open.
  b->_on_pressed();
  EXPECT_FALSE(b->zoom_travado);
  // Reporting that the survivor is not fainted is what makes the button answer again after a
  // death.
  inv.player->player_fainted_changed.emit(false);
  open();
  // Fainting closes it; a fainted survivor cannot open it.
  inv.player->player_fainted_changed.emit(true);
  EXPECT_FALSE(box->is_visible());
  b->_on_pressed();
  EXPECT_FALSE(b->zoom_travado);
}

TEST(InventoryWindow, TheTitleBarDragsThePanelWithinTheScreen) {
  Inventory inv;
  // The panel is shown directly, without the button and the camera zoom, and a frame passes before
  // positions are read.
  inv.show_panel();
  test_ui::install_reader(inv.gui());
  test_ui::Pointer pointer(inv.tree);
  engine::Control* panel = inv.window()->panel();
  auto* title = panel->get_node<engine::Control>("Button");
  Vector2 start = panel->get_position();
  pointer.press(inv.centre(title));
  // The pointer moves 50 right and 20 down from where it took hold, and the panel has to shift by
  // the same amount.
  pointer.move(inv.centre(title) + Vector2(50, 20));
  inv.tree.advance_frames(1);
  EXPECT_EQ(panel->get_position(), start + Vector2(50, 20));
  Vector2 screen = inv.gui()->get_viewport_size();
  // Targets far beyond two opposite corners test the limits on all four sides.
  for (Vector2 far : {Vector2(-5000, -5000), Vector2(5000, 5000)}) {
    pointer.move(far);
    inv.tree.advance_frames(1);
    Vector2 p = panel->get_position();
    EXPECT_GE(p.x, 0);
    EXPECT_GE(p.y, 0);
    EXPECT_LE(p.x + panel->get_size().x, screen.x);
    EXPECT_LE(p.y + panel->get_size().y, screen.y);
  }
  // The last target was past the lower right corner, so the panel rests with its own lower right
  // corner on the screen's.
  EXPECT_EQ(panel->get_position(), screen - panel->get_size());
  pointer.release();
  // After the release the pointer is free again, and moving it must leave the panel where it is.
  pointer.move(Vector2(10, 10));
  inv.tree.advance_frames(1);
  EXPECT_EQ(panel->get_position(), screen - panel->get_size());
}
