#pragma once

// The zombies' small town with chickens: the real chicken scene, a keeper in
// "zombie_spawn" that counts the deaths reported, and a match root in
// "world" that records the drops it is asked for.

#include <string>
#include <vector>

#include "engine/core/timer.h"
#include "game/animals/animal_scenes.h"
#include "game/animals/chicken.h"
#include "game/animals/chicken_keeper.h"
#include "tests/game/zombie/zombie_fixture.h"

namespace chicken_test {

class Keeper : public engine::Node, public game::ChickenKeeper {
  HT_OBJECT(Keeper, engine::Node)
 public:
  Keeper() : Node("ZombieSpawnManager") { add_to_group("zombie_spawn"); }
  void chicken_died(game::Chicken* chicken, const std::string& key, const std::string& id) override {
    reports.push_back(key + "/" + id);
    chicken->queue_free();
  }
  std::vector<std::string> reports;
};

class DropRoot : public engine::Node {
  HT_OBJECT(DropRoot, engine::Node)
 public:
  DropRoot() : Node("World") { add_to_group("world"); }
  static void _bind_members(engine::ClassInfo& info) {
    info.bind_method("request_drop_item", &DropRoot::request_drop_item);
  }
  void request_drop_item(const engine::Dictionary& record, engine::Vector2 at) {
    drops.push_back(record.get("texture_path").as_string());
    where.push_back(at);
  }
  std::vector<std::string> drops;
  std::vector<engine::Vector2> where;
};

struct Farm {
  zombie_test::Town& town;
  engine::Node2D* chickens;
  Keeper* keeper;
  DropRoot* root;
  int made = 0;
  explicit Farm(zombie_test::Town& t) : town(t) {
    game::register_animal_scenes();
    engine::Node* r = t.tree->get_root();
    chickens = r->create_child<engine::Node2D>("chickens");
    keeper = r->create_child<Keeper>();
    root = r->create_child<DropRoot>();
  }
  game::Chicken* chicken(engine::Vector2 at, int authority = 1) {
    return game::Chicken::spawn(chickens, "1_" + std::to_string(++made), "0_-2", at, authority, authority == 1);
  }
};

}  // namespace chicken_test
