#pragma once

#include "engine/core/node.h"

namespace engine {

class InputEvent;

// Pointer input on bodies and areas: a mouse event that no input callback,
// control or unhandled-input callback took goes, as `input_event`, to the
// pickable collision objects whose shapes lie under the pointer in the
// world, the lowest on screen (drawn on top) first, until one of them marks
// it handled. A root child, made by the first pickable object.
class PhysicsPicking : public Node {
  HT_OBJECT(PhysicsPicking, Node)
 public:
  static constexpr const char* NODE_NAME = "PhysicsPicking";
  PhysicsPicking();
  static void install(SceneTree* tree);
  void _enter_tree() override;
  void _exit_tree() override;
  // Hands one event to what lies under it; true when something got it.
  bool pick(InputEvent& event);
};

}  // namespace engine
