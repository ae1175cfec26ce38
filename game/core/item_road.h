#pragma once

#include <cstdint>

#include "engine/core/math.h"
#include "engine/core/variant.h"

namespace game {

// What the match root offers every part that puts items on the ground or
// takes them up: the host settles both, so no item is ever made twice or
// lost. Reached as the first member of the group "World".
class ItemRoad {
 public:
  virtual ~ItemRoad() = default;
  // Whether a drop can go to a host now; callers check it before they take
  // the item out of a slot.
  virtual bool can_drop() const = 0;
  // Hands an item record and its landing point to the host (directly on the
  // host). Kept here until the host's creation comes back, and sent again to
  // a new host; false (the caller keeps the item) when no host can take it.
  virtual bool drop_item(engine::Dictionary record, engine::Vector2 position) = 0;
  // Asks the host for the world item with this id for the local survivor.
  // False when a request for it is already on its way or none can go.
  virtual bool request_pickup(int64_t item_id) = 0;
};

}  // namespace game
