#pragma once

#include <functional>
#include <string>

namespace engine {
class SceneTree;
}

namespace game {
class World;
}  // namespace game

// The test client's zombies: with --zombie, once the match shows its
// survivors, every peer puts one zombie as the spawn manager will (the same
// name on every peer, the host its authority) 120 units from the host's
// survivor, where a wall does not hide it; every peer reports the zombies and
// chickens near its own survivor ("near ..." lines, see test_client.cpp).
class ZombieSteps {
 public:
  using Report = std::function<void(const std::string&)>;
  ZombieSteps(engine::SceneTree& tree, Report report, bool place)
      : tree_(tree), report_(std::move(report)), place_(place) {}

  // Each frame; `ready` once the survivors the steps wait for are in.
  void after_frame(game::World* world, bool ready);

 private:
  void place(game::World* world);
  void report_near(game::World* world);

  engine::SceneTree& tree_;
  Report report_;
  bool place_ = false;
  bool placed_ = false;
  std::string last_near_;
  double ready_at_ = -1;
};
