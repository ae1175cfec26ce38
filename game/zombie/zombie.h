#pragma once

#include <array>
#include <deque>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/color.h"
#include "engine/core/routine.h"
#include "engine/core/variant.h"
#include "engine/canvas/draw_list.h"
#include "engine/physics/character_body_2d.h"
#include "game/core/mortal.h"
#include "game/zombie/zombie_look.h"

namespace engine {
class AnimatedSprite2D;
class AudioStream;
class Area2D;
class AudioStreamPlayer2D;
class Camera2D;
class CollisionShape2D;
class RayCast2D;
class Timer;
}  // namespace engine

namespace game {

class VisionSystem;
class ZombieManager;

// The world's enemy: one body per zombie, made from "zombie/scenes/zombie".
// Its authority (the host) runs its behaviour: it patrols, notices the
// nearest living survivor the target service names (or a chicken), chases
// with a horde's flank and separation and gives up at walls or when sight is
// lost. Every other peer shows a copy.
//
// One class over several sources: zombie.cpp (data, kinds, clothes,
// start-up, the death), zombie_lod.cpp (levels of detail), zombie_animation.cpp (the three layers, eight
// directions), zombie_targets.cpp (targets, sight rays, chase starts and
// ends), zombie_movement.cpp (the per-frame and fixed-rate steps, patrol and
// chase), zombie_horde.cpp (horde steering and separation), zombie_scene.cpp
// (the scene).
//
// Each peer keeps every zombie at a level of detail from the distance to
// its own nearest living survivor (zombie_lod.cpp): far zombies think less
// often, lose their areas and hide.
class Zombie : public engine::CharacterBody2D, public Mortal {
  HT_OBJECT(Zombie, engine::CharacterBody2D)
 public:
  static constexpr const char* SCENE = "zombie/scenes/zombie";
  enum class ZombieState { PATROL, CHASING_GLOBAL };
  enum class LOD_Level { LOD_0, LOD_1, LOD_2, LOD_CHASING };

  // --- constants ---
  static constexpr double GUNSHOT_OVERRIDE_DURATION = 15.0;
  // How far a house alarm's siren carries for a patrolling zombie.
  static constexpr double ALARM_HEARING_RADIUS = 800.0;
  static constexpr double CHICKEN_LOSE_RADIUS_MULTIPLIER = 1.8;
  static constexpr double CHICKEN_SCAN_INTERVAL = 1.0;
  static constexpr double RAYCAST_COOLDOWN = 0.5;
  static constexpr double RAYCAST_UPDATE_INTERVAL = 0.4;
  static constexpr double WALL_BLOCK_TIME_THRESHOLD = 0.5;
  static constexpr double LOST_SIGHT_TIME_LIMIT = 50.0;
  static constexpr double CHASING_LOD0_CHECK_INTERVAL = 0.3;
  static constexpr double SPRINT_CACHE_INTERVAL = 0.25;
  static constexpr double TARGET_UPDATE_INTERVAL = 1.0;
  static constexpr double FLANK_CHANGE_INTERVAL = 4.5;
  static constexpr double MAX_CHASE_PRESSURE = 0.35;
  static constexpr double CHASE_PRESSURE_RATE = 0.012;
  static constexpr int MAX_LOD_UPDATES_PER_FRAME = 5;
  static constexpr double LOD_UPDATE_MIN_INTERVAL = 0.08;
  static constexpr double LOD_UPDATE_INTERVAL_RAYCAST_HIT = 0.1;
  static constexpr double LOD_UPDATE_INTERVAL_NO_RAYCAST = 2.0;
  static constexpr double OFFSCREEN_PHYSICS_SKIP = 0.25;
  static constexpr double SYNC_INTERVAL_PATROL = 0.1;
  static constexpr double SYNC_INTERVAL_CHASE = 0.05;
  static constexpr size_t MAX_BUFFER_SIZE = 10;
  static constexpr double INTERPOLATION_DELAY = 0.2;
  static constexpr double SEP_UPDATE_INTERVAL = 0.12;
  static constexpr double HORDE_CHASER_CACHE_INTERVAL = 0.6;
  static constexpr const char* HUNTER = "hunter";
  static const std::array<engine::Color, 10> SHIRT_COLORS;
  static const std::array<engine::Color, 9> PANTS_COLORS;
  static const std::array<engine::Color, 8> HUNTER_SHIRT_COLORS;
  static const std::array<engine::Color, 6> HUNTER_PANTS_COLORS;

