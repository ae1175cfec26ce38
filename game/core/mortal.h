#pragma once

#include "engine/core/node.h"

namespace game {

// A creature that can die: zombies hunt only living chickens, chickens flee
// only living zombies, traps spring only on the living. Creatures implement
// it; anything else is asked for its "is_dead" field.
class Mortal {
 public:
  virtual ~Mortal() = default;
  virtual bool is_dead_creature() const = 0;

  // Whether `node` is dead: its own answer, else its "is_dead" field (false
  // when it has none).
  static bool is_dead_node(const engine::Node* node) {
    if (!node) return false;
    if (auto* m = dynamic_cast<const Mortal*>(node)) return m->is_dead_creature();
    return node->get("is_dead").as_bool(false);
  }
};

}  // namespace game
