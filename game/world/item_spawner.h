#pragma once

#include <functional>
#include <memory>

#include "engine/canvas/node_2d.h"
#include "engine/core/node_path.h"
#include "engine/core/variant.h"

namespace game {

// The match root's replication spawner ("ItemSpawner"): it holds the spawn
// function and the path items would be spawned under. Nothing asks it for a
// spawn: world items reach every peer through the match root's calls.
class ItemSpawner : public engine::Node2D {
  HT_OBJECT(ItemSpawner, engine::Node2D)
 public:
  explicit ItemSpawner(std::string name = "ItemSpawner") : Node2D(std::move(name)) {}
  std::function<std::unique_ptr<engine::Node>(const engine::Dictionary&)> spawn_function;
  engine::NodePath spawn_path;
  // The spawn function's item, not added anywhere; null without a function.
  std::unique_ptr<engine::Node> spawn(const engine::Dictionary& data) const {
    return spawn_function ? spawn_function(data) : nullptr;
  }
};

}  // namespace game
