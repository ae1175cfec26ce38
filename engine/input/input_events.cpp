/*
 * Answers action queries on a single event by asking its input map, and formats key and mouse
 * button events as text. These queries look only at the event itself, not at what is currently
 * held.
 */
#include "engine/input/input_events.h"

#include <fmt/format.h>

#include "engine/input/input_map.h"

namespace engine {

// An event that was never stamped falls back to the shared default bindings.
const InputMap& InputEventWithMap::get_input_map() const { return map_ ? *map_ : InputMap::defaults(); }

bool InputEventWithMap::is_action(std::string_view action) const {
  return get_input_map().event_is_action(*this, action);
}

bool InputEventWithMap::is_action_pressed(std::string_view action, bool allow_echo) const {
  // Repeats of a held key count only when the caller asks for them, as text editing or list
  // scrolling may.
  if (!is_pressed() || (is_echo() && !allow_echo)) return false;
  return is_action(action);
}

bool InputEventWithMap::is_action_released(std::string_view action) const {
  return !is_pressed() && is_action(action);
}

float InputEventWithMap::get_action_strength(std::string_view action) const {
  // Keys and buttons have no partial strength; InputEventAction overrides this to give its own.
  return is_pressed() && is_action(action) ? 1.0f : 0.0f;
}

std::string InputEventKey::as_text() const {
  return fmt::format("InputEventKey {} {}{}", key_name(keycode), pressed ? "pressed" : "released",
                     echo ? " echo" : "");
}

std::string InputEventMouseButton::as_text() const {
  return fmt::format("InputEventMouseButton {} {} at {}", int(button_index), pressed ? "pressed" : "released",
                     position.to_string());
}

}  // namespace engine
