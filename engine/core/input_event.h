#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace engine {

// Base of every input event. The input layer's concrete events (keys,
// buttons, motion, touch, actions) answer the action queries through the
// tree's action map; the base answers "no".
class InputEvent {
 public:
  virtual ~InputEvent() = default;
  virtual std::string as_text() const { return "InputEvent"; }
  virtual bool is_pressed() const { return false; }
  virtual bool is_echo() const { return false; }
  virtual bool is_action(std::string_view action) const { return false; }
  virtual bool is_action_pressed(std::string_view action, bool allow_echo = false) const { return false; }
  virtual bool is_action_released(std::string_view action) const { return false; }
  virtual float get_action_strength(std::string_view action) const { return 0.0f; }
};

}  // namespace engine
