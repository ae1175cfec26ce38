#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/input/keys.h"

namespace engine {

class InputEvent;

// Actions and their bindings. A fresh map holds the game's defaults for
// every action it reads.
class InputMap {
 public:
  struct Binding {
    enum class Kind : uint8_t { KEY, MOUSE_BUTTON } kind = Kind::KEY;
    uint32_t code = 0;
    bool operator==(const Binding&) const = default;
  };
  static Binding key(Key k) { return {Binding::Kind::KEY, uint32_t(k)}; }
  static Binding mouse(MouseButton b) { return {Binding::Kind::MOUSE_BUTTON, uint32_t(b)}; }

  InputMap();
  // The defaults, shared read-only by events not delivered through an Input.
  static const InputMap& defaults();
  void load_defaults();

  void add_action(const std::string& action, float deadzone = 0.5f);
  void erase_action(const std::string& action);
  bool has_action(std::string_view action) const;
  void action_add_binding(const std::string& action, Binding b);
  void action_erase_bindings(const std::string& action);
  const std::vector<Binding>* get_bindings(std::string_view action) const;
  std::vector<std::string> get_actions() const;

  // Whether `event` is bound to `action` (key, mouse button or action event).
  bool event_is_action(const InputEvent& event, std::string_view action) const;
  // Every action the event is bound to.
  std::vector<std::string> actions_for(const InputEvent& event) const;

 private:
  struct Action {
    float deadzone = 0.5f;
    std::vector<Binding> bindings;
  };
  std::unordered_map<std::string, Action> actions_;
  std::vector<std::string> order_;
};

}  // namespace engine
