#pragma once

#include <deque>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/canvas/node_2d.h"
#include "engine/core/color.h"

namespace engine {
class CharacterBody2D;
class Shape2D;
}  // namespace engine

namespace game {

class ChunkPoolOverlay;

// Keeps a square of chunks around one survivor loaded in a world whose
// chunks are not placed in the scene: it makes them as its own children from
// a chunk scene per key (a blocker where a key has none), hides the ones the
// survivor left and keeps them in a pool per key for reuse, and registers the
// shown ones and their wall layers with `Global`. The work is paced: one
// chunk loaded or unloaded per physics step, a pause after each, alternating
// phases of up to five operations.
//
// One class over three sources: chunk_pool_streamer.cpp (start, the step,
// the queues, load and unload), chunk_pool_streamer_pool.cpp (the pool, the
// registrations, blockers) and chunk_pool_streamer_stats.cpp (memory checks,
// statistics, reports and warnings). Its overlay is `ChunkPoolOverlay`.
class ChunkPoolStreamer : public engine::Node2D {
  HT_OBJECT(ChunkPoolStreamer, engine::Node2D)
 public:
  static constexpr const char* SCENE_PATH = "map/chunk/chunk_manager";
  static constexpr const char* CHUNK_SCENE = "map/chunk/scenes_chunk/chunk";
  static constexpr int MAX_PHASE_CHUNKS = 5;
  static constexpr size_t FRAME_SAMPLES = 50, LOAD_TIME_SAMPLES = 30, WARNING_LIMIT = 5;
  static constexpr double BUSY_SECONDS = 0.01, MEMORY_CHECK_SECONDS = 10.0, SHRINK_SECONDS = 2.0;
  enum Phase { UNLOAD_PHASE = 0, LOAD_PHASE = 1 };

  struct ChunkLoadEntry {
    engine::Vector2i coords;
    std::string key;
    double priority = 0;
    // Seconds since start from which the entry may be made; set once, when
    // its delay is first met, so a waiting entry is made once it is due.
    double ready_at = -1;
  };
  struct Warning {
    std::string time, message;
  };
  struct PerformanceStats {
    int total_chunks_loaded = 0, total_chunks_unloaded = 0, total_chunks_created = 0;
    int total_chunks_from_pool = 0, total_chunks_freed = 0;
    std::deque<double> chunk_load_times;
    double average_load_time_ms = 0, max_load_time_ms = 0, total_memory_used_mb = 0;
    double pool_hit_rate = 0, frame_time_average = 0;
    uint64_t last_update_time = 0;
    std::deque<Warning> warnings;
    int memory_optimizations = 0, pool_size = 0, max_pool_size_reached = 0;
  };
  struct PoolStatus {
    int active_chunks = 0, inactive_chunks = 0, loaded_once_count = 0, preloaded_count = 0, max_pool_size = 0;
    double current_pool_usage = 0;
  };
  // Keys with their chunk lists, in the order the keys were first given.
  using ChunkList = std::vector<engine::Ref<engine::Node2D>>;
  using KeyedLists = std::vector<std::pair<std::string, ChunkList>>;

  // The 43 keys of the town, in table order; every one names CHUNK_SCENE.
  static const std::vector<std::string>& table_keys();

  ChunkPoolStreamer();
  ~ChunkPoolStreamer() override;
  static void _bind_members(engine::ClassInfo& info);
  void _ready() override;
  void _exit_tree() override;
  void _physics_process(double delta) override;
  void _draw(engine::DrawList& list) const override;

  // --- settings (a scene may override each before it is ready) ---
  engine::Vector2 chunk_size{1024, 1024};
  int load_radius_chunks = 1;
  engine::Vector2 isometric_scale{1.0f, 0.5f};
  engine::Vector2 player_offset;
  int max_chunks_in_pool = 30, min_chunks_in_pool = 5;
  bool use_smart_pooling = true, aggressive_pooling = true, use_memory_optimization = true;
  double memory_threshold_mb = 200.0, warning_memory_mb = 100.0;
  double delay_between_chunks = 0.1;
  bool use_adaptive_delay = true;
  double min_delay = 0.05, max_delay = 0.5;
  bool debug_enabled = false, debug_radius_visible = false, debug_pool_visible = true;
  engine::Color debug_radius_color{0, 1, 1, 1}, debug_text_color{1, 1, 1, 1};
  int debug_font_size = 16;
  double performance_log_interval = 5.0;
  int warning_chunk_count = 50;
  double warning_load_time_ms = 50.0;
  // Key to scene path; filled with the table at start unless a scene gave its own.
  std::vector<std::pair<std::string, std::string>> chunk_scene_paths;

  // --- operations ---
  void force_update_all_tilemap_layers();
  void force_register_all_chunks_layers();
  void set_load_radius(int new_radius);
  void set_max_pool_size(int new_size);
  void set_chunk_delay(double new_delay);
  void preheat_pool(int radius = 2);
  int clear_pool();
  void register_chunk_tilemap_layers(engine::Node* chunk);
  void unregister_chunk_tilemap_layers(engine::Node* chunk);
  void toggle_debug();
  PoolStatus get_pool_status() const;
  // The statistics record with the counts, queues, pool status and settings.
  engine::Dictionary get_performance_report();
  void _cleanup_orphan_chunks();
  void _on_delay_changed(double value);

