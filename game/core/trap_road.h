#pragma once

#include <functional>

#include "engine/core/math.h"
#include "engine/core/variant.h"

namespace engine {
class Node;
}

namespace game {

// What the match root offers bear traps and the hand that places them: the
// host settles every trap (one trap a cell, one springing a trap, one taker
// a sprung trap), so no trap and no trap item is ever made twice or lost.
// Reached as the first member of the group "World"; each request is
// answered by the host's verdict, directly on the host.
class TrapRoad {
 public:
  virtual ~TrapRoad() = default;
  // A trap that the object layer made records itself under its cell (an
  // activation that came before it is applied now).
  virtual void register_bear_trap(engine::Node* trap) = 0;
  // Hands one trap item (its item record) to the host for a trap on the
  // cell. The road keeps the item until the verdict: granted, it is spent
  // and the trap appears on every peer; refused (or unanswered after a
  // while, or the host changed), it goes back to the local survivor, or to
  // its feet. False when no host can take the request now (or one is on its
  // way for the cell): the caller keeps its item.
  virtual bool place_bear_trap(engine::Vector2i cell, engine::Dictionary item) = 0;
  // Asks the host to spring the trap of the cell. `answer` runs once with
  // the verdict: true once the host has sprung it on every peer for this
  // request, which makes the requester the one who hurts the victim it owns;
  // false on a refusal (another was first) or when no verdict came. False
  // when no host can take it now or a request for the cell is on its way.
  virtual bool spring_bear_trap(engine::Vector2i cell, std::function<void(bool granted)> answer) = 0;
  // Asks the host for the sprung trap of the cell, for the local survivor:
  // granted, the trap goes from every peer and its item to the survivor (or
  // its feet). False when no host can take it now.
  virtual bool pick_up_bear_trap(engine::Vector2i cell) = 0;
};

}  // namespace game
