#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/backend/canvas_renderer.h"
#include "tests/engine/backend/xvfb_display.h"
#include "tests/engine/ui/sample_screen.h"
#include "tests/engine/ui/test_events.h"

using namespace engine;

namespace {
Color pixel(const Image& img, Vector2 p) { return img.get_pixel(int(p.x), int(p.y)); }

// Within `tol` (0..255 units) of `want` on every channel.
::testing::AssertionResult near(const Image& img, Vector2 p, Color want, int tol = 10) {
  Color c = pixel(img, p);
  auto d = [](float a, float b) { return std::abs(int(std::lround(a * 255)) - int(std::lround(b * 255))); };
  if (d(c.r, want.r) <= tol && d(c.g, want.g) <= tol && d(c.b, want.b) <= tol)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "pixel at " << p.to_string() << " is " << c.r * 255 << "," << c.g * 255 << "," << c.b * 255
         << "; wanted " << want.r * 255 << "," << want.g * 255 << "," << want.b * 255;
}

// Pixels of `r` much brighter than the panel behind them: drawn text.
int bright_pixels(const Image& img, Rect2 r) {
  int n = 0;
  for (int y = int(r.position.y); y < int(r.end().y); ++y)
    for (int x = int(r.position.x); x < int(r.end().x); ++x) {
      Color c = img.get_pixel(x, y);
      n += (c.r + c.g + c.b) / 3 > 0.7f ? 1 : 0;
    }
  return n;
}

std::string save(const Image& img, const char* name) {
  const char* dir = std::getenv("HT_BUILD_DIR");
  std::string path = std::string(dir ? dir : ".") + "/" + name;
  img.save_png(path);
  return path;
}
}  // namespace

TEST(UiScreenshot, SampleScreenDrawsEveryControl) {
  XvfbDisplay x;
  if (!x.ok()) GTEST_SKIP() << "Xvfb not available";
  SceneTree tree;
  GuiManager* gui = GuiManager::of(&tree);
  test_ui::install_reader(gui);
  test_ui::Pointer pointer(tree);
  auto s = test_ui::build_sample_screen(tree);
  tree.advance_frames(2);

  // A typed line with part of it selected, a scrolled list, an open popup
  // and a tooltip over the hovered button.
  pointer.click(s.message->get_screen_rect().get_center());
  pointer.type(U"see you at the mill");
  s.message->select(11, 19);
  s.slots->set_v_scroll(70);
  s.resolution->show_popup();
  pointer.move(s.refresh->get_screen_rect().get_center());
  tree.advance(0.8);
  ASSERT_TRUE(gui->is_tooltip_visible());

  CanvasRenderer renderer;
  auto shot = renderer.render_to_image(tree, Vector2i(1920, 1080));
  ASSERT_TRUE(shot);
  std::string path = save(*shot, "ui_screenshot.png");
  std::printf("screenshot: %s\n", path.c_str());
  const Image& img = *shot;

  // A button's fill: the normal box over the dark panel.
  Rect2 join = s.join->get_screen_rect();
  EXPECT_TRUE(near(img, join.position + Vector2(6, join.size.y * 0.5f), Color(0.15f, 0.17f, 0.21f), 12));
  // The toggled button wears the pressed look: warm, not grey.
  Color ready = pixel(img, s.ready->get_screen_rect().position + Vector2(5, 5));
  EXPECT_GT(ready.r, ready.b + 0.1f);
  // The progress bar: accent up to 65 %, the dark field after.
  Rect2 bar = s.loading->get_screen_rect();
  EXPECT_TRUE(near(img, bar.position + Vector2(12, bar.size.y * 0.5f), Theme::ACCENT, 6));
  EXPECT_TRUE(near(img, Vector2(bar.end().x - 12, bar.get_center().y), Color(0.04f, 0.05f, 0.07f), 14));
  // Text where it should be: the title, the typed line, the tooltip.
  EXPECT_GT(bright_pixels(img, s.title->get_screen_rect()), 400);
  EXPECT_GT(bright_pixels(img, s.message->get_screen_rect()), 60);
  Control* tip = gui->get_tooltip_control();
  ASSERT_TRUE(tip);
  Rect2 tr = tip->get_screen_rect();
  EXPECT_GT(bright_pixels(img, tr), 60);
  // The tooltip's own dark background, not the button under it.
  EXPECT_TRUE(near(img, tr.position + Vector2(3, tr.size.y - 3), Color(0.03f, 0.035f, 0.045f), 12));
  // The selected colour swatch is framed; the scrolled slots stop at the clip.
  Rect2 sw = s.colors->get_swatch(3)->get_screen_rect();
  EXPECT_GT(pixel(img, Vector2(sw.get_center().x, sw.position.y - 3)).g, 0.9f);
  Rect2 slots = s.slots->get_screen_rect();
  Color below = pixel(img, Vector2(slots.position.x + 30, slots.end().y + 3));
  EXPECT_LT(below.r + below.g + below.b, 0.5f);

  // Tab moves the focus to Send, which shows the accent focus ring.
  pointer.key(GuiKey::TAB);
  tree.advance_frames(1);
  ASSERT_EQ(gui->get_focus_owner(), s.send);
  auto focused = renderer.render_to_image(tree, Vector2i(1920, 1080));
  ASSERT_TRUE(focused);
  save(*focused, "ui_screenshot_focus.png");
  Rect2 send = s.send->get_screen_rect();
  EXPECT_TRUE(near(*focused, Vector2(send.get_center().x, send.position.y - 2.5f), Theme::ACCENT, 10));
}
