/*
 * Plays through the main menu's carousel in simulated time: the intro, rotation by click and
 * swipe, overlays that open and close, and window resizes. Pointer events go through the tree as a
 * player's would, and the buttons' places, scales and names show the result. The button in the
 * middle changes at once when the carousel turns, while the movement takes most of a second, so
 * names are checked immediately and places after a wait. Input counts only while can_interact is
 * true, which is why most tests first wait for it.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/canvas/viewport.h"
#include "engine/core/log.h"
#include "engine/ui/text_label.h"
#include "game/lobby/multiplayer_overlay.h"
#include "game/menu/community_screen.h"
#include "game/menu/settings_screen.h"
#include "tests/game/menu/menu_fixture.h"

using namespace engine;
using namespace game;
using namespace menu_test;

namespace {
std::string label_of(BaseButton* b) { return b->get_node<TextLabel>("label")->get_text(); }

void expect_place(BaseButton* b, Vector2 centre, float scale) {
  // Position and size describe the unscaled rectangle, so its middle stays the same whatever the
  // scale. Places may be off by half a pixel.
  Vector2 c = b->get_position() + b->get_size() / 2;
  EXPECT_NEAR(c.x, centre.x, 0.5) << b->get_name();
  EXPECT_NEAR(c.y, centre.y, 0.5) << b->get_name();
  EXPECT_NEAR(b->get_scale().x, scale, 1e-3) << b->get_name();
}
}  // namespace

TEST(Carousel, IntroEntryAndTheFinishedCarousel) {
  MenuTree t;
  MainMenu* m = t.menu();
  ASSERT_TRUE(m);
  EXPECT_EQ(m->get_name(), "main_menu");
  EXPECT_EQ(t.centre_name(), "PLAY");
  EXPECT_FALSE(t.button("COMMUNITY")->is_visible());
  // The middle button is present from the start but fully transparent, so its place can already be
  // clicked.
  EXPECT_FLOAT_EQ(t.button("PLAY")->get_modulate().a, 0.0f);
  // Before the intro a click is nothing at all.
  click(t.tree, centre_of(t.button("PLAY")));
  EXPECT_FALSE(m->settings_open);
  t.tree.advance(5.3);
  // About a second of fade, 2 s of pause and 2.35 s of entry add up to some 5.35 s. The checks at
  // 5.3 s and 5.55 s enclose that moment.
  EXPECT_FALSE(m->can_interact);
  t.tree.advance(0.25);
  EXPECT_TRUE(m->can_interact);
  t.tree.advance(1.0);
  // The places at 1920 by 1080: middle, sides, back row.
  expect_place(t.button("PLAY"), {960, 620}, 4.7f);
  // Measured from the screen's centre (960, 540), the sides stand 500 out and 120 up, the back row
  // 175 out and 250 up: 960 - 175 = 785 and 540 - 250 = 290. The resize tests scale these same
  // offsets.
  expect_place(t.button("COMMUNITY"), {460, 420}, 2.0f);
  expect_place(t.button("MULTIP"), {1460, 420}, 2.0f);
  expect_place(t.button("CREDIT"), {785, 290}, 1.2f);
  expect_place(t.button("CONF"), {1135, 290}, 1.2f);
  // Nearer rows get a higher z index, so the large middle button is drawn over its neighbours
  // where they overlap.
  EXPECT_EQ(t.button("PLAY")->get_z_index(), 4);
  EXPECT_EQ(t.button("MULTIP")->get_z_index(), 3);
  EXPECT_EQ(t.button("CONF")->get_z_index(), 2);
  EXPECT_NEAR(t.button("COMMUNITY")->get_modulate().r, 0.7f, 0.01f);
  EXPECT_NEAR(t.button("CREDIT")->get_modulate().r, 0.4f, 0.01f);
  EXPECT_NEAR(t.button("PLAY")->get_modulate().r, 1.0f, 0.01f);
  // Only the middle button shows its label.
  EXPECT_EQ(label_of(t.button("PLAY")), "Play");
  for (const char* other : {"COMMUNITY", "MULTIP", "CONF", "CREDIT"})
    EXPECT_EQ(label_of(t.button(other)), "");
}

TEST(Carousel, ClickInTheFadeSkipsThePauseAndClickInTheEntrySpeedsItUp) {
  MenuTree t;
  MainMenu* m = t.menu();
  t.tree.advance(0.5);
  ASSERT_TRUE(m->is_in_initial_pause);
  click(t.tree, centre_of(t.button("PLAY")));
  // The fade still finishes, then the 2 s pause is skipped.
  t.tree.advance(0.55);
  // 1.05 s have passed and the fade has just run out, yet the flag is still set. It clears within
  // the next 0.1 s, far sooner than a 2 s pause would allow.
  EXPECT_TRUE(m->is_in_initial_pause);
  EXPECT_NEAR(t.button("PLAY")->get_modulate().a, 1.0f, 0.02f);
  t.tree.advance(0.1);
  EXPECT_FALSE(m->is_in_initial_pause);
  ASSERT_TRUE(m->_entry_tween);
  click(t.tree, centre_of(t.button("PLAY")));
  click(t.tree, centre_of(t.button("PLAY")));
  // 2.35 s of entry at three times the speed.
  t.tree.advance(0.85);
  // 2.35 / 3 is about 0.78 s, which fits in the 0.85 s just advanced. At normal speed well over a
  // second of the entry would remain.
  EXPECT_TRUE(m->can_interact);
  // None of those clicks pressed a button.
  EXPECT_FALSE(m->settings_open);
  EXPECT_EQ(t.centre_name(), "PLAY");
}

TEST(Carousel, RelativePlacesWrapAroundTheFive) {
  MenuTree t;
  MainMenu* m = t.menu();
  // The ring runs PLAY, MULTIP, CONF, CREDIT, COMMUNITY and back to PLAY. Two steps back from
  // COMMUNITY pass CREDIT and end at CONF, and one step on from CREDIT gives COMMUNITY.
  struct Case {
    const char* centre;
    int offset;
    const char* expected;
  } cases[] = {{"PLAY", 0, "PLAY"},       {"PLAY", -1, "COMMUNITY"}, {"PLAY", 1, "MULTIP"},
               {"PLAY", -2, "CREDIT"},    {"PLAY", 2, "CONF"},       {"COMMUNITY", -1, "CREDIT"},
               {"COMMUNITY", -2, "CONF"}, {"CREDIT", 1, "COMMUNITY"}};
  for (const Case& c : cases)
    EXPECT_EQ(m->_get_relative_button(t.button(c.centre), c.offset)->get_name(), c.expected)
        << c.centre << " " << c.offset;
}

TEST(Carousel, BackButtonComesToTheMiddleThenOpensAndAFailedSceneBringsTheCarouselBack) {
  MenuTree t;
  MainMenu* m = t.menu();
  t.until_interactive();
  LogCapture logs;
  // CONF stands in the back row, two places on. The first click only turns the carousel to it;
  // opening takes a second click once it is in the middle.
  click(t.tree, centre_of(t.button("CONF")));
  EXPECT_EQ(t.centre_name(), "CONF");
  EXPECT_FALSE(m->settings_open);
  t.tree.advance(0.9);
  expect_place(t.button("CONF"), {960, 620}, 4.7f);
  // With CONF in the middle PLAY is two places back, so it takes the back row's left place, where
  // CREDIT stood before.
  expect_place(t.button("PLAY"), {785, 290}, 1.2f);
  click(t.tree, centre_of(t.button("CONF")));
  EXPECT_TRUE(m->settings_open);
  EXPECT_FALSE(m->can_interact);
  t.tree.advance(0.85);
  auto* settings = dynamic_cast<SettingsScreen*>(m->get_current_overlay());
  ASSERT_TRUE(settings);
  // Closed, the carousel forms again around Settings.
  settings->_on_close_button_button_up();
  // Closing has two stages: the overlay is gone within 0.3 s, and the carousel then needs up to
  // 0.85 s more before it takes input again.
  t.tree.advance(0.3);
  EXPECT_FALSE(m->get_current_overlay());
  EXPECT_FALSE(m->settings_open);
  t.tree.advance(0.85);
  EXPECT_TRUE(m->can_interact);
  EXPECT_EQ(t.centre_name(), "CONF");
  expect_place(t.button("CONF"), {960, 620}, 4.7f);
  EXPECT_TRUE(t.button("PLAY")->is_visible());
  // A scene that cannot be made brings the carousel straight back.
  m->settings_open = true;
  // This call bypasses the click, so the flag was set by hand beforehand. The failure has to clear
  // it at once, as it is read again before a frame runs.
  m->_show_overlay("menu/nowhere/missing", "closed");
  EXPECT_TRUE(logs.contains("Erro ao carregar: menu/nowhere/missing"));
  EXPECT_FALSE(m->settings_open);
  t.tree.advance(0.85);
  EXPECT_TRUE(m->can_interact);
  EXPECT_EQ(t.centre_name(), "CONF");
}

TEST(Carousel, SwipesRotateByOnePlaceOnlyPastTheThreshold) {
  struct Case {
    float dx;
    const char* expected;
  } cases[] = {{50, "PLAY"}, {-50, "PLAY"}, {-51, "MULTIP"}, {51, "COMMUNITY"}};
  // The limit is exclusive: 50 pixels do nothing and 51 turn the carousel. A swipe to the left
  // brings up the next button, MULTIP, and one to the right the previous, COMMUNITY.
  for (const Case& c : cases) {
    MenuTree t;
    t.until_interactive();
    // Anywhere on the screen, not only over a button; vertical travel is ignored.
    Vector2 from(300, 980);
    press(t.tree, from, true);
    // The pointer also travels 200 pixels upward, far more than sideways, and this must neither
    // cancel the swipe nor start one.
    move(t.tree, from + Vector2(c.dx, -200), from);
    press(t.tree, from + Vector2(c.dx, -200), false);
    EXPECT_EQ(t.centre_name(), c.expected) << c.dx;
    EXPECT_FALSE(t.menu()->settings_open);
  }
  // A swipe that starts and ends on the middle button rotates and opens nothing.
  MenuTree t;
  t.until_interactive();
  Vector2 mid = centre_of(t.button("PLAY"));
  press(t.tree, mid, true);
  // No motion event is sent here, so the distance has to come from the press and release points.
  // The rotation must also use up the release, or the button under it would open its overlay.
  press(t.tree, mid + Vector2(-80, 0), false);
  EXPECT_EQ(t.centre_name(), "MULTIP");
  EXPECT_FALSE(t.menu()->settings_open);
}

TEST(Carousel, CommunityOpensAsAnOverlayAndTheCarouselFormsAgainAroundIt) {
  MenuTree t;
  MainMenu* m = t.menu();
  t.until_interactive();
  click(t.tree, centre_of(t.button("COMMUNITY")));
  t.tree.advance(0.9);
  click(t.tree, centre_of(t.button("COMMUNITY")));
  t.tree.advance(0.85);
  auto* screen = dynamic_cast<CommunityScreen*>(m->get_current_overlay());
  ASSERT_TRUE(screen);
  EXPECT_EQ(screen->get_parent(), m);
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(m->get_button(i)->is_visible());
  // While it is open the carousel takes no input.
  press(t.tree, {200, 900}, true);
  // A drag of 400 pixels to the right would bring CREDIT to the middle if the carousel still
  // listened.
  press(t.tree, {600, 900}, false);
  EXPECT_EQ(t.centre_name(), "COMMUNITY");
  int closed = 0;
  screen->community_closed.connect([&] { ++closed; });
  t.tree.advance(0.3);
  Vector2 close = centre_of(screen->get_close_button());
  click(t.tree, close);
  // The second click arrives while the screen is already closing. The signal may still be sent
  // only once, or the menu would handle the close twice.
  click(t.tree, close);
  t.tree.advance(0.3);
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(m->get_current_overlay(), nullptr);
  EXPECT_FALSE(m->settings_open);
  t.tree.advance(0.85);
  EXPECT_TRUE(m->can_interact);
  EXPECT_EQ(t.centre_name(), "COMMUNITY");
  // The overlay has to be removed from the menu, not merely hidden.
  EXPECT_EQ(m->find_child("community", false), nullptr);
  expect_place(t.button("COMMUNITY"), {960, 620}, 4.7f);
}

TEST(Carousel, PlayOpensTheMultiplayerOverlayUnderTheMenu) {
  MenuTree t;
  MainMenu* m = t.menu();
  t.until_interactive();
  // PLAY is in the middle from the start, so one click opens it without a turn first.
  click(t.tree, centre_of(t.button("PLAY")));
  t.tree.advance(0.85);
  auto* overlay = dynamic_cast<MultiplayerOverlay*>(m->get_current_overlay());
  ASSERT_TRUE(overlay);
  // The match root's path is the same on every peer: /root/main_menu/Main.
  EXPECT_EQ(overlay->get_path_string(), "/root/main_menu/Main");
  // Emitting the signal directly tests the menu's answer to it, whatever the overlay does on its
  // own way out.
  overlay->multiplayer_closed.emit();
  t.tree.advance(0.9);
  EXPECT_TRUE(m->can_interact);
  EXPECT_EQ(t.centre_name(), "PLAY");
}

TEST(Carousel, AnOverlayWithoutItsCloseSignalIsLoggedAndStays) {
  register_scenes();
  // Registered after the regular scenes, so that this path ends up with a bare node that has no
  // "screen_closed" signal.
  content().register_scene("menu/character_customization/character_customization",
                           [] { return std::make_unique<Node>("no_signal"); });
  MenuTree t;
  MainMenu* m = t.menu();
  t.until_interactive();
  LogCapture logs;
  click(t.tree, centre_of(t.button("MULTIP")));
  t.tree.advance(0.9);
  click(t.tree, centre_of(t.button("MULTIP")));
  t.tree.advance(0.85);
  EXPECT_TRUE(logs.contains("Aviso: A cena não tem o sinal 'screen_closed'"));
  ASSERT_TRUE(m->get_current_overlay());
  // The menu learns of a close through the signal, so without one it keeps counting the overlay as
  // open.
  EXPECT_TRUE(m->settings_open);
}

TEST(Carousel, ResizingScalesByTheSmallerRatioAndKeepsTheSwipeThreshold) {
  struct Case {
    Vector2i size;
    float factor;
  } cases[] = {
      {{960, 540}, 0.5f}, {{1920, 540}, 0.5f}, {{1280, 720}, 2.0f / 3.0f}, {{1366, 900}, 1366.0f / 1920}};
  for (const Case& c : cases) {
    MenuTree t;
    t.until_interactive();
    Viewport::of(&t.tree)->set_window_size(c.size);
    t.tree.advance(0.9);
    MainMenu* m = t.menu();
    // The factor is the smaller of width / 1920 and height / 1080. At 1366 by 900 these are about
    // 0.711 and 0.833, so the width decides; at 1920 by 540 the height does, with 0.5.
    EXPECT_NEAR(m->current_scale_factor, c.factor, 1e-4);
    Vector2 centre(c.size.x / 2.0f, c.size.y / 2.0f);
    // Offsets and button scales both shrink by the factor. At 960 by 540 the centre is (480, 270),
    // so PLAY stands at (480, 310) with a scale of 2.35.
    expect_place(t.button("PLAY"), centre + Vector2(0, 80 * c.factor), 4.7f * c.factor);
    expect_place(t.button("COMMUNITY"), centre + Vector2(-500, -120) * c.factor, 2.0f * c.factor);
    expect_place(t.button("CONF"), centre + Vector2(175, -250) * c.factor, 1.2f * c.factor);
    press(t.tree, {10, 10}, true);
    // A swipe of 40 pixels stays under the fixed limit of 50. If the limit shrank with the window
    // it would be at most about 36 in these cases, and the carousel would turn.
    press(t.tree, {50, 10}, false);
    EXPECT_EQ(t.centre_name(), "PLAY");
  }
}

// A resize while the entry still runs: once it ends the buttons stand at
// the places of the new size, not of the one the entry started from.
TEST(Carousel, AResizeDuringTheEntryEndsAtTheNewPlaces) {
  MenuTree t;
  // The entry starts about 3 s in and lasts 2.35 s, so the resize falls into its first half.
  t.tree.advance(3.5);
  ASSERT_TRUE(t.menu()->_entry_tween);
  Viewport::of(&t.tree)->set_window_size({1024, 600});
  t.until_interactive();
  // The buttons get this time after the entry to reach their new places; being interactive alone
  // does not promise that they are there.
  t.tree.advance(0.9);
  // The width decides: 1024 / 1920 is about 0.533, against 600 / 1080 at about 0.556. PLAY
  // therefore belongs near y = 300 + 42.7.
  const float f = 1024.0f / 1920;  // the smaller ratio
  Vector2 centre(512, 300);
  expect_place(t.button("PLAY"), centre + Vector2(0, 80 * f), 4.7f * f);
  expect_place(t.button("COMMUNITY"), centre + Vector2(-500, -120) * f, 2.0f * f);
  expect_place(t.button("CONF"), centre + Vector2(175, -250) * f, 1.2f * f);
}
