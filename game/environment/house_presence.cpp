/*
 * Keeps two lists of area references: those that already have handlers, and those holding the
 * local body. connect_houses fills both and can be called again as houses appear; the handlers
 * then update the second list and report to on_change, while inside() reads it. The handlers
 * capture this object, so it has to outlive the owner's connections.
 */
#include "game/environment/house_presence.h"

#include <algorithm>

#include "engine/core/scene_tree.h"
#include "engine/physics/area_2d.h"
#include "engine/physics/collision_object_2d.h"

namespace game {
using namespace engine;

bool HousePresence::is_local_body(const Node* body) {
  return body && body->is_in_group("player") && dynamic_cast<const CollisionObject2D*>(body) &&
         body->is_multiplayer_authority();
}

size_t HousePresence::connect_houses(Node* owner) {
  if (!owner || !owner->get_tree()) return connected_.size();
  std::erase_if(connected_, [](const Ref<Area2D>& a) { return !a; });
  for (Node* n : owner->get_tree()->get_nodes_in_group("house")) {
    auto* area = dynamic_cast<Area2D*>(n);
    if (!area) continue;
    if (std::any_of(connected_.begin(), connected_.end(), [&](const Ref<Area2D>& a) { return a == area; }))
      continue;
    connected_.emplace_back(area);
    area->body_entered.connect(owner, [this, area](Node* body) { entered(area, body); });
    area->body_exited.connect(owner, [this, area](Node* body) { exited(area, body); });
    // An entry signalled before the connection is not heard, so a body already indoors is recorded
    // here.
    for (Node* body : area->get_overlapping_bodies())
      if (is_local_body(body) &&
          std::none_of(holding_.begin(), holding_.end(), [&](const Ref<Area2D>& a) { return a == area; }))
        holding_.emplace_back(area);
  }
  return connected_.size();
}

bool HousePresence::inside() const {
  return std::any_of(holding_.begin(), holding_.end(), [](const Ref<Area2D>& a) { return a.is_valid(); });
}

void HousePresence::entered(Area2D* area, Node* body) {
  if (!is_local_body(body)) return;
  if (std::none_of(holding_.begin(), holding_.end(), [&](const Ref<Area2D>& a) { return a == area; }))
    holding_.emplace_back(area);
  if (on_change) on_change(true);
}

void HousePresence::exited(Area2D* area, Node* body) {
  if (!is_local_body(body)) return;
  // With two overlapping houses, leaving one reports false although inside() still reads true from
  // the other.
  std::erase_if(holding_, [&](const Ref<Area2D>& a) { return !a || a == area; });
  if (on_change) on_change(false);
}

}  // namespace game
