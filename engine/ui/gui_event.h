#pragma once

#include <cstdint>
#include <functional>

#include "engine/core/input_event.h"
#include "engine/core/math.h"
#include "engine/input/keys.h"

namespace engine {

// Keys the controls act on by themselves (editing and navigation).
enum class GuiKey : uint8_t {
  NONE,
  LEFT,
  RIGHT,
  UP,
  DOWN,
  HOME,
  END,
  PAGE_UP,
  PAGE_DOWN,
  BACKSPACE,
  DELETE,
  ENTER,
  TAB,
  ESCAPE,
  A,
  C,
  V,
  X,
  OTHER,
};

// Button numbers as the input layer's MouseButton has them.
constexpr int MOUSE_BUTTON_NONE = int(MouseButton::NONE);
constexpr int MOUSE_BUTTON_LEFT = int(MouseButton::LEFT);
constexpr int MOUSE_BUTTON_RIGHT = int(MouseButton::RIGHT);
constexpr int MOUSE_BUTTON_MIDDLE = int(MouseButton::MIDDLE);
constexpr int MOUSE_BUTTON_WHEEL_UP = int(MouseButton::WHEEL_UP);
constexpr int MOUSE_BUTTON_WHEEL_DOWN = int(MouseButton::WHEEL_DOWN);
constexpr int MOUSE_BUTTON_WHEEL_LEFT = int(MouseButton::WHEEL_LEFT);
constexpr int MOUSE_BUTTON_WHEEL_RIGHT = int(MouseButton::WHEEL_RIGHT);

// What the controls need to know of an input event, decoded once by the
// router. Positions are in canvas space when the router hands the event on,
// then in the receiving control's own space. `source` is the event itself,
// for action queries ("ui_accept", "ui_cancel").
struct GuiEvent {
  enum class Kind : uint8_t { NONE, MOUSE_BUTTON, MOUSE_MOTION, KEY, TEXT, ACTION };
  Kind kind = Kind::NONE;
  Vector2 position;
  Vector2 relative;          // motion
  int button = 0;            // MouseButton
  uint32_t button_mask = 0;  // held buttons, bit (button - 1)
  bool pressed = false;
  bool double_click = false;
  bool echo = false;
  GuiKey key = GuiKey::NONE;
  bool shift = false, ctrl = false, alt = false;
  char32_t unicode = 0;  // TEXT
  InputEvent* source = nullptr;

  bool is_mouse() const { return kind == Kind::MOUSE_BUTTON || kind == Kind::MOUSE_MOTION; }
  bool is_wheel() const { return kind == Kind::MOUSE_BUTTON && button >= MOUSE_BUTTON_WHEEL_UP; }
  bool is_left_press() const { return kind == Kind::MOUSE_BUTTON && button == MOUSE_BUTTON_LEFT && pressed; }
  bool is_left_release() const {
    return kind == Kind::MOUSE_BUTTON && button == MOUSE_BUTTON_LEFT && !pressed;
  }
  bool is_key_press(GuiKey k) const { return kind == Kind::KEY && pressed && key == k; }
  bool is_action_pressed(std::string_view action, bool allow_echo = false) const {
    return source && source->is_action_pressed(action, allow_echo);
  }
  bool is_action_released(std::string_view action) const {
    return source && source->is_action_released(action);
  }
};

// Turns the input layer's concrete events into GuiEvents; false when the
// event means nothing to the controls.
using GuiEventReader = std::function<bool(InputEvent&, GuiEvent&)>;
// The reader for the input layer's key, button, motion, text and action events.
bool read_input_event(InputEvent& event, GuiEvent& out);

}  // namespace engine
