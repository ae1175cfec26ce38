#pragma once

#include <string>

#include "engine/canvas/node_2d.h"
#include "engine/core/math.h"

namespace engine {
class Timer;
}

namespace game {

// The remote-call test bed ("ItemRPCteste"): three small nodes that show the
// call patterns a match uses, over whatever mesh the tree has. Nothing in
// the game loads it.

// Moved by its authority, which sends every new position to all peers.
class RpcMovingObject : public engine::Node2D {
  HT_OBJECT(RpcMovingObject, engine::Node2D)
 public:
  explicit RpcMovingObject(std::string name = "MovingObject") : Node2D(std::move(name)) {}
  static void _bind_members(engine::ClassInfo& info);

  double speed = 120.0;
  double change_dir_time = 1.5;
  engine::Vector2 direction;
  double timer = 0.0;

  // Remote call (any peer, also local, unreliable): only the node's
  // authority's positions are taken.
  void _update_position(engine::Vector2 position);

  void _ready() override;
  void _physics_process(double delta) override;

 private:
  void pick_direction();
};

// An item that its authority removes on every peer when a survivor touches
// its trigger area.
class RpcItemTest : public engine::Node2D {
  HT_OBJECT(RpcItemTest, engine::Node2D)
 public:
  explicit RpcItemTest(std::string name = "ItemTest") : Node2D(std::move(name)) {}
  static void _bind_members(engine::ClassInfo& info);

  std::string item_id;

  void _on_area_2d_body_entered(engine::Node* body);
  // Remote call (the node's authority, also local, reliable).
  void rpc_remove_item();
};

// Spawns zombies on the lowest peer id and tells the others to spawn the
// same. Its sibling "Marker2D" is where they come.
class RpcTestSpawner : public engine::Node {
  HT_OBJECT(RpcTestSpawner, engine::Node)
 public:
  static constexpr const char* ZOMBIE_SCENE = "zombie/scenes/zombie";
  explicit RpcTestSpawner(std::string name = "Spawner") : Node(std::move(name)) {}
  static void _bind_members(engine::ClassInfo& info);

  double spawn_interval = 2.0;
  int max_items = 0;
  int spawned = 0;

  // The lowest of the connected peers' ids and this peer's.
  int host_id() const;
  // Remote call (any peer, also local, reliable): only from the host, which
  // must name itself as the authority.
  void _sync_spawn_item(engine::Vector2 position, int64_t authority_id);

  void _ready() override;

 private:
  void on_tick();
  bool spawn_at(engine::Vector2 position, int authority);
};

}  // namespace game
