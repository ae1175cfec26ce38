#pragma once

#include <vector>

#include "engine/core/math.h"
#include "engine/core/routine.h"
#include "game/core/blood_chunk.h"

namespace engine {
class Node;
class RandomNumberGenerator;
class TileMapLayer;
}  // namespace engine

namespace game {

// Blood decals of a chunk: wall splats on the blood layer over wall cells
// whose tiles say which way they face ("blood_R", "blood_L", "light"), and
// floor splats on the blood floor layer. A decal is one tile cell; a cell
// that holds one keeps it. The chunk node supplies the layers.
class ChunkBlood : public BloodChunk {
 public:
  static constexpr int DEATH_BLOOD_SPLATS_MIN = 10;
  static constexpr int DEATH_BLOOD_SPLATS_MAX = 15;
  static constexpr float DEATH_BLOOD_RADIUS = 100.0f;
  // Chance that a hit (on a wall or the floor) leaves a decal.
  static constexpr double HIT_DECAL_CHANCE = 0.3;

  // Settings a scene may change before the chunk starts.
  int BLOOD_WALL_ID = 0;
  std::vector<engine::Vector2i> blood_r_tiles, blood_l_tiles, blood_r_light_tiles, blood_l_light_tiles;
  int BLOOD_FLOOR_ID = 0;
  std::vector<engine::Vector2i> blood_floor_tiles, blood_floor_hit_tiles;
  float tile_size = 16.0f;

  ChunkBlood();
  ~ChunkBlood() override = default;

  // --- requests from Global's blood routing ---
  void add_blood_hit(engine::Vector2 world_position, engine::Vector2 impact_direction = {}) override;
  void add_blood_death(engine::Vector2 world_position, engine::Vector2 impact_direction = {}) override;
  void add_blood_floor_single(engine::Vector2 world_position) override;
  void add_blood_floor_hit(engine::Vector2 world_position, engine::Vector2 impact_direction = {}) override;
  bool has_floor_at_position(engine::Vector2 world_position) override;

  // --- the rest of the decal operations ---
  void add_blood(engine::Vector2 world_position, engine::Vector2 impact_direction = {}) {
    add_blood_hit(world_position, impact_direction);
  }
  // Pause a frame after every fourth splat.
  engine::Routine<> add_blood_multi(engine::Vector2 world_position, float radius = 32.0f, int quantity = 1);
  engine::Routine<> add_blood_floor(engine::Vector2 world_position, float radius = 40.0f, int quantity = 5);
  void clear_all_blood();
  void clear_all_graffiti();
  void remove_blood_without_wall();
  bool has_wall_at_exact_position(engine::Vector2 world_position) const;
  // A wall cell's centre near the position, or (0, 0) for none.
  engine::Vector2 find_nearby_wall_position(engine::Vector2 world_position,
                                            engine::Vector2 impact_direction = {}) const;
  engine::Vector2 find_nearby_floor_position(engine::Vector2 world_position,
                                             float max_distance = 100.0f) const;

  // Entries per table, counted when the chunk starts.
  struct TableCounts {
    size_t r = 0, l = 0, r_light = 0, l_light = 0, floor = 0, floor_hit = 0;
  };
  void count_blood_tables();
  const TableCounts& get_table_counts() const { return counts_; }

 protected:
  virtual engine::TileMapLayer* blood_wall_decal_layer() const = 0;
  virtual engine::TileMapLayer* blood_floor_decal_layer() const = 0;
  virtual engine::TileMapLayer* blood_wall_source_layer() const = 0;
  virtual engine::TileMapLayer* blood_floor_source_layer() const = 0;
  virtual engine::TileMapLayer* blood_graffiti_layer() const = 0;
  // The chunk node: its tree gives the chance, and it owns the routines.
  virtual engine::Node* blood_owner() const = 0;
  // Whether the chunk is marked shown.
  virtual bool blood_chunk_shown() const = 0;
  virtual void show_blood_layers() = 0;

 private:
  enum class WallKind { NONE, R, L };
  static engine::Routine<> multi_routine(engine::Node* owner, ChunkBlood* self, engine::Vector2 p,
                                         float radius, int quantity);
  static engine::Routine<> floor_routine(engine::Node* owner, ChunkBlood* self, engine::Vector2 p,
                                         float radius, int quantity);
  engine::RandomNumberGenerator* rng() const;
  void add_blood_at_exact_wall(engine::Vector2 p);
  void add_blood_on_floor(engine::Vector2 p, bool hit);
  // A wall splat at q: on the wall there, else on a wall close enough.
  void splat_wall(engine::Vector2 q, engine::Vector2 direction, bool limit_distance);
  TableCounts counts_;
};

}  // namespace game
