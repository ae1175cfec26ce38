#pragma once

#include <string>

namespace game {

class Zombie;

// What takes a zombie's death on its authority: the first node of the group
// "zombie_container" (the spawn manager), which removes it on every peer.
class ZombieContainer {
 public:
  virtual ~ZombieContainer() = default;
  virtual void zombie_died(Zombie* zombie, const std::string& chunk_key, const std::string& zombie_id) = 0;
};

}  // namespace game
