/*
 * Drives the error and credits screens through a scene tree with pushed mouse events and
 * hand-stepped time, then checks layout, scrolling, links and closing. Each test builds its own
 * SceneTree, and open() puts one screen under its root and runs a frame before anything is
 * measured. Points inside a control go through to_canvas() first, because the mouse helpers take
 * canvas positions.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/canvas/viewport.h"
#include "engine/core/log.h"
#include "game/menu/credits_screen.h"
#include "game/menu/drag_scroll_label.h"
#include "game/menu/error_screen.h"
#include "tests/game/menu/menu_fixture.h"

using namespace engine;
using namespace game;
using namespace menu_test;

namespace {
// The typed pointer is taken before the move, since the tree owns the node afterwards. It is null
// when the scene's root is not a T, so callers assert on it before use.
template <class T>
T* open(SceneTree& tree, const char* path) {
  register_scenes();
  content().install(tree);
  auto made = tree.instantiate(path);
  T* screen = dynamic_cast<T*>(made.get());
  tree.get_root()->add_child_node(std::move(made));
  tree.advance_frames(1);
  return screen;
}

// Goes through the full transform, so the panel's scale and offset are included.
Vector2 to_canvas(const Control* c, Vector2 local) { return c->get_global_transform().xform(local); }
}  // namespace

TEST(Screens, PanelsFitTheWindowByTheSmallerRatioCentred) {
  // The scale is the smaller of width / 1920 and height / 1080, and half of what is left over goes
  // on each side. For 1000 by 1000 that is 0.5208: the panel is 562.5 high, with 218.75 above it.
  struct Case {
    Vector2i window;
    float scale;
    Vector2 position;
  } cases[] = {{{1920, 1080}, 1.0f, {0, 0}},
               {{1280, 720}, 2.0f / 3.0f, {0, 0}},
               {{1920, 800}, 800.0f / 1080, {(1920 - 1920 * 800.0f / 1080) / 2, 0}},
               {{1000, 1000}, 1000.0f / 1920, {0, (1000 - 1080 * 1000.0f / 1920) / 2}}};
  for (const Case& c : cases) {
    SceneTree tree;
    Viewport::of(&tree)->set_window_size(c.window);
    auto* screen = open<ErrorScreen>(tree, ErrorScreen::SERVER_CLOSE);
    ASSERT_TRUE(screen);
    Control* panel = screen->get_panel();
    EXPECT_NEAR(screen->current_scale_factor, c.scale, 1e-4);
    EXPECT_NEAR(panel->get_scale().x, c.scale, 1e-4);
    EXPECT_NEAR(panel->get_position().x, c.position.x, 0.01);
    EXPECT_NEAR(panel->get_position().y, c.position.y, 0.01);
    // The fit is done by scale and position alone; the layout size stays at the design size.
    EXPECT_EQ(panel->get_size(), Vector2(1920, 1080));
  }
  // 1920 by 800 leaves bands of about 249 on each side, and follows a later resize.
  SceneTree tree;
  auto* screen = open<ErrorScreen>(tree, ErrorScreen::SERVER_CLOSE);
  Viewport::of(&tree)->set_window_size({1920, 800});
  EXPECT_NEAR(screen->get_panel()->get_position().x, 248.9, 0.1);
}

TEST(Screens, CreditsDragFollowsThePointerAtAnyFrameRateWithinTheBarsRange) {
  SceneTree tree;
  auto* credits = open<CreditsScreen>(tree, CreditsScreen::SCENE);
  ASSERT_TRUE(credits);
  auto* text = dynamic_cast<DragScrollLabel*>(credits->find_child("text", true));
  ASSERT_TRUE(text);
  // The drag below starts at 150 and ends at 90, so the range must be wide enough that neither
  // value is clamped.
  ASSERT_GT(text->get_v_scroll_max(), 200.0f) << "the credits should need scrolling";
  Vector2 at = to_canvas(text, text->get_size() / 2);
  // The same 60-unit drag downward, in one step at 144 fps and in three at 20 fps.
  for (double frame : {1.0 / 144, 1.0 / 20}) {
    text->set_v_scroll(150);
    // 1/144 s gives one move of 60 units, 1/20 s gives three of 20.
    int steps = frame > 0.02 ? 3 : 1;
    press(tree, at, true);
    Vector2 p = at;
    for (int i = 0; i < steps; ++i) {
      // A frame of the given length runs before each move, so scrolling that depended on frame
      // time would end at different values in the two passes.
      tree.iteration(frame);
      move(tree, p + Vector2(0, 60.0f / steps), p);
      p += Vector2(0, 60.0f / steps);
    }
    press(tree, p, false);
    // Dragging down brings earlier text into view, one for one.
    EXPECT_NEAR(text->get_v_scroll(), 90.0f, 0.01f) << frame;
  }
  // Never past either end.
  press(tree, at, true);
  move(tree, at + Vector2(0, 5000), at);
  press(tree, at + Vector2(0, 5000), false);
  EXPECT_FLOAT_EQ(text->get_v_scroll(), 0.0f);
  press(tree, at, true);
  move(tree, at - Vector2(0, 5000), at);
  press(tree, at - Vector2(0, 5000), false);
  EXPECT_FLOAT_EQ(text->get_v_scroll(), text->get_v_scroll_max());
}

TEST(Screens, CreditsLinksOpenOnlyTheirOwnAddressesAndTheScreenClosesOnce) {
  SceneTree tree;
  auto* credits = open<CreditsScreen>(tree, CreditsScreen::SCENE);
  auto* text = dynamic_cast<DragScrollLabel*>(credits->find_child("text", true));
  std::vector<std::string> opened;
  // Records the address in place of opening it, and reports success.
  text->opener = [&](std::string_view url) {
    opened.emplace_back(url);
    return true;
  };
  auto rect = text->get_link_rect("https://www.sfml-dev.org");
  ASSERT_TRUE(rect);
  click(tree, to_canvas(text, rect->get_center()));
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], "https://www.sfml-dev.org");
  // A link that is not in the screen's own text never reaches the opener.
  LogCapture logs;
  // Calls the handler directly, as no link in the text could be clicked to produce these
  // addresses.
  text->_on_meta_clicked("file:///etc/passwd");
  text->_on_meta_clicked("https://elsewhere.example/");
  EXPECT_EQ(opened.size(), 1u);
  EXPECT_EQ(logs.count("link recusado"), 2u);
  // The screen stays open after a link; two quick releases close it once.
  tree.advance(0.3);
  int closed = 0;
  credits->credits_closed.connect([&] { ++closed; });
  Ref<Node> alive(credits);
  // Worked out before the clicks, because the button goes away with its screen.
  Vector2 close = to_canvas(credits->get_close_button(), credits->get_close_button()->get_size() / 2);
  click(tree, close);
  click(tree, close);
  tree.advance(0.35);
  EXPECT_EQ(closed, 1);
  EXPECT_FALSE(alive);
}
