/*
 * Feeds synthetic pointer and key events through a scene tree and checks which nodes and controls
 * react, and in what order. An event meets the _input callbacks first, then the control under the
 * pointer, then _unhandled_input, and it can be stopped on the way. Most tests connect signals to
 * one shared log, so a single comparison covers both what fired and the sequence. A frame is
 * advanced after building the controls, because their rects come from the layout done there. Later
 * tests cover focus, container sizes, popups and tooltips.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/box_container.h"
#include "engine/ui/button.h"
#include "engine/ui/line_edit.h"
#include "engine/ui/popup_panel.h"
#include "tests/engine/ui/test_events.h"

using namespace engine;
using test_ui::add;

namespace {

// Its entry in the log shows that a press got past the controls. The log pointer must be set
// before the first press, as it is used unchecked.
struct Recorder : Node {
  std::vector<std::string>* log = nullptr;
  void _unhandled_input(InputEvent& e) override {
    if (e.is_pressed()) log->push_back("unhandled");
  }
};

// Sees every event before the controls; the last in tree order sees it first.
struct Watcher : Node {
  using Node::Node;
  std::vector<std::string>* log = nullptr;
  bool stop = false;
  void _input(InputEvent& e) override {
    if (!e.is_pressed()) return;
    log->push_back(get_name());
    // The name is logged before this, so a stopping watcher still shows up while those after it
    // don't.
    if (stop) get_tree()->set_input_as_handled();
  }
};

// Members are built in declaration order, and the pointer needs the tree to exist first.
class GuiTest : public ::testing::Test {
 protected:
  GuiTest() : pointer(tree) {
    gui = GuiManager::of(&tree);
    test_ui::install_reader(gui);
  }
  SceneTree tree;
  GuiManager* gui;
  test_ui::Pointer pointer;
};

}  // namespace

TEST_F(GuiTest, TopmostControlTakesThePointerAndStopEndsIt) {
  std::vector<std::string> log;
  auto* rec = tree.get_root()->create_child<Recorder>();
  rec->log = &log;
  auto* back = add<Control>(tree.get_root(), {0, 0, 200, 200}, "Back");
  // Added after Back and overlapping it from (50, 50) to (150, 150), so it is the topmost there.
  auto* front = add<Control>(tree.get_root(), {50, 50, 100, 100}, "Front");
  auto* child = add<Control>(back, {0, 0, 20, 20}, "Child");
  back->gui_input.connect([&](const GuiEvent& e) {
    if (e.is_left_press()) log.push_back("back");
  });
  front->gui_input.connect([&](const GuiEvent& e) {
    // The position is local to the control: a press at (60, 70) on Front at (50, 50) reads (10,
    // 20).
    if (e.is_left_press()) log.push_back("front@" + e.position.to_string());
  });
  child->gui_input.connect([&](const GuiEvent& e) {
    if (e.is_left_press()) log.push_back("child");
  });
  tree.advance_frames(1);

  pointer.press({60, 70});  // front lies over back
  pointer.release();
  pointer.press({10, 10});  // child is over back; PASS hands it on
  pointer.release();
  // From here a press on Child is logged by Child and then by its parent Back; the press before it
  // stopped at Child.
  child->set_mouse_filter(Control::MouseFilter::PASS);
  pointer.press({10, 10});
  pointer.release();
  // With Front ignoring the pointer, the same point now reaches Back, the control beneath it.
  front->set_mouse_filter(Control::MouseFilter::IGNORE);
  pointer.press({60, 70});
  pointer.release();
  // The only press that logs "unhandled", since each earlier one was taken by a control.
  pointer.press({500, 500});  // nothing there: unhandled input sees it
  EXPECT_EQ(log, (std::vector<std::string>{"front@(10, 20)", "child", "child", "back", "back", "unhandled"}));
}

TEST_F(GuiTest, InputCallbacksRunInReverseTreeOrderBeforeControlsAndCanStopThem) {
  std::vector<std::string> log;
  auto* first = tree.get_root()->create_child<Watcher>("First");
  auto* second = tree.get_root()->create_child<Watcher>("Second");
  first->log = second->log = &log;
  auto* rec = tree.get_root()->create_child<Recorder>();
  rec->log = &log;
  auto* button = add<Control>(tree.get_root(), {0, 0, 100, 100}, "Button");
  button->gui_input.connect([&](const GuiEvent& e) {
    if (e.is_left_press()) log.push_back("control");
  });
  tree.advance_frames(1);

  pointer.press({10, 10});
  pointer.release();
  // Second was added last and so sees the press first. Recorder adds nothing, because the control
  // took the press.
  EXPECT_EQ(log, (std::vector<std::string>{"Second", "First", "control"}));
  log.clear();
  second->stop = true;  // marking it handled ends the walk there
  pointer.press({10, 10});
  pointer.release();
  pointer.press({500, 500});
  pointer.release();
  // One entry for each press: neither First, nor the button at (10, 10), nor Recorder at the empty
  // point hears of them.
  EXPECT_EQ(log, (std::vector<std::string>{"Second", "Second"}));
}

TEST_F(GuiTest, PressCapturesUntilReleaseAndHoverFollows) {
  auto* a = add<Button>(tree.get_root(), {0, 0, 100, 40}, "A", "A");
  auto* b = add<Button>(tree.get_root(), {0, 100, 100, 40}, "B", "B");
  std::vector<std::string> log;
  a->mouse_entered.connect([&] { log.push_back("enter a"); });
  a->mouse_exited.connect([&] { log.push_back("exit a"); });
  b->mouse_entered.connect([&] { log.push_back("enter b"); });
  a->button_down.connect([&] { log.push_back("down a"); });
  a->button_up.connect([&] { log.push_back("up a"); });
  a->pressed.connect([&] { log.push_back("pressed a"); });
  b->pressed.connect([&] { log.push_back("pressed b"); });
  tree.advance_frames(1);

  pointer.press({10, 10});
  // A loses the hover at once, but B isn't entered while the capture lasts; "enter b" comes after
  // "up a".
  pointer.move({10, 110});  // over b while a holds the pointer
  EXPECT_EQ(gui->get_pressed_control(), a);
  pointer.release();  // outside a: no press, but button_up
  pointer.press({10, 10});
  pointer.release();
  // The first row is the press dragged off A, which ends without "pressed a". The second is a full
  // click, where "pressed a" comes before "up a".
  std::vector<std::string> want{"enter a", "down a", "exit a",    "up a", "enter b",
                                "enter a", "down a", "pressed a", "up a"};
  EXPECT_EQ(log, want);
}

TEST_F(GuiTest, ButtonStatesToggleGroupsAndDisabled) {
  auto group = std::make_shared<ButtonGroup>();
  std::vector<std::string> log;
  Button* bs[3];
  for (int i = 0; i < 3; ++i) {
    bs[i] = add<Button>(tree.get_root(), {float(i) * 100, 0, 90, 40}, "", "B" + std::to_string(i));
    bs[i]->set_button_group(group);
    bs[i]->toggled.connect([&log, i](bool on) { log.push_back(std::to_string(i) + (on ? "+" : "-")); });
  }
  tree.advance_frames(1);
  pointer.click({10, 10});
  pointer.click({110, 10});
  pointer.click({110, 10});  // the pressed one stays pressed and says so again
  // The second click releases button 0 before it reports button 1, hence "0-" ahead of "1+".
  EXPECT_EQ(log, (std::vector<std::string>{"0+", "0-", "1+", "1+"}));
  EXPECT_EQ(group->get_pressed_button(), bs[1]);

  log.clear();
  // The silent setter still keeps the group exclusive: button 1 is released without a signal of
  // its own.
  bs[2]->set_pressed_no_signal(true);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(group->get_pressed_button(), bs[2]);
  EXPECT_FALSE(bs[1]->is_pressed());

  bs[0]->set_disabled(true);
  pointer.click({10, 10});
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(bs[0]->get_draw_mode(), BaseButton::DrawMode::DISABLED);
  // Button 2 spans x 200 to 290 and is still pressed from above, so hovering it gives the combined
  // state.
  pointer.move({215, 10});
  EXPECT_EQ(bs[2]->get_draw_mode(), BaseButton::DrawMode::HOVER_PRESSED);
}

TEST_F(GuiTest, KeyboardFocusNavigationAndAccept) {
  auto* box = add<VBoxContainer>(tree.get_root(), {0, 0, 200, 300});
  Button* b[3];
  for (int i = 0; i < 3; ++i) b[i] = box->create_child<Button>("Item " + std::to_string(i));
  auto* edit = box->create_child<LineEdit>();
  auto* skip = box->create_child<Button>("not focusable");
  skip->set_focus_mode(Control::FocusMode::NONE);
  int pressed = 0;
  b[1]->pressed.connect([&] { ++pressed; });
  tree.advance_frames(1);

  b[0]->grab_focus();
  pointer.key(GuiKey::TAB);
  EXPECT_TRUE(b[1]->has_focus());
  // The braces name the input actions sent with the key; it is the focused button that takes
  // ui_accept as a press.
  pointer.key(GuiKey::ENTER, {"ui_accept"});
  EXPECT_EQ(pressed, 1);
  pointer.key(GuiKey::DOWN, {"ui_down"});  // geometric: the control below
  EXPECT_TRUE(b[2]->has_focus());
  pointer.key(GuiKey::TAB);
  EXPECT_TRUE(edit->has_focus());
  pointer.key(GuiKey::TAB);  // wraps, skipping the unfocusable button
  EXPECT_TRUE(b[0]->has_focus());
  pointer.key(GuiKey::TAB, {}, /*shift=*/true);
  EXPECT_TRUE(edit->has_focus());
  // An explicit neighbour wins over geometry.
  b[0]->set_focus_neighbor(SIDE_BOTTOM, b[0]->get_path_to(edit));
  // By position DOWN would go to b[1]; the neighbour path set above sends it to the edit.
  b[0]->grab_focus();
  pointer.key(GuiKey::DOWN, {"ui_down"});
  EXPECT_TRUE(edit->has_focus());
  // A click focuses a control that takes focus; hiding keeps no ghost focus.
  pointer.click(b[2]->get_global_rect().get_center());
  EXPECT_TRUE(b[2]->has_focus());
  // The returned owner is dropped at once, so box and its children are destroyed here and their
  // pointers can't be used afterwards. The manager must have let go of b[2].
  tree.get_root()->remove_child(box);
  EXPECT_EQ(gui->get_focus_owner(), nullptr);
}

