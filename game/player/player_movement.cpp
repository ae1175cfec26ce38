// The owner's fixed-rate step: movement on the isometric plane, then the
// per-step status work in its fixed order.
#include <cmath>

#include "engine/canvas/point_light_2d.h"
#include "engine/core/log.h"
#include "engine/core/timer.h"
#include "engine/input/input.h"
#include "engine/physics/area_2d.h"
#include "engine/ui/progress_bar.h"
#include "game/player/player.h"
#include "game/player/player_body.h"

namespace game {
using namespace engine;

void Player::_physics_process(double delta) {
  // A server copy takes its own path and does not reach the sending code below.
  if (server_copy_) {
    _physics_server(delta);
    return;
  }
  _physics_client(delta);
  // The other peers draw this survivor from the owner's stream.
  if (is_owner() && ++steps_since_sync_ >= sync_interval_steps) {
    steps_since_sync_ = 0;
    send_body_state();
  }
}

void Player::_physics_client(double delta) {
  if (!is_owner()) return;
  // Not alive but not yet dead means the death is still to be carried out, so the step does that
  // and nothing else.
  if (!player_alive && !is_dead) {
    player_die();
    return;
  }
  if (is_dead) return;
  // A sleeper is held still, and panic, vital checks and damage are not updated while asleep.
  if (sleeping) {
    if (player_body) {
      player_body->set_velocity(Vector2());
      player_body->move_and_slide();
    }
    return;
  }
  player_movement(delta, get_adjusted_speed());
  _update_damage_calculations();
  update_panic(delta);
  check_vital_status();
  // Comes after the movement so that the ray can follow the velocity set in this step.
  update_meele_raycast_direction();
}

void Player::_physics_server(double delta) {
  // A dedicated server holds only other peers' survivors, so this acts only
  // if one of them were ever given to it.
  if (!is_owner()) return;
  if (!player_alive && !is_dead) {
    player_die();
    return;
  }
  if (is_dead || sleeping) return;
  _update_damage_calculations();
  update_panic(delta);
  check_vital_status();
}

float Player::get_adjusted_speed() const {
  // Each threshold passed costs a tenth of the speed: a weight of 45 passes two and leaves 0.8.
  // Above 80 the factor stays at 0.6.
  int n = int(weight > 20) + int(weight > 40) + int(weight > 60) + int(weight > 80);
  return speed * (1.0f - 0.1f * float(n));
}

float Player::stamina_speed_factor(float s) {
  if (s <= 30) return 0.4f;
  if (s <= 50) return 0.6f;
  if (s <= 70) return 0.85f;
  if (s <= 90) return 0.95f;
  return 1.0f;
}

// Right (1, 0) becomes (1, 0.5) and down (0, 1) becomes (-1, 0.5). The result can be longer than
// 1, so callers must normalize or limit it.
Vector2 Player::isometric_direction(float x, float y) { return Vector2(x - y, (x + y) * 0.5f); }

bool Player::sprint_held() const {
  Input* in = Input::of(this);
  return in && in->is_action_pressed("sprint");
}

Vector2 Player::read_movement_input() const {
  // The joystick value was projected when it was stored, so it must not go through
  // isometric_direction again.
  if (is_using_joystick) return joystick_input;
  Input* in = Input::of(this);
  if (!in) return Vector2();
  float x = in->get_action_strength("move_right") - in->get_action_strength("move_left");
  float y = in->get_action_strength("move_down") - in->get_action_strength("move_up");
  return isometric_direction(x, y);
}

void Player::player_movement(double delta, float movement_speed) {
  if (!is_owner() || !player_body) return;
  PlayerBody* body = player_body;
  if (sleeping || is_fainted) {
    body->set_velocity(Vector2());
    body->move_and_slide();
    is_sprinting = false;
    _update_camera_smoothing(delta);
    return;
  }
  if (charge_state != ChargeState::NONE) {
    // The survivor stands while a press is held; the input only aims.
    body->set_velocity(Vector2());
    body->move_and_slide();
    _aim_dirty = true;
    update_aim_raycast(delta);
    Vector2 dir = read_movement_input();
    // Keys give a unit direction, while the joystick keeps its strength.
    if (!is_using_joystick && dir.length_squared() > 0) dir = dir.normalized();
    // During the short press the direction set by begin_press holds. Later input also updates
    // previous_motion, so the facing remains when the charge is reset.
    if ((charge_state == ChargeState::CHARGING || charge_state == ChargeState::FULLY_CHARGED) &&
        dir.length_squared() > 0) {
      charge_direction = dir;
      previous_motion = dir;
    }
    if (is_shotgun_equipped)
      update_charge_animation_shotgun();
    else
      update_charge_animation();
    if (TextureProgressBar* bar = texture_progress_bar_.get()) {
      Timer* t = long_charge_timer_.get();
      // The wait time must be above zero because it divides. With 0.25 s left of 1.0 s the bar
      // stands at 75 percent.
      if (charge_state == ChargeState::CHARGING && t && t->get_wait_time() > 0) {
        bar->set_visible(true);
        bar->set_value((1.0 - t->get_time_left() / t->get_wait_time()) * bar->get_max());
      } else {
        bar->set_visible(false);
      }
    }
    _update_camera_smoothing(delta);
    return;
  }
  Vector2 dir = read_movement_input();
  // Only longer vectors are cut to 1, so a light push on the joystick still walks slowly.
  if (dir.length() > 1.0f) dir = dir.normalized();
  is_moving = dir.length_squared() > 0;
  float s = movement_speed * stamina_speed_factor(stamina);
  is_sprinting = sprint_held() && !is_consuming && is_moving;
  if (is_sprinting) s *= sprint;
  if (attack_ip || is_pumping) s *= attack_slowdown_factor;
  Vector2 velocity = dir * s;
  body->set_velocity(velocity);
  body->move_and_slide();
  update_wall_area_raycast_direction(velocity);
  if (!is_pumping) update_animation(velocity, movement_speed);
  if (fov_de_visao && velocity.length_squared() > 0) {
    // Turn the field of view a little toward the travel each step.
    double target = double(velocity.angle()) + PI / 2;
    double current = fov_de_visao->get_rotation();
    // The angle difference takes the shorter way round, and 15 percent of it is applied per step:
    // 1 radian off turns by 0.15.
    fov_de_visao->set_rotation(float(current + angle_difference(current, target) * 0.15));
  }
  _update_camera_smoothing(delta);
}

void Player::update_wall_area_raycast_direction(Vector2 motion) {
  if (!is_owner() || !player_body) return;
  auto* area = player_body->get_node<Area2D>("door_collision");
  if (!area || area->get_shape_count() == 0) return;
  // Standing still does not overwrite the last motion, so the door area and later swings keep
  // their facing.
  if (motion.length_squared() > 0) previous_motion = motion;
  Vector2 facing = previous_motion.length_squared() > 0 ? previous_motion.normalized() : Vector2();
  // The area sits 25 ahead of a point 23 below the body's origin: facing right puts it at (25,
  // 23).
  area->set_position(Vector2(0, 23) + facing * 25.0f);
  if (previous_motion.length_squared() > 0) area->set_rotation(previous_motion.angle());
  area->set_monitoring(true);
}

void Player::_on_virtual_joystick_2_analogic_chage(Vector2 deflection) {
  if (!is_owner()) return;
  float strength = deflection.length();
  if (strength >= JOYSTICK_DEADZONE) {
    is_using_joystick = true;
    // The projection changes the length, so the direction is normalized and the stick's own
    // strength put back.
    joystick_input = isometric_direction(deflection.x, deflection.y).normalized() * strength;
  } else if (is_using_joystick) {
    // Falling below the dead zone clears the input once; with the joystick idle, small deflections
    // change nothing.
    is_using_joystick = false;
    joystick_input = Vector2();
  }
}

void Player::_on_virtual_joystick_analogic_released() {
  if (!is_owner()) return;
  is_using_joystick = false;
  joystick_input = Vector2();
  // Emitted after the input is cleared, so listeners already see the joystick at rest.
  joystick_released.emit();
}

}  // namespace game