  Zombie();
  ~Zombie() override;
  static void _bind_members(engine::ClassInfo& info);
  void _ready() override;
  void _exit_tree() override;
  void _process(double delta) override;
  void _physics_process(double delta) override;
  bool is_dead_creature() const override { return is_dead; }

  // What the spawn manager does on every peer: the scene (for either kind),
  // placed, named "Zombie_" and the id, owned by `authority`, added under
  // `container`; then its kind and id. Null when the scene is not registered.
  static Zombie* spawn(engine::Node* container, const std::string& id, const std::string& kind,
                       engine::Vector2 position, int authority);

  // --- exported settings ---
  double follow_distance = 180.0;
  double sprint_follow_distance = 230.0;
  bool chicken_chase_enabled = true;
  double chicken_detection_radius = 220.0;
  double chicken_bite_damage = 2.0;
  double chicken_attack_range = 45.0;
  double gunshot_alert_radius = 1000.0;
  double LOD_DISTANCE_0 = 110.0;
  double LOD_DISTANCE_1 = 400.0;
  int WALL_COLLISION_LAYER = 2;
  bool ALWAYS_COLLIDE_WITH_WALLS = true;
  double speed = 65.0;
  double speed_min = 65.0, speed_max = 95.0;
  double animation_speed_min = 1.0, animation_speed_max = 1.4;
  double random_move_interval_min = 5.0, random_move_interval_max = 8.0;
  double random_move_speed = 10.0;
  double fake_patrol_interval = 3.0;
  bool horde_mode_enabled = true;
  double horde_speed_variation = 0.2;
  double horde_update_interval = 0.5;
  double slow_down_duration = 0.4, slow_down_factor = 0.04;
  double min_blood_distance = 5, max_blood_distance = 20;
  engine::Vector2 blood_position_offset{0, -30};
  bool use_collision_for_position = true;
  double blood_offset_range = 5;
  int DEATH_BLOOD_SPLATS_MIN = 1, DEATH_BLOOD_SPLATS_MAX = 3;
  double DEATH_BLOOD_RADIUS = 30;
  static constexpr double KNOCKBACK_DECELERATION = 600.0;
  static constexpr double DEATH_SPLAT_INTERVAL = 0.05;
  double min_attack_delay = 1.0, max_attack_delay = 3.0;
  bool enable_debug = false;
  std::string zombie_type = "civil";
  engine::Array death_drops;

