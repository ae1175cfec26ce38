#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/core/object.h"

namespace engine {
class SceneTree;
}

namespace game {
class InventorySlot;
class LootManager;
class LootSlot;
class Player;
class World;
}  // namespace game

// The test client's loot: with --loot, the survivor steps onto the first
// container (in the map's order) that shows an item, holds "interact" until
// it opens and drags its first item onto a free general slot, as the mouse
// would (again if the host refuses); every peer reports the containers with
// survivors at them ("loot ..." and "took ..." lines, see test_client.cpp).
class LootSteps {
 public:
  using Report = std::function<void(const std::string&)>;
  LootSteps(engine::SceneTree& tree, Report report, bool take) : tree_(tree), report_(std::move(report)), take_(take) {}

  // Each frame; `ready` once the scripted inventory steps are done.
  void after_frame(game::World* world, game::Player* player, bool ready,
                   const std::vector<game::InventorySlot*>& own_slots);

  static std::vector<game::LootSlot*> slots_of(game::LootManager* area);
  static std::string name_of(game::World* world, game::LootManager* area);

 private:
  void step(game::World* world, game::Player* player, const std::vector<game::InventorySlot*>& own_slots);
  void press(bool down);

  engine::SceneTree& tree_;
  Report report_;
  bool take_;
  std::map<std::string, std::string> last_;
  engine::Ref<game::LootManager> area_;
  engine::Ref<game::InventorySlot> taken_into_;
  int stage_ = 0;
  double next_ = 0, started_ = 0;
};
