// The survivor's weapons as the other parts and peers reach them: the
// attack calls by name, the shotgun's sounds and flash from the owner, and
// the gunshot alert a client sends its host.
#include <string>

#include "engine/core/log.h"
#include "engine/core/multiplayer.h"
#include "engine/core/timer.h"
#include "game/player/player.h"

namespace game {
using namespace engine;

namespace {
constexpr RpcConfig OWNER_LOCAL{RpcCaller::AUTHORITY, true, RpcTransfer::RELIABLE};
constexpr RpcConfig ANY_PEER_REMOTE{RpcCaller::ANY_PEER, false, RpcTransfer::RELIABLE};
}  // namespace

// The strings are the names that `rpc` and by-name callers use: `play_shotgun_reload_sound` sends
// "rpc_play_shotgun_reload" as text, so a rename has to be made in both places.
void Player::_bind_combat(ClassInfo& info) {
  // The hand slot and the input reach the press by these names.
  info.bind_method("start_charge", &Player::start_charge);
  info.bind_method("release_charge", &Player::release_charge);
  info.bind_method("cancel_charge", &Player::cancel_charge);
  info.bind_method("reset_charge_state", &Player::reset_charge_state);
  info.bind_method("start_charge_shotgun", &Player::start_charge_shotgun);
  info.bind_method("release_charge_shotgun", &Player::release_charge_shotgun);
  info.bind_method("play_shotgun_reload_sound", &Player::play_shotgun_reload_sound);
  info.bind_method("get_dynamic_shotgun_spread", &Player::get_dynamic_shotgun_spread);
  info.bind_method("_on_frame_changed_hammer", &Player::_on_frame_changed_hammer);
  info.bind_field("weapon_damage", &Player::weapon_damage);
  info.bind_field("attack_ip", &Player::attack_ip);
  info.bind_field("is_pumping", &Player::is_pumping);
  info.bind_rpc("rpc_play_shotgun_fire", &Player::rpc_play_shotgun_fire, OWNER_LOCAL);
  info.bind_rpc("rpc_play_shotgun_pump", &Player::rpc_play_shotgun_pump, OWNER_LOCAL);
  info.bind_rpc("rpc_play_shotgun_reload", &Player::rpc_play_shotgun_reload, OWNER_LOCAL);
  info.bind_rpc("rpc_play_shotgun_unloaded", &Player::rpc_play_shotgun_unloaded, OWNER_LOCAL);
  info.bind_rpc("rpc_trigger_fire_flash", &Player::rpc_trigger_fire_flash, OWNER_LOCAL);
  info.bind_rpc("rpc_attack_axe", &Player::rpc_attack_axe, OWNER_LOCAL);
  info.bind_rpc("_server_alert_zombies_to_gunshot", &Player::_server_alert_zombies_to_gunshot, ANY_PEER_REMOTE);
}

// Hooks up the two press timers before the melee and shotgun helpers set themselves up. A timer
// that is missing is skipped. The `is_connected` test lets this run again without harm: a second
// connection would make one timeout call its handler twice.
void Player::_setup_combat() {
  if (Timer* t = short_press_timer_.get())
    if (!t->timeout.is_connected(this, &Player::_on_short_press_timeout))
      t->timeout.connect(this, &Player::_on_short_press_timeout);
  if (Timer* t = long_charge_timer_.get())
    if (!t->timeout.is_connected(this, &Player::_on_long_charge_timeout))
      t->timeout.connect(this, &Player::_on_long_charge_timeout);
  melee_.setup();
  shotgun_.setup();
}

// The sound and flash calls below share one shape: `from_owner` decides whether the sender may
// speak for this survivor, and only then does `shotgun_` act. The text handed over is the call's
// own name, so keep it the same as the method's.
void Player::rpc_play_shotgun_fire() {
  if (from_owner("rpc_play_shotgun_fire")) shotgun_.play_fire();
}

void Player::rpc_play_shotgun_pump(int64_t variant) {
  if (from_owner("rpc_play_shotgun_pump")) shotgun_.play_pump(variant);
}

void Player::rpc_play_shotgun_reload(int64_t variant) {
  if (from_owner("rpc_play_shotgun_reload")) shotgun_.play_reload(variant);
}

void Player::rpc_play_shotgun_unloaded() {
  if (from_owner("rpc_play_shotgun_unloaded")) shotgun_.play_unloaded();
}

void Player::rpc_trigger_fire_flash() {
  if (from_owner("rpc_trigger_fire_flash")) shotgun_.trigger_fire_flash();
}

// The owner draws the variant, 1 to 3, once and sends the number along. If the receiving side drew
// it instead, two peers could hear different reloads for the same shell. On a copy that is not the
// owner's this does nothing.
void Player::play_shotgun_reload_sound() {
  if (is_owner()) rpc("rpc_play_shotgun_reload", get_tree()->rng().randi_range(1, 3));
}

// Reaches the host from a client, so the shooter's name and position travel as arguments.
void Player::_server_alert_zombies_to_gunshot(std::string shooter_name, Vector2 shooter_pos) {
  shotgun_.server_alert_zombies_to_gunshot(shooter_name, shooter_pos);
}

}  // namespace game
