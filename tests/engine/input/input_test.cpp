/*
 * Follows input from a single event to the state that game code reads. The first test matches
 * events against action names. The second feeds events to a tree's Input and records, from a
 * node's callbacks, how long the just-pressed and just-released edges last. The third sends
 * pointer events through a VirtualJoystick and reads the same action state at the other end.
 * Events enter through parse_input_event, and time passes only when a test calls advance_frames.
 */
#include "engine/input/input.h"

#include <gtest/gtest.h>

#include "engine/core/scene_tree.h"
#include "engine/input/input_events.h"
#include "engine/input/virtual_joystick.h"

using namespace engine;

TEST(InputMap, EveryActionTheGameReadsHasADefaultBinding) {
  InputMap map;
  for (const char* a : {"move_right", "move_left", "move_down", "move_up", "sprint", "attack", "interact",
                        "action", "ui_cancel", "ZoomIn", "ZoomOut", "debug_toggle", "ui_accept", "ui_up",
                        "ui_down", "ui_left", "ui_right", "ui_focus_next"}) {
    // Stops the test when the action is missing, because the next line dereferences what
    // get_bindings returns.
    ASSERT_TRUE(map.has_action(a)) << a;
    EXPECT_FALSE(map.get_bindings(a)->empty()) << a;
  }
  struct Case {
    std::unique_ptr<InputEvent> event;
    const char* action;
    bool pressed;
  };
  auto key = [](Key k, bool down, bool echo = false) {
    return std::make_unique<InputEventKey>(k, down, echo);
  };
  auto button = [](MouseButton b, bool down) {
    return std::make_unique<InputEventMouseButton>(b, down, Vector2());
  };
  // A plain array is filled in place. A std::vector built from this list would have to copy the
  // unique_ptr members, which does not compile.
  Case cases[] = {
      {key(Key::D, true), "move_right", true},
      {key(Key::LEFT, true), "move_left", true},
      {key(Key::E, true), "interact", true},
      {key(Key::ESCAPE, true), "ui_cancel", true},
      {key(Key::E, true, true), "interact", false},  // echoes are not presses
      {key(Key::E, false), "interact", false},
      {button(MouseButton::WHEEL_UP, true), "ZoomIn", true},
      {button(MouseButton::WHEEL_DOWN, true), "ZoomOut", true},
      {button(MouseButton::LEFT, true), "attack", true},
      {std::make_unique<InputEventAction>("action", true), "action", true},
  };
  for (auto& c : cases) {
    EXPECT_TRUE(c.event->is_action(c.action)) << c.event->as_text();
    EXPECT_EQ(c.event->is_action_pressed(c.action), c.pressed) << c.event->as_text();
  }
  // The second argument lets an echo count as a press, so the same event that gave false in the
  // table gives true here.
  EXPECT_TRUE(key(Key::E, true, true)->is_action_pressed("interact", true));
  EXPECT_FALSE(key(Key::D, true)->is_action("move_left"));
  EXPECT_FALSE(InputEventAction("interact", true).is_action("action"));
}

TEST(Input, JustPressedHoldsForOneIdleFrameAndOnePhysicsStep) {
  SceneTree tree;
  Input* in = Input::of(&tree);
  struct Probe : Node {
    Input* in = nullptr;
    std::vector<std::string> seen;
    void _physics_process(double) override {
      if (in->is_action_just_pressed("attack")) seen.push_back("physics:just");
      if (in->is_action_just_released("attack")) seen.push_back("physics:released");
    }
    void _process(double) override {
      if (in->is_action_just_pressed("attack")) seen.push_back("idle:just");
      if (in->is_action_just_released("attack")) seen.push_back("idle:released");
    }
  };
  auto* p = tree.get_root()->create_child<Probe>();
  // Must be set before the first frame runs, since both callbacks dereference it.
  p->in = in;
  InputEventMouseButton down(MouseButton::LEFT, true, Vector2(10, 20));
  in->parse_input_event(down);
  tree.advance_frames(3);
  EXPECT_TRUE(in->is_action_pressed("attack"));
  EXPECT_EQ(in->get_action_strength("attack"), 1.0f);
  EXPECT_EQ(in->get_mouse_position(), Vector2(10, 20));
  InputEventMouseButton up(MouseButton::LEFT, false, Vector2(10, 20));
  in->parse_input_event(up);
  tree.advance_frames(2);
  // Five frames run in all, three after the press and two after the release, yet each callback
  // sees each edge once, physics before idle. An edge that outlived its frame would add entries
  // here.
  EXPECT_EQ(p->seen,
            (std::vector<std::string>{"physics:just", "idle:just", "physics:released", "idle:released"}));

  // Two keys on one action: released only when both are up.
  InputEventKey d(Key::D, true), right(Key::RIGHT, true), d_up(Key::D, false);
  in->parse_input_event(d);
  in->parse_input_event(right);
  in->parse_input_event(d_up);
  EXPECT_TRUE(in->is_action_pressed("move_right"));
  // Right at 1 and up at 0.5 make (1, -0.5), about 1.118 long, so the expected vector is scaled
  // down to about (0.894, -0.447).
  in->action_press("move_up", 0.5f);
  EXPECT_TRUE(in->get_vector("move_left", "move_right", "move_up", "move_down")
                  .is_equal_approx(Vector2(1, -0.5f).limit_length(1)));
}

TEST(Input, VirtualJoystickDeflectsWithinUnitAndReleases) {
  SceneTree tree;
  auto* stick = tree.get_root()->create_child<VirtualJoystick>("stick");
  stick->set_center(Vector2(100, 100));
  stick->set_radius(50);
  stick->set_drives_actions(true);
  Vector2 last;
  int released = 0;
  stick->joystick_changed.connect([&](const Vector2& v) { last = v; });
  stick->joystick_released.connect([&] { ++released; });
  Input* in = Input::of(&tree);
  InputEventMouseButton touch(MouseButton::LEFT, true, Vector2(110, 100));
  in->parse_input_event(touch);
  EXPECT_TRUE(tree.is_input_handled());
  InputEventMouseMotion drag;
  // This is 200 to the right of the centre. With a radius of 50 that would be a deflection of 4,
  // and the stick must report 1.
  drag.position = Vector2(300, 100);
  drag.button_mask = 1;
  in->parse_input_event(drag);
  EXPECT_TRUE(last.is_equal_approx(Vector2(1, 0)));
  EXPECT_TRUE(in->is_action_pressed("move_right"));
  InputEventMouseButton lift(MouseButton::LEFT, false, Vector2(300, 100));
  in->parse_input_event(lift);
  EXPECT_EQ(released, 1);
  EXPECT_FALSE(in->is_action_pressed("move_right"));
}
