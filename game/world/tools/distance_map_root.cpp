/*
 * Collects the player and the child chunks once at the start, then switches chunks on or off by
 * their distance to the player as frames pass.
 */
#include "game/world/tools/distance_map_root.h"

#include "engine/core/class_info.h"
#include "engine/core/scene_tree.h"

namespace game {
using namespace engine;

DistanceMapRoot::DistanceMapRoot() : Node2D("map_orv") {}

void DistanceMapRoot::_bind_members(ClassInfo& info) {
  info.bind_field("player_path", &DistanceMapRoot::player_path);
  info.bind_field("active_distance", &DistanceMapRoot::active_distance);
}

void DistanceMapRoot::_ready() {
  if (!player_path.empty()) player_ = Ref<Node2D>(dynamic_cast<Node2D*>(get_node_or_null(player_path)));
  // The child chunks have joined the group at their own start, before this one.
  chunks_.clear();
  // The group spans the whole tree; the parent test keeps only direct children of this root.
  for (Node* n : get_tree()->get_nodes_in_group("chunk"))
    if (n->is_inside_tree() && n->get_parent() == this)
      if (auto* c = dynamic_cast<Node2D*>(n)) chunks_.emplace_back(c);
}

void DistanceMapRoot::_process(double) {
  Node2D* player = player_.get();
  // Without a player the chunks keep their last state.
  if (!player) return;
  const Vector2 at = player->get_global_position();
  for (const Ref<Node2D>& ref : chunks_) {
    Node2D* chunk = ref.get();
    if (!chunk) continue;
    // The edge is included: at 800.0 a chunk is still near.
    bool near = double(chunk->get_global_position().distance_to(at)) <= active_distance;
    // Visibility doubles as the remembered state, so the process mode changes only together with
    // it.
    if (chunk->is_visible() == near) continue;
    chunk->set_visible(near);
    chunk->set_process_mode(near ? ProcessMode::INHERIT : ProcessMode::DISABLED);
  }
}

}  // namespace game
