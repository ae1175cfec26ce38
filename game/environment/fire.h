#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "engine/core/random.h"
#include "engine/physics/area_2d.h"

namespace engine {
class AnimatedSprite2D;
class Node2D;
class TileMapLayer;
}  // namespace engine

namespace game {

// A fire (scene "fire/fire"): a trigger area in the group "fire" that sets
// the flammable tiles it touches alight and lets the burning spread from
// cell to cell in waves of at most 10 cells every 0.8 s: each burning cell
// takes its "burned_tile" form (or is erased), gets a flame that burns for
// 30 to 50 s, smokes for 40 s and fades, and passes the fire to its four
// neighbours on its own layer and on its chunk's other layers. Each cell
// burns once a fire. Every peer runs its own fire and sends nothing; a
// dedicated server burns the tiles and makes no flames. Whoever makes the
// fire (a stove) frees it, and with it every flame it made.
class Fire : public engine::Area2D {
  HT_OBJECT(Fire, engine::Area2D)
 public:
  static constexpr const char* SCENE = "fire/fire";
  static constexpr const char* FLOOR_FLAME_SCENE = "fire/flame_floor";
  static constexpr const char* WALL_FLAME_SCENE = "fire/flame_wall";
  static constexpr double BURN_PERIOD = 0.8;
  // A contact is refused while more than this many cells wait.
  static constexpr size_t CONTACT_LIMIT = 30;
  static constexpr int MAX_TILES_PER_WAVE = 10;
  static constexpr int MAX_NEIGHBORS_PER_TILE = 4;
  static constexpr int MAX_SPAWNS_PER_FRAME = 2;
  static constexpr double MIN_FIRE_LIFETIME = 30.0;
  static constexpr double MAX_FIRE_LIFETIME = 50.0;
  static constexpr double SMOKE_DURATION = 40.0;
  static constexpr double FADE_TIME = 0.5;
  static constexpr engine::Vector2 WALL_FLAME_OFFSET{-10, 20};

  Fire();
  ~Fire() override;
  static void _bind_members(engine::ClassInfo& info);
  static std::unique_ptr<Fire> build();
  // The fire and its two flames, under their paths.
  static void register_scenes();
  void _ready() override;
  void _exit_tree() override;
  void _process(double delta) override;

  // A flame's burn, drawn in [min, max] (the scene's tuning).
  double min_fire_lifetime = MIN_FIRE_LIFETIME;
  double max_fire_lifetime = MAX_FIRE_LIFETIME;

  // A cell waiting to burn: its layer, the chunk that owns the layer (or
  // none) and its tile data as read when the entry was made.
  struct Entry {
    engine::Ref<engine::TileMapLayer> layer;
    engine::Vector2i cell;
    engine::Ref<engine::Node> chunk;
    bool has_record = false;
    bool flammable = false;
    engine::Variant burned_tile;
  };
  struct Spawn {
    engine::Ref<engine::Node> chunk;
    engine::Ref<engine::TileMapLayer> layer;
    engine::Vector2i cell;
  };
  const std::deque<Entry>& get_pending_tiles() const { return pending_tiles_; }
  size_t get_spawn_queue_size() const { return fire_spawn_queue_.size(); }
  size_t get_active_fire_count() const { return active_fires_.size(); }
  // The flames that exist now.
  std::vector<engine::Node2D*> get_active_fires() const;

  // A body's shape enters the area: a tile layer's cell catches fire when
  // its tile is flammable (the only way fire comes from outside).
  void _on_body_shape_entered(engine::ObjectID body_id, engine::Node* body, int64_t body_shape_index,
                              int local_shape_index);
  // One wave, at the burn timer's end.
  void _on_burn_timer_timeout();

  // The burned form: a (source, x, y) vector ((0, 0, 0) erases; source -1
  // erases too), an (x, y) vector keeping the source ((0, 0) erases), a
  // source number (-1 and 0 erase); anything else erases. Arrays of 3 or 2
  // integers count as those vectors.
  static void burn_cell(engine::TileMapLayer* layer, engine::Vector2i cell, const engine::Variant& burned_tile);
  // The first "chunk" node up from the layer (itself included), else the
  // first chunk whose "tilemaps" holds it, else none.
  static engine::Node* chunk_of(engine::TileMapLayer* layer);
  // The flame's animated sprite: the flame itself, its child of the default
  // name, or its first animated child.
  static engine::AnimatedSprite2D* flame_sprite(engine::Node* flame, bool any_child = true);

 private:
  struct CellKey {
    engine::ObjectID layer;
    engine::Vector2i cell;
    bool operator==(const CellKey&) const = default;
  };
  struct CellKeyHash {
    size_t operator()(const CellKey& k) const;
  };
  // Queues the cell of the layer when its tile is flammable and this fire
  // has not queued it before.
  bool queue_cell(engine::TileMapLayer* layer, engine::Vector2i cell, engine::Node* chunk);
  void spread(const Entry& e);
  void spawn_pass();
  void create_flame(const Spawn& s);
  void start_smoke(engine::Ref<engine::Node2D> flame);
  void start_fade(engine::Ref<engine::Node2D> flame);
  void remove_flame(engine::Ref<engine::Node2D> flame);
  bool makes_flames() const;

  std::deque<Entry> pending_tiles_;
  std::deque<Spawn> fire_spawn_queue_;
  std::unordered_map<engine::ObjectID, engine::Ref<engine::Node2D>> active_fires_;
  // Every cell this fire has queued, burned or not: each burns once.
  std::unordered_set<CellKey, CellKeyHash> seen_;
  engine::RandomNumberGenerator rng_;
  uint64_t flame_serial_ = 0;
  uint64_t last_spawn_frame_ = UINT64_MAX;
};

}  // namespace game
