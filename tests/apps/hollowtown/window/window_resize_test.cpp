#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "apps/hollowtown/game_app.h"
#include "engine/backend/game_window.h"
#include "engine/canvas/viewport.h"
#include "engine/core/scene_tree.h"
#include "engine/io/image.h"
#include "engine/io/os.h"
#include "engine/ui/base_button.h"
#include "engine/ui/style_box.h"
#include "game/core/settings_data.h"
#include "game/menu/main_menu.h"
#include "tests/apps/hollowtown/window/pointer_clicks.h"
#include "tests/engine/backend/xvfb_display.h"

using namespace engine;

namespace {
// The game as the program runs it, on a simulated clock so the test does
// not wait in real time, in its real window.
struct WindowedGame {
  SceneTree tree;
  std::unique_ptr<GameWindow> window;
  uint64_t config_seen = 0;
  PointerClicks pointer;

  WindowedGame() {
    hollowtown::set_up_game(tree);
    tree.use_real_clock(false);
    window = std::make_unique<GameWindow>(tree, "Hollowtown", os::get_window_config().content_size);
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) {
      hollowtown::apply_window_config(*window, config_seen);
      window->poll_events();
      tree.iteration(SceneTree::PHYSICS_STEP);
    }
  }
  // Resizes the window as a window manager would and waits for the game to
  // learn the new size.
  bool resize(Vector2i size) {
    window->window().setSize(sf::Vector2u(unsigned(size.x), unsigned(size.y)));
    // The X server answers in its own time: wait in real time, not frames.
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (Viewport::of(&tree)->get_window_size() != size) {
      if (std::chrono::steady_clock::now() > end) return false;
      frames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    frames(60);  // layout and the tweens it starts
    return true;
  }
  // A left click at a window pixel, through the X server to the window.
  void click(Vector2i at) {
    for (bool press : {true, false}) {
      pointer.button(window->window().getSystemHandle(), at.x, at.y, press);
      // Let the event arrive before the next one.
      frames(5);
    }
  }
  game::MainMenu* menu() { return dynamic_cast<game::MainMenu*>(tree.get_current_scene()); }
  Control* find(const char* name) { return dynamic_cast<Control*>(tree.get_root()->find_child(name)); }
};

// Kept in the build folder for a look.
void save(const Image& img, const std::string& name) {
  if (const char* dir = std::getenv("HT_BUILD_DIR")) img.save_png(std::string(dir) + "/window_" + name + ".png");
}

bool is_clear(const Image& img, int x, int y) {
  Color c = img.get_pixel(x, y);
  return c.r < 0.004f && c.g < 0.004f && c.b < 0.004f;
}

// The picture covers the whole window: no row or column at the far edges
// is left in the clear colour, as it was when the frame was drawn squeezed
// into a corner.
::testing::AssertionResult fills(const Image& img, Vector2i size) {
  if (img.get_size() != size) return ::testing::AssertionFailure() << "screenshot of another size";
  int black_right = 0, black_bottom = 0;
  for (int y = 0; y < size.y; ++y) black_right += is_clear(img, size.x - 1, y);
  for (int x = 0; x < size.x; ++x) black_bottom += is_clear(img, x, size.y - 1);
  if (black_right > size.y / 10 || black_bottom > size.x / 10)
    return ::testing::AssertionFailure() << black_right << " clear pixels on the right edge, " << black_bottom
                                         << " on the bottom edge";
  return ::testing::AssertionSuccess();
}

// The centre of the pixels of `colour` in a region of the screenshot: where
// a flat button of that colour is drawn.
bool find_drawn(const Image& img, Rect2 region, Color colour, Vector2i& centre) {
  int n = 0;
  long sx = 0, sy = 0;
  for (int y = int(region.position.y); y < int(region.end().y); ++y)
    for (int x = int(region.position.x); x < int(region.end().x); ++x) {
      Color c = img.get_pixel(x, y);
      if (std::abs(c.r - colour.r) < 0.015f && std::abs(c.g - colour.g) < 0.015f &&
          std::abs(c.b - colour.b) < 0.015f) {
        ++n;
        sx += x;
        sy += y;
      }
    }
  if (n < 200) return false;
  centre = Vector2i(int(sx / n), int(sy / n));
  return true;
}
}  // namespace