  // --- identity ---
  std::string zombie_id;
  std::string chunk_key;
  // --- life ---
  int health = 20;
  bool is_dead = false;
  bool _death_started = false;
  bool can_take_damage = true;
  // --- bite ---
  int damage = 10;
  double critical_hit_chance = 0.4;
  // Bodies of this peer's survivors in the attack area, in order of entry.
  std::vector<engine::Ref<engine::Node>> players_in_attack_range;
  bool attack_cooldown = true;
  bool chicken_attack_ready = true;
  int bites_sent = 0;
  // --- targets ---
  engine::Ref<engine::Node2D> target_player;
  engine::Ref<engine::Node> target_player_status;
  engine::Ref<engine::Node2D> _gunshot_target_override;
  double _gunshot_override_timer = 0;
  engine::Ref<engine::Node2D> _chicken_target_override;
  double _chicken_scan_timer = 0;
  bool _cached_is_sprinting = false;
  double _sprint_cache_timer = 0;
  // --- perception ---
  engine::Ref<engine::RayCast2D> ray_cast_2d;
  engine::Ref<VisionSystem> vision_system;
  bool is_raycast_hitting = false;
  double raycast_cooldown_timer = 3.5;
  bool can_see_player = false;
  double lost_sight_timer = 0;
  bool is_wall_blocking = false;
  double wall_block_timer = 0;
  bool _cached_should_chase = true;
  double _personal_raycast_interval = RAYCAST_UPDATE_INTERVAL;
  double raycast_update_timer = 0, raycast_chasing_timer = 0, chasing_last_lod0_check = 0;
  double _should_chase_cache_timer = 0;
  // --- state ---
  ZombieState current_state = ZombieState::PATROL;
  int64_t _state_sequence = 0;
  int64_t _client_state_sequence = -1;
  // --- level of detail ---
  LOD_Level current_lod = LOD_Level::LOD_0;
  double lod_update_timer = 0;
  bool _lod_updating = false;
  double _lod_update_cooldown = -1e9;
  int _tick_offset = 0;
  bool _is_on_screen = true;
  double _offscreen_accumulator = 0;
  // A push under way: the zombie's own, or one the authority sent.
  double _knockback_timer = 0, _remote_knockback_timer = 0;
  engine::Vector2 _knockback_velocity, _knockback_facing_dir{0, 1};
  struct PendingDeathSplat {
    engine::Vector2 pos, dir;
  };
  std::vector<PendingDeathSplat> _pending_death_splats;
  double _death_splat_timer = 0;
  int64_t _target_update_frames = -1;
  // --- movement ---
  double original_speed = 65.0;
  engine::Vector2 direction;
  double move_timer = 0, fake_patrol_timer = 0;
  engine::Vector2 fake_patrol_direction;
  double _chase_pressure = 0;
  int _flank_side = 0;
  double _flank_timer = 0;
  bool IA = false;
  engine::DrawList debug_drawing_;
  // --- horde ---
  engine::Vector2 _horde_steering;
  double horde_update_timer = 0;
  double horde_speed_multiplier = 1.0;
  engine::Vector2 _sep_last_result;
  double _sep_timer = 0;
  // --- animation ---
  std::string current_animation;
  bool current_flip = false;
  // --- replication ---
  double sync_timer = 0;
  double sync_interval = SYNC_INTERVAL_PATROL;
  bool _is_in_chase_sync = false;
  // A received sample: where, and this peer's clock at arrival.
  struct PositionSample {
    engine::Vector2 pos;
    double time = 0;
  };
  std::deque<PositionSample> _position_buffer;
  engine::Vector2 _smoothed_position;
  bool _smooth_initialized = false;
  engine::Vector2 _extrapolate_velocity;
  bool _has_initial_position = false;
  // --- sounds (their intervals drawn at start-up) ---
  double zombie_sound_timer = 0, zombie_sound_interval = 10.0;
  double zombie_growling_timer = 0, zombie_growling_interval = 5.0;
  double zombie_growling_chase_timer = 0, zombie_growling_chase_interval = 3.0;
  std::vector<engine::Ref<engine::Node>> splat_sounds, zombie_hit_sounds, zombie_rand_sounds;
  // --- clothes ---
  int _shirt_idx = -1, _pants_idx = -1;
  float _shirt_v = 0, _pants_v = 0;
  bool _colors_applied = false;
  // --- despawn ---
  bool _despawn_prevented = false;
  // The sound calls this peer took, by type (the developer's count).
  std::map<std::string, int> sounds_heard;

  engine::Signal<> died;
  // A zombie whose spawner hears its `died` leaves through it: the death
  // (on every peer, once it has played) and the despawn (on the authority)
  // raise `died` instead of going to the "zombie_container".
  virtual bool leaves_by_signal() const { return false; }

  // --- data, kinds, clothes (zombie.cpp) ---
  void setup_zombie_type(const std::string& kind);
  void set_zombie_id(const std::string& id);
  const std::string& get_zombie_id() const { return zombie_id; }
  ZombieState get_current_state() const { return current_state; }
  bool is_chasing() const { return current_state == ZombieState::CHASING_GLOBAL; }
  double get_closest_player_distance() const;
  bool is_hunter() const { return zombie_type == HUNTER; }
  // The chase ray's period of a zombie, 0.40 to 0.58 s by its tick offset.
  static double personal_raycast_interval(int tick_offset) {
    return RAYCAST_UPDATE_INTERVAL + double(tick_offset % 10) * 0.02;
  }
  // Chooses shirt and trousers (indices over the civil palettes, shades).
  void choose_clothes();
  // Tints `body` and `legs` from the kind's palettes; nothing until chosen.
  void apply_clothes();
  // The tint of a palette entry for the kind: index modulo its size, shaded.
  static engine::Color clothes_color(bool hunter, bool shirt, int index, float shade);
  void _on_screen_entered();
  void _on_screen_exited();
  // --- the layers (zombie_animation.cpp) ---
  static int _dir_to_octant(engine::Vector2 v) { return ZombieLook::octant(v); }
  void _apply_flip(bool flip);
  void _play_parts(const std::string& name);
  void _set_parts_speed(double factor);
  void _set_parts_visible(bool visible);
  void _walk_animation();
  void _update_fake_animation();
  void _update_animation_from_direction(engine::Vector2 v);
  double _get_chase_scale() const;
  engine::AnimatedSprite2D* layer(size_t i) const { return layers_[i].get(); }

