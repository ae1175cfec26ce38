#include <gtest/gtest.h>

#include "engine/canvas/canvas_frame.h"
#include "engine/canvas/canvas_layer.h"
#include "engine/canvas/font.h"
#include "engine/ui/box_container.h"
#include "engine/ui/button.h"
#include "engine/ui/rich_text_box.h"
#include "engine/ui/scroll_container.h"
#include "tests/engine/ui/test_events.h"

using namespace engine;

namespace {
// The canvas-space box of one command of a drawn item.
Rect2 command_bounds(const DrawCommand& c, const Transform2D& t) {
  Rect2 local = c.rect;
  if (c.kind == DrawCommand::Kind::POLYGON || c.kind == DrawCommand::Kind::LINE) {
    local = Rect2(c.points[0], Vector2());
    for (Vector2 p : c.points) local = local.expand(p);
  } else if (c.kind == DrawCommand::Kind::TEXT) {
    local.size = Vector2(Font::get(c.bold).get_string_width(c.text, c.font_size),
                         Font::get(c.bold).get_line_height(c.font_size));
  }
  Rect2 r(t.xform(local.position), Vector2());
  return r.expand(t.xform(local.end()));
}
}  // namespace

TEST(UiDraw, CanvasLayerOffsetAndScaleApplyToHitsAndClicks) {
  SceneTree tree;
  GuiManager* gui = GuiManager::of(&tree);
  test_ui::install_reader(gui);
  test_ui::Pointer pointer(tree);
  auto* layer = tree.get_root()->create_child<CanvasLayer>("hud");
  layer->set_offset({100, 50});
  layer->set_scale({2, 2});
  auto* b = layer->create_child<Button>("Go");
  b->set_position({10, 10});
  b->set_size({50, 20});
  int presses = 0;
  b->pressed.connect(b, [&] { ++presses; });
  tree.advance_frames(1);
  // Local (10, 10) shows at (120, 70) on the canvas, twice the size.
  EXPECT_EQ(b->get_screen_rect(), Rect2(Vector2(120, 70), b->get_size() * 2));
  EXPECT_EQ(gui->find_control_at({200, 80}), b);
  EXPECT_EQ(gui->find_control_at({30, 15}), nullptr);  // where it would be without the layer
  pointer.click({200, 80});
  EXPECT_EQ(presses, 1);
}

TEST(UiDraw, NothingShowsOutsideAClippingAncestor) {
  SceneTree tree;
  auto* scroll = tree.get_root()->create_child<ScrollContainer>();
  scroll->set_position({40, 40});
  scroll->set_size({200, 100});
  auto* list = scroll->create_child<VBoxContainer>();
  std::vector<Button*> rows;
  for (int i = 0; i < 6; ++i)
    rows.push_back(list->create_child<Button>("A long caption for row " + std::to_string(i)));
  tree.advance_frames(1);
  scroll->set_v_scroll(30);  // the first row is cut at the top, later ones at the bottom
  CanvasFrame frame = build_canvas_frame(tree);
  Rect2 clip = scroll->get_global_rect();
  int drawn = 0, texts = 0;
  for (const DrawItem& d : frame.world) {
    if (!dynamic_cast<const Button*>(d.item)) continue;
    for (size_t i = d.first; i < d.first + d.count; ++i) {
      const DrawCommand& c = frame.commands.commands()[i];
      Rect2 r = command_bounds(c, d.transform);
      ++drawn;
      texts += c.kind == DrawCommand::Kind::TEXT;
      EXPECT_TRUE(clip.grow(0.5f).encloses(r)) << "command " << int(c.kind) << " at " << r.to_string();
    }
  }
  EXPECT_GT(drawn, 10);
  EXPECT_GE(texts, 1);
  // A row scrolled wholly out of view draws nothing at all.
  for (const DrawItem& d : frame.world) EXPECT_NE(d.item, rows[5]);
}

TEST(UiDraw, RichTextBoxWrapsFollowsAndKeepsMarkupEscaped) {
  SceneTree tree;
  auto* box = tree.get_root()->create_child<RichTextBox>();
  box->set_size({300, 60});
  box->set_scroll_following(true);
  box->append_text("[color=#ff0000]" + RichTextBox::escape("[b]ORV OFFICIAL[/b]") + "[/color]: hi\n");
  box->append_text("[b]an unclosed tag stays in its own line");
  box->append_text("\nplain");
  tree.advance_frames(1);
  EXPECT_EQ(box->get_parsed_text(), "[b]ORV OFFICIAL[/b]: hi\nan unclosed tag stays in its own line\nplain");
  int wide = box->get_line_count();
  box->set_size({120, 60});
  tree.advance_frames(1);
  EXPECT_GT(box->get_line_count(), wide);  // wrapped at the narrower width
  // Following the end: the scroll sits at its limit and stays there as text comes.
  EXPECT_GT(box->get_max_v_scroll(), 0);
  EXPECT_EQ(box->get_v_scroll(), box->get_max_v_scroll());
  box->append_text("\nmore");
  EXPECT_EQ(box->get_v_scroll(), box->get_max_v_scroll());
  // Fit content: the box is as tall as its text and does not scroll.
  box->set_fit_content(true);
  tree.advance_frames(2);
  EXPECT_FLOAT_EQ(box->get_size().y, box->get_content_height());
  EXPECT_EQ(box->get_max_v_scroll(), 0);
}
