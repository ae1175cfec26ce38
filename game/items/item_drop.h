#pragma once

#include <cstdint>

#include "engine/core/math.h"
#include "engine/core/variant.h"

namespace engine {
class Node;
}

namespace game {

class ItemRoad;

// This peer's drops, as the inventory makes them: the record and the drop
// point go by the match root's item road to the host, which numbers the
// item and has every peer create it once.
class ItemDrop {
 public:
  // The match root's road, or null outside a match.
  static ItemRoad* road(const engine::Node* from);
  // Whether a drop can be sent now: a road and a host that takes it.
  // Callers check it before they empty a slot, so an item that cannot leave
  // stays where it is.
  static bool can_send(const engine::Node* from);
  // Sends the drop; false (and a log line) when it could not go.
  static bool send(engine::Node* from, const engine::Dictionary& record, engine::Vector2 position);
  // The host's peer id when a call can reach it now (this peer, or one it
  // has a link to), else 0: a host id of 0 or a host gone must keep items
  // where they are.
  static int64_t reachable_host(const engine::Node* from);
  // The point where this peer's drops land: the local player body's
  // position; false when there is no body.
  static bool drop_point(const engine::Node* from, engine::Vector2& out);
};

}  // namespace game
