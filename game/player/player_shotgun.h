#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "engine/core/math.h"
#include "engine/core/object_id.h"
#include "engine/core/routine.h"

namespace engine {
class Node;
class RayCast2D;
class Tween;
}  // namespace engine

namespace game {

class Player;

// The survivor's shotgun: the same attack press pumps (a release within
// 0.2 s) or fires (later). A shot is decided on the shooter's own peer: a
// point-blank blast, then the pellets, each through up to five bear traps
// (sprung on every peer); damage falls from 110 at the muzzle to 50 at the
// end of the range. It uses a shell, flashes the muzzle in the dark, plays
// everywhere and has the host send the zombies and chickens within 600
// toward the shooter. The hand slot keeps the shells, the cocked state and
// the pending casing; the `Player` holds one of these and forwards its
// calls here.
class PlayerShotgun {
 public:
  static constexpr double SHORT_PRESS_TIME = 0.2;
  static constexpr double FULL_CHARGE_TIME = 0.2;
  static constexpr double PUMP_TIME = 0.5;
  static constexpr float MIN_DAMAGE = 50.0f;
  static constexpr float BLAST_RANGE = 40.0f;
  static constexpr float BLAST_DOT = 0.5f;
  static constexpr int64_t HIT_BLEED = 20;
  static constexpr int MAX_TRAPS_PASSED = 5;
  static constexpr float FLASH_BRIGHTNESS = 0.6f;
  static constexpr engine::Vector2 MUZZLE_OFFSET{0, 23};
  // Pellet rays meet hit areas (layer 4) and solid tiles (layer 8).
  static constexpr uint32_t BULLET_RAY_MASK = (1u << 3) | (1u << 7);

  // Tuning (a scene may override each).
  int shotgun_pellet_count = 1;
  float shotgun_range = 500.0f;
  float shotgun_damage = 110.0f;
  float gunshot_zombie_search_radius = 600.0f;

  struct ShotgunTargetResult {
    bool hit = false;
    engine::Vector2 position;
    engine::Node* collider = nullptr;
  };
  // What the last shot did, for the developer's log and the tests.
  struct ShotReport {
    int zombie_hits = 0, survivor_hits = 0, traps_sprung = 0, alerts_sent = 0;
    float last_damage = 0;
    engine::Node* blast_target = nullptr;
  };

  explicit PlayerShotgun(Player& player) : p_(player) {}

  // Start-up: the bullet ray never meets the survivor's own body and hit areas.
  void setup();

  // --- the press (owner only) ---
  void start_charge_shotgun();
  void release_charge_shotgun();
  // The press held: frame 0 of "rifle_" toward the charge direction.
  void update_charge_animation_shotgun();
  // The aiming ray, every fixed-rate step of a held press.
  void update_aim_raycast(double delta);

  // --- pump and shot ---
  void perform_shotgun_pump();
  bool pumping_routine_running() const { return pump_serial_ != 0; }
  // The live shot, at the release.
  void perform_charged_shotgun_raycast();
  std::set<engine::ObjectID> try_hit_by_proximity_shotgun(engine::Vector2 direction, engine::Vector2 muzzle);
  float calculate_shotgun_damage_by_distance(engine::Vector2 muzzle, engine::Vector2 position) const;
  static engine::Node* find_damageable_node(engine::Node* node);
  void perform_attack_shotgun(const std::string& name, float speed);
  float get_dynamic_shotgun_spread() const;
  ShotgunTargetResult find_shotgun_target(engine::Vector2 direction, engine::Vector2 origin);
  static engine::Node* get_bear_trap_from_collider(engine::Node* collider);
  void activate_bear_trap_from_bullet(engine::Node* trap);
  const ShotReport& last_shot() const { return report_; }

  // --- sounds and the flash (every peer but a dedicated server) ---
  void play_fire();
  void play_pump(int64_t variant);
  void play_reload(int64_t variant);
  void play_unloaded();
  void trigger_fire_flash();
  bool is_dark_enough_for_flash() const;
  void update_fire_light();
  // The name of the sound a pump or reload variant plays ("" for none).
  static const char* pump_sound(int64_t variant);
  static const char* reload_sound(int64_t variant);
  int flashes() const { return flashes_; }

  // --- the gunshot alert ---
  void alert_nearby_zombies_to_gunshot();
  // On the host (or a dedicated server): every living member of "zombie"
  // within the search radius hears the shot. Returns how many were told.
  int do_alert_zombies(const std::string& shooter_name, engine::Vector2 shooter_pos);
  // A client's alert as it reaches the host; the name must be the sender's.
  void server_alert_zombies_to_gunshot(const std::string& shooter_name, engine::Vector2 shooter_pos);
  bool is_host_or_server() const;

  void end_shot_animation(uint64_t serial);
  void end_pump(uint64_t serial);
  // Death and respawn end a pump or a shot animation that still waits.
  void cancel();

  float aim_wobble_angle = 0;
  double aim_wobble_timer = 0;

 private:
  engine::RayCast2D* bullet_ray() const;
  engine::Node* hand() const;
  engine::Vector2 shot_direction() const;
  engine::Vector2 body_position() const;
  void damage_target(engine::Node* target, float amount, engine::Vector2 dir);
  void drop_wasted_shell();

  Player& p_;
  ShotReport report_;
  std::shared_ptr<engine::Tween> flash_tween_;
  uint64_t shot_serial_ = 0, pump_serial_ = 0, next_serial_ = 0;
  int flashes_ = 0;
};

}  // namespace game
