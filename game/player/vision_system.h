#pragma once

#include <array>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/canvas/node_2d.h"
#include "engine/core/color.h"
#include "engine/core/variant.h"

namespace engine {
class Camera2D;
class CollisionObject2D;
class RayCast2D;
class VirtualJoystick;
}  // namespace engine

namespace game {

class Player;

// What the local survivor sees. Zombies, chickens and other survivors are
// drawn only while they stand in the survivor's isometric field of view with
// a free line of sight; one that drops out of sight stays a black silhouette
// for a while and then fades away. Zombies ask it whether the local player
// looks at them.
//
// Every Player carries one ("scripts2D/vision_system"); only the local
// survivor's copy on a client is set up, every other copy stays idle.
//
// One class over three sources: vision_system.cpp (set-up, schedule, field of
// view, the pass over the targets), vision_system_targets.cpp (per-target rays,
// states, fades, death and revival), vision_system_controls.cpp (queries,
// controls, clean-up and the debug aids).
class VisionSystem : public engine::Node2D {
  HT_OBJECT(VisionSystem, engine::Node2D)
 public:
  enum TargetState { VISIBLE, BLACK, TRANSPARENT };
  static const char* state_name(int state);

  static constexpr double VISION_TICK_RATE = 0.05;
  static constexpr double ALL_TARGETS_CACHE_TTL = 0.1;
  static constexpr float FOV_DEGREES = 90.0f;
  static constexpr float BASE_DRAW_DISTANCE = 1000.0f;
  static constexpr float MIN_VIEW_DISTANCE = 60.0f;
  static constexpr float MIN_VIEW_DISTANCE_SQ = MIN_VIEW_DISTANCE * MIN_VIEW_DISTANCE;
  static constexpr float ISOMETRIC_ANGLE = 45.0f;
  static constexpr double RAYCAST_INTERVAL_VISIBLE = 3.0;
  static constexpr double RAYCAST_INTERVAL_NORMAL = VISION_TICK_RATE;
  // Where the eye sits below the field-of-view light, and where a target is
  // looked at below its origin (animals are looked at on their origin).
  static constexpr float EYE_OFFSET_Y = 23.0f;
  static constexpr float TARGET_AIM_OFFSET_Y = 28.0f;
  // Rays made without the body's template test walls and bodies on layers 1 and 2.
  static constexpr uint32_t FALLBACK_RAY_MASK = 3;
  static constexpr const char* GROUP = "zombie_vision_system";

  VisionSystem();
  ~VisionSystem() override;
  static void _bind_members(engine::ClassInfo& info);
  void _enter_tree() override;
  void _exit_tree() override;
  void _physics_process(double delta) override;
  void _process(double delta) override;
  void _draw(engine::DrawList& list) const override;

  // The first set-up vision system of the tree: the one zombies ask.
  static VisionSystem* find_local(const engine::Node* from);

  // --- exported settings ---
  engine::Ref<engine::VirtualJoystick> joystick_ref;
  std::vector<std::string> target_groups = {"enemies", "player_body", "animals"};
  double black_duration = 2.0;
  double transparency_duration = 1.0;
  double min_visible_time = 0.1;
  double min_hidden_time = 0.2;
  float fade_in_speed_draw = 8.0f;
  float fade_out_speed_draw = 6.0f;
  bool debug_show_fov = false;
  engine::Color debug_fov_color{1, 0, 0, 0.3f};
  engine::Color debug_fov_line_color{1, 0, 0, 0.8f};
  engine::Color debug_draw_distance_color{0, 1, 0, 0.2f};
  engine::Color debug_min_distance_color{1, 1, 0, 0.2f};
  bool debug_always_visible = false;

  // --- signals (raised by the local system only) ---
  // Every target seen this tick (object ids), when the list changed.
  engine::Signal<engine::Array> zombies_detected;
  engine::Signal<engine::Node*> zombie_detected;
  engine::Signal<engine::Node*> zombie_lost;
  engine::Signal<engine::Node*> player_detected;
  engine::Signal<engine::Node*> player_lost;

  // --- set-up ---
  void setup(Player* player, engine::Camera2D* camera = nullptr, engine::VirtualJoystick* joystick = nullptr);
  bool is_set_up() const { return is_initialized_; }
  bool is_detection_active() const { return is_active_; }
  Player* get_player() const { return player_ref_.get(); }
  engine::Camera2D* get_camera() const { return camera_ref_.get(); }
  // The facing, in input space (before the isometric projection).
  engine::Vector2 get_forward_dir() const { return _last_forward_dir; }
  engine::Vector2 get_eye() const { return _last_fov_pos; }
  const std::array<engine::Vector2, 3>& get_fov_polygon() const { return _fov_polygon_cache; }

  // --- field of view (pure maths, public for the tile cone and tests) ---
  static engine::Vector2 _apply_isometric_transform(engine::Vector2 v);
  static std::array<engine::Vector2, 3> fov_triangle(engine::Vector2 eye, engine::Vector2 facing, float distance);
  static bool _is_point_in_fov_polygon(engine::Vector2 p, const std::array<engine::Vector2, 3>& polygon);
  static float draw_distance_for_zoom(float zoom_x);
  void _update_fov_references();
  void _calculate_fov_polygon();
  void _update_draw_distance_based_on_zoom();
  void _on_joystick_changed(engine::Vector2 move);

