#pragma once

#include "engine/core/math.h"
#include "engine/core/variant.h"

namespace engine {
class Node;
}

namespace game {

// The road of an item from this peer's inventory to the ground: the record
// and the drop point go to `request_drop_item` of the host's World, directly
// on the host, as a remote call elsewhere. The host numbers the item and has
// every peer create it.
class ItemDrop {
 public:
  // Whether a drop can be sent now: a World that takes drops and a known
  // host. Callers check it before they empty a slot, so an item that cannot
  // leave stays where it is.
  static bool can_send(const engine::Node* from);
  // Sends the drop; false (and a log line) when it could not go.
  static bool send(engine::Node* from, const engine::Dictionary& record, engine::Vector2 position);
  // The point where this peer's drops land: the local player body's
  // position; false when there is no body.
  static bool drop_point(const engine::Node* from, engine::Vector2& out);
};

}  // namespace game
