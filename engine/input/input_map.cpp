/*
 * Stores named actions with their key and mouse bindings, and matches events against them. Lookups
 * go through actions_, while order_ keeps the names in the order they were added, so listings and
 * matches come out in a stable order. Both must hold the same names, which is why adding, erasing
 * and reloading change them together.
 */
#include "engine/input/input_map.h"

#include <algorithm>

#include "engine/input/input_events.h"

namespace engine {

InputMap::InputMap() { load_defaults(); }

const InputMap& InputMap::defaults() {
  // Built on the first call and shared from then on; being const, it is not affected by changes to
  // a tree's own map.
  static const InputMap map;
  return map;
}

void InputMap::load_defaults() {
  // Reloading starts from nothing, so added actions and changed bindings are dropped.
  actions_.clear();
  order_.clear();
  auto bind = [&](const char* name, std::initializer_list<Binding> list) {
    add_action(name);
    for (const Binding& b : list) action_add_binding(name, b);
  };
  // Movement on WASD and the arrows; the game turns it isometric.
  bind("move_right", {key(Key::D), key(Key::RIGHT)});
  bind("move_left", {key(Key::A), key(Key::LEFT)});
  bind("move_down", {key(Key::S), key(Key::DOWN)});
  bind("move_up", {key(Key::W), key(Key::UP)});
  bind("sprint", {key(Key::SHIFT)});
  bind("attack", {mouse(MouseButton::LEFT)});
  bind("interact", {key(Key::E)});
  bind("action", {key(Key::F), mouse(MouseButton::RIGHT)});
  bind("inventory", {key(Key::I)});
  bind("ZoomIn", {mouse(MouseButton::WHEEL_UP), key(Key::EQUAL), key(Key::KP_ADD)});
  bind("ZoomOut", {mouse(MouseButton::WHEEL_DOWN), key(Key::MINUS), key(Key::KP_SUBTRACT)});
  bind("debug_toggle", {key(Key::F1)});
  bind("player_debug", {key(Key::F2)});
  bind("push_to_talk", {key(Key::V)});
  // Interface navigation.
  bind("ui_cancel", {key(Key::ESCAPE)});
  // One key may serve several actions: SPACE triggers both ui_accept and ui_select, and ENTER both
  // ui_accept and ui_text_submit.
  bind("ui_accept", {key(Key::ENTER), key(Key::KP_ENTER), key(Key::SPACE)});
  bind("ui_select", {key(Key::SPACE)});
  bind("ui_up", {key(Key::UP)});
  bind("ui_down", {key(Key::DOWN)});
  bind("ui_left", {key(Key::LEFT)});
  bind("ui_right", {key(Key::RIGHT)});
  bind("ui_focus_next", {key(Key::TAB)});
  bind("ui_focus_prev", {key(Key::BACKTAB)});
  bind("ui_page_up", {key(Key::PAGEUP)});
  bind("ui_page_down", {key(Key::PAGEDOWN)});
  bind("ui_home", {key(Key::HOME)});
  bind("ui_end", {key(Key::END)});
  bind("ui_text_submit", {key(Key::ENTER), key(Key::KP_ENTER)});
  bind("ui_text_backspace", {key(Key::BACKSPACE)});
  bind("ui_text_delete", {key(Key::DELETE)});
}

void InputMap::add_action(const std::string& action, float deadzone) {
  // An existing action keeps its deadzone and bindings, and its name is not listed twice.
  if (actions_.count(action)) return;
  actions_[action].deadzone = deadzone;
  order_.push_back(action);
}

void InputMap::erase_action(const std::string& action) {
  actions_.erase(action);
  std::erase(order_, action);
}

bool InputMap::has_action(std::string_view action) const { return actions_.count(std::string(action)) != 0; }

// Creates the action when missing, with the default deadzone. A binding already in the list is not
// added again.
void InputMap::action_add_binding(const std::string& action, Binding b) {
  add_action(action);
  auto& list = actions_[action].bindings;
  if (std::find(list.begin(), list.end(), b) == list.end()) list.push_back(b);
}

void InputMap::action_erase_bindings(const std::string& action) {
  auto it = actions_.find(action);
  // The action itself stays, so has_action is still true and get_bindings gives an empty list
  // rather than null.
  if (it != actions_.end()) it->second.bindings.clear();
}

// Null means no such action. The pointer leads into the map itself, so it must not be kept past
// erasing the action or reloading the defaults.
const std::vector<InputMap::Binding>* InputMap::get_bindings(std::string_view action) const {
  auto it = actions_.find(std::string(action));
  return it == actions_.end() ? nullptr : &it->second.bindings;
}

std::vector<std::string> InputMap::get_actions() const { return order_; }

namespace {
// Kind and code must both agree, since a key and a mouse button can share a number. Modifier flags
// are not compared, so Shift with D still matches D. Motion and text events match nothing.
bool binding_matches(const InputMap::Binding& b, const InputEvent& e) {
  if (auto* k = dynamic_cast<const InputEventKey*>(&e))
    return b.kind == InputMap::Binding::Kind::KEY && b.code == uint32_t(k->keycode);
  if (auto* m = dynamic_cast<const InputEventMouseButton*>(&e))
    return b.kind == InputMap::Binding::Kind::MOUSE_BUTTON && b.code == uint32_t(m->button_index);
  return false;
}
}  // namespace

bool InputMap::event_is_action(const InputEvent& event, std::string_view action) const {
  // A direct action matches by name alone, even when the map has no such action.
  if (auto* a = dynamic_cast<const InputEventAction*>(&event)) return a->action == action;
  const auto* list = get_bindings(action);
  if (!list) return false;
  for (const Binding& b : *list)
    if (binding_matches(b, event)) return true;
  return false;
}

// Names come back in the order the actions were added, or empty when nothing matches. A direct
// action gives just its own name, whether the map knows it or not.
std::vector<std::string> InputMap::actions_for(const InputEvent& event) const {
  std::vector<std::string> out;
  if (auto* a = dynamic_cast<const InputEventAction*>(&event)) {
    out.push_back(a->action);
    return out;
  }
  for (const std::string& name : order_)
    for (const Binding& b : actions_.at(name).bindings)
      if (binding_matches(b, event)) {
        out.push_back(name);
        // One matching binding is enough; stopping here lists each action at most once.
        break;
      }
  return out;
}

}  // namespace engine
