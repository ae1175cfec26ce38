/*
 * Clicks and drags are sent through the tree, and the tests then check that the preview on the
 * screen, the player's own layers and the config file agree on the colours. A shared fixture puts
 * a player in the tree and opens the screen over it. Frames must be advanced before results are
 * read. The number of "Configuração salva" log lines stands for the number of writes, so the point
 * where a log capture starts decides what it counts.
 */
#include <gtest/gtest.h>

#include "engine/canvas/viewport.h"
#include "engine/core/log.h"
#include "engine/io/config_file.h"
#include "engine/ui/color_wheel.h"
#include "engine/ui/popup_panel.h"
#include "game/menu/customization_screen.h"
#include "game/player/player.h"
#include "game/player/player_scene.h"
#include "tests/game/menu/menu_fixture.h"

using namespace engine;
using namespace game;
using namespace menu_test;

namespace {
// The tree owns the player and the screen; the raw pointers here hold only while those nodes stay
// in it.
struct Customization : ServicesTree {
  explicit Customization(const std::string& tag, Vector2i window = {1920, 1080}) : ServicesTree(tag) {
    Viewport::of(&tree)->set_window_size(window);
    auto p = build_player_scene();
    p->set_name("1");
    player = tree.get_root()->add_child(std::move(p));
    tree.advance_frames(1);
  }
  void open_screen() {
    screen = open<CustomizationScreen>(CustomizationScreen::SCENE);
    tree.advance(0.3);
  }
  Control* control(const char* name) const { return dynamic_cast<Control*>(screen->find_child(name, true)); }
  // Reads the tint of the screen's own sprite, while worn() reads a layer under the player's body,
  // so a test can tell a mere preview from a colour the player wears. The named sprite must exist,
  // as the cast is used unchecked.
  Color preview(const char* sprite) const {
    return dynamic_cast<CanvasItem*>(screen->find_child(sprite, true))->get_modulate();
  }
  Color worn(const char* layer) const { return player->get_node<CanvasItem>(std::string("body/") + layer)->get_modulate(); }
  void click_on(const Control* c) {
    click(tree, centre_of(c));
    tree.advance_frames(2);
  }
  std::array<double, 3> stored_hair() const {
    ConfigFile cfg;
    cfg.load(file.string());
    // The fallback of -1 lies outside the 0 to 1 range of the colours, so a key that was not
    // written cannot pass for an expected value.
    return {cfg.get_value("appearance", "hair_color_r").as_float(-1),
            cfg.get_value("appearance", "hair_color_g").as_float(-1),
            cfg.get_value("appearance", "hair_color_b").as_float(-1)};
  }
  Player* player = nullptr;
  CustomizationScreen* screen = nullptr;
};

void expect_colour(Color c, Color want) {
  EXPECT_NEAR(c.r, want.r, 1e-3);
  EXPECT_NEAR(c.g, want.g, 1e-3);
  EXPECT_NEAR(c.b, want.b, 1e-3);
  EXPECT_EQ(c.a, 1.0f);
}
}  // namespace

TEST(Customization, ATonePickIsOneWriteWornAtOnceAndThePopupStaysOpen) {
  Customization t("tone");
  t.settings()->save_hair_color(Color(0.2f, 0.2f, 0.2f, 1));
  // Starts after the set-up has saved a colour, so that save is not counted as one of the screen's
  // writes.
  LogCapture logs;
  t.open_screen();
  // Opening shows the stored colours on the preview alone.
  expect_colour(t.preview("hair"), Color(0.2f, 0.2f, 0.2f, 1));
  expect_colour(t.preview("head"), Color(0.91f, 0.74f, 0.6f, 1));
  EXPECT_FALSE(logs.contains("Configuração salva"));

  t.click_on(t.control("hair_color"));
  PopupPanel* popup = t.screen->get_hair_popup();
  ASSERT_TRUE(popup->is_open());
  t.click_on(t.control("Ruivo"));
  EXPECT_EQ(logs.count("Configuração salva"), 1u);
  // Compares exactly, as doubles: 0.7f widened to double is about 0.69999999 and would fail, so
  // the file must give back 0.7 itself.
  EXPECT_EQ(t.stored_hair(), (std::array<double, 3>{0.7, 0.25, 0.1}));
  expect_colour(t.preview("hair"), Color(0.7f, 0.25f, 0.1f, 1));
  expect_colour(t.worn("hair"), Color(0.7f, 0.25f, 0.1f, 1));
  EXPECT_TRUE(popup->is_open());
  // A click outside closes it.
  click(t.tree, Vector2(1880, 40));
  t.tree.advance_frames(1);
  EXPECT_FALSE(popup->is_open());

  t.click_on(t.control("skin_color"));
  t.click_on(t.control("Escuro"));
  expect_colour(t.worn("head"), Color(0.55f, 0.37f, 0.25f, 1));
  expect_colour(t.worn("hands"), Color(0.55f, 0.37f, 0.25f, 1));
  expect_colour(t.preview("hands"), Color(0.55f, 0.37f, 0.25f, 1));
  EXPECT_EQ(logs.count("Configuração salva"), 2u);
}

