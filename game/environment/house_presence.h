#pragma once

#include <functional>
#include <vector>

#include "engine/core/object.h"

namespace engine {
class Area2D;
class Node;
}  // namespace engine

namespace game {

// Which house areas (group "house") hold this peer's own survivor. Every
// trigger area of the group is connected once; entries and exits of other
// bodies are ignored. Indoors means at least one area holds the body, so
// leaving one of two overlapping houses still reads indoors.
class HousePresence {
 public:
  // Called after each entry (true) or exit (false) of the local body.
  std::function<void(bool entered)> on_change;

  // Connects the areas of "house" not yet connected, through `owner` (the
  // connections die with it), and records those holding the local body now
  // without calling `on_change`. Returns how many areas are connected.
  size_t connect_houses(engine::Node* owner);
  bool inside() const;
  size_t house_count() const { return connected_.size(); }

  // The local survivor's body: a member of "player" that this peer owns and
  // that is a physics body (the Player node itself is not one).
  static bool is_local_body(const engine::Node* body);

 private:
  void entered(engine::Area2D* area, engine::Node* body);
  void exited(engine::Area2D* area, engine::Node* body);
  std::vector<engine::Ref<engine::Area2D>> connected_;
  std::vector<engine::Ref<engine::Area2D>> holding_;
};

}  // namespace game
