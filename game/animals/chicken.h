#pragma once

#include <array>
#include <deque>
#include <memory>
#include <string>

#include "engine/core/routine.h"
#include "engine/core/variant.h"
#include "engine/physics/character_body_2d.h"
#include "game/core/mortal.h"

namespace engine {
class AnimatedSprite2D;
class Area2D;
class AudioStreamPlayer2D;
class Timer;
}  // namespace engine

namespace game {

// The match's animal, made from "animals/chicken/scenes/chicken_white". Its
// authority (the host) runs it: it wanders, flees survivors and zombies
// that come near or a shot nearby, takes hits, dies, drops a raw drumstick
// and reports its death; it sends its position and animation, which every
// other peer shows 0.1 s behind.
//
// One class over chicken.cpp (data, identity, start-up, wandering, threats
// and flight), chicken_network.cpp (the stream, hits, the death, sounds) and
// chicken_scene.cpp (the scene).
class Chicken : public engine::CharacterBody2D, public Mortal {
  HT_OBJECT(Chicken, engine::CharacterBody2D)
 public:
  static constexpr const char* SCENE = "animals/chicken/scenes/chicken_white";
  static constexpr const char* SPRITES = "animals/chicken/sprites/chicken_white.sprites.json";
  static constexpr float WALK_SPEED = 15.0f;
  static constexpr float RUN_SPEED = 70.0f;
  static constexpr double ANIM_SPEED_WALK = 1.0;
  static constexpr double ANIM_SPEED_RUN = 2.0;
  static constexpr double FLEE_SCAN_INTERVAL = 0.4;
  static constexpr float EXTRA_FLEE_DISTANCE = 400.0f;
  static constexpr float GUNSHOT_FLEE_DISTANCE = 800.0f;
  static constexpr double STATE_SYNC_INTERVAL = 0.2;
  static constexpr size_t MAX_BUFFER_SIZE = 10;
  static constexpr double INTERPOLATION_DELAY = 0.1;
  static constexpr double SAMPLE_MAX_AGE = 1.0;
  static constexpr double DAMAGE_COOLDOWN = 0.3;
  static constexpr double DEATH_HIDE_DELAY = 5.0;
  // What a hit may carry: anything else is refused or clamped.
  static constexpr double MAX_HIT = 1000.0;
  static constexpr size_t MAX_ATTACKER_NAME = 32;
  enum class State { IDLE, WALK, RUN };
  struct Direction {
    const char* key;
    const char* suffix;
    bool mirrored;
    engine::Vector2 vector;
  };
  // By sector, 45 degrees each from +x toward +y; the two upward diagonals
  // are read as "up".
  static const std::array<Direction, 8> direction_map;
  static constexpr std::array<const char*, 8> direction_keys = {"right", "down_right", "down", "down_left",
                                                                "left",  "up_left",    "up",   "up_right"};

  Chicken();
  ~Chicken() override;
  static void _bind_members(engine::ClassInfo& info);
  void _ready() override;
  void _exit_tree() override;
  void _physics_process(double delta) override;
  bool is_dead_creature() const override { return is_dead; }

  // What the spawn manager does on every peer: the scene, placed, named
  // "Chicken_" and the id, owned by `authority`, its id and chunk key set
  // before it enters the tree, `is_mine` on the peer that spawned it, added
  // under `container`. Null when the scene is not registered.
  static Chicken* spawn(engine::Node* container, const std::string& id, const std::string& chunk_key,
                        engine::Vector2 position, int authority, bool is_mine);

  // --- settings ---
  double flee_detection_radius = 150.0;
  double gunshot_alert_radius = 2200.0;
  engine::Array death_drops;

  // --- behaviour ---
  State state = State::IDLE;
  engine::Ref<engine::Node2D> player_ref;
  engine::Vector2 current_direction;
  bool is_extra_flee = false;
  bool _fleeing_from_gunshot = false;
  double _flee_scan_timer = 0;
  // --- life ---
  int health = 10;
  bool is_dead = false;
  bool can_take_damage = true;
  bool _death_started = false;
  // --- identity ---
  std::string chicken_id, chunk_key;
  bool is_mine = false;
  // --- stream ---
  double sync_timer = 0, sync_interval = 0.15;
  double _state_sync_timer = 0;
  struct Sample {
    engine::Vector2 position;
    double time = 0;
  };
  std::deque<Sample> _position_buffer;
  bool _has_initial_position = false;
  // --- sounds ---
  double chicken_sound_timer = 0, chicken_sound_interval = 4.0;

  void set_chicken_id(const std::string& id) { chicken_id = id; }
  const std::string& get_chicken_id() const { return chicken_id; }
  void set_chunk_key(const std::string& key) { chunk_key = key; }
  const std::string& get_chunk_key() const { return chunk_key; }
  void set_is_mine(bool mine) { is_mine = mine; }
  bool get_is_mine() const { return is_mine; }

  // --- wandering, threats, flight (chicken.cpp) ---
  // The key of the sector nearest the vector's direction (zero: "right"),
  // the upward diagonals taken as "up".
  static const char* _vector_to_direction_key(engine::Vector2 v);
  static const Direction& direction(const char* key);
  engine::Node2D* _find_nearest_threat() const;
  void _change_to_random_state();
  void _stop_running();
  void _on_timer_timeout();
  void _on_player_detection_body_entered(engine::Node* body);
  void _on_player_detection_body_exited(engine::Node* body);
  void alert_to_gunshot(const std::string& shooter_name, engine::Vector2 shooter_pos);

  // --- the stream, hits, the death, sounds (chicken_network.cpp) ---
  void _rpc_sync_position(engine::Vector2 position);
  void _rpc_sync_state(int64_t state, const std::string& animation, bool mirrored);
  void receive_damage(const std::string& attacker, double amount, engine::Vector2 direction, bool unarmed);
  void rpc_die();
  void rpc_play_chicken_sound(int64_t index);
  void _on_chicken_hitbox_area_entered(engine::Area2D* area);
  void _on_take_damage_cooldown_timeout();
  // What a hit area that reached `target` carries: only areas in "damage"
  // or "player_attack" hit; the amount is their "damage_amount" (else 0),
  // the attacker their "owner_name" or else the first survivor body above
  // them, and the direction runs from there to the target. False for any
  // other area.
  struct AreaHit {
    std::string attacker;
    double amount = 0;
    engine::Vector2 direction;
  };
  static bool hit_from_area(const engine::Node2D* target, const engine::Area2D* area, AreaHit& hit);
  // A copy's place at this moment from the samples; false with none.
  bool _interpolate_position();
  // The local clock the samples are stamped with, in seconds.
  double local_time() const;

  engine::AnimatedSprite2D* sprite() const { return sprite_.get(); }
  engine::Timer* wander_timer() const { return wander_timer_.get(); }

 private:
  void play(const char* prefix, const Direction& d, double speed);
  void restart_wander_timer();
  void start_running(engine::Node2D* threat);
  void flight_step();
  void send_step(double step);
  void cluck_step(double step);
  // Runs the authority's side once this peer has become it.
  void take_over();
  engine::Routine<> lift_cooldown_then_check();
  engine::Routine<> finish_death();
  void check_death();
  // The scene's children, looked up once.
  engine::Ref<engine::AnimatedSprite2D> sprite_;
  engine::Ref<engine::Timer> wander_timer_, damage_cooldown_;
  engine::Ref<engine::Area2D> detection_;
  engine::Ref<engine::AudioStreamPlayer2D> voice_;
  int authority_seen_ = 0;
  bool flight_ended_this_step_ = false;
};

}  // namespace game