TEST_F(GuiTest, LayoutSizesAreKnownAfterTheFrame) {
  auto* box = add<HBoxContainer>(tree.get_root(), {0, 0, 300, 50});
  box->add_theme_constant_override("separation", 10);
  auto* fixed = box->create_child<Control>("Fixed");
  fixed->set_custom_minimum_size({40, 20});
  auto* grow1 = box->create_child<Control>("Grow1");
  grow1->set_h_size_flags(Control::SIZE_EXPAND_FILL);
  auto* grow2 = box->create_child<Control>("Grow2");
  grow2->set_h_size_flags(Control::SIZE_EXPAND_FILL);
  grow2->set_stretch_ratio(2);
  auto* centred = box->create_child<Control>("Centred");
  centred->set_custom_minimum_size({10, 10});
  centred->set_v_size_flags(Control::SIZE_SHRINK_CENTER);
  // Still zero, because sizes are assigned by the layout in the next frame, not when children are
  // added.
  EXPECT_EQ(grow1->get_size(), Vector2());
  tree.advance_frames(1);
  // 300 − 40 − 10 − 3 gaps = 220 shared 1:2.
  EXPECT_EQ(fixed->get_rect(), Rect2(0, 0, 40, 50));
  // 220 / 3 is about 73.3 and twice that 146.7; the tolerance of 1 allows for rounding to whole
  // pixels.
  EXPECT_NEAR(grow1->get_size().x, 73, 1);
  EXPECT_NEAR(grow2->get_size().x, 147, 1);
  // Its 10 px end at the right edge, 290 + 10 = 300, and shrinking to the centre puts it at (50 −
  // 10) / 2 = 20 from the top.
  EXPECT_EQ(centred->get_rect(), Rect2(290, 20, 10, 10));

  // Anchors follow the window.
  auto* full = tree.get_root()->create_child<Control>("Full");
  full->set_anchors_and_offsets_preset(Control::PRESET_FULL_RECT, 5);
  auto* corner = tree.get_root()->create_child<Control>("Corner");
  corner->set_custom_minimum_size({30, 30});
  corner->set_anchors_and_offsets_preset(Control::PRESET_BOTTOM_RIGHT);
  gui->set_viewport_size({800, 600});
  tree.advance_frames(1);
  // A margin of 5 on each side takes 10 from both 800 and 600. The corner control starts at 800 −
  // 30 and 600 − 30.
  EXPECT_EQ(full->get_rect(), Rect2(5, 5, 790, 590));
  EXPECT_EQ(corner->get_rect(), Rect2(770, 570, 30, 30));
}

