#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/node.h"
#include "engine/core/routine.h"

namespace engine {
class TileMapLayer;
}

namespace game {

// One tile layer in the registry, as it was when registered.
struct TileLayerEntry {
  engine::NodeRef<engine::TileMapLayer> layer;
  engine::NodeRef<engine::Node> chunk_node;  // the layer's grandparent
  engine::Vector2 position;                   // global position at registration
  std::string chunk_info;
};

// "/root/Global": registries that many parts read without knowing each
// other, the chunk key, and the single entry point for blood decals.
class Global : public engine::Node {
  HT_OBJECT(Global, engine::Node)
 public:
  Global() : Node("Global") {}
  static void _bind_members(engine::ClassInfo& info);

  // --- players ---
  void register_player(engine::Node* player_node);
  void unregister_player(engine::Node* player_node);
  void register_player_status(engine::Node* status_node);
  void unregister_player_status(engine::Node* status_node);
  // May hold freed nodes until their owners unregister them: check each.
  const std::vector<engine::NodeRef<engine::Node>>& players() const { return players_; }
  const std::vector<engine::NodeRef<engine::Node>>& player_statuses() const { return player_statuses_; }

  // --- chunks and tile layers ---
  void register_active_chunk(const std::string& chunk_key, engine::Node* chunk_node);
  void unregister_active_chunk(const std::string& chunk_key);
  engine::Node* get_active_chunk(const std::string& chunk_key) const;
  void register_tilemap_layer(engine::TileMapLayer* layer, const std::string& group);
  void unregister_tilemap_layer(engine::TileMapLayer* layer, const std::string& group);
  void unregister_all_layers_from_chunk(engine::Node* chunk_node);
  // Live layers in registration order; dead entries are dropped here.
  std::vector<engine::TileMapLayer*> get_tilemap_layers(const std::string& group);
  engine::TileMapLayer* get_first_tilemap_layer(const std::string& group);
  engine::TileMapLayer* get_closest_tilemap_layer(const std::string& group, engine::Vector2 target_position);
  size_t registered_entry_count(const std::string& group) const;

  static std::string world_position_to_chunk_key(engine::Vector2 world_position,
                                                 engine::Vector2 chunk_size = {1024, 1024},
                                                 engine::Vector2 isometric_scale = {1.0f, 0.5f});
  engine::Node* find_chunk_for_world_position(engine::Vector2 world_position);
  engine::Node* get_nearest_chunk(engine::Vector2 position);
  engine::TileMapLayer* get_wall_layer_at_world_position(engine::Vector2 world_position, float search_radius = 96.0f);

  // --- blood (true when some chunk was asked to draw) ---
  bool add_blood_hit(engine::Vector2 world_position, engine::Vector2 impact_direction = {});
  bool add_blood_death(engine::Vector2 world_position, engine::Vector2 impact_direction = {});
  bool add_blood_floor(engine::Vector2 world_position, engine::Vector2 floor_offset = {});
  bool add_blood_floor_hit(engine::Vector2 world_position, engine::Vector2 impact_direction = {},
                           engine::Vector2 floor_offset = {});
  bool add_blood_hit_to_nearest_chunk(engine::Vector2 p, engine::Vector2 d = {}) { return add_blood_hit(p, d); }
  bool add_blood_death_to_nearest_chunk(engine::Vector2 p, engine::Vector2 d = {}) { return add_blood_death(p, d); }
  engine::Routine<> add_blood_hit_splatter(engine::Vector2 world_position, float radius = 32.0f, int quantity = 3);
  engine::Routine<> add_blood_death_splatter(engine::Vector2 world_position, float radius = 40.0f,
                                             int quantity = 6);

  // --- status icons ---
  static engine::Rect2 moodle_bg_reference(int index);
  static engine::Rect2 moodle_icon_reference(int index);
  static constexpr int MOODLE_BG_COUNT = 8;
  static constexpr int MOODLE_ICON_COUNT = 16;
  engine::Signal<int, int> moodle_appeared;

 private:
  bool route_wall_blood(engine::Vector2 p, engine::Vector2 d, bool death);
  std::vector<engine::NodeRef<engine::Node>> players_;
  std::vector<engine::NodeRef<engine::Node>> player_statuses_;
  std::vector<std::pair<std::string, engine::NodeRef<engine::Node>>> active_chunks_;
  // group -> (layer id text, entry), in insertion order
  std::vector<std::pair<std::string, std::vector<std::pair<std::string, TileLayerEntry>>>> layers_;
};

// The tree's Global service, or null.
Global* get_global(const engine::Node* any);

}  // namespace game
