#pragma once

#include <functional>
#include <string>

namespace engine {
class SceneTree;
}

namespace game {
class World;
}  // namespace game

// The test client's zombies and chickens: with --zombie (--chicken), once
// the match shows its survivors, every peer puts one zombie (chicken) as the
// spawn manager will (the same name on every peer, the host its authority)
// 120 (60) units from the host's survivor, where a wall does not hide it;
// every peer reports the zombies and chickens near its own survivor ("near
// ..." lines) and where the chicken stands ("chicken X,Y"; see
// test_client.cpp).
class ZombieSteps {
 public:
  using Report = std::function<void(const std::string&)>;
  ZombieSteps(engine::SceneTree& tree, Report report, bool zombie, bool chicken)
      : tree_(tree), report_(std::move(report)), zombie_(zombie), chicken_(chicken) {}

  // Each frame; `ready` once the survivors the steps wait for are in.
  void after_frame(game::World* world, bool ready);

 private:
  void place(game::World* world);
  void report_near(game::World* world);
  void report_chicken(game::World* world);
  void report_spawned();

  engine::SceneTree& tree_;
  Report report_;
  bool zombie_ = false, chicken_ = false;
  bool placed_ = false;
  double next_chicken_report_ = 0;
  std::string last_chicken_;
  std::string last_near_;
  std::string last_spawned_;
  double ready_at_ = -1;
};
