/*
 * Keeps the held state of each action, key and mouse button, and answers polling queries from it.
 * An event is stamped with this node's map, turned into a source number, and applied to each
 * action the map binds to it. An action counts as pressed while at least one source holds it, and
 * the frame counters are recorded only when that changes. Direct presses and releases go through
 * the same path under source 0.
 */
#include "engine/input/input.h"

#include <algorithm>

#include "engine/core/scene_tree.h"
#include "engine/input/input_events.h"

namespace engine {

// The bound methods are the by-name wrappers, whose std::string parameters have a VariantCast; the
// public queries take string_view, which has none.
void Input::_bind_members(ClassInfo& info) {
  info.bind_method("is_action_pressed", &Input::pressed_by_name);
  info.bind_method("is_action_just_pressed", &Input::just_pressed_by_name);
  info.bind_method("is_action_just_released", &Input::just_released_by_name);
  info.bind_method("get_action_strength", &Input::strength_by_name);
  info.bind_method("has_action", &Input::has_by_name);
}

// A null tree gives null. A root child found under the name but of another class fails the cast,
// and a new Input is then added.
Input* Input::of(SceneTree* tree) {
  if (!tree) return nullptr;
  Node* root = tree->get_root();
  if (auto* in = dynamic_cast<Input*>(root->find_child(NODE_NAME, false))) return in;
  return root->add_child(std::make_unique<Input>());
}

// State goes first, so a node that polls Input while handling the event already sees its effect,
// and the event already carries the map.
void Input::parse_input_event(InputEvent& event) {
  update_state(event);
  if (SceneTree* t = get_tree()) t->push_input(event);
}

void Input::update_state(InputEvent& event) {
  // The event keeps a bare pointer to map_, so it must not be asked about actions after this Input
  // is gone.
  if (auto* e = dynamic_cast<InputEventWithMap*>(&event)) e->set_input_map(&map_);
  if (auto* a = dynamic_cast<InputEventAction*>(&event)) {
    // Source 0 is shared with action_press and action_release, so either route can end a press the
    // other began.
    set_source(a->action, 0, a->pressed, a->strength);
    return;
  }
  uint64_t source = 0;
  bool down = false;
  if (auto* k = dynamic_cast<InputEventKey*>(&event)) {
    // A repeat changes nothing, since the first press already recorded the key.
    if (k->echo) return;
    // The high half tells devices apart: 1 for keys, 2 for mouse buttons. Key code 1 and button 1
    // thus stay different sources, and neither can equal the direct source 0.
    source = (uint64_t(1) << 32) | uint32_t(k->keycode);
    down = k->pressed;
    if (down)
      keys_.insert(uint32_t(k->keycode));
    else
      keys_.erase(uint32_t(k->keycode));
    // While a text field has the keyboard, pressed keys type and are no
    // actions (a survivor neither walks nor talks while its player writes);
    // releases still count, so nothing held sticks.
    if (down && get_tree() && get_tree()->is_text_entry_active()) return;
  } else if (auto* m = dynamic_cast<InputEventMouseButton*>(&event)) {
    source = (uint64_t(2) << 32) | uint32_t(m->button_index);
    down = m->pressed;
    mouse_pos_ = m->position;
    // Button numbers start at 1 and bits at 0, so button 3 uses mask 4.
    uint32_t bit = 1u << (uint32_t(m->button_index) - 1);
    mouse_mask_ = down ? (mouse_mask_ | bit) : (mouse_mask_ & ~bit);
  } else if (auto* mm = dynamic_cast<InputEventMouseMotion*>(&event)) {
    mouse_pos_ = mm->position;
    return;
  } else {
    return;
  }
  for (const std::string& action : map_.actions_for(event)) set_source(action, source, down, 1.0f);
}

// With D and RIGHT both holding move_right, letting go of D leaves one source, so the action stays
// pressed and no release is stamped.
void Input::set_source(const std::string& action, uint64_t source, bool down, float strength) {
  ActionState& s = actions_[action];
  if (down) {
    s.sources.insert(source);
    // The latest press sets the strength, even when another source already holds the action.
    s.strength = std::clamp(strength, 0.0f, 1.0f);
  } else {
    s.sources.erase(source);
  }
  bool now = !s.sources.empty();
  if (!now) s.strength = 0;
  // Only a real change passes: a second binding pressed during a hold does not make the action
  // "just pressed" again.
  if (now == s.pressed) return;
  s.pressed = now;
  SceneTree* t = get_tree();
  // Both counters are stored because is_now picks one by the kind of step the question is asked
  // in.
  uint64_t f = t ? t->get_frames() : 0, p = t ? t->get_physics_frames() : 0;
  if (now) {
    s.press_frame = f;
    s.press_physics = p;
  } else {
    s.release_frame = f;
    s.release_physics = p;
  }
}

void Input::action_press(const std::string& action, float strength) { set_source(action, 0, true, strength); }
void Input::action_release(const std::string& action) { set_source(action, 0, false, 0); }

void Input::release_all() {
  std::vector<std::string> names;
  for (auto& [n, s] : actions_) names.push_back(n);
  for (auto& n : names) {
    // With the sources emptied first, releasing source 0 finds none left, so each held action
    // takes the normal release path and gets its release stamps.
    actions_[n].sources.clear();
    set_source(n, 0, false, 0);
  }
  keys_.clear();
  mouse_mask_ = 0;
}

// Null for an action that has had no press or release yet; the queries then answer false or 0.
const Input::ActionState* Input::state(std::string_view action) const {
  auto it = actions_.find(std::string(action));
  return it == actions_.end() ? nullptr : &it->second;
}

// With a stamp of frame 100 and physics step 7, a physics caller matches only while the step
// counter is 7, an idle caller only while the frame counter is 100. The UINT64_MAX defaults keep
// an action never stamped from matching.
bool Input::is_now(uint64_t frame, uint64_t physics) const {
  SceneTree* t = get_tree();
  if (!t) return false;
  return t->is_in_physics_step() ? t->get_physics_frames() == physics : t->get_frames() == frame;
}

bool Input::is_action_pressed(std::string_view action) const {
  auto* s = state(action);
  return s && s->pressed;
}

bool Input::is_action_just_pressed(std::string_view action) const {
  auto* s = state(action);
  // The pressed test matters when press and release share a frame: only "just released" is then
  // true.
  return s && s->pressed && is_now(s->press_frame, s->press_physics);
}

bool Input::is_action_just_released(std::string_view action) const {
  auto* s = state(action);
  return s && !s->pressed && is_now(s->release_frame, s->release_physics);
}

float Input::get_action_strength(std::string_view action) const {
  auto* s = state(action);
  return s && s->pressed ? s->strength : 0.0f;
}

float Input::get_axis(std::string_view negative, std::string_view positive) const {
  // Holding both sides cancels out: 1 - 1 = 0. The negative side alone gives -1.
  return get_action_strength(positive) - get_action_strength(negative);
}

Vector2 Input::get_vector(std::string_view nx, std::string_view px, std::string_view ny,
                          std::string_view py) const {
  // Right and down together give (1, 1), cut to about (0.71, 0.71), so diagonals are no stronger
  // than straight directions; shorter vectors keep their length.
  return Vector2(get_axis(nx, px), get_axis(ny, py)).limit_length(1.0f);
}

}  // namespace engine
