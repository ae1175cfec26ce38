/*
 * Turns hits, bites and bleeding into lost health on the owner's copy and shows them to the peers
 * by remote calls. A hit or bite takes its health first, may open a wound through increase_bleed,
 * then wakes the survivor, refreshes the bar and records a death. A wound raises bleed and starts
 * bleed_timer, whose ticks drain blood and health until bleed is gone or the survivor is dead. The
 * wall decal and the tick's stains share blood_cooldown_timer, so a fresh wound holds the next
 * stains back.
 */
#include "game/player/player_wounds.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_stream_player.h"
#include "engine/audio/audio_stream_player_2d.h"
#include "engine/canvas/animated_sprite_2d.h"
#include "engine/canvas/camera_2d.h"
#include "engine/canvas/viewport.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/core/timer.h"
#include "engine/core/tween.h"
#include "engine/io/content.h"
#include "game/player/player.h"
#include "game/player/player_body.h"

namespace game {
using namespace engine;

namespace {
const char* sound_node(const std::string& type) {
  // A closed list: the type arrives by remote call, and a name outside it gives null, which
  // play_hit_sound treats as silence.
  if (type == "impact") return "Impact";
  if (type == "impact_bleed1") return "ImpactBleed1";
  if (type == "impact_bleed2") return "ImpactBleed2";
  if (type == "impact_punch") return "ImpactPunch";
  if (type == "swing") return "Swing";
  if (type == "fall_body") return "FallBody";
  return nullptr;
}
}  // namespace

bool PlayerWounds::roll(float chance) {
  SceneTree* tree = p_.get_tree();
  // Without a tree there is no random source and the roll counts as failed.
  return tree && tree->rng().randf() < double(chance);
}

void PlayerWounds::wake() {
  if (p_.is_fainted)
    p_.wake_up_from_shock_faint();
  else if (p_.sleeping)
    p_.wake_up_from_shock_sleep();
}

void PlayerWounds::take_damage(float amount, bool punch) {
  if (!p_.is_owner()) return;
  p_.health = std::max(p_.health - amount, 0.0f);
  p_.pain = std::clamp(p_.pain - amount * 0.5f, 0.0f, 100.0f);
  if (p_.drunk_value <= 20) p_.panic = std::clamp(p_.panic + amount * 0.5f, 0.0f, 120.0f);
  // Taken before a wound can cost its further 3 health, so it speaks for the hit alone. A survivor
  // already dead does not die a second time, since player_alive is false by then.
  const bool fatal = p_.health <= 0 && p_.player_alive;
  std::string sound = "impact";
  // A punch skips the wound roll altogether and has its own sound just for the killing blow; a
  // punch that is survived sounds like a plain impact.
  if (punch) {
    if (fatal) sound = "impact_punch";
  } else if (roll(p_.bleed_chance)) {
    // 20 is one full stack in bleed_tick, so a single wound is enough to start the drain.
    increase_bleed(20);
    sound = roll(0.5f) ? "impact_bleed1" : "impact_bleed2";
  }
  p_.rpc("rpc_play_hit_sound", sound);
  wake();
  p_.update_life_progress_bar();
  if (fatal) {
    p_.player_alive = false;
    p_._death_from_unarmed_punch = punch;
    print("{} morreu por dano de jogador", p_.get_player_name());
  }
  if (p_.debug_status)
    print("{} tomou {} de dano. Vida restante: {}", p_.get_player_name(), amount, p_.health);
}

void PlayerWounds::take_bite(float amount, bool critical) {
  if (!p_.is_owner()) return;
  p_.health = std::max(p_.health - amount, 0.0f);
  p_.pain = std::clamp(p_.pain - amount * 0.5f, 0.0f, 100.0f);
  // A normal bite frightens even the drunk.
  if (!critical || p_.drunk_value <= 20) p_.panic = std::clamp(p_.panic + amount * 0.5f, 0.0f, 120.0f);
  if (critical) {
    increase_bleed(20);
  } else {
    std::string sound = "impact";
    if (roll(p_.bleed_chance)) {
      increase_bleed(20);
      sound = roll(0.5f) ? "impact_bleed1" : "impact_bleed2";
    }
    p_.rpc("rpc_play_hit_sound", sound);
  }
  wake();
  p_.update_life_progress_bar();
  // Tested after increase_bleed, so the wound's 3 health counts towards the bite: health 12 with a
  // critical bite of 10 falls to 2, then to 0, and the death is put down to the zombie.
  if (p_.health <= 0 && p_.player_alive) {
    p_.player_alive = false;
    p_._death_from_zombie = true;
    // Clears the punch mark so that the two causes are not both set.
    p_._death_from_unarmed_punch = false;
  }
  // Goes out to the peers, but apply_slowdown acts on the owner's copy alone.
  if (critical) p_.rpc("rpc_apply_slowdown_effect", 3.0);
}

void PlayerWounds::increase_bleed(int amount) {
  if (!p_.is_owner()) return;
  // May bring health to 0 without touching player_alive; the death is left to the caller or to
  // check_vital_status.
  p_.health = std::max(p_.health - 3.0f, 0.0f);
  add_blood_hit();
  p_.bleed = std::min(p_.bleed + float(amount), 100.0f);
  print("Sangramento aumentado para: {}", p_.bleed);
  spawn_immediate_stain();
  Vector2 at = p_.player_body ? p_.player_body->get_global_position() : p_.get_global_position();
  p_.rpc("rpc_spawn_blood_splash", at, blood_direction());
  auto* timer = p_.get_node<Timer>("timers/bleed_timer");
  // A running timer is not restarted, so a second wound does not delay the tick that is already
  // due.
  if (timer && p_.bleed >= 20 && timer->is_stopped()) timer->start();
}

void PlayerWounds::bleed_tick() {
  if (!p_.is_owner()) return;
  auto* timer = p_.get_node<Timer>("timers/bleed_timer");
  // This is how bleeding ends: treatment just lowers bleed, and the next tick stops the timer.
  if (p_.bleed <= 0 || !p_.player_alive) {
    if (timer) timer->stop();
    return;
  }
  // One stack for each full 20, at most five: bleed 50 gives 2 and costs 1.0 blood and 0.4 health
  // a tick. Below 20 there are no stacks and no loss, but the timer goes on and stains still fall.
  const int stacks = std::clamp(int(p_.bleed / 20.0f), 0, 5);
  // Rounding to tenths after each step keeps float error from piling up over many ticks.
  auto one_decimal = [](float v) { return std::round(v * 10.0f) / 10.0f; };
  p_.set_blood(std::max(one_decimal(p_.get_blood() - 0.5f * float(stacks)), 0.0f));
  p_.health = std::max(one_decimal(p_.health - 0.2f * float(stacks)), 0.0f);
  // The cooldown counts down by the tick, so stains keep coming while the
  // survivor bleeds, not only on the first tick after a wound.
  if (p_.blood_cooldown_timer <= 0)
    spawn_bleed_blood(stacks);
  else
    p_.blood_cooldown_timer -= float(timer ? timer->get_wait_time() : 1.0);
  p_.update_life_progress_bar();
  if (p_.health <= 0) p_.player_alive = false;
}

Vector2 PlayerWounds::blood_direction() const {
  Vector2 velocity = p_.player_body ? p_.player_body->get_velocity() : Vector2();
  // A speed of 1 or less counts as standing, so the last motion decides then. No branch normalizes
  // a zero vector, and callers get a unit direction.
  if (velocity.length() > 1) return -velocity.normalized();
  if (p_.previous_motion.length_squared() > 0) return -p_.previous_motion.normalized();
  return Vector2(1, 0);
}

void PlayerWounds::add_blood_hit() {
  if (!p_.is_owner() || !p_.player_body) return;
  Vector2 dir = blood_direction();
  Vector2 at = p_.player_body->get_global_position() + dir * p_.BLOOD_WALL_MIN_DISTANCE + p_.BLOOD_WALL_POSITION_OFFSET;
  p_.rpc("rpc_add_blood_hit", at, dir);
  // Also holds back the stains of the bleeding tick, which wait for this timer to run down.
  p_.blood_cooldown_timer = p_.BLOOD_COOLDOWN;
}

Vector2 PlayerWounds::stain_spot() {
  // Neither the tree nor player_body is tested here: callers check the body first, and the
  // survivor has to be in the tree.
  RandomNumberGenerator& rng = p_.get_tree()->rng();
  Vector2 jitter(float(rng.randf_range(-10, 10)), float(rng.randf_range(-10, 10)));
  return p_.player_body->get_global_position() + p_.BLOOD_WALL_FLOOR_OFFSET + jitter;
}

void PlayerWounds::spawn_immediate_stain() {
  if (!p_.is_owner() || !p_.player_body) return;
  // Ignores the cooldown that add_blood_hit has just set, so a wound marks the floor at once.
  p_.rpc("rpc_add_blood_floor", stain_spot());
}

void PlayerWounds::spawn_bleed_blood(int stacks) {
  if (!p_.is_owner() || !p_.player_body || p_.blood_cooldown_timer > 0) return;
  // At least one stain and one step of cooldown, also below 20 bleeding.
  const int count = std::clamp(stacks, 1, 5);
  for (int i = 0; i < count; ++i) p_.rpc("rpc_add_blood_floor", stain_spot());
  // More stacks mean a shorter wait, down to 3 s: one stain waits 10 s, two wait 5 s, and four
  // would wait 2.5 s but get 3.
  p_.blood_cooldown_timer = std::max(3.0f, 10.0f / float(count));
}

void PlayerWounds::play_hit_sound(const std::string& type) {
  const char* name = sound_node(type);
  auto* from = name ? p_.get_node<AudioStreamPlayer>(std::string("sounds/") + name) : nullptr;
  auto* out = p_.player_body ? p_.player_body->get_node<AudioStreamPlayer2D>("audio_stream_player_2d") : nullptr;
  if (!from || !from->get_stream() || !out) return;
  // The nodes under "sounds" serve as a store of streams; the sound itself plays from the body's
  // 2D player, at the body's place in the world.
  out->set_stream(from->get_stream());
  out->play();
}

void PlayerWounds::spawn_splash(Vector2 pos, Vector2 dir) {
  if (!p_._is_player_visible_to_local()) return;
  SceneTree* tree = p_.get_tree();
  Node* parent = tree->get_first_node_in_group("world");
  if (!parent) parent = tree->get_current_scene();
  if (!parent) return;
  auto splash_node = tree->instantiate(SPLASH_SCENE);
  auto* splash = dynamic_cast<Node2D*>(splash_node.get());
  if (!splash) return;
  splash->set_modulate(p_.get_modulate());
  bool top = true;
  Viewport* view = Viewport::find(&p_);
  // Without a camera the splash counts as being in the upper half. In the lower half it sits 35
  // below the position instead of 27 and is flipped vertically.
  if (Camera2D* camera = view ? view->get_camera() : nullptr)
    top = pos.y <= camera->get_screen_center_position().y;
  splash->set_global_position(pos + Vector2(dir.x * 10, top ? 27.0f : 35.0f));
  if (auto* sprite = splash->get_node<AnimatedSprite2D>("AnimatedSprite2D")) {
    sprite->set_flip_h(dir.x > 0);
    sprite->set_flip_v(!top);
    sprite->set_frame(0);
    sprite->play();
  }
  // The parent takes ownership here, so the splash is set up through the raw pointers before this
  // line.
  parent->add_child_node(std::move(splash_node));
}

void PlayerWounds::apply_slowdown(double duration) {
  if (!p_.is_owner() || p_.is_dedicated_server()) return;
  // A second critical bite restarts the effect; left alive, the earlier tween would write the same
  // two fields against the new one.
  if (p_._slowdown_tween) p_._slowdown_tween->kill();
  p_.animation_speed_multiplier = 0.4f;
  p_.sprint = 0.5f;
  p_._slowdown_active = true;
  auto tween = p_.create_tween();
  Player* player = &p_;
  // Both values recover side by side; chain() then makes the callback wait for them, so
  // _slowdown_active falls when the recovery is complete.
  tween->set_parallel(true);
  tween->tween_method([player](const Variant& v) { player->animation_speed_multiplier = float(v.as_float(1.0)); },
                      Variant(0.4), Variant(1.0), duration);
  tween->tween_method([player](const Variant& v) { player->sprint = float(v.as_float(2.0)); }, Variant(0.5),
                      Variant(2.0), duration);
  tween->chain().tween_callback([player] { player->_slowdown_active = false; });
  p_._slowdown_tween = tween;
}

}  // namespace game
