#pragma once

namespace engine {
class Node;
class SceneTree;
}  // namespace engine

namespace game {

// What the survivor carries: every holder in "slot_group" counts the stacks
// of its direct children (a child with a "sprite" that shows a picture and
// an "amount"), one unit's weight times the amount; pain adds a load of its
// own.
class CarriedWeight {
 public:
  static float base_weight(engine::SceneTree& tree);
  // The stack in one holder's child; 0 for anything that is not a slot.
  static float stack_weight(const engine::Node* child);
  // 20 for each of pain <= 80, <= 60, <= 40 and <= 20 (100 means no pain).
  static float pain_penalty(float pain);
};

}  // namespace game
