/*
 * Renders the menu screens off screen on an Xvfb display and compares chosen pixels with expected
 * colours, skipping when no display is available. Each test builds a tree, sets the window size,
 * advances time until the screen has settled, and takes its picture with shoot(). Sample points
 * are mostly written in 1920 by 1080 design units and turned into pixels by at(), so one set of
 * numbers serves both presets.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/backend/canvas_renderer.h"
#include "engine/canvas/viewport.h"
#include "engine/io/image.h"
#include "game/menu/customization_screen.h"
#include "game/menu/error_screen.h"
#include "game/menu/gameplay_menu.h"
#include "game/lobby/lobby_system.h"
#include "game/menu/settings_screen.h"
#include "tests/engine/backend/xvfb_display.h"
#include "tests/game/menu/menu_fixture.h"

using namespace engine;
using namespace game;
using namespace menu_test;

namespace {
// Each of red, green and blue must differ by less than the tolerance; alpha is ignored. The
// default 0.03 is about 7 steps of an 8-bit channel.
bool near(Color a, Color b, float tolerance = 0.03f) {
  return std::abs(a.r - b.r) < tolerance && std::abs(a.g - b.g) < tolerance &&
         std::abs(a.b - b.b) < tolerance;
}

// Returns null when rendering yields no image, so callers assert first. The PNG is written only
// when HT_BUILD_DIR is set and has no effect on the result.
std::shared_ptr<Image> shoot(SceneTree& tree, Vector2i size, const std::string& name) {
  CanvasRenderer r;
  auto shot = r.render_to_image(tree, size);
  if (shot)
    if (const char* dir = std::getenv("HT_BUILD_DIR")) shot->save_png(std::string(dir) + "/" + name + ".png");
  return shot;
}

// A design point (1920 by 1080) on a 16:9 window of width w.
Vector2i at(int w, float x, float y) {
  // One factor taken from the width serves both axes, which holds only for 16:9. Results are cut
  // to whole pixels: at width 1280, (960, 587) becomes (640, 391).
  float f = float(w) / 1920;
  return {int(x * f), int(y * f)};
}

// Opens a carousel button's screen the way a player does: a press brings it
// to the middle, a second one opens it.
template <class Screen>
Screen* open_from_carousel(MenuTree& t, const char* button) {
  // A button already in the middle opens on its first press, so the centring press is left out for
  // it. The result is null if no overlay opened or it is not a Screen.
  if (t.centre_name() != button) {
    t.menu()->_on_button_pressed(t.button(button));
    t.tree.advance(0.9);
  }
  t.menu()->_on_button_pressed(t.button(button));
  t.tree.advance(1.2);
  return dynamic_cast<Screen*>(t.menu()->get_current_overlay());
}

struct Preset {
  Vector2i size;
  const char* name;
};
// The name becomes the suffix of the saved picture, so the two sizes do not overwrite each other.
const Preset PRESETS[] = {{{1920, 1080}, "1080"}, {{1280, 720}, "720"}};
}  // namespace

TEST(MenuScreenshot, MainMenuAtBothPresets) {
  XvfbDisplay& x = XvfbDisplay::shared();
  if (!x.ok()) GTEST_SKIP() << "Xvfb not available";
  for (const Preset& p : PRESETS) {
    MenuTree t;
    Viewport::of(&t.tree)->set_window_size(p.size);
    // The window size is set before this wait, so the whole entry runs at the size that is
    // photographed.
    t.until_interactive();
    t.tree.advance(1.0);
    auto shot = shoot(t.tree, p.size, std::string("menu_main_") + p.name);
    ASSERT_TRUE(shot);
    int w = p.size.x;
    auto picture = content().load_texture("ui/carousel/play.png");
    ASSERT_TRUE(picture);
    // The expected colour is read from the texture itself, so replacing the artwork does not call
    // for a new constant here.
    Color play = picture->get_image()->get_pixel(150, 150);
    // The middle picture's centre, untinted: the button centre (960, 620) less 7 units of label, times 4.7.
    Vector2i mid = at(w, 960, 587);
    // 7 times 4.7 is 32.9, which takes 620 down to the 587 sampled.
    EXPECT_TRUE(near(shot->get_pixel(mid.x, mid.y), play, 0.08f))
        << p.name << " " << shot->get_pixel(mid.x, mid.y).to_html();
    // A side button is darker than the middle one.
    auto side_pic = content().load_texture("ui/carousel/community.png");
    // Side buttons are expected at 0.7 of the texture's colour. The factor may touch alpha too,
    // but near() does not look at it.
    Color side = side_pic->get_image()->get_pixel(150, 150) * 0.7f;
    Vector2i left = at(w, 460, 406);
    EXPECT_TRUE(near(shot->get_pixel(left.x, left.y), side, 0.08f))
        << p.name << " " << shot->get_pixel(left.x, left.y).to_html();
    // The backdrop in a corner, and the title's light text near the top.
    EXPECT_TRUE(near(shot->get_pixel(4, 4), Color(0.075f, 0.085f, 0.10f, 1)));
    // Counts samples with red above 0.8 in the title area, taking every second column. At 1080
    // that is 90 rows of 260 samples and at 720 it is 60 rows of 174, and the same minimum of 200
    // applies to both.
    int bright = 0;
    for (int yy = at(w, 0, 60).y; yy < at(w, 0, 150).y; ++yy)
      for (int xx = at(w, 700, 0).x; xx < at(w, 1220, 0).x; xx += 2)
        bright += shot->get_pixel(xx, yy).r > 0.8f;
    EXPECT_GT(bright, 200) << p.name;
  }
}

TEST(MenuScreenshot, ErrorScreenAtBothPresets) {
  XvfbDisplay& x = XvfbDisplay::shared();
  if (!x.ok()) GTEST_SKIP() << "Xvfb not available";
  for (const Preset& p : PRESETS) {
    MenuTree t;
    Viewport::of(&t.tree)->set_window_size(p.size);
    t.tree.change_scene_to_file(ErrorScreen::CONNECTION_LOST);
    t.tree.advance(1.5);
    auto shot = shoot(t.tree, p.size, std::string("menu_error_") + p.name);
    ASSERT_TRUE(shot);
    int w = p.size.x;
    // One point on the shade outside the box, one on the red stripe and one on the box body. At
    // width 1280 the first falls on (66, 66) and the last on (333, 466).
    Vector2i shade = at(w, 100, 100), stripe = at(w, 960, 315), box = at(w, 500, 700);
    EXPECT_TRUE(near(shot->get_pixel(shade.x, shade.y), Color(0.06f, 0.06f, 0.07f, 1))) << p.name;
    EXPECT_TRUE(near(shot->get_pixel(stripe.x, stripe.y), Color(0.72f, 0.2f, 0.17f, 1), 0.06f)) << p.name;
    EXPECT_TRUE(near(shot->get_pixel(box.x, box.y), Color(0.1f, 0.1f, 0.1f, 1))) << p.name;
  }
  // A window of another shape: the shade covers the bands beside the
  // fitted design area as well (above and below, or left and right).
  struct Band {
    // These points are window pixels, not design units, as at() does not fit such shapes. 1024 by
    // 600 scales by 0.533 to a height of 576, leaving 12 rows above, so row 3 is in the band. 1600
    // by 720 scales by 0.667 to a width of 1280, leaving 160 columns on each side, so column 40 is
    // too.
    Vector2i size, in_band;
  } bands[] = {{{1024, 600}, {512, 3}}, {{1600, 720}, {40, 360}}};
  for (const Band& b : bands) {
    MenuTree t;
    Viewport::of(&t.tree)->set_window_size(b.size);
    t.tree.change_scene_to_file(ErrorScreen::CONNECTION_LOST);
    t.tree.advance(1.5);
    auto shot = shoot(t.tree, b.size, "menu_error_" + std::to_string(b.size.x));
    ASSERT_TRUE(shot);
    // The tolerance is tighter here because the main menu's backdrop (0.075, 0.085, 0.10) is so
    // close to the shade that the default 0.03 would hardly tell them apart.
    EXPECT_TRUE(near(shot->get_pixel(b.in_band.x, b.in_band.y), Color(0.06f, 0.06f, 0.07f, 1), 0.01f))
        << b.size.x << " " << shot->get_pixel(b.in_band.x, b.in_band.y).to_html();
  }
}

TEST(MenuScreenshot, CreditsShowTheirTextAndScrollBar) {
  XvfbDisplay& x = XvfbDisplay::shared();
  if (!x.ok()) GTEST_SKIP() << "Xvfb not available";
  MenuTree t;
  t.until_interactive();
  // Opens the overlay directly by scene path and the name of its closing signal, without going
  // through the carousel.
  t.menu()->_show_overlay("menu/credits/credits", "credits_closed");
  t.tree.advance(0.5);
  auto shot = shoot(t.tree, {1920, 1080}, "menu_credits_1080");
  ASSERT_TRUE(shot);
  // Light text inside the text box, and the scroll thumb at its right edge.
  int bright = 0;
  for (int y = 240; y < 800; y += 2)
    for (int xx = 440; xx < 1400; xx += 2) bright += shot->get_pixel(xx, y).g > 0.7f;
  EXPECT_GT(bright, 500);
  // Five units in from the right edge at 1490, and near the top, where the thumb rests while the
  // text is unscrolled.
  Color thumb = shot->get_pixel(1490 - 5, 240);
  EXPECT_GT(thumb.r, 0.3f) << thumb.to_html();
}

TEST(MenuScreenshot, CustomizationWithTheHairTonesOpen) {
  XvfbDisplay& x = XvfbDisplay::shared();
  if (!x.ok()) GTEST_SKIP() << "Xvfb not available";
  for (const Preset& p : PRESETS) {
    MenuTree t;
    Viewport::of(&t.tree)->set_window_size(p.size);
    t.until_interactive();
    auto* screen = open_from_carousel<CustomizationScreen>(t, "MULTIP");
    ASSERT_TRUE(screen);
    auto* hair = dynamic_cast<Control*>(screen->find_child("hair_color", true));
    // The popup is opened directly, with the hair button's rectangle as its anchor.
    screen->_show_popup(screen->get_hair_popup(), hair->get_screen_rect());
    t.tree.advance(0.2);
    auto shot = shoot(t.tree, p.size, std::string("menu_customization_") + p.name);
    ASSERT_TRUE(shot);
    // The "Ruivo" swatch shows its tone.
    Rect2 ruivo = dynamic_cast<Control*>(screen->find_child("Ruivo", true))->get_screen_rect();
    // The screen rectangle is already in window pixels, so it is sampled without at() at both
    // sizes.
    Vector2 c = ruivo.get_center();
    EXPECT_TRUE(near(shot->get_pixel(int(c.x), int(c.y)), Color(0.7f, 0.25f, 0.1f, 1), 0.05f))
        << p.name << " " << shot->get_pixel(int(c.x), int(c.y)).to_html();
  }
}

TEST(MenuScreenshot, CustomizationWithTheColourWheel) {
  XvfbDisplay& x = XvfbDisplay::shared();
  if (!x.ok()) GTEST_SKIP() << "Xvfb not available";
  MenuTree t;
  t.until_interactive();
  auto* screen = open_from_carousel<CustomizationScreen>(t, "MULTIP");
  ASSERT_TRUE(screen);
  screen->_open_color_wheel();
  t.tree.advance(0.2);
  // Passes as soon as a picture is produced; no pixel is compared.
  ASSERT_TRUE(shoot(t.tree, {1920, 1080}, "menu_customization_wheel_1080"));
}

TEST(MenuScreenshot, SettingsAtBothPresets) {
  XvfbDisplay& x = XvfbDisplay::shared();
  if (!x.ok()) GTEST_SKIP() << "Xvfb not available";
  for (const Preset& p : PRESETS) {
    MenuTree t;
    Viewport::of(&t.tree)->set_window_size(p.size);
    t.until_interactive();
    // The cast inside the helper makes this also a check that the button leads to the settings
    // screen.
    ASSERT_TRUE(open_from_carousel<SettingsScreen>(t, "CONF"));
    auto shot = shoot(t.tree, p.size, std::string("menu_settings_") + p.name);
    ASSERT_TRUE(shot);
    int w = p.size.x;
    Vector2i box = at(w, 500, 700);
    EXPECT_TRUE(near(shot->get_pixel(box.x, box.y), Color(0.1f, 0.1f, 0.1f, 1))) << p.name;
  }
}

TEST(MenuScreenshot, InGameMenuListsThePlayers) {
  XvfbDisplay& x = XvfbDisplay::shared();
  if (!x.ok()) GTEST_SKIP() << "Xvfb not available";
  ServicesTree t("shot_ingame");
  LobbyConfig nowhere;
  nowhere.server = "127.0.0.1:1";
  // The lobby services are installed before the main menu and the in-game menu are created. The
  // lobby's content comes from the packet fed in below, not from a server.
  install_lobby_services(t.tree, &nowhere);
  t.tree.change_scene_to_file(MainMenu::SCENE);
  t.tree.advance_frames(1);
  auto* lobby = t.tree.get_root()->get_node<LobbySystem>("LobbySystem");
  // Goes straight to the packet parser. The third player has no metadata, so the list must also
  // cope with a player without a colour.
  lobby->_ws_parse_packet(
      R"({"action": "LobbyChanged", "payload": {"lobby": {"id": "L1", "lobbyData": {}, "players": [)"
      R"({"id": "101", "username": "Ana", "metadata": {"color": "#e04040"}},)"
      R"({"id": "102", "username": "Bo", "metadata": {"color": "#40a0e0"}},)"
      R"({"id": "103", "username": "Cy"}]}}})");
  // Pings are keyed by the numeric form of the ids that the packet carries as strings. The third
  // player has no entry.
  lobby->ping_map[101] = 35;
  lobby->ping_map[102] = 120;
  auto made = t.tree.instantiate(GameplayMenu::SCENE);
  t.tree.get_root()->add_child_node(std::move(made));
  t.tree.advance(0.5);
  auto shot = shoot(t.tree, {1920, 1080}, "menu_ingame_1080");
  ASSERT_TRUE(shot);
  Vector2i box = at(1920, 590, 600);
  EXPECT_TRUE(near(shot->get_pixel(box.x, box.y), Color(0.1f, 0.1f, 0.1f, 1), 0.06f))
      << shot->get_pixel(box.x, box.y).to_html();
}
