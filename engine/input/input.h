#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "engine/core/math.h"
#include "engine/core/node.h"
#include "engine/input/input_map.h"

namespace engine {

// The tree's input state (a root child named "Input", made on first use):
// the action map, which actions and keys are held, and their strengths.
// A change counts as "just" pressed or released in the first idle frame and
// the first physics step after it.
class Input : public Node {
  HT_OBJECT(Input, Node)
 public:
  static constexpr const char* NODE_NAME = "Input";
  Input() : Node(NODE_NAME) {}
  static void _bind_members(ClassInfo& info);
  static Input* of(SceneTree* tree);
  static Input* of(const Node* node) { return node ? of(node->get_tree()) : nullptr; }

  InputMap& get_map() { return map_; }
  const InputMap& get_map() const { return map_; }

  // Records the event's effect on the state, then delivers it to the tree's
  // nodes in the documented order.
  void parse_input_event(InputEvent& event);
  // Only the state part (the backend's path delivers separately in tests).
  void update_state(InputEvent& event);

  void action_press(const std::string& action, float strength = 1.0f);
  void action_release(const std::string& action);
  bool has_action(std::string_view action) const { return map_.has_action(action); }
  bool is_action_pressed(std::string_view action) const;
  bool is_action_just_pressed(std::string_view action) const;
  bool is_action_just_released(std::string_view action) const;
  float get_action_strength(std::string_view action) const;
  // pos - neg on each axis, at most length 1.
  float get_axis(std::string_view negative, std::string_view positive) const;
  Vector2 get_vector(std::string_view neg_x, std::string_view pos_x, std::string_view neg_y,
                     std::string_view pos_y) const;
  bool is_key_pressed(Key k) const { return keys_.count(uint32_t(k)) != 0; }
  bool is_mouse_button_pressed(MouseButton b) const { return (mouse_mask_ >> (uint32_t(b) - 1)) & 1u; }
  Vector2 get_mouse_position() const { return mouse_pos_; }
  // Lets go of everything (focus lost).
  void release_all();

 private:
  // By-name entry points for duck-typed callers.
  bool pressed_by_name(std::string a) const { return is_action_pressed(a); }
  bool just_pressed_by_name(std::string a) const { return is_action_just_pressed(a); }
  bool just_released_by_name(std::string a) const { return is_action_just_released(a); }
  double strength_by_name(std::string a) const { return get_action_strength(a); }
  bool has_by_name(std::string a) const { return has_action(a); }
  struct ActionState {
    std::unordered_set<uint64_t> sources;  // held bindings; 0 is a direct press
    float strength = 0;
    bool pressed = false;
    uint64_t press_frame = UINT64_MAX, press_physics = UINT64_MAX;
    uint64_t release_frame = UINT64_MAX, release_physics = UINT64_MAX;
  };
  void set_source(const std::string& action, uint64_t source, bool down, float strength);
  bool is_now(uint64_t frame, uint64_t physics) const;
  const ActionState* state(std::string_view action) const;

  InputMap map_;
  std::unordered_map<std::string, ActionState> actions_;
  std::unordered_set<uint32_t> keys_;
  uint32_t mouse_mask_ = 0;
  Vector2 mouse_pos_;
};

}  // namespace engine