  // --- targets and states (zombie_targets.cpp) ---
  void update_target_player();
  void _refresh_target_from_cache();
  // The chicken hunt of each processed tick.
  void _process_chicken_targeting(double step);
  void _poll_vision(double delta);
  void _update_wall_watch(double delta);
  void _update_sprint_cache(double delta);
  void _update_gunshot_override(double delta);
  // `LOD_1`: the staggered distance test that may start a chase.
  void _check_lod1_chase(double delta);
  // The adjusted chase distance: 230 while the target sprints, else 180.
  double adjusted_follow_distance() const;
  void _update_raycast(double adjusted_distance);
  bool _evaluate_chase_raycast();
  void _chase_upkeep(double step);
  void _transition_to_global_chasing();
  void _stop_chasing_return_patrol();
  // The bare end: state, blocking and lost-sight time only.
  void _bare_end_chase();
  bool target_is_dead() const;
  double distance_to_target() const;

  // --- movement (zombie_movement.cpp) ---
  void _process_patrol(double step);
  void _process_patrol_basic(double step);
  void _process_patrol_basic_simple(double step);
  void _process_chasing_global(double step);
  void _physics_process_chasing(double step);
  void _process_chasing_basic(double step);
  // How much of the heading the horde steering takes, by distance to the
  // target: near at full detail, far at the chase level.
  static double near_horde_weight(double distance);
  static double far_horde_weight(double distance);
  // --- levels of detail (zombie_lod.cpp) ---
  // The level for a distance to the nearest living survivor.
  static LOD_Level lod_for(bool chasing, double distance, double near = 110.0, double far = 400.0);
  // Chooses the level (at most every 0.08 s) and applies it when it changes.
  void _update_lod_system();
  void _apply_lod_settings();
  void _switch_collisions(bool on);
  // The per-frame level timer: every 0.1 s while the local sight sees the
  // zombie, else every 2 s, never during a push.
  void _level_timer(double delta);
  bool knockback_active() const;
  double now_seconds() const;

  // --- horde (zombie_horde.cpp) ---
  void _update_horde_variations();
  engine::Vector2 _calc_separation(double radius = 60.0, double force = 0.8);

  // --- hits, the push, the death (zombie_combat.cpp) ---
  // A hit, applied on every peer that gets it; the amount comes from the
  // attacker's survivor when none is named.
  void receive_damage(const std::string& attacker, double amount, engine::Vector2 hit_direction, bool unarmed);
  void _on_take_damage_cooldown_timeout();
  void _on_enemy_hitbox_area_entered(engine::Area2D* area);
  void apply_slowdown();
  // The authority's push against the zombie's own heading, replayed by the copies.
  void apply_knockback_rpc(double force, double duration);
  void _sync_knockback(engine::Vector2 start, engine::Vector2 velocity, double duration, engine::Vector2 facing,
                       int64_t sent_ms);
  // The death, once, as every peer runs it: the body stops, its areas go
  // off, blood and the splash come, the fall plays, the layers hide, the
  // host rolls the drops and the authority reports it.
  void rpc_die();
  void rpc_die_with_dir(engine::Vector2 death_direction, bool skip_blood_effects);
  engine::Vector2 calculate_blood_direction();
  engine::Vector2 calculate_blood_position(engine::Vector2 base);
  engine::Vector2 calculate_blood_position_with_direction(engine::Vector2 base, engine::Vector2 dir);
  void _drop_death_item();
  void _spawn_blood_splash(engine::Vector2 position, engine::Vector2 dir);

  // --- the bite (zombie_attack.cpp) ---
  void _on_attack_area_area_entered(engine::Area2D* area);
  void _on_attack_area_area_exited(engine::Area2D* area);
  void try_attack();
  void _on_attack_cooldown_timeout();
  void _attack_animation_direction();
  void _on_enemy_attack_animation_area_entered(engine::Area2D* area);
  void _process_chicken_attack(double step);
  void _attack_chicken(engine::Node2D* chicken);
  bool body_alive(const engine::Node* body) const;

