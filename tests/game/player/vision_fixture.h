#pragma once

// Zombies and chickens do not exist yet: these stand in for them, in the
// groups the scenes will put them in, with a wall layer on the solid-tile
// layer and the local survivor "1" at the origin facing up.

#include <memory>
#include <string>

#include "engine/canvas/point_light_2d.h"
#include "engine/core/multiplayer.h"
#include "engine/physics/character_body_2d.h"
#include "engine/physics/circle_shape_2d.h"
#include "engine/physics/collision_object_2d.h"
#include "engine/tiles/tile_map_layer.h"
#include "engine/tiles/tile_set.h"
#include "engine/tiles/tile_set_atlas_source.h"
#include "game/player/vision_system.h"
#include "tests/game/player/player_fixture.h"

namespace player_test {

// A zombie as far as the vision system is concerned: a body on layer 2 in
// "enemies" that counts the despawn cancellations it receives.
class StandInZombie : public engine::CharacterBody2D {
  HT_OBJECT(StandInZombie, engine::CharacterBody2D)
 public:
  explicit StandInZombie(std::string name = "zombie") : CharacterBody2D(std::move(name)) {
    set_collision_layer(engine::layer_bit(2));
    set_collision_mask(engine::layer_bit(8));
    add_shape(std::make_shared<engine::CircleShape2D>(8.0f), engine::Vector2(0, 20));
    add_to_group("enemies");
  }
  static void _bind_members(engine::ClassInfo& info) {
    info.bind_rpc("rpc_cancel_despawn", &StandInZombie::rpc_cancel_despawn,
                  {engine::RpcCaller::ANY_PEER, true, engine::RpcTransfer::RELIABLE});
  }
  void rpc_cancel_despawn() { ++despawn_cancels; }
  int despawn_cancels = 0;
};

// `count` wall tiles (x, 0) on the solid-tile layer, each with its dark
// alternative 1; tile x carries the darkness data darkness[x] and the flag
// flags[x] where they are given, as the walls' tile set does.
inline std::shared_ptr<engine::TileSet> wall_tile_set(int count, const std::vector<engine::Variant>& darkness = {},
                                                      const std::vector<bool>& flags = {}) {
  using namespace engine;
  auto set = std::make_shared<TileSet>();
  set->add_physics_layer();
  set->set_physics_layer_collision_layer(0, layer_bit(8));
  set->add_custom_data_layer("darkness", VariantType::NIL);
  set->add_custom_data_layer("darkness_bool", VariantType::BOOL);
  auto atlas = std::make_unique<TileSetAtlasSource>();
  const std::vector<Vector2> diamond{{0, -8}, {16, 0}, {0, 8}, {-16, 0}};
  for (int x = 0; x < count; ++x) {
    atlas->create_tile({x, 0});
    atlas->create_alternative_tile({x, 0}, 1);
    for (int alt : {0, 1}) atlas->get_tile_data({x, 0}, alt)->add_collision_polygon(0, diamond);
  }
  TileSetAtlasSource* source = atlas.get();
  // Custom data by name needs the tile set's layers: after adding the source.
  set->add_source(std::move(atlas), 0);
  for (int x = 0; x < count; ++x) {
    TileData* td = source->get_tile_data({x, 0}, 0);
    if (size_t(x) < darkness.size()) td->set_custom_data("darkness", darkness[size_t(x)]);
    if (size_t(x) < flags.size()) td->set_custom_data("darkness_bool", bool(flags[size_t(x)]));
  }
  return set;
}

struct VisionWorld : OfflinePlayer {
  engine::Node2D* zombies = tree.get_root()->create_child<engine::Node2D>("zombies");
  engine::TileMapLayer* walls = tree.get_root()->create_child<engine::TileMapLayer>("walls");
  game::VisionSystem* vision = player->vision_system.get();

  explicit VisionWorld(const char* tag = "vision") : OfflinePlayer(tag) { walls->set_tile_set(wall_tile_set(2)); }

  StandInZombie* zombie(engine::Vector2 at, engine::Node* parent = nullptr) {
    auto z = std::make_unique<StandInZombie>("zombie_" + std::to_string(++made_));
    z->set_position(at);
    return (parent ? parent : zombies)->add_child(std::move(z));
  }
  engine::CharacterBody2D* chicken(engine::Vector2 at) {
    auto c = std::make_unique<engine::CharacterBody2D>("chicken_" + std::to_string(++made_));
    c->set_position(at);
    c->set_collision_layer(engine::layer_bit(3));
    c->add_shape(std::make_shared<engine::CircleShape2D>(5.0f));
    c->add_to_group("animals");
    return zombies->add_child(std::move(c));
  }
  // A wall cell halfway between the eye and where `target` is looked at.
  void wall_between(engine::Vector2 target) {
    engine::Vector2 eye = player->fov_de_visao->get_global_position() + engine::Vector2(0, 23);
    engine::Vector2 mid = (eye + target + engine::Vector2(0, 28)) * 0.5f;
    walls->set_cell(walls->local_to_map(mid), 0, {0, 0});
  }
  // Runs frames until `n` more vision ticks have run.
  void ticks(int n) {
    uint64_t until = vision->tick_count() + uint64_t(n);
    while (vision->tick_count() < until) tree.advance_frames(1);
  }
  // Runs frames for `seconds` of the tree's clock.
  void run(double seconds) { tree.advance(seconds); }
  game::VisionSystem::TargetState state(const engine::Node* t) const { return vision->get_target_state(t); }
  int made_ = 0;
};

}  // namespace player_test