TEST(Customization, TheWheelStartsAtTheHairColourPreviewsWhileDraggedAndStoresOnce) {
  Customization t("wheel");
  t.open_screen();
  t.click_on(t.control("hair_color"));
  t.click_on(t.control("Loiro"));
  t.click_on(t.control("custom_color"));
  PopupPanel* picker = t.screen->get_hair_picker_popup();
  ColorWheel* wheel = t.screen->get_color_wheel();
  ASSERT_TRUE(picker->is_open());
  expect_colour(wheel->get_color(), Color(0.88f, 0.75f, 0.4f, 1));
  // Without an anchor: at the left edge, centred from top to bottom.
  Rect2 at = picker->get_screen_rect();
  EXPECT_NEAR(at.position.x, 10, 0.5);
  EXPECT_NEAR(at.position.y + at.size.y / 2, 540, 1);

  // Starts after the "Loiro" pick, leaving only writes made through the wheel to count.
  LogCapture logs;
  Rect2 square = wheel->get_square_rect();
  Transform2D to_screen = wheel->get_screen_transform();
  Vector2 from = to_screen.xform(square.position + square.size * 0.5f);
  press(t.tree, from, true);
  Vector2 p = from;
  for (int i = 1; i <= 6; ++i) {
    // Works in the wheel's own space and converts each point to the screen. Step 6 ends at 0.5 +
    // 0.36 = 0.86 across and 0.5 - 0.30 = 0.20 down, so the whole drag stays inside the square.
    Vector2 next = to_screen.xform(square.position + square.size * Vector2(0.5f + 0.06f * i, 0.5f - 0.05f * i));
    move(t.tree, next, p);
    p = next;
    t.tree.advance_frames(1);
  }
  Color dragged = wheel->get_color();
  expect_colour(t.preview("hair"), dragged);
  expect_colour(t.worn("hair"), dragged);
  EXPECT_FALSE(logs.contains("Configuração salva"));
  press(t.tree, p, false);
  t.tree.advance_frames(1);
  EXPECT_EQ(logs.count("Configuração salva"), 1u);
  auto stored = t.stored_hair();
  EXPECT_NEAR(stored[0], dragged.r, 1e-5);
  EXPECT_NEAR(stored[2], dragged.b, 1e-5);
  // Closing the popup stores nothing more.
  picker->close();
  t.tree.advance_frames(1);
  EXPECT_EQ(logs.count("Configuração salva"), 1u);
}

TEST(Customization, PopupsStayTenUnitsInsideASmallWindow) {
  Customization t("small", {1280, 560});
  t.open_screen();
  // The hair tone popup below a button near the bottom is pushed up.
  Control* skin = t.control("skin_color");
  PopupPanel* tones = t.screen->get_hair_popup();
  // The skin button's rectangle moved 150 down serves as a made-up anchor, low enough in the 560
  // high window that the popup has to be shifted up to end at 550.
  Rect2 anchor(skin->get_screen_rect().position + Vector2(0, 150), skin->get_screen_rect().size);
  t.screen->_show_popup(tones, anchor);
  t.tree.advance_frames(1);
  Rect2 r = tones->get_screen_rect();
  EXPECT_NEAR(r.end().y, 560 - 10, 0.5);
  EXPECT_GE(r.position.x, 10);
  // Put far to the right, it comes back inside too.
  t.screen->_show_popup(tones, Rect2(1270, 100, 10, 10));
  t.tree.advance_frames(1);
  // The anchor spans x 1270 to 1280, so the popup must move left until it ends at 1270.
  EXPECT_NEAR(tones->get_screen_rect().end().x, 1280 - 10, 0.5);
  // Dragged by its bar, the wheel popup stays on the screen.
  t.screen->_show_popup(t.screen->get_hair_picker_popup());
  t.tree.advance_frames(1);
  PopupPanel* picker = t.screen->get_hair_picker_popup();
  Control* bar = dynamic_cast<Control*>(picker->find_child("drag_bar", true));
  Vector2 grip = centre_of(bar);
  press(t.tree, grip, true);
  move(t.tree, grip + Vector2(5000, 5000), grip);
  press(t.tree, grip + Vector2(5000, 5000), false);
  t.tree.advance_frames(1);
  Rect2 moved = picker->get_screen_rect();
  // A drag is held to the window's edge itself, 1280 by 560, without the ten units kept when a
  // popup is placed.
  EXPECT_NEAR(moved.end().x, 1280, 0.5);
  EXPECT_NEAR(moved.end().y, 560, 0.5);
}

TEST(Customization, TwoReleasesCloseOnceAndAWheelColourStillBeingTriedIsKept) {
  Customization t("close");
  t.open_screen();
  int closed = 0;
  t.screen->screen_closed.connect([&] { ++closed; });
  // The wheel moved by code (no drag): still unsaved when the screen closes.
  t.screen->_on_wheel_changed(Color(0.1f, 0.5f, 0.9f, 1));
  // Does not keep the screen alive: it turns false once the node is freed, which is how the test
  // sees that closing removed it. The raw pointer must not be used after that.
  Ref<CustomizationScreen> ref(t.screen);
  t.screen->_on_close_button_button_up();
  t.screen->_on_close_button_button_up();
  t.tree.advance(0.4);
  EXPECT_EQ(closed, 1);
  EXPECT_FALSE(ref);
  auto stored = t.stored_hair();
  // No drag release has stored this colour, so finding its green of 0.5 in the file shows that
  // closing wrote it.
  EXPECT_NEAR(stored[1], 0.5, 1e-5);
}
