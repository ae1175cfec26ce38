/*
 * Checks how controls answer the pointer, the wheel and keys, by sending events through a test
 * pointer into the GUI manager of a scene tree. Drag and drop is followed through slots that log
 * the order of calls. Scroll containers and sliders are checked for limits, snapping and signals,
 * and a screen fitted into a window is checked together with hit testing. The reader is installed
 * before events are sent, and a frame is advanced after the controls are set up, before the
 * pointer is used on them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/box_container.h"
#include "engine/ui/screen_scaler.h"
#include "engine/ui/scroll_container.h"
#include "engine/ui/slider.h"
#include "tests/engine/ui/test_events.h"

using namespace engine;

namespace {

// A slot that hands out its item and takes items of a kind it accepts,
// writing down every call in one shared log.
struct Slot : Control {
  std::string item;
  std::string accepts;
  std::vector<std::string>* log = nullptr;
  Slot(std::string name, std::string it, std::string acc, std::vector<std::string>* l)
      : Control(std::move(name)), item(std::move(it)), accepts(std::move(acc)), log(l) {}
  // An empty result means there is nothing to give, and no drag starts. Otherwise the returned
  // dictionary is what the targets get to see, and they read item_id from it. The preview is
  // handed over with its ownership.
  Variant _get_drag_data(Vector2) override {
    log->push_back(get_name() + ".get");
    if (item.empty()) return {};
    Dictionary d;
    d.set("item_id", item);
    auto preview = std::make_unique<Control>("Preview");
    preview->set_size({16, 16});
    set_drag_preview(std::move(preview));
    return Variant(d);
  }
  bool _can_drop_data(Vector2, const Variant& data) override {
    log->push_back(get_name() + ".can");
    // The first test makes a slot without an accepted kind refuse whatever is offered.
    return !accepts.empty() && data.as_dictionary().get("item_id").as_string() == accepts;
  }
  void _drop_data(Vector2, const Variant& data) override {
    log->push_back(get_name() + ".drop " + data.as_dictionary().get("item_id").as_string());
  }
  void _drag_end(bool ok) override { log->push_back(get_name() + (ok ? ".end ok" : ".end fail")); }
};

// Sets up three slots of 50 x 50 at x 0, 100 and 200: Src gives an axe, Dst takes axes and Other
// takes nothing. They are added in this order, which is also the order in which the end of a drag
// reaches them, so the expected logs depend on it.
class DragTest : public ::testing::Test {
 protected:
  DragTest() : pointer(tree) {
    gui = GuiManager::of(&tree);
    test_ui::install_reader(gui);
    src = add("Src", "axe", "", {0, 0, 50, 50});
    dst = add("Dst", "", "axe", {100, 0, 50, 50});
    other = add("Other", "", "", {200, 0, 50, 50});
    tree.advance_frames(1);
  }
  Slot* add(std::string name, std::string item, std::string acc, Rect2 r) {
    auto* s = tree.get_root()->add_child(std::make_unique<Slot>(name, item, acc, &log));
    s->set_position(r.position);
    s->set_size(r.size);
    return s;
  }
  // Has to stand before pointer, which is built from it: members are built in the order they are
  // declared.
  SceneTree tree;
  GuiManager* gui;
  test_ui::Pointer pointer;
  std::vector<std::string> log;
  Slot *src, *dst, *other;
};

}  // namespace

TEST_F(DragTest, DropTellsTargetThenEveryControlInTreeOrder) {
  pointer.press({10, 10});
  pointer.move({15, 12});  // under the threshold: no drag yet
  EXPECT_TRUE(log.empty());
  // This is 30 away from the press, while (15, 12) was only about 5.4. It is still over Src, which
  // is why Src is asked whether it would take its own item.
  pointer.move({40, 10});
  EXPECT_TRUE(gui->is_dragging());
  ASSERT_NE(gui->get_drag_preview(), nullptr);
  EXPECT_EQ(gui->get_drag_preview()->get_global_position(), Vector2(40, 10));
  pointer.move({210, 10});  // hovering asks again and again
  pointer.move({110, 10});
  pointer.move({120, 10});
  pointer.release();
  EXPECT_FALSE(gui->is_dragging());
  EXPECT_TRUE(gui->is_drag_successful());
  // Of the three Dst.can entries two come from the moves over it; the last comes from the release,
  // which asks once more before it drops.
  EXPECT_EQ(log, (std::vector<std::string>{"Src.get", "Src.can", "Other.can", "Dst.can", "Dst.can", "Dst.can",
                                           "Dst.drop axe", "Src.end ok", "Dst.end ok", "Other.end ok"}));
}

TEST_F(DragTest, RefusedOrCancelledDropEndsUnsuccessful) {
  pointer.drag({10, 10}, {210, 10});  // Other refuses
  EXPECT_FALSE(gui->is_drag_successful());
  EXPECT_EQ(log.back(), "Other.end fail");
  EXPECT_EQ(std::count(log.begin(), log.end(), std::string("Dst.drop axe")), 0);

  log.clear();
  pointer.press({10, 10});
  pointer.move({110, 10});
  // Dst has already been asked and would take the axe, so the failed end and the missing drop are
  // due to the cancel alone.
  pointer.key(GuiKey::ESCAPE, {"ui_cancel"});
  EXPECT_FALSE(gui->is_dragging());
  pointer.release();  // the release after a cancel drops nothing
  EXPECT_EQ(log, (std::vector<std::string>{"Src.get", "Dst.can", "Src.end fail", "Dst.end fail",
                                           "Other.end fail"}));

  // A slot with nothing to give starts no drag; it is asked once per press.
  log.clear();
  pointer.drag({110, 10}, {10, 10});
  EXPECT_EQ(log, (std::vector<std::string>{"Dst.get"}));
}

TEST(ScrollContainer, WheelAndDragStayWithinLimits) {
  SceneTree tree;
  GuiManager* gui = GuiManager::of(&tree);
  test_ui::install_reader(gui);
  test_ui::Pointer pointer(tree);
  auto* scroll = tree.get_root()->create_child<ScrollContainer>();
  scroll->set_size({200, 100});
  scroll->set_scroll_step(40);
  auto* list = scroll->create_child<VBoxContainer>();
  list->add_theme_constant_override("separation", 4);
  for (int i = 0; i < 5; ++i) {
    auto* row = list->create_child<Control>("Row");
    row->set_custom_minimum_size({150, 56});
    // Rows that let presses through let a drag scroll; the wheel passes any row.
    if (i > 0) row->set_mouse_filter(Control::MouseFilter::PASS);
  }
  tree.advance_frames(1);
  // 5 rows of 56 with 4 gaps of 4: 296 tall in a 100 view.
  EXPECT_EQ(scroll->get_max_scroll(), Vector2(0, 196));
  // At scroll 0 the point y 50 lies on row 0, which does not let presses through, so the first
  // turn shows that the wheel gets past it. Four turns of 40 make 160; a fifth would make 200 and
  // is held at 196.
  for (int i = 0; i < 4; ++i) pointer.wheel({50, 50}, true);
  EXPECT_EQ(scroll->get_v_scroll(), 160);
  pointer.wheel({50, 50}, true);
  pointer.wheel({50, 50}, true);
  EXPECT_EQ(scroll->get_v_scroll(), 196);
  EXPECT_EQ(list->get_position(), Vector2(0, -196));
  pointer.drag({50, 20}, {50, 90});  // dragging down shows what is above (over rows 3 and 4)
  EXPECT_EQ(scroll->get_v_scroll(), 126);
  // The drag before took 70 off, from 196 to 126. Three of 45 would take off 135, so the last one
  // stops at 0.
  for (int i = 0; i < 3; ++i) pointer.drag({50, 50}, {50, 95});
  EXPECT_EQ(scroll->get_v_scroll(), 0);
  // A row scrolled out of view takes no clicks through the clip.
  tree.advance_frames(1);
  // Row 2 covers y 120 to 176 of the list, but the container ends at y 100.
  EXPECT_EQ(gui->find_control_at({50, 150}), nullptr);
  // Content that shrinks pulls the scroll back in.
  scroll->set_v_scroll(196);
  // The rows are freed later and not inside the loop, so the indexes stay put while it runs. Two
  // rows and one gap remain, 116 tall, which is 16 more than the view.
  for (int i = 0; i < 3; ++i) list->get_child(i)->queue_free();
  tree.advance_frames(2);
  EXPECT_EQ(scroll->get_max_scroll(), Vector2(0, 16));
  EXPECT_EQ(scroll->get_v_scroll(), 16);
}

TEST(Slider, StepsRangeDragAndKeys) {
  struct Case {
    double min, max, step, set, want;
  };
  // Values snap to min plus whole steps: 0.6 is 2.4 steps of 0.25 and becomes 0.5. From 10 in
  // steps of 3 the last stop within 20 is 19, so 20 falls back to it. A step of 0 leaves the value
  // unsnapped.
  for (const Case& c : std::vector<Case>{{1, 6, 1, 3.4, 3},
                                         {1, 6, 1, 3.5, 4},
                                         {1, 6, 1, 99, 6},
                                         {1, 6, 1, -5, 1},
                                         {0, 1, 0.25, 0.6, 0.5},
                                         {0, 10, 0, 3.3, 3.3},
                                         {10, 20, 3, 20, 19}}) {
    HSlider s;
    s.set_min(c.min);
    s.set_max(c.max);
    s.set_step(c.step);
    s.set_value(c.set);
    EXPECT_DOUBLE_EQ(s.get_value(), c.want)
        << c.min << ".." << c.max << " step " << c.step << " set " << c.set;
  }

  SceneTree tree;
  GuiManager* gui = GuiManager::of(&tree);
  test_ui::install_reader(gui);
  test_ui::Pointer pointer(tree);
  auto* s = tree.get_root()->create_child<HSlider>();
  s->set_min(1);
  s->set_max(6);
  s->set_value(4);
  // Grabber 16: the track runs from x 8 to 208 over 216.
  s->set_size({216, 16});
  std::vector<double> values;
  std::vector<bool> ends;
  // Connected after set_value(4), so the starting value is not among the recorded ones.
  s->value_changed.connect([&](double v) { values.push_back(v); });
  s->drag_ended.connect([&](bool changed) { ends.push_back(changed); });
  tree.advance_frames(1);
  // The value under the pointer is 1 + 5 * (x - 8) / 200, so x 48 gives 1 + 5 * 0.2.
  pointer.press({48, 8});  // 0.2 of the way: 2
  pointer.move({200, 8});  // 0.96: 5.8 snaps to 6
  pointer.move({160, 8});  // 0.76: 4.8 snaps to 5
  pointer.release();
  pointer.press({160, 8});  // a drag that ends where it began changed nothing
  pointer.release();
  EXPECT_EQ(values, (std::vector<double>{2, 6, 5}));
  EXPECT_EQ(ends, (std::vector<bool>{true, false}));
  pointer.key(GuiKey::RIGHT, {"ui_right"});
  EXPECT_DOUBLE_EQ(s->get_value(), 6);
  s->set_editable(false);
  pointer.key(GuiKey::LEFT, {"ui_left"});
  // This is the start of the track, where a slider that still listened would jump to 1.
  pointer.click({8, 8});
  EXPECT_DOUBLE_EQ(s->get_value(), 6);
}

TEST(ScreenScaler, SmallerRatioCentred) {
  struct Case {
    Vector2 window;
    float scale;
    Vector2 pos;
  };
  // The screen is laid out for 1920 x 1080. The smaller ratio is the scale, and the space left
  // over is split evenly: a 1000 x 1000 window scales by 1000 / 1920, the picture is 562.5 tall,
  // and half of the remaining 437.5 is 218.75.
  for (const Case& c : std::vector<Case>{{{1920, 1080}, 1, {0, 0}},
                                         {{1280, 720}, 2.0f / 3.0f, {0, 0}},
                                         {{2560, 1080}, 1, {320, 0}},
                                         {{1000, 1000}, 1000.0f / 1920.0f, {0, 218.75f}}}) {
    ScreenFit f = ScreenScaler::fit(c.window);
    EXPECT_FLOAT_EQ(f.scale, c.scale);
    EXPECT_NEAR(f.position.x, c.pos.x, 1e-3);
    EXPECT_NEAR(f.position.y, c.pos.y, 1e-3);
  }
  SceneTree tree;
  GuiManager* gui = GuiManager::of(&tree);
  test_ui::install_reader(gui);
  test_ui::Pointer pointer(tree);
  auto* screen = tree.get_root()->create_child<Control>("Screen");
  auto* button = screen->create_child<Control>("Button");
  button->set_position({960, 540});
  button->set_size({100, 100});
  ScreenScaler::keep_fitted(screen);
  // At half scale the screen is 540 tall, which leaves 270 on either side. The button then covers
  // x 480 to 530 and y 540 to 590, so (500, 560) is on it and (540, 560) beside it.
  gui->set_viewport_size({960, 1080});  // half scale, bands above and below
  tree.advance_frames(1);
  EXPECT_EQ(screen->get_scale(), Vector2(0.5f, 0.5f));
  EXPECT_EQ(screen->get_position(), Vector2(0, 270));
  // The size stays that of the layout; scale and position do the fitting, so children keep their
  // coordinates whatever the window is.
  EXPECT_EQ(screen->get_size(), Vector2(1920, 1080));
  EXPECT_EQ(gui->find_control_at({500, 560}), button);
  EXPECT_EQ(gui->find_control_at({540, 560}), screen);
}
