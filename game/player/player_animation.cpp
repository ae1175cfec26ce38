// The owner's animation step over the survivor's animator: direction to
// animation name, the walk, run and idle choice at its speed, the flip and
// attack speeds of the layers, and the camera's follow speed.
#include <cmath>

#include "engine/canvas/animated_sprite_2d.h"
#include "engine/canvas/camera_2d.h"
#include "game/player/player.h"
#include "game/player/player_body.h"

namespace game {
using namespace engine;

namespace {
const std::string DEATH_DOWN = "death_down";
}  // namespace

// The present motion wins, then the last non-zero one, then a plain unflipped "down", so
// base_for_motion is not asked here about a zero vector, which has no direction.
Player::BaseAndFlip Player::get_base_animation_and_flip(Vector2 motion) const {
  if (motion.length_squared() > 0) return base_for_motion(motion);
  if (previous_motion.length_squared() > 0) return base_for_motion(previous_motion);
  return {"down", false};
}

// Zero motion gives an empty string, which is not an animation name, so a caller has to test for
// it. The flip from base_for_motion is dropped here and must be fetched separately.
std::string Player::get_walk_animation(Vector2 motion) const {
  if (motion.length_squared() == 0) return {};
  return std::string("walk_") + base_for_motion(motion).anim_base;
}

std::string Player::get_run_animation(Vector2 motion) const {
  if (motion.length_squared() == 0) return {};
  return std::string("run_") + base_for_motion(motion).anim_base;
}

std::string Player::get_idle_animation() const { return animator_.idle_animation(previous_motion); }

// A zero direction falls back to the last motion and then to (0, 1), so unlike the walk and run
// names this one is never empty.
std::string Player::get_shotgun_attack_animation(Vector2 direction) const {
  if (direction.length_squared() == 0)
    direction = previous_motion.length_squared() > 0 ? previous_motion : Vector2(0, 1);
  return std::string("rifle_") + base_for_motion(direction).anim_base;
}

void Player::play_parts_animation(const std::string& name, bool) { animator_.play_all(name); }

// The limits are strict: stamina of exactly 30 gives 0.6, 50 gives 0.8 and 70 gives the full 1.0.
// With stamina 45 and a multiplier of 1.5 the result is 0.6 * 1.5 = 0.9.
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
  // While one of these actions runs, the layers keep the animation and speed it gave them.
  // previous_motion is not updated either, so the remembered facing holds until the action ends.
  if (attack_ip || charge_state != ChargeState::NONE || is_pumping) return;
  if (!player_alive) {
    // The flag lets the death animation start once; later steps leave the layers alone. It has to
    // be cleared elsewhere before another death can play.
    if (!death_animation_played) {
      play_parts_animation(DEATH_DOWN, false);
      death_animation_played = true;
    }
    return;
  }
  bool moving = motion.length_squared() > 0;
  // This must come before _compute_animation_state, which reads previous_motion through
  // animation_motion. Zero motion is not stored, so a survivor who stops keeps facing the last way
  // walked.
  if (moving) previous_motion = motion;
  // A standing survivor idles at walking pace even with sprint held.
  bool sprinting = moving && sprint_held() && !is_consuming;
  // The names come from the body's velocity, while the playback speed below follows the motion
  // argument.
  AnimationState state = _compute_animation_state();
  float playback = (sprinting ? run_animation_speed : walk_animation_speed) * get_tired_animation_speed();
  _paint_body_parts(state.new_animation, state.body_animation, state.flip, playback);
}

// Without a body the velocity is zero, which the animator treats as standing, so the facing then
// comes from previous_motion.
PlayerAnimator::Motion Player::animation_motion() const {
  PlayerAnimator::Motion m;
  m.velocity = player_body ? player_body->get_velocity() : Vector2();
  m.previous_motion = previous_motion;
  m.sprint_held = sprint_held();
  m.consuming = is_consuming;
  m.shotgun = is_shotgun_equipped;
  m.hammer = is_hammer_equipped;
  return m;
}

Player::AnimationState Player::_compute_animation_state() const { return animator_.compute(animation_motion()); }

void Player::_paint_body_parts(const std::string& new_animation, const std::string& body_animation, bool flip,
                               float playback) {
  animator_.paint({new_animation, body_animation, flip}, is_shotgun_equipped, is_hammer_equipped, playback);
  // paint sets the flip on the layers directly. The owner records it here so that the early return
  // in set_current_flip compares against what is shown.
  if (is_owner()) current_flip_ = flip;
}

std::string Player::_get_current_body_animation() const {
  return PlayerAnimator::body_animation(animation_motion());
}

void Player::_apply_synced_animation(const std::string& anim, int frame) { animator_.apply_synced(anim, frame); }

void Player::set_current_flip(bool flip) {
  if (flip == current_flip_) return;
  current_flip_ = flip;
  for (int i = 0; i < LAYER_COUNT; ++i) {
    AnimatedSprite2D* l = layer(i);
    if (!l || (i == WEAPONS && !l->is_visible())) continue;
    l->set_flip_h(flip);
  }
}

// A negative base_speed selects attack_animation_speed; zero is taken as given and freezes the
// layers. The next paint with a positive speed overwrites this scale on the layers it covers,
// which update_animation puts off while attack_ip is set.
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
  // Sleeping or fainting outranks movement and eases the follow speed to zero.
  target_camera_smoothing = (sleeping || is_fainted) ? 0.0f
                            : moving                 ? camera_smoothing_when_moving
                                                     : camera_smoothing_when_stopped;
  // The speed moves by at most the transition speed times delta and snaps once within 0.001. From
  // 5 towards 0 at 10 per second, a step of 0.1 s gives 4.
  if (std::abs(current_camera_smoothing - target_camera_smoothing) > 0.001f)
    current_camera_smoothing = float(move_toward(current_camera_smoothing, target_camera_smoothing,
                                                 camera_smoothing_transition_speed * delta));
  else
    current_camera_smoothing = target_camera_smoothing;
  // At 0.1 or below, smoothing is switched off rather than run at a speed so low that the camera
  // would barely follow.
  if (current_camera_smoothing > 0.1f) {
    player_camera->set_position_smoothing_enabled(true);
    player_camera->set_position_smoothing_speed(current_camera_smoothing);
  } else {
    player_camera->set_position_smoothing_enabled(false);
  }
}

}  // namespace game
