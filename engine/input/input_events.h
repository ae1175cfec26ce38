#pragma once

#include <string>

#include "engine/core/input_event.h"
#include "engine/core/math.h"
#include "engine/input/keys.h"

namespace engine {

class InputMap;

// The concrete events: small data classes kept together since they only
// differ in payload. Each answers the action queries through the map of the
// tree it was delivered to (Input stamps it), or the default bindings.
class InputEventWithMap : public InputEvent {
 public:
  void set_input_map(const InputMap* map) { map_ = map; }
  const InputMap& get_input_map() const;
  bool is_action(std::string_view action) const override;
  bool is_action_pressed(std::string_view action, bool allow_echo = false) const override;
  bool is_action_released(std::string_view action) const override;
  float get_action_strength(std::string_view action) const override;

 private:
  const InputMap* map_ = nullptr;
};

// A key, with the echo flag for auto-repeat.
class InputEventKey : public InputEventWithMap {
 public:
  InputEventKey() = default;
  InputEventKey(Key k, bool pressed, bool echo = false) : keycode(k), pressed(pressed), echo(echo) {}
  std::string as_text() const override;
  bool is_pressed() const override { return pressed; }
  bool is_echo() const override { return echo; }
  Key keycode = Key::NONE;
  bool pressed = false;
  bool echo = false;
  bool shift = false, ctrl = false, alt = false;
};

// A mouse button or a wheel step (wheel steps come as a press then a
// release). Touches arrive as the left button.
class InputEventMouseButton : public InputEventWithMap {
 public:
  InputEventMouseButton() = default;
  InputEventMouseButton(MouseButton b, bool pressed, Vector2 pos)
      : button_index(b), pressed(pressed), position(pos) {}
  std::string as_text() const override;
  bool is_pressed() const override { return pressed; }
  MouseButton button_index = MouseButton::NONE;
  bool pressed = false;
  bool double_click = false;
  Vector2 position;
  float factor = 1.0f;
};

// The pointer moved; `button_mask` bit (button - 1) set while held, so a
// touch drag is a motion with the left bit.
class InputEventMouseMotion : public InputEventWithMap {
 public:
  std::string as_text() const override { return "InputEventMouseMotion"; }
  Vector2 position;
  Vector2 relative;
  uint32_t button_mask = 0;
};

// Typed text (a character, UTF-8), apart from the key that made it.
class InputEventText : public InputEventWithMap {
 public:
  explicit InputEventText(std::string t = {}) : text(std::move(t)) {}
  std::string as_text() const override { return "InputEventText " + text; }
  std::string text;
};

// An action raised directly (on-screen buttons).
class InputEventAction : public InputEventWithMap {
 public:
  InputEventAction() = default;
  InputEventAction(std::string a, bool pressed, float strength = 1.0f)
      : action(std::move(a)), pressed(pressed), strength(strength) {}
  std::string as_text() const override { return "InputEventAction " + action; }
  bool is_pressed() const override { return pressed; }
  bool is_action(std::string_view a) const override { return a == action; }
  bool is_action_pressed(std::string_view a, bool = false) const override { return pressed && a == action; }
  bool is_action_released(std::string_view a) const override { return !pressed && a == action; }
  float get_action_strength(std::string_view a) const override {
    return pressed && a == action ? strength : 0.0f;
  }
  std::string action;
  bool pressed = false;
  float strength = 1.0f;
};

// The window's size changed (the backend sends it; the viewport follows).
class InputEventWindowResized : public InputEvent {
 public:
  std::string as_text() const override { return "InputEventWindowResized"; }
  Vector2i size;
};

}  // namespace engine
