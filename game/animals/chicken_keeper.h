#pragma once

#include <string>

namespace game {

class Chicken;

// What takes a chicken's death on its authority: the first node of the group
// "zombie_spawn" (the spawn manager), which removes it on every peer.
class ChickenKeeper {
 public:
  virtual ~ChickenKeeper() = default;
  virtual void chicken_died(Chicken* chicken, const std::string& chunk_key, const std::string& chicken_id) = 0;
};

}  // namespace game