TEST_F(GuiTest, PopupClosesOnOutsidePressWhichStillLands) {
  auto* under = add<Button>(tree.get_root(), {0, 0, 400, 400}, "under");
  int presses = 0;
  under->button_down.connect([&] { ++presses; });
  auto* popup = tree.get_root()->create_child<PopupPanel>();
  popup->set_custom_minimum_size({100, 100});
  int hidden = 0;
  popup->popup_hide.connect([&] { ++hidden; });
  tree.advance_frames(1);
  // The zero size grows to the custom minimum, so the popup covers at least (50, 50) to (150,
  // 150), which contains the first click but not the second.
  popup->popup(Rect2(50, 50, 0, 0));
  tree.advance_frames(1);
  pointer.click({60, 60});  // inside: stays, and the button under it is not pressed
  EXPECT_TRUE(popup->is_open());
  EXPECT_EQ(presses, 0);
  // One click does both: it closes the popup and still presses the button underneath.
  pointer.click({300, 300});
  EXPECT_FALSE(popup->is_open());
  EXPECT_EQ(hidden, 1);
  EXPECT_EQ(presses, 1);
}

TEST_F(GuiTest, TooltipAfterHoverDelay) {
  auto* c = add<Control>(tree.get_root(), {0, 0, 100, 100});
  c->set_tooltip_text("Cor personalizada");
  tree.advance_frames(1);
  pointer.move({10, 10});
  // The delay lies between 0.3 and 0.6 seconds of hovering: nothing shows after the first advance,
  // and the tooltip is up after the second.
  tree.advance(0.3);
  EXPECT_FALSE(gui->is_tooltip_visible());
  tree.advance(0.3);
  EXPECT_TRUE(gui->is_tooltip_visible());
  EXPECT_EQ(gui->get_tooltip_text(), "Cor personalizada");
  // Leaving the control hides the tooltip with the move itself; no time is advanced before the
  // check.
  pointer.move({300, 300});
  EXPECT_FALSE(gui->is_tooltip_visible());
}
