// The ten sprite layers: direction to animation name, playing one name on
// every layer with fallbacks, the owner's walk, run and idle choice, and the
// camera's follow speed.
#include <cmath>

#include "engine/canvas/animated_sprite_2d.h"
#include "engine/canvas/camera_2d.h"
#include "game/player/player.h"
#include "game/player/player_body.h"

namespace game {
using namespace engine;

namespace {
const std::string IDLE_DOWN = "idle_down";
const std::string DEATH_DOWN = "death_down";

// Plays `name` where the layer has it, else "idle_down" where it has that,
// else leaves the layer as it is.
void play_with_fallback(const Player& p, int index, const std::string& name) {
  AnimatedSprite2D* l = p.layer(index);
  if (!l || !l->get_sprite_frames()) return;
  if (p.has_anim(index, name))
    l->play(name);
  else if (p.has_anim(index, IDLE_DOWN))
    l->play(IDLE_DOWN);
}
}  // namespace

Player::BaseAndFlip Player::base_for_motion(Vector2 motion) {
  double deg = rad_to_deg(std::atan2(double(motion.y), double(motion.x)));
  if (deg < 0) deg += 360.0;
  // Vectors built at a sector bound come back a hair off it; the bound
  // belongs to the sector that starts there.
  deg = std::round(deg * 1000.0) / 1000.0;
  if (deg >= 337.5 || deg < 22.5) return {"right", false};
  if (deg < 67.5) return {"down_right", false};
  if (deg < 112.5) return {"down", false};
  if (deg < 157.5) return {"down_right", true};
  if (deg < 202.5) return {"right", true};
  if (deg < 247.5) return {"up_right", true};
  if (deg < 292.5) return {"up", false};
  return {"up_right", false};
}

Player::BaseAndFlip Player::get_base_animation_and_flip(Vector2 motion) const {
  if (motion.length_squared() > 0) return base_for_motion(motion);
  if (previous_motion.length_squared() > 0) return base_for_motion(previous_motion);
  return {"down", false};
}

std::string Player::get_walk_animation(Vector2 motion) const {
  if (motion.length_squared() == 0) return {};
  return std::string("walk_") + base_for_motion(motion).anim_base;
}

std::string Player::get_run_animation(Vector2 motion) const {
  if (motion.length_squared() == 0) return {};
  return std::string("run_") + base_for_motion(motion).anim_base;
}

std::string Player::get_idle_animation() const {
  if (previous_motion.length_squared() == 0) return IDLE_DOWN;
  std::string name = std::string("idle_") + base_for_motion(previous_motion).anim_base;
  return has_anim(BODY, name) ? name : IDLE_DOWN;
}

std::string Player::get_shotgun_attack_animation(Vector2 direction) const {
  if (direction.length_squared() == 0)
    direction = previous_motion.length_squared() > 0 ? previous_motion : Vector2(0, 1);
  return std::string("rifle_") + base_for_motion(direction).anim_base;
}

void Player::play_parts_animation(const std::string& name, bool) {
  if (!has_anim(BODY, name) && !has_anim(BODY, IDLE_DOWN)) return;
  for (int i = 0; i < LAYER_COUNT; ++i) {
    AnimatedSprite2D* l = layer(i);
    if (!l || !l->get_sprite_frames()) continue;
    if ((i == WEAPONS || i == BACKPACK_WEAPON) && !l->is_visible()) continue;
    play_with_fallback(*this, i, name);
  }
}

float Player::get_tired_animation_speed() const {
  float f = 1.0f;
  if (stamina < 30)
    f = 0.4f;
  else if (stamina < 50)
    f = 0.6f;
  else if (stamina < 70)
    f = 0.8f;
  return f * animation_speed_multiplier;
}

void Player::update_animation(Vector2 motion, float) {
  if (attack_ip || charge_state != ChargeState::NONE || is_pumping) return;
  if (!player_alive) {
    if (!death_animation_played) {
      play_parts_animation(DEATH_DOWN, false);
      death_animation_played = true;
    }
    return;
  }
  bool moving = motion.length_squared() > 0;
  if (moving) previous_motion = motion;
  // A standing survivor idles at walking pace even with sprint held.
  bool sprinting = moving && sprint_held() && !is_consuming;
  AnimationState state = _compute_animation_state();
  float playback = (sprinting ? run_animation_speed : walk_animation_speed) * get_tired_animation_speed();
  _paint_body_parts(state.new_animation, state.body_animation, state.flip, playback);
}

Player::AnimationState Player::_compute_animation_state() const {
  AnimationState s;
  Vector2 velocity = player_body ? player_body->get_velocity() : Vector2();
  bool moving = velocity.length_squared() > 0;
  bool sprinting = moving && sprint_held() && !is_consuming;
  if (moving) {
    s.new_animation = sprinting ? get_run_animation(velocity) : get_walk_animation(velocity);
    s.flip = base_for_motion(velocity).flip;
  } else {
    s.new_animation = get_idle_animation();
    s.flip = previous_motion.length_squared() > 0 && base_for_motion(previous_motion).flip;
  }
  if (!has_anim(BODY, s.new_animation)) s.new_animation = IDLE_DOWN;
  s.body_animation = s.new_animation;
  AnimatedSprite2D* weapons = layer(WEAPONS);
  if (is_shotgun_equipped && weapons && weapons->get_sprite_frames()) {
    Vector2 facing = moving ? velocity : previous_motion;
    const char* kind = !moving ? "rifle_idle_" : (sprinting ? "rifle_run_" : "rifle_walk_");
    std::string rifle =
        std::string(kind) + base_for_motion(facing.length_squared() > 0 ? facing : Vector2(0, 1)).anim_base;
    if (has_anim(BODY, rifle)) s.body_animation = rifle;
  }
  return s;
}

void Player::_paint_body_parts(const std::string& new_animation, const std::string& body_animation, bool flip,
                               float playback) {
  if (playback > 0)
    for (int i = 0; i < WEAPONS; ++i)
      if (AnimatedSprite2D* l = layer(i)) l->set_speed_scale(playback);
  for (int i : {int(LEGS), int(HEAD), int(HAIR), int(HEAD_OVERLAY), int(SHOES)})
    play_with_fallback(*this, i, new_animation);
  play_with_fallback(*this, BODY, body_animation);
  for (int i : {int(HANDS), int(BACKPACK), int(BACKPACK_WEAPON)})
    play_with_fallback(*this, i,
                       is_shotgun_equipped && has_anim(i, body_animation) ? body_animation : new_animation);
  for (int i = 0; i < WEAPONS; ++i)
    if (AnimatedSprite2D* l = layer(i)) l->set_flip_h(flip);
  if (is_owner()) current_flip_ = flip;
  AnimatedSprite2D* weapons = layer(WEAPONS);
  if (weapons && weapons->is_visible() && (is_hammer_equipped || is_shotgun_equipped)) {
    const std::string& name =
        is_shotgun_equipped && has_anim(WEAPONS, body_animation) ? body_animation : new_animation;
    play_with_fallback(*this, WEAPONS, name);
    if (playback > 0) weapons->set_speed_scale(playback);
    weapons->set_flip_h(flip);
  }
}

void Player::set_current_flip(bool flip) {
  if (flip == current_flip_) return;
  current_flip_ = flip;
  for (int i = 0; i < LAYER_COUNT; ++i) {
    AnimatedSprite2D* l = layer(i);
    if (!l || (i == WEAPONS && !l->is_visible())) continue;
    l->set_flip_h(flip);
  }
}

void Player::apply_attack_speed(float factor, float base_speed) {
  float base = base_speed < 0 ? attack_animation_speed : base_speed;
  for (int i = 0; i < LAYER_COUNT; ++i) {
    AnimatedSprite2D* l = layer(i);
    if (!l || (i == WEAPONS && !l->is_visible())) continue;
    l->set_speed_scale(base * factor);
  }
}

void Player::_update_camera_smoothing(double delta) {
  if (!is_owner() || !player_camera) return;
  bool moving = player_body && player_body->get_velocity().length_squared() > 0;
  target_camera_smoothing = (sleeping || is_fainted) ? 0.0f
                            : moving                 ? camera_smoothing_when_moving
                                                     : camera_smoothing_when_stopped;
  if (std::abs(current_camera_smoothing - target_camera_smoothing) > 0.001f)
    current_camera_smoothing = float(move_toward(current_camera_smoothing, target_camera_smoothing,
                                                 camera_smoothing_transition_speed * delta));
  else
    current_camera_smoothing = target_camera_smoothing;
  if (current_camera_smoothing > 0.1f) {
    player_camera->set_position_smoothing_enabled(true);
    player_camera->set_position_smoothing_speed(current_camera_smoothing);
  } else {
    player_camera->set_position_smoothing_enabled(false);
  }
}

}  // namespace game