// Each preset, the window resized to 1280x720 and 1024x600 and back: the
// menu fills the window, and at 1024x600 the lobby screen does too and a
// click where its Close button is drawn closes it.
TEST(GameWindowResize, ScreensFillTheWindowAndClicksLandOnWhatIsDrawn) {
  XvfbDisplay& xvfb = XvfbDisplay::shared();
  if (!xvfb.ok()) GTEST_SKIP() << "Xvfb not available";
  auto dir = std::filesystem::path(testing::TempDir()) / "ht_window_resize";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  os::set_user_data_dir(dir);
  WindowedGame g;
  ASSERT_TRUE(g.pointer.ok());
  ASSERT_TRUE(g.window->is_open());
  g.frames(6 * 60);  // the menu's entry
  ASSERT_TRUE(g.menu());
  const Vector2i opened = Viewport::of(&g.tree)->get_window_size();
  auto* settings = g.tree.get_root()->get_node<game::SettingsData>("SettingsData");
  ASSERT_TRUE(settings);

  for (const char* preset : {"1920x1080", "1280x720"}) {
    settings->save_resolution(preset);
    g.frames(2);
    for (Vector2i size : {Vector2i(1280, 720), Vector2i(1024, 600), opened}) {
      const std::string name = std::string(preset) + "_at_" + std::to_string(size.x) + "x" + std::to_string(size.y);
      SCOPED_TRACE(name);
      ASSERT_TRUE(g.resize(size));
      auto shot = g.window->draw_and_capture();
      ASSERT_TRUE(shot);
      save(*shot, name + "_menu");
      EXPECT_TRUE(fills(*shot, size));
      if (size != Vector2i(1024, 600)) continue;

      // The lobby screen, opened from the carousel's Play.
      BaseButton* play = g.menu()->get_button(1);
      ASSERT_TRUE(play);
      float s = Viewport::of(&g.tree)->get_content_scale_factor();
      Vector2 at = play->get_screen_rect().get_center() * s;
      g.click(Vector2i(int(at.x), int(at.y)));
      g.frames(120);
      ASSERT_TRUE(g.find("LobbyMenu"));
      shot = g.window->draw_and_capture();
      ASSERT_TRUE(shot);
      save(*shot, name + "_lobby");
      EXPECT_TRUE(fills(*shot, size));
      // The bands above and below the fitted layout (12 pixels here) show the
      // screen's own background, not the menu behind it.
      for (auto [band, inside] : {std::pair{1, 15}, std::pair{size.y - 2, size.y - 16}}) {
        Color b = shot->get_pixel(size.x / 2, band), i = shot->get_pixel(size.x / 2, inside);
        EXPECT_NEAR(b.r, i.r, 0.01f) << "row " << band;
        EXPECT_NEAR(b.g, i.g, 0.01f) << "row " << band;
        EXPECT_NEAR(b.b, i.b, 0.01f) << "row " << band;
      }
      // Close is the flat button at the top right of the drawn picture.
      auto* close = dynamic_cast<BaseButton*>(g.find("ButtonClose"));
      ASSERT_TRUE(close);
      auto* style = dynamic_cast<StyleBoxFlat*>(close->get_theme_stylebox("normal").get());
      ASSERT_TRUE(style);
      Vector2i drawn;
      ASSERT_TRUE(find_drawn(*shot, Rect2(size.x / 2.0f, 0, size.x / 2.0f, size.y * 0.2f), style->bg_color, drawn));
      g.click(drawn);
      g.frames(90);
      EXPECT_FALSE(g.find("LobbyMenu"));
      ASSERT_TRUE(g.menu());
      g.frames(60);
    }
  }
  // Only the preset's name is stored; set it back for the next run.
  settings->save_resolution("1920x1080");
}