  // --- sounds, the gunshot, colours, despawn (zombie_sounds.cpp) ---
  // The authority picks what sounds; every peer plays its own pick of it.
  void rpc_play_zombie_sound(const std::string& type);
  void _play_zombie_sound_local(const std::string& type);
  void rpc_play_zombie_rand(int64_t index);
  void _play_zombie_growling();
  void _play_zombie_growling_chase();
  void _play_zombie_sound();
  // A shot the host heard: a patrolling zombie that sees the shooter chases
  // it for 15 s.
  void alert_to_gunshot(const std::string& shooter, engine::Vector2 shot_position);
  // A house alarm went off at `where`: a patrolling zombie that hears it
  // (its authority decides) walks there at its patrol pace, then wanders on.
  void _on_alarm_triggered(engine::Vector2 where);
  void _sync_clothes_color(int64_t shirt, int64_t pants, double shirt_v, double pants_v, const std::string& kind);
  void sync_colors_to_peer(int64_t peer);
  void ensure_colors_initialized();
  // Colours from the id alone, the same on every peer.
  void seeded_clothes();
  void _on_despawn_check_timeout();
  void rpc_cancel_despawn();
  void _cancel_despawn_permanently();
  void toggle_disabled();
  // --- the debug view (with `enable_debug`, not at LOD_2) ---
  // Rebuilds the drawing from the zombie's state now; the per-frame step
  // does it every frame while the view is on.
  void force_debug_update();
  void _draw(engine::DrawList& list) const override;
  const engine::DrawList& debug_drawing() const { return debug_drawing_; }

  // --- the position stream (zombie_network.cpp) ---
  // The authority's sample, out with the target service's stream.
  void _send_position_sample();
  // The host's chase-start fix to the other peers.
  void send_chase_snap(engine::Vector2 position, int64_t sequence);
  // A sample from the authority (through the stream), on the other peers.
  void _sync_position(engine::Vector2 position);
  void _rpc_snap_to_position(engine::Vector2 position, int64_t sequence);
  // Where a copy is shown this frame.
  void _interpolate_movement(double delta);
  // Puts a copy somewhere without touching its buffer (tests).
  void place_copy_for_test(engine::Vector2 position) {
    set_global_position(position);
    _smoothed_position = position;
  }
  int chase_snaps_sent() const { return chase_snaps_sent_; }

  ZombieManager* manager() const;

 private:
  void physics_step(double step);
  void place_copy(engine::Vector2 position);
  void chase_step_full_detail(double step);
  void move_and_face(double step);
  void send_step(double step);
  // The trigger areas, by what they are for.
  enum Area { ATTACK_AREA, PANIC_AREA, ENEMY_HITBOX, ENEMY_ATTACK_ANIMATION, BULLET_HITBOX, AREA_COUNT };
  static constexpr std::array<const char*, AREA_COUNT> AREA_NAMES = {"attack_area", "panic_area", "enemy_hitbox",
                                                                     "enemy_attack_animation", "bullet_hitbox"};
  void set_area_shape(Area area, bool on);
  void disable_ray();
  void aim_ray(bool update_now);
  engine::Node* ray_hit() const;
  VisionSystem* local_vision();
  void flip_flank(double step);
  void grow_pressure(double step);
  void _die(engine::Vector2 death_direction, bool skip_blood_effects);
  engine::Routine<> finish_death();
  engine::Routine<> slow_down();
  engine::Routine<> chicken_bite_rest();
  engine::Routine<> splash_next_frame(engine::Vector2 death_direction);
  // One pending death decal each 0.05 s; true while any wait.
  bool drain_death_splats(double delta);
  // The push's step (either side); false when no push runs.
  bool push_step(double step);
  double push_elapsed(int sender) const;
  float shape_drop() const;
  engine::Camera2D* get_viewport_camera() const;
  std::shared_ptr<engine::AudioStream> sound_stream(const std::string& holder) const;
  bool play_on(const char* player_name, const std::vector<std::shared_ptr<engine::AudioStream>>& candidates);
  bool growl_free() const;
  // The random voice and the growls of a per-frame step.
  void sound_step(double delta, bool chase_offset);
  void patrol_growl_step(double delta);
  void send_colors(int peer);

  std::array<engine::Ref<engine::AnimatedSprite2D>, 3> layers_;
  std::array<engine::Ref<engine::Area2D>, AREA_COUNT> areas_;
  ZombieLook::Layers present_layers() const;
  mutable engine::Ref<ZombieManager> manager_;
  int chase_snaps_sent_ = 0;
};

}  // namespace game
