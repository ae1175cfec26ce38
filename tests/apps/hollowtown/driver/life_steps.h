#pragma once

#include <functional>
#include <map>
#include <string>

namespace game {
class Player;
class World;
}  // namespace game

// The test client's life and death: --hurt N gives the local survivor one
// blow of N (a stand-in for a zombie or another survivor), --respawn
// presses the death screen's button as soon as it can be pressed; the own
// vitals ("vitals ..."), whether the death screen shows ("death_screen ...")
// and each other survivor's life as seen here ("life ...") are reported
// (see test_client.cpp).
class LifeSteps {
 public:
  using Report = std::function<void(const std::string&)>;
  LifeSteps(Report report, double hurt, bool respawn) : report_(std::move(report)), hurt_(hurt), respawn_(respawn) {}

  // Each frame; `ready` once the other survivors are in.
  void after_frame(game::World* world, game::Player* local, bool ready);

 private:
  Report report_;
  double hurt_;
  bool respawn_;
  bool hurt_done_ = false;
  int respawns_ = 0;
  std::string last_vitals_, last_screen_;
  std::map<std::string, std::string> last_life_;
};
