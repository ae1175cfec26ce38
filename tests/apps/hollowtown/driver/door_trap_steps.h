#pragma once

// The test client's doors and traps: what a player does at them and what the
// client reports of them (listed at the top of test_client.cpp).

#include <functional>
#include <map>
#include <string>

#include "engine/core/math.h"
#include "engine/core/object.h"

namespace engine {
class Node;
class Node2D;
class SceneTree;
}  // namespace engine

namespace game {
class Door;
class Player;
class World;
}  // namespace game

namespace hollowtown_test {

struct DoorTrapOptions {
  bool toggle_door = false;
  bool place_trap = false;
  bool step_on_trap = false;
  bool take_trap = false;
};

class DoorTrapSteps {
 public:
  // Doors this far from the survivor are reported.
  static constexpr float DOOR_REACH = 3000.0f;
  DoorTrapSteps(engine::SceneTree& tree, DoorTrapOptions options, std::function<void(const std::string&)> report)
      : tree_(tree), options_(options), report_(std::move(report)) {}
  // Every frame of the match; `ready` once the scripted steps may start.
  void step(game::World* world, game::Player* player, bool ready);
  // "chunk_0_0:12,30": the door's chunk and its cell.
  static std::string door_key(const game::Door* door);

 private:
  void report_doors(game::Player* player);
  void report_traps(game::World* world);
  void toggle_door(game::Player* player);
  void use_traps(game::World* world, game::Player* player);
  void press(const char* action);
  // Moves the survivor so its feet (or its door probe) are at a point.
  static void put_feet(game::Player* player, engine::Vector2 at);

  engine::SceneTree& tree_;
  DoorTrapOptions options_;
  std::function<void(const std::string&)> report_;
  std::string last_doors_, last_traps_;
  // The door being toggled: its state when the press went, and when to press.
  engine::Ref<game::Door> door_;
  bool door_was_open_ = false, door_done_ = false;
  int press_in_ = -1;
  double next_try_ = 0;
  bool trap_given_ = false;
  std::map<std::string, double> tried_;
};

}  // namespace hollowtown_test
