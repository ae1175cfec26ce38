#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "engine/canvas/node_2d.h"
#include "engine/core/variant.h"
#include "engine/physics/physics_space_2d.h"

namespace game {

// Keeps zombies in a ring around the first survivor body on this peer
// alone ("zombie/spawn_zombie/spawn_zombie"): spawns at random points of the
// ring, despawns those that end up too far, sorts the rest into near and far
// and freezes the farthest. Its zombies have no id, chunk or authority of
// their own and nothing of them is sent. It also keeps a small pool of ray
// queries run a few a step, and a developer's overlay.
class ProximitySpawner : public engine::Node2D {
  HT_OBJECT(ProximitySpawner, engine::Node2D)
 public:
  static constexpr const char* SCENE = "zombie/spawn_zombie/spawn_zombie";
  static constexpr double MIN_ZOMBIE_DISTANCE_SQ = 10000.0;
  static constexpr double CULL_CHECK_INTERVAL = 0.3;
  static constexpr double DEBUG_UPDATE_INTERVAL = 0.5;
  static constexpr size_t RAYCAST_POOL_SIZE = 10;
  static constexpr size_t MAX_QUEUED_RAYCASTS = 20;
  static constexpr uint32_t RAY_MASK = 1;
  using RayCallback = std::function<void(const engine::Dictionary&)>;

  ProximitySpawner();
  ~ProximitySpawner() override;
  static void _bind_members(engine::ClassInfo& info);
  void _ready() override;
  void _exit_tree() override;
  void _physics_process(double delta) override;
  void _process(double delta) override;
  void _draw(engine::DrawList& list) const override;

  // --- exported settings (the five level ones replaced by levels 1 to 3) ---
  double spawn_interval = 0.5;
  int max_zombies_near_player = 10;
  double min_spawn_distance = 300.0;
  double max_spawn_distance = 500.0;
  double despawn_radius = 700.0;
  int performance_level = 2;
  bool enable_culling = true;
  double cull_distance = 800.0;
  int max_spawn_attempts = 2;
  bool despawn_enabled = true;
  double despawn_check_interval = 0.5;
  bool show_debug = false;
  int debug_font_size = 12;
  std::vector<std::string> zombie_scenes{"zombie/scenes/zombie"};

  // --- state ---
  engine::Ref<engine::Node2D> player;
  engine::Vector2 player_position, last_player_position;
  double player_movement_threshold = 50.0;
  double spawn_timer = 0, despawn_timer = 0, cull_timer = 0;
  std::vector<engine::Ref<engine::Node2D>> active_zombies, zombies_near_player, zombies_far;
  int64_t total_zombies_spawned = 0, zombies_despawned = 0;
  int max_raycasts_per_frame = 2;
  int current_raycasts_this_frame = 0;

  // --- operations ---
  // Queues a ray while fewer than 20 wait (else drops it); `callback` gets
  // the result (empty when nothing was hit) in a later step, unless `owner`
  // is freed by then, when the request is dropped unanswered. Returns
  // whether it was queued.
  bool queue_raycast(engine::Vector2 from, engine::Vector2 to, engine::Object* owner, RayCallback callback,
                     std::vector<engine::ObjectID> exclude = {});
  // One ray now, with a pooled query; empty when nothing was hit, without
  // a physics space or without a free query.
  engine::Dictionary immediate_raycast(engine::Vector2 from, engine::Vector2 to,
                                       const std::vector<engine::ObjectID>& exclude = {});
  void set_max_zombies(int limit);
  // Despawns the farthest near zombies above the limit.
  void clear_excess_zombies();
  engine::Dictionary get_performance_stats() const;
  // Below 25 fps level 1, below 40 level 2, else level 3.
  void adjust_for_performance(double fps);
  void _set_performance_level(int level);
  size_t queued_raycasts() const { return raycast_queries_.size(); }
  size_t pooled_queries() const { return raycast_pool_.size(); }

  // --- steps (public for tests) ---
  void _update_zombie_categories();
  void _try_spawn_zombies();
  bool _is_valid_spawn_point(engine::Vector2 point) const;
  engine::Node2D* _spawn_zombie_optimized(engine::Vector2 point);
  void _check_despawn();
  void _update_culling();
  void _process_raycasts();

 private:
  struct RayRequest {
    engine::Vector2 from, to;
    engine::Ref<engine::Object> owner;
    bool owned = false;
    RayCallback callback;
    std::vector<engine::ObjectID> exclude;
  };
  void find_player();
  void despawn(engine::Node2D* zombie);
  void forget(engine::Node2D* zombie);
  static void set_zombie_processing(engine::Node2D* zombie, bool on);
  engine::PhysicsSpace2D* space();
  // One ray with a query taken from the pool (there must be one).
  engine::Dictionary cast_pooled(engine::PhysicsSpace2D& s, engine::Vector2 from, engine::Vector2 to,
                                 const std::vector<engine::ObjectID>& exclude);
  bool being_deleted() const;

  std::deque<RayRequest> raycast_queries_;
  std::vector<engine::RayQuery> raycast_pool_;
  engine::Ref<engine::PhysicsSpace2D> space_;
  bool space_looked_up_ = false;
  // What the overlay shows, refreshed every DEBUG_UPDATE_INTERVAL.
  struct Overlay {
    size_t active = 0, near = 0;
    int max_near = 0, rays = 0, max_rays = 0;
    engine::Vector2 player;
    double min_r = 0, max_r = 0;
  } overlay_;
  double overlay_timer_ = 0;
};

}  // namespace game
