/*
 * Feeds made-up mouse, key and text events through a SceneTree so that controls can be tested
 * without real input. Pointer fills a FakeEvent and pushes it into the tree, and the reader set by
 * install_reader copies the GuiEvent out of it. Call install_reader before sending events that the
 * GuiManager should understand. Pointer remembers its position and held buttons, so each mouse
 * event builds on the earlier ones.
 */
#pragma once

#include <set>
#include <string>
#include <utility>

#include "engine/core/scene_tree.h"
#include "engine/ui/gui_manager.h"

// Stand-in input events for the controls' tests: a decoded GuiEvent plus
// the actions it stands for.
namespace test_ui {

struct FakeEvent : engine::InputEvent {
  engine::GuiEvent gui;
  std::set<std::string> actions;
  bool is_pressed() const override { return gui.pressed; }
  bool is_echo() const override { return gui.echo; }
  bool is_action(std::string_view a) const override { return actions.count(std::string(a)) != 0; }
  bool is_action_pressed(std::string_view a, bool allow_echo) const override {
    return is_action(a) && gui.pressed && (allow_echo || !gui.echo);
  }
  bool is_action_released(std::string_view a) const override { return is_action(a) && !gui.pressed; }
};

inline void install_reader(engine::GuiManager* g) {
  g->set_event_reader([](engine::InputEvent& e, engine::GuiEvent& out) {
    auto* f = dynamic_cast<FakeEvent*>(&e);
    // Any other event type is refused, and out is left untouched.
    if (!f) return false;
    out = f->gui;
    return true;
  });
}

// Sends events the way the input layer would, through the tree.
class Pointer {
 public:
  explicit Pointer(engine::SceneTree& tree) : tree_(tree) {}
  void move(engine::Vector2 p) {
    FakeEvent e;
    e.gui.kind = engine::GuiEvent::Kind::MOUSE_MOTION;
    // Taken before pos_ is overwritten; afterwards the difference would be zero.
    e.gui.relative = p - pos_;
    e.gui.position = p;
    e.gui.button_mask = mask_;
    pos_ = p;
    tree_.push_input(e);
  }
  void button(int b, bool pressed, bool double_click = false) {
    FakeEvent e;
    e.gui.kind = engine::GuiEvent::Kind::MOUSE_BUTTON;
    e.gui.position = pos_;
    e.gui.button = b;
    e.gui.pressed = pressed;
    e.gui.double_click = double_click;
    // Wheel steps never count as held. For other buttons, b sets bit b - 1, so button 2 gives mask
    // value 2, and b must be at least 1. The mask changes before it is copied, so a press includes
    // its own button and a release does not.
    if (b < engine::MOUSE_BUTTON_WHEEL_UP) {
      if (pressed)
        mask_ |= 1u << (b - 1);
      else
        mask_ &= ~(1u << (b - 1));
    }
    e.gui.button_mask = mask_;
    tree_.push_input(e);
  }
  void press(engine::Vector2 p) {
    move(p);
    button(engine::MOUSE_BUTTON_LEFT, true);
  }
  void release() { button(engine::MOUSE_BUTTON_LEFT, false); }
  void click(engine::Vector2 p) {
    press(p);
    release();
  }
  void wheel(engine::Vector2 p, bool down) {
    move(p);
    button(down ? engine::MOUSE_BUTTON_WHEEL_DOWN : engine::MOUSE_BUTTON_WHEEL_UP, true);
    button(down ? engine::MOUSE_BUTTON_WHEEL_DOWN : engine::MOUSE_BUTTON_WHEEL_UP, false);
  }
  void drag(engine::Vector2 from, engine::Vector2 to) {
    press(from);
    // The halfway stop gives the control two motions with the button held.
    move(from.lerp(to, 0.5f));
    move(to);
    release();
  }
  // Key press then release; `actions` are those the key is bound to.
  void key(engine::GuiKey k, std::set<std::string> actions = {}, bool shift = false, bool ctrl = false) {
    for (bool down : {true, false}) {
      FakeEvent e;
      e.gui.kind = engine::GuiEvent::Kind::KEY;
      e.gui.key = k;
      e.gui.pressed = down;
      e.gui.shift = shift;
      e.gui.ctrl = ctrl;
      e.actions = actions;
      tree_.push_input(e);
    }
  }
  void type(std::u32string text) {
    // Sends one event per code point, with no key events and no release.
    for (char32_t c : text) {
      FakeEvent e;
      e.gui.kind = engine::GuiEvent::Kind::TEXT;
      e.gui.unicode = c;
      e.gui.pressed = true;
      tree_.push_input(e);
    }
  }

 private:
  // Held by reference, so the tree must outlive the Pointer.
  engine::SceneTree& tree_;
  engine::Vector2 pos_;
  uint32_t mask_ = 0;
};

// A control of type T under `parent`, placed at `r`.
template <class T, class... A>
T* add(engine::Node* parent, engine::Rect2 r, A&&... args) {
  T* c = parent->create_child<T>(std::forward<A>(args)...);
  c->set_position(r.position);
  c->set_size(r.size);
  return c;
}

}  // namespace test_ui
