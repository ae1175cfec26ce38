/*
 * Finds a speaker in two ways: upward through a node's parents, or among the group "player" for
 * the one this peer controls.
 */
#include "game/lobby/comms/speaker.h"

#include "engine/core/node.h"
#include "engine/core/scene_tree.h"

namespace game {

Speaker* Speaker::owning(engine::Node* node) {
  for (engine::Node* n = node; n; n = n->get_parent())
    if (auto* s = dynamic_cast<Speaker*>(n)) return s;
  return nullptr;
}

Speaker* Speaker::local(engine::Node* any) {
  engine::SceneTree* tree = any ? any->get_tree() : nullptr;
  if (!tree) return nullptr;
  // The group also holds nodes that are not speakers, such as VoiceChat, so the cast below
  // decides.
  for (engine::Node* n : tree->get_nodes_in_group("player"))
    if (n->is_multiplayer_authority() && !n->is_queued_for_deletion())
      if (auto* s = dynamic_cast<Speaker*>(n)) return s;
  return nullptr;
}

}  // namespace game
