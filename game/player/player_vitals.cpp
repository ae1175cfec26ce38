// Needs, the slow and fast ticks, the damage terms, the life check and the
// restores. Everything here acts on the owner's copy only.
#include <algorithm>
#include <cmath>

#include "engine/canvas/canvas_item.h"
#include "engine/canvas/shader_material.h"
#include "engine/core/log.h"
#include "engine/core/timer.h"
#include "engine/ui/progress_bar.h"
#include "game/player/player.h"

namespace game {
using namespace engine;

namespace {
float clampf(float v, float lo, float hi) { return std::clamp(v, lo, hi); }

// A restore amount from another peer: finite and within what any item gives.
bool remote_amount_ok(const char* what, double amount) {
  // NaN and infinities are refused here, before the amount is narrowed to float and reaches a
  // std::min that would carry it into a vital. Zero passes.
  if (std::isfinite(amount) && amount >= 0.0 && amount <= Player::MAX_REMOTE_RESTORE) return true;
  print_warning("[Player] {}: quantidade recusada ({})", what, amount);
  return false;
}
}  // namespace

// --- slow tick ---

void Player::_on_slow_update_timeout() {
  if (!is_owner()) return;
  // 1. Blood comes back faster with plenty of water.
  float recovery = 0.0f;
  if (thirst < 150)
    recovery = 0.5f;
  else if (thirst < 170)
    recovery = 0.7f;
  else if (thirst >= 180)
    recovery = 1.2f;
  set_blood(std::min(blood_ + recovery, 100.0f));
  // 2-5.
  hunger = std::max(hunger - 0.15f, 0.0f);
  thirst = std::max(thirst - 0.3f, 0.0f);
  pain = std::min(pain + 0.15f, 100.0f);
  // Recovery comes before the need damage, so the two offset each other: with hunger at 0 alone, a
  // tick changes health by 0.2 - 0.7 = -0.5.
  health = std::min(health + 0.2f, 100.0f);
  // 6. Starving, parched or very sick bodies lose life.
  float need_damage = 0;
  // The terms add up: hunger and thirst both at 0 cost 1.4 a tick, and sick 100 makes it 2.1. Sick
  // 75 to 99 alone costs 0.15, less than the 0.2 recovered above, so health below the cap still
  // creeps up.
  if (hunger <= 0)
    need_damage += 0.7f;
  else if (hunger <= 15)
    need_damage += 0.6f;
  if (thirst <= 0)
    need_damage += 0.7f;
  else if (thirst <= 15)
    need_damage += 0.6f;
  if (sick >= 100)
    need_damage += 0.7f;
  else if (sick >= 75)
    need_damage += 0.15f;
  if (need_damage > 0) {
    // Health may reach 0 here while player_alive stays true; check_vital_status is what turns that
    // into a death.
    health = std::max(health - need_damage, 0.0f);
    update_life_progress_bar();
  }
  // 7-9.
  medicated = std::max(medicated - 0.4f, 0.0f);
  // Medicine outranks hunger: with any immunity_medicated left, a starving survivor still gains
  // 1.5. Without it, hunger below 50 costs 1.0 and a fed survivor gains 0.5.
  if (hunger < 50 && immunity_medicated <= 0)
    immunity = std::max(immunity - 1.0f, 0.0f);
  else if (immunity_medicated > 0)
    immunity = std::min(immunity + 1.5f, 100.0f);
  else
    immunity = std::min(immunity + 0.5f, 100.0f);
  // Lowered after the branch above has read it, so even a last 0.2 of a dose gives one full gain.
  // A dose of 100 lasts 200 ticks.
  if (immunity_medicated > 0) immunity_medicated = std::max(immunity_medicated - 0.5f, 0.0f);
  // 10. Rain outdoors soaks, shelter dries.
  if (_current_rain_intensity > 0.01f && !_is_inside_house)
    wet = std::min(wet + 2.0f * _current_rain_intensity, 100.0f);
  else
    wet = std::max(wet - 3.0f, 0.0f);
  // 11. Alcohol is absorbed a unit a tick, then wears off.
  if (pre_drunk > 0) {
    // The last step takes what is left: pre_drunk 2.5 goes over as 1, 1 and 0.5, and drunk_value
    // starts to fall on the fourth tick.
    float step = std::min(1.0f, pre_drunk);
    pre_drunk -= step;
    drunk_value = std::min(drunk_value + step, 100.0f);
    _update_drunk_ui();
  } else if (drunk_value > 0) {
    drunk_value = std::max(drunk_value - 1.0f, 0.0f);
    _update_drunk_ui();
  }
  // 12. Wet with weak immunity breeds sickness.
  if (wet > 0 && immunity < 50 && player_alive) {
    // The gain follows wetness: wet 40 adds 0.2 a tick, wet 100 adds 0.5.
    pre_sick = std::min(pre_sick + (wet / 100.0f) * 0.5f, 100.0f);
    _start_pre_sick();
  } else {
    // Nothing more builds up, but pre_sick gathered earlier still has to be delivered, so a
    // stopped timer is started for it.
    _pre_sick_accumulating = false;
    auto* timer = get_node<Timer>("timers/pre_sick");
    if (pre_sick > 0 && timer && timer->is_stopped()) timer->start();
  }
  // 13. Sickness grows unless medicine holds it back.
  if (sick > 0 && player_alive) {
    // The additions stack: immunity below 30 with hunger or thirst below 30 gives 0.2 + 0.3 + 0.2
    // = 0.7 a tick.
    float rate = 0.2f;
    if (immunity < 30)
      rate += 0.3f;
    else if (immunity < 50)
      rate += 0.15f;
    if (hunger < 30 || thirst < 30)
      rate += 0.2f;
    else if (hunger < 50 || thirst < 50)
      rate += 0.1f;
    bool is_medicated = medicated > 1;
    bool is_wet = wet > 0;
    float change = rate;
    // Medicine on a wet body just holds sickness still; on a dry one it works by its strength. At
    // rate 0.2, medicated 100 gives 0.2 - 3.0 = -2.8, while medicated 5 gives 0.2 - 0.15 = 0.05,
    // still growing. Both medicated and wet were already updated earlier in this tick.
    if (is_medicated) change = is_wet ? 0.0f : rate - (medicated / 100.0f) * 3.0f;
    sick = clampf(sick + change, 0, 100);
    // Comes on top of the immunity step above: a fed survivor without medicine, below the cap,
    // nets 0.5 - 0.3 = 0.2 a tick.
    if (sick >= 50) immunity = std::max(immunity - 0.3f, 0.0f);
  }
  // 14.
  update_life_progress_bar();
}

void Player::_start_pre_sick() {
  _pre_sick_accumulating = true;
  auto* timer = get_node<Timer>("timers/pre_sick");
  // A running timer is left alone. The slow tick may call this every time, and a restart on each
  // call would keep putting the delivery off.
  if (timer && timer->is_stopped()) timer->start();
}

void Player::_on_pre_sick_timeout() {
  if (!is_owner()) return;
  if (pre_sick > 0) {
    // The whole amount moves over at once: sick 30 with pre_sick 20 becomes 50 and pre_sick is
    // emptied, so a later timeout finds nothing to add twice.
    sick = std::min(sick + pre_sick, 100.0f);
    pre_sick = 0;
    _pre_sick_accumulating = false;
    if (debug_status) print("{} pre_sick entregue ao sick. Sick atual: {}", get_player_name(), sick);
  }
}

// --- fast tick ---

void Player::_on_fast_update_timeout() {
  if (!is_owner()) return;
  auto* timer = get_node<Timer>("timers/fast_update");
  // The timer's own period turns the per-second rates below into amounts per tick, so changing the
  // period keeps the speeds. A full stamina of 120 lasts 150 s of sprinting at 0.8 a second.
  const float dt = timer ? float(timer->get_wait_time()) : 0.2f;
  if (debug_status) _debug_print_status();
  if (sprint_held() && is_moving && !sleeping)
    stamina = std::max(stamina - 0.8f * dt, 0.0f);
  else
    stamina = std::min(stamina + 2.1f * dt, 120.0f);
  // Decay waits while the virus is still arriving or a delivery is pending. The flag has to be
  // read before it is cleared below, or a survivor standing next to a sick one would lose 0.1 a
  // second from its gains.
  if (air_virus > 0 && !_air_virus_delivery_pending && !_air_virus_receiving_this_tick)
    air_virus = std::max(air_virus - 0.1f * dt, 0.0f);
  _air_virus_receiving_this_tick = false;
  sickness_.spread(dt);
  _update_backpack_weapon_visual();
}

void Player::_debug_print_status() const {
  print(
      "Health: {:.2f} | Hunger: {:.2f} | Thirst: {:.2f} | Stamina: {:.2f} | Immunity: {:.2f} | Panic: {:.2f} | "
      "Damage: {:.2f} | Bleed: {:.2f} | Tired: {:.2f} | Blood: {:.2f} | Pain: {:.2f} | Weight: {:.2f} | "
      "Sick: {:.2f} | Wet: {:.2f} | Medicated: {:.2f}",
      health, hunger, thirst, stamina, immunity, panic, damage, bleed, tired, blood_, pain, weight, sick, wet,
      medicated);
}

// --- bleeding (the wound side comes with the damage step) ---

void Player::_apply_bleed_damage() { wounds_.bleed_tick(); }

// --- damage terms and the life check ---

int Player::calculate_hunger_damage() const {
  // The steps add up rather than replace each other: hunger 35 gives 2 + 3 + 4 = 9, and 20 or less
  // gives 14.
  int d = 0;
  if (hunger <= 80) d += 2;
  if (hunger <= 60) d += 3;
  if (hunger <= 40) d += 4;
  if (hunger <= 20) d += 5;
  return d;
}

int Player::calculate_hunger_buff() const {
  // Also cumulative: hunger 165 passes three of the four steps and gives 1 + 1 + 2 = 4; 180 or
  // more gives 5.
  int b = 0;
  if (hunger >= 180) b += 1;
  if (hunger >= 160) b += 1;
  if (hunger >= 140) b += 1;
  if (hunger >= 120) b += 2;
  return b;
}

int Player::calculate_panic_damage() const {
  // Cumulative again: panic 65 gives 5 + 5 + 10 = 20, and the most is 30 from 80 on.
  int d = 0;
  if (panic >= 20) d += 5;
  if (panic >= 40) d += 5;
  if (panic >= 60) d += 10;
  if (panic >= 80) d += 10;
  return d;
}

void Player::_update_damage_calculations() {
  if (!is_owner()) return;
  hunger_damage = float(calculate_hunger_damage());
  hunger_damage_buff = float(calculate_hunger_buff());
  panic_damage = float(calculate_panic_damage());
  // The floor of 1 keeps a weak attacker from dealing zero or negative damage: with weapon_damage
  // 0, panic 85 and hunger 15 the sum is 20 - 30 - 14 = -24, which becomes 1.
  damage = std::max(20.0f + weapon_damage + hunger_damage_buff - panic_damage - hunger_damage, 1.0f);
}

void Player::check_vital_status() {
  if (!is_owner()) return;
  if (!is_dead && health <= 0) {
    player_alive = false;
    health = 0;
    update_life_progress_bar();
  }
}

float Player::get_hunger_knockback_multiplier() const {
  if (hunger <= 20) return 0.0f;
  if (hunger <= 40) return 0.3f;
  if (hunger <= 60) return 0.6f;
  if (hunger <= 80) return 0.8f;
  return 1.0f;
}

void Player::update_life_progress_bar() {
  if (!is_owner()) return;
  // Health is a plain field that does not redraw the bar itself, so code that changes it calls
  // this afterwards.
  if (TextureProgressBar* bar = life_progress_bar_.get()) bar->set_value(health);
}

void Player::_update_drunk_ui() {
  auto* overlay = get_node<CanvasItem>("ui/blood");
  ShaderMaterial* mat = overlay ? overlay->get_material().get() : nullptr;
  if (!mat) return;
  // Sober again: the shader is zeroed once, on the change, and _update_blood_visibility decides
  // about the overlay, which the blood effect shares.
  if (drunk_value <= 0) {
    if (_drunk_fx_active) {
      _drunk_fx_active = false;
      mat->set_shader_parameter("intensity", 0.0);
    }
    _update_blood_visibility();
    update_screen_effects();
    return;
  }
  double intensity = drunk_value / 100.0;
  // The parameter is written on the first drunk update and then for changes above 0.005, about
  // half a unit of drunk_value; the slow tick's full unit is 0.01 and passes.
  if (!_drunk_fx_active || std::abs(mat->get_shader_parameter("intensity") - intensity) > 0.005) {
    _drunk_fx_active = true;
    overlay->set_visible(true);
    _blood_visible = true;
    mat->set_shader_parameter("intensity", intensity);
  }
  update_screen_effects();
}

// --- restores ---

void Player::restore_player_hunger(float amount) {
  if (is_owner()) hunger = std::min(hunger + amount, 200.0f);
}
void Player::restore_player_thirst(float amount) {
  if (is_owner()) thirst = std::min(thirst + amount, 200.0f);
}
void Player::restore_player_bleed(float amount) {
  // A negative amount stanches the wound: bleed 20 with -30 ends at -1, the floor. The next
  // bleed_tick sees a value of 0 or less and stops its timer.
  if (is_owner()) bleed = std::max(bleed + amount, -1.0f);
}
void Player::restore_player_medicated(float amount) {
  if (is_owner()) medicated = std::min(medicated + amount, 100.0f);
}
void Player::restore_player_immunity_medicated(float amount) {
  if (is_owner()) immunity_medicated = std::min(immunity_medicated + amount, 100.0f);
}
void Player::restore_player_pre_drunk(float amount) {
  if (is_owner()) pre_drunk = std::min(pre_drunk + amount, 100.0f);
}
void Player::restore_player_pre_sick(float amount) {
  if (!is_owner()) return;
  pre_sick = std::min(pre_sick + amount, 100.0f);
  // Pre-sickness reaches sick through the timer, so raising the value has to make sure the timer
  // runs.
  _start_pre_sick();
}

void Player::rpc_restore_hunger(double amount) {
  if (is_owner() && remote_amount_ok("rpc_restore_hunger", amount)) restore_player_hunger(float(amount));
}
void Player::rpc_restore_thirst(double amount) {
  if (is_owner() && remote_amount_ok("rpc_restore_thirst", amount)) restore_player_thirst(float(amount));
}
void Player::rpc_restore_immunity_medicated(double amount) {
  if (is_owner() && remote_amount_ok("rpc_restore_immunity_medicated", amount))
    restore_player_immunity_medicated(float(amount));
}
void Player::rpc_restore_pre_sick(double amount) {
  if (is_owner() && remote_amount_ok("rpc_restore_pre_sick", amount)) restore_player_pre_sick(float(amount));
}

void Player::remote_restore_hunger(float amount) {
  // restore_player_hunger does nothing on a copy that is not the owner's, so another peer sends
  // the amount to the owner, which checks it before applying it.
  rpc_id(get_multiplayer_authority(), "rpc_restore_hunger", double(amount));
}
void Player::remote_restore_thirst(float amount) {
  rpc_id(get_multiplayer_authority(), "rpc_restore_thirst", double(amount));
}

}  // namespace game
