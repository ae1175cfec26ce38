#pragma once

#include <functional>
#include <string>
#include <vector>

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
// test_client.cpp). With --hit-zombie, 1 s after the zombie is placed this
// peer's survivor strikes it once with 30 (every peer applies the blow);
// every peer reports its dead zombies ("zombies dead N"). With --horde the
// local survivor is put beside the zombie spawn chunk (-2, 0), then beside
// the horde the host's spawn manager made there, and --hit-zombie strikes
// the nearest of those; every peer reports the manager's zombies, ids and
// positions, at each whole second ("horde S ..."). With --shoot, 1 s after
// the zombie is placed, once it is within 350 units, this peer's survivor
// takes a loaded shotgun in the hand, aims at the zombie and holds "attack"
// for 0.3 s ("shot ammo A hits Z"); every peer reports the zombie's health
// ("zombie health H").
class ZombieSteps {
 public:
  using Report = std::function<void(const std::string&)>;
  ZombieSteps(engine::SceneTree& tree, Report report, bool zombie, bool chicken, bool hit, bool horde,
              bool shoot = false)
      : tree_(tree),
        report_(std::move(report)),
        zombie_(zombie),
        chicken_(chicken),
        hit_(hit),
        horde_(horde),
        shoot_(shoot) {}

  // Each frame; `ready` once the survivors the steps wait for are in.
  void after_frame(game::World* world, bool ready);

 private:
  void place(game::World* world);
  void report_near(game::World* world);
  void report_chicken(game::World* world);
  void report_spawned();
  void strike(game::World* world);
  void report_dead();
  // --horde: to the spawn chunk's side, then beside its horde.
  void go_to_horde(game::World* world);
  void report_horde();
  void shoot(game::World* world);
  void report_health(game::World* world);

  engine::SceneTree& tree_;
  Report report_;
  bool zombie_ = false, chicken_ = false;
  bool hit_ = false, struck_ = false;
  bool placed_ = false;
  bool horde_ = false;
  // 0: not yet, 1: beside the spawn chunk, 2: beside the horde.
  int horde_step_ = 0;
  double horde_seen_at_ = -1;
  int64_t last_horde_second_ = -1;
  // The move keys held a moment to face the horde.
  std::vector<std::string> face_keys_;
  double face_until_ = 0;
  bool shoot_ = false;
  int shoot_stage_ = 0;
  double shoot_next_ = 0;
  std::string last_health_;
  double placed_at_ = -1;
  int last_dead_ = -1;
  double next_chicken_report_ = 0;
  std::string last_chicken_;
  std::string last_near_;
  std::string last_spawned_;
  double ready_at_ = -1;
};
