#pragma once

// A small town for zombies: the core services and the target service, a
// wall layer on the solid-tile layer, stand-in survivors (a body in
// "player_body" under a node that carries `player_alive`, `is_sprinting`
// and `damage`, as a Player does) and stand-in chickens (a body in
// "chicken" with `is_dead`).

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/scene_tree.h"
#include "engine/physics/character_body_2d.h"
#include "engine/physics/circle_shape_2d.h"
#include "engine/physics/collision_object_2d.h"
#include "engine/tiles/tile_map_layer.h"
#include "game/core/global.h"
#include "game/core/services.h"
#include "game/zombie/zombie.h"
#include "game/zombie/zombie_manager.h"
#include "game/zombie/zombie_services.h"
#include "tests/support/wall_tiles.h"

namespace zombie_test {

inline std::filesystem::path temp_settings(const std::string& tag) {
  static int serial = 0;
  auto dir = std::filesystem::temp_directory_path() /
             ("ht_zombie_test_" + std::to_string(::getpid()) + tag + std::to_string(++serial));
  std::filesystem::create_directories(dir);
  return dir / "settings.cfg";
}

// The survivor's own node: what the zombies read of a Player.
class StandInSurvivor : public engine::Node2D {
  HT_OBJECT(StandInSurvivor, engine::Node2D)
 public:
  explicit StandInSurvivor(std::string name) : Node2D(std::move(name)) {}
  static void _bind_members(engine::ClassInfo& info) {
    info.bind_field("player_alive", &StandInSurvivor::player_alive);
    info.bind_field("is_sprinting", &StandInSurvivor::is_sprinting);
    info.bind_field("damage", &StandInSurvivor::damage);
  }
  bool player_alive = true;
  bool is_sprinting = false;
  double damage = 20;
  engine::CharacterBody2D* body = nullptr;
};

// Registers itself with Global as a survivor's body does.
class StandInBody : public engine::CharacterBody2D {
  HT_OBJECT(StandInBody, engine::CharacterBody2D)
 public:
  StandInBody() : CharacterBody2D("body") {
    set_collision_layer(engine::layer_bit(1));
    set_collision_mask(engine::layer_bit(8));
    add_shape(std::make_shared<engine::CircleShape2D>(6.0f), engine::Vector2(0, 23));
  }
  void _ready() override {
    add_to_group("player_body");
    if (game::Global* g = game::get_global(this)) g->register_player(this);
  }
  void _exit_tree() override {
    if (game::Global* g = game::get_global(this)) g->unregister_player(this);
    CharacterBody2D::_exit_tree();
  }
};

class StandInChicken : public engine::CharacterBody2D {
  HT_OBJECT(StandInChicken, engine::CharacterBody2D)
 public:
  explicit StandInChicken(std::string name) : CharacterBody2D(std::move(name)) {
    set_collision_layer(engine::layer_bit(3));
    add_shape(std::make_shared<engine::CircleShape2D>(5.0f));
    add_to_group("chicken");
  }
  static void _bind_members(engine::ClassInfo& info) { info.bind_field("is_dead", &StandInChicken::is_dead); }
  bool is_dead = false;
};

// Everything for one peer's tree; `tree` may belong to a loopback cluster.
struct Town {
  engine::SceneTree* tree;
  engine::Node2D* zombies = nullptr;
  engine::TileMapLayer* walls = nullptr;
  int made = 0;

  explicit Town(engine::SceneTree& t, const std::string& tag = "town") : tree(&t) {
    game::install_core_services(t, {temp_settings(tag)});
    game::install_zombie_services(t);
    game::register_zombie_scenes();
    zombies = t.get_root()->create_child<engine::Node2D>("zombies");
    walls = t.get_root()->create_child<engine::TileMapLayer>("walls");
    walls->set_tile_set(engine::test::wall_tiles());
  }
  game::ZombieManager* manager() const { return game::ZombieManager::of(tree->get_root()); }

  game::Zombie* zombie(engine::Vector2 at, const std::string& kind = "civil", int authority = 1) {
    return game::Zombie::spawn(zombies, "1_" + std::to_string(++made), kind, at, authority);
  }
  // A zombie that stands unless it chases: easier distances.
  game::Zombie* still_zombie(engine::Vector2 at) {
    game::Zombie* z = zombie(at);
    z->random_move_speed = 0;
    return z;
  }
  StandInSurvivor* survivor(const std::string& name, engine::Vector2 at) {
    auto s = std::make_unique<StandInSurvivor>(name);
    auto* body = s->add_child(std::make_unique<StandInBody>());
    body->set_position(at);
    s->body = body;
    return tree->get_root()->add_child(std::move(s));
  }
  StandInChicken* chicken(engine::Vector2 at) {
    auto c = std::make_unique<StandInChicken>("chicken_" + std::to_string(++made));
    c->set_position(at);
    return tree->get_root()->add_child(std::move(c));
  }
  // A wall cell on the segment between two points, at its middle.
  void wall_between(engine::Vector2 a, engine::Vector2 b) {
    walls->set_cell(walls->local_to_map((a + b) * 0.5f), 0, {0, 0});
  }
  // The service sees every survivor now and has given every zombie its target.
  void refresh_targets() {
    game::ZombieManager* m = manager();
    m->rebuild_player_cache();
    for (size_t i = 0; i * game::ZombieManager::TARGET_BATCH_SIZE < m->registered_count(); ++i)
      m->update_target_batch();
  }
  void run(double seconds) { tree->advance(seconds); }
};

struct OwnTree {
  std::unique_ptr<engine::SceneTree> own = std::make_unique<engine::SceneTree>();
};

// A Town on a tree of its own.
struct OfflineTown : OwnTree, Town {
  explicit OfflineTown(const std::string& tag = "offline") : Town(*own, tag) {}
};

}  // namespace zombie_test