  // --- queries (a null node or the own body gets the first answer) ---
  bool is_zombie_being_hit_by_raycast(const engine::Node* zombie) const;
  bool is_player_being_hit_by_raycast(const engine::Node* body) const;
  std::vector<engine::Node*> get_detected_players();
  std::vector<engine::Node*> get_detected_zombies() const;
  // Every target seen in the last pass, zombies, chickens and bodies alike.
  std::vector<engine::Node*> get_detected_targets() const;
  TargetState get_target_state(const engine::Node* target) const;
  bool is_target_visible(const engine::Node* target) const { return get_target_state(target) == VISIBLE; }
  bool is_zumbi_visible(const engine::Node* zombie) const { return is_target_visible(zombie); }
  double get_black_duration() const { return black_duration; }
  float get_current_draw_distance() const { return _current_draw_distance; }
  // The targets the last pass found in the field of view.
  std::vector<engine::Node*> get_targets_in_fov() const;
  // How many targets hold a state, how many per-target rays exist, how many
  // ticks have run.
  size_t tracked_count() const;
  size_t ray_count() const;
  uint64_t tick_count() const { return ticks_; }

  // --- controls ---
  void pause_detection();
  void resume_detection();
  void set_black_duration(double seconds);
  void set_transparency_duration(double seconds);
  void set_min_visible_time(double seconds);
  void set_min_hidden_time(double seconds);
  void set_camera_reference(engine::Camera2D* camera);
  void set_joystick_reference(engine::VirtualJoystick* joystick);
  void add_target_group(const std::string& group);
  void remove_target_group(const std::string& group);
  void cleanup();
  void toggle_debug_fov();
  void toggle_debug_always_visible();
  void debug_show_target_status();

  // --- the pass and the per-target steps (driven by the schedule) ---
  void run_tick();
  void _process_vision_tick(double tick);
  void _check_target_detection_changes();
  bool _process_target_raycast(engine::Node2D* target, double step);
  void _process_target_state_only(engine::Node2D* target, double step);
  void _update_transparency_step(double step);
  void _cleanup_invalid_targets();
  void _on_player_died();
  void _reset_from_black_mode();

 private:
  struct TargetEntry {
    engine::Ref<engine::Node2D> node;
    bool tracked = false;  // holds a state
    TargetState state = TRANSPARENT;
    float target_alpha = 0;
    std::optional<double> visible_timer, hidden_timer, black_timer, transparency_timer;
    std::optional<float> starting_alpha;
    bool hit = false;
    std::optional<double> last_raycast_time;
    engine::Ref<engine::RayCast2D> ray;
  };

  // vision_system.cpp
  engine::Camera2D* find_camera() const;
  const std::vector<engine::Ref<engine::Node2D>>& _get_all_targets_from_groups();
  // The gathered list without freed nodes.
  std::vector<engine::Node2D*> valid_targets();
  void _filter_targets_by_fov_polygon(const std::vector<engine::Node2D*>& targets);
  engine::Vector2 _get_target_position(const engine::Node2D* target) const;
  double clock() const;
  bool is_own_body(const engine::Node* node) const;
  static bool is_player_body(const engine::Node* node);
  void emit_list_changed(const std::vector<engine::Ref<engine::Node2D>>& list);

  // vision_system_targets.cpp
  TargetEntry& entry_for(engine::Node2D* target);
  const TargetEntry* find_entry(const engine::Node* target) const;
  TargetEntry& track(engine::Node2D* target);
  engine::RayCast2D* _get_target_raycast(TargetEntry& e);
  bool cast_at(TargetEntry& e, engine::Node2D* target, engine::Vector2 from, engine::Vector2 to);
  void become_black(TargetEntry& e);
  void advance_silhouette(TargetEntry& e, double step);
  void announce_seen(TargetEntry& e, engine::Node2D* target);
  void announce_lost(engine::Node* target);
  static void free_ray(TargetEntry& e);
  void _cleanup_target_by_id(engine::ObjectID id);
  // A tracked state with every clock cleared.
  static void start_fresh(TargetEntry& e, TargetState state, float alpha);
  // Every member of the target groups put into `state` at once.
  void restart_all_targets(TargetState state, float alpha, bool drop_rays);
  void forget_all_targets();

  // vision_system_controls.cpp
  void _force_target_visible(engine::Node2D* target);
  void run_always_visible(const std::vector<engine::Node2D*>& targets);
  void restore_looks_at_frame_end();

  engine::Ref<Player> player_ref_;
  engine::Ref<engine::Camera2D> camera_ref_;
  engine::Ref<engine::Node> own_player_body_;
  engine::Ref<engine::CollisionObject2D> own_character_body_;
  engine::Ref<engine::RayCast2D> raycast_template_;
  engine::Ref<engine::RayCast2D> fallback_template_;

  engine::Vector2 _last_fov_pos;
  engine::Vector2 _last_forward_dir{0, -1};
  float _current_draw_distance = BASE_DRAW_DISTANCE;
  float _current_draw_distance_sq = BASE_DRAW_DISTANCE * BASE_DRAW_DISTANCE;
  std::array<engine::Vector2, 3> _fov_polygon_cache{};

  std::vector<engine::Ref<engine::Node2D>> _all_targets_cache;
  double _all_targets_cache_time = -1;
  std::vector<engine::Ref<engine::Node2D>> _targets_in_fov;
  std::unordered_set<engine::ObjectID> fov_ids_;
  std::vector<engine::Ref<engine::Node2D>> detected_targets_cache;
  std::vector<engine::Ref<engine::Node2D>> detected_player_cache;
  std::vector<engine::Ref<engine::Node2D>> _last_detected_targets;
  std::unordered_map<engine::ObjectID, TargetEntry> targets_;

  double vision_tick_accumulator = 0;
  double vision_tick_accumulator_process = 0;
  bool is_active_ = false;
  bool is_initialized_ = false;
  bool _global_black_mode = false;
  bool _was_player_alive = true;
  uint64_t ticks_ = 0;

  std::array<engine::Vector2, 32> _debug_circle_points{};
};

}  // namespace game