  // --- coordinates ---
  engine::Vector2i _get_chunk_coords(engine::Vector2 position) const;
  engine::Vector2 _isometric_position(engine::Vector2i coords) const;
  static engine::Vector2i _key_to_coords(const std::string& key);
  static std::string chunk_key(engine::Vector2i coords);
  static int chunk_distance(engine::Vector2i a, engine::Vector2i b);
  engine::Vector2i player_chunk() const;

  // --- state (read by the overlay and the tests) ---
  engine::CharacterBody2D* get_player_body() const;
  const std::vector<std::string>& loaded_keys() const { return loaded_order_; }
  engine::Node2D* get_loaded_chunk(const std::string& key) const;
  size_t loaded_count() const { return loaded_order_.size(); }
  const std::deque<std::string>& unload_queue() const { return unload_queue_; }
  const std::deque<ChunkLoadEntry>& load_queue() const { return load_queue_; }
  Phase current_phase = UNLOAD_PHASE;
  int phase_chunks_processed = 0;
  bool is_delay_active = false, processing_chunk = false;
  double delay_timer = 0, last_load_time = 0;
  engine::Vector2i last_player_chunk;
  const KeyedLists& active_pool() const { return active_; }
  const KeyedLists& inactive_pool() const { return inactive_; }
  const std::set<std::string>& loaded_once() const { return loaded_once_; }
  bool is_preloaded(const std::string& key) const { return preloaded_.count(key) != 0; }
  size_t preloaded_count() const { return preloaded_.size(); }
  int pooled_total() const;
  int active_total() const;
  const std::deque<int>& last_frame_times() const { return last_frame_times_; }
  PerformanceStats performance_stats;
  double memory_check_timer = 0, performance_timer = 0;
  ChunkPoolOverlay* get_overlay() const;

  // --- one physics step's parts ---
  void _update_chunks();
  void _process_queues(double delta);
  double _calculate_priority(engine::Vector2i coords) const;
  double _calculate_adaptive_delay(const ChunkLoadEntry& entry) const;
  bool _should_add_to_pool(const std::string& key) const;
  void _cleanup_pool();
  void _remove_excess_chunks_from_pool(int count);
  void _check_memory_usage(double delta);
  double _get_current_memory_mb() const;
  void _calculate_performance_stats();
  void _log_performance_stats();
  void _check_performance_warnings();
  void _add_warning(const std::string& message);
  // The overlay's refresh: labels and the line list.
  void _update_debug_info();

  struct DebugLine {
    engine::Vector2 from, to;
    engine::Color color;
    float width = 1;
  };
  const std::vector<DebugLine>& debug_lines() const { return debug_lines_; }

 private:
  void _process_single_unload();
  void _process_single_load();
  void _apply_delay(double seconds);
  void _instantiate_chunk(const std::string& key, engine::Vector2i coords);
  void _recycle_chunk(const std::string& key, engine::Node2D* chunk);
  void _activate_chunk(const std::string& key, engine::Vector2i coords, engine::Node2D* chunk);
  void _setup_chunk_signals(const std::string& key, engine::Node2D* chunk);
  void _on_chunk_removal_completed(const std::string& key);
  void _set_static_bodies(engine::Node* chunk, bool colliding);
  void _forget_loaded(const std::string& key);
  void _add_loaded(const std::string& key, engine::Node2D* chunk);
  bool _load_scene(const std::string& key);
  std::unique_ptr<engine::Node2D> _make_blocker() const;
  void _optimize_memory_usage();
  void _cleanup_pool_aggressively();
  void _release_far_chunks();
  void _free_pooled(engine::Node2D* chunk);
  void _unregister_everything();
  void _draw_diamond(engine::Vector2 origin, engine::Vector2 half, engine::Color color, float width);
  double now_seconds() const;
  static ChunkList* find_list(KeyedLists& lists, const std::string& key);
  static ChunkList& list_for(KeyedLists& lists, const std::string& key);
  static void drop_empty(KeyedLists& lists, const std::string& key);

  engine::Ref<engine::CharacterBody2D> player_body_;
  bool has_player_body_ = false;
  std::unordered_map<std::string, engine::Ref<engine::Node2D>> loaded_;
  std::vector<std::string> loaded_order_;
  std::deque<std::string> unload_queue_;
  std::deque<ChunkLoadEntry> load_queue_;
  KeyedLists active_, inactive_;
  std::unordered_map<std::string, std::string> preloaded_;
  std::set<std::string> loaded_once_;
  std::deque<int> last_frame_times_;
  std::shared_ptr<engine::Shape2D> blocker_shape_;
  bool blocker_template_ready_ = false;
  std::vector<DebugLine> debug_lines_;
  engine::Ref<ChunkPoolOverlay> overlay_;
  uint64_t busy_token_ = 0;
  // A memory optimization's 2-second wait: the radius it remembered.
  bool shrink_waiting_ = false;
  int shrink_radius_ = 0;
  double shrink_left_ = 0;
};

}  // namespace game
