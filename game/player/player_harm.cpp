// The remote face of hits, bleeding, fear and the airborne virus: who may
// send each call and which amounts are taken, then the survivor's parts do
// the work (PlayerWounds, PlayerPanic, PlayerSickness).
#include <cmath>

#include "engine/audio/audio_stream_player.h"
#include "engine/audio/audio_stream_player_2d.h"
#include "engine/canvas/camera_2d.h"
#include "engine/core/log.h"
#include "engine/core/multiplayer.h"
#include "engine/core/scene_tree.h"
#include "engine/core/timer.h"
#include "engine/core/tween.h"
#include "engine/physics/area_2d.h"
#include "game/core/global.h"
#include "game/player/player.h"
#include "game/player/player_body.h"

namespace game {
using namespace engine;

namespace {
// With this setting any peer may send the call, so the handlers bound to it must check for
// themselves that this copy is the owner's and that the amount is in range.
constexpr RpcConfig ANY_PEER_LOCAL{RpcCaller::ANY_PEER, true, RpcTransfer::RELIABLE};
constexpr RpcConfig OWNER_LOCAL{RpcCaller::AUTHORITY, true, RpcTransfer::RELIABLE};

bool amount_ok(const char* what, double amount, double lo, double hi) {
  // Both bounds are included. A value outside them is refused and logged, not clamped, and so are
  // NaN and infinity.
  if (std::isfinite(amount) && amount >= lo && amount <= hi) return true;
  print_warning("[Player] {}: quantidade recusada ({})", what, amount);
  return false;
}
// Positions and directions arrive over the network, so both components are checked before an
// effect is placed with them.
bool finite(Vector2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }
}  // namespace

void Player::_bind_harm(ClassInfo& info) {
  // Defaults for the trailing arguments: attacker id -1 and no punch. rpc_take_damage below gets
  // only the punch default, so its callers must name an attacker.
  const std::vector<Variant> no_attacker{Variant(int64_t(-1)), Variant(false)};
  info.bind_rpc("take_damage", &Player::take_damage, ANY_PEER_LOCAL, no_attacker);
  info.bind_rpc("rpc_take_damage", &Player::rpc_take_damage, ANY_PEER_LOCAL, {Variant(false)});
  info.bind_method("remote_take_damage", &Player::remote_take_damage, {Variant(false)});
  info.bind_rpc("take_damage_zombie", &Player::take_damage_zombie, ANY_PEER_LOCAL, {Variant(int64_t(-1))});
  info.bind_rpc("take_damage_zombie_critical", &Player::take_damage_zombie_critical, ANY_PEER_LOCAL,
                {Variant(int64_t(-1))});
  // Bound as a plain method and not as an RPC; other peers go through increase_bleed_rpc, which
  // adds the range check.
  info.bind_method("increase_bleed", &Player::increase_bleed);
  info.bind_rpc("increase_bleed_rpc", &Player::increase_bleed_rpc, ANY_PEER_LOCAL);
  info.bind_rpc("receive_air_virus_rpc", &Player::receive_air_virus_rpc, ANY_PEER_LOCAL);
  // What every peer shows of the owner's wounds: only the owner sends it.
  info.bind_rpc("rpc_play_hit_sound", &Player::rpc_play_hit_sound, OWNER_LOCAL);
  info.bind_rpc("rpc_apply_slowdown_effect", &Player::rpc_apply_slowdown_effect, OWNER_LOCAL);
  info.bind_rpc("rpc_add_blood_hit", &Player::rpc_add_blood_hit, OWNER_LOCAL);
  info.bind_rpc("rpc_add_blood_floor", &Player::rpc_add_blood_floor, OWNER_LOCAL);
  info.bind_rpc("rpc_spawn_blood_splash", &Player::rpc_spawn_blood_splash, OWNER_LOCAL);
  info.bind_rpc("rpc_start_zombie_eating", &Player::rpc_start_zombie_eating, OWNER_LOCAL);
  info.bind_rpc("rpc_stop_zombie_eating", &Player::rpc_stop_zombie_eating, OWNER_LOCAL);
  info.bind_method("wake_up_from_shock_faint", &Player::wake_up_from_shock_faint);
  info.bind_method("wake_up_from_shock_sleep", &Player::wake_up_from_shock_sleep);
  info.bind_method("force_faint", &Player::force_faint);
  info.bind_field("panic_area", &Player::panic_area);
  info.bind_field("air_virus", &Player::air_virus);
  info.bind_field("pre_sick", &Player::pre_sick);
}

// --- hits ---

void Player::take_damage(double amount, int64_t, bool punch) {
  // Copies that are not the owner's drop the call without a warning. The attacker id is accepted
  // but not used, which is why it has no name.
  if (!is_owner() || !amount_ok("take_damage", amount, 0, PlayerWounds::MAX_REMOTE_DAMAGE)) return;
  wounds_.take_damage(float(amount), punch);
}

void Player::rpc_take_damage(double amount, int64_t attacker_id, bool punch) {
  // Leaves the owner and range checks to take_damage, so both entry points keep the same rules.
  take_damage(amount, attacker_id, punch);
}

void Player::remote_take_damage(double amount, int64_t attacker_id, bool punch) {
  // Can be called on any copy. If peer 5 hits a survivor owned by peer 3, the call is sent to peer
  // 3 alone, and the amount is checked there when it arrives.
  if (is_owner())
    take_damage(amount, attacker_id, punch);
  else
    rpc_id(get_multiplayer_authority(), "rpc_take_damage", amount, attacker_id, punch);
}

void Player::take_damage_zombie(double amount, int64_t) {
  if (!is_owner() || !amount_ok("take_damage_zombie", amount, 0, PlayerWounds::MAX_REMOTE_DAMAGE)) return;
  // The flag is the only difference from the critical variant below, which passes true.
  wounds_.take_bite(float(amount), false);
}

void Player::take_damage_zombie_critical(double amount, int64_t) {
  if (!is_owner() || !amount_ok("take_damage_zombie_critical", amount, 0, PlayerWounds::MAX_REMOTE_DAMAGE)) return;
  wounds_.take_bite(float(amount), true);
}

void Player::increase_bleed(int64_t amount) {
  if (is_owner()) wounds_.increase_bleed(int(amount));
}

void Player::increase_bleed_rpc(int64_t amount) {
  // Zero is refused here, unlike for damage. The upper bound of 100 also means the narrowing to
  // int cannot lose anything.
  if (!is_owner() || !amount_ok("increase_bleed_rpc", double(amount), 1, 100)) return;
  wounds_.increase_bleed(int(amount));
}

void Player::_on_player_hitbox_area_entered(Area2D* area) {
  // Every copy sees the overlap; only the victim's owner takes the hit, so
  // one blow lands once.
  if (!is_owner() || !area || !area->is_in_group("damage")) return;
  // An area that leads to no player, or to this very survivor, does no harm.
  Player* attacker = PlayerSickness::player_from_area(area);
  if (!attacker || attacker == this) return;
  // Varies the blow by up to a fifth either way, so damage 10 lands between 8 and 12. The roll is
  // made only on the victim's owner, which leaves no second result to disagree with.
  double amount = double(attacker->damage) * get_tree()->rng().randf_range(0.8, 1.2);
  remote_take_damage(amount, int64_t(attacker->get_instance_id().value), false);
  print("{} tomou dano de {}", get_player_name(), attacker->get_player_name());
}

// --- what every peer shows ---

void Player::rpc_play_hit_sound(std::string type) {
  if (!from_owner("rpc_play_hit_sound") || is_dedicated_server()) return;
  wounds_.play_hit_sound(type);
}

void Player::rpc_apply_slowdown_effect(double duration) {
  if (!from_owner("rpc_apply_slowdown_effect")) return;
  // Unlike the sound and blood calls around it, the slowdown also runs on a dedicated server. A
  // duration above 10 is refused, not shortened.
  if (!amount_ok("rpc_apply_slowdown_effect", duration, 0, 10)) return;
  wounds_.apply_slowdown(duration);
}

void Player::rpc_add_blood_hit(Vector2 pos, Vector2 dir) {
  if (!from_owner("rpc_add_blood_hit") || is_dedicated_server() || !finite(pos) || !finite(dir)) return;
  if (Global* g = get_global(this)) g->add_blood_death(pos, dir);
}

void Player::rpc_add_blood_floor(Vector2 position) {
  if (!from_owner("rpc_add_blood_floor") || is_dedicated_server() || !finite(position)) return;
  if (Global* g = get_global(this)) g->add_blood_floor(position);
}

void Player::rpc_spawn_blood_splash(Vector2 pos, Vector2 dir) {
  if (!from_owner("rpc_spawn_blood_splash") || is_dedicated_server() || !finite(pos) || !finite(dir)) return;
  wounds_.spawn_splash(pos, dir);
}

void Player::rpc_start_zombie_eating() {
  if (!from_owner("rpc_start_zombie_eating") || is_dedicated_server()) return;
  auto* eating = get_node<AudioStreamPlayer>("sounds/ZombieEating");
  auto* out = player_body ? player_body->get_node<AudioStreamPlayer2D>("audio_stream_player_2d") : nullptr;
  // The node under "sounds" only supplies the stream; the sound is played by the body's 2D player,
  // so it comes from where the body is.
  if (!eating || !eating->get_stream() || !out) return;
  // A repeated call must not restart a sound that is already playing.
  if (out->is_playing() && out->get_stream() == eating->get_stream()) return;
  out->set_stream(eating->get_stream());
  out->play();
}

void Player::rpc_stop_zombie_eating() {
  if (from_owner("rpc_stop_zombie_eating")) rpc_stop_zombie_eating_here();
}

// The work without the sender check, for use on this peer; the RPC above adds the check.
void Player::rpc_stop_zombie_eating_here() {
  if (is_dedicated_server()) return;
  auto* eating = get_node<AudioStreamPlayer>("sounds/ZombieEating");
  auto* out = player_body ? player_body->get_node<AudioStreamPlayer2D>("audio_stream_player_2d") : nullptr;
  // The body's player is shared with other sounds, so it is faded only while it holds the eating
  // stream.
  if (!eating || !out || !out->is_playing() || out->get_stream() != eating->get_stream()) return;
  // The fade lasts 1.5 seconds and the node may be freed meanwhile, so each callback asks the
  // reference again before using it.
  Ref<AudioStreamPlayer2D> ref(out);
  auto fade = create_tween();
  fade->tween_method(
      [ref](const Variant& v) {
        if (auto* o = ref.get()) o->set_volume_db(float(v.as_float(0)));
      },
      Variant(0.0), Variant(-80.0), 1.5);
  fade->tween_callback([ref] {
    if (auto* o = ref.get()) {
      // Stopped before the volume returns to 0 dB, otherwise the sound would jump back to full
      // loudness. Without the reset the next sound on this player would start at -80 dB.
      o->stop();
      o->set_volume_db(0);
    }
  });
}

// --- the airborne virus ---

void Player::receive_air_virus_rpc(double amount) {
  // Checked against the virus's own maximum, not the one for damage; 0 passes.
  if (!is_owner() || !amount_ok("receive_air_virus_rpc", amount, 0, PlayerSickness::MAX_REMOTE_VIRUS)) return;
  sickness_.receive(float(amount));
}

// --- the panic area: fear and the virus's reach ---

void Player::_on_panic_area_area_entered(Area2D* area) {
  // Fear and sickness share one area, and both must hear of entries and exits alike, or one of
  // them would miss who came or left.
  fear_.area_entered(area);
  sickness_.area_entered(area);
}

void Player::_on_panic_area_area_exited(Area2D* area) {
  fear_.area_exited(area);
  sickness_.area_exited(area);
}

void Player::_connect_harm_areas() {
  // Does nothing until there is a body, and can be called again later. The is_connected tests make
  // repeats harmless: a second connection would run the hitbox handler twice for one blow.
  if (!player_body) return;
  if (auto* hitbox = player_body->get_node<Area2D>("player_hitbox"))
    if (!hitbox->area_entered.is_connected(this, &Player::_on_player_hitbox_area_entered))
      hitbox->area_entered.connect(this, &Player::_on_player_hitbox_area_entered);
  if (auto* panic_zone = player_body->get_node<Area2D>("panic_area")) {
    if (!panic_zone->area_entered.is_connected(this, &Player::_on_panic_area_area_entered))
      panic_zone->area_entered.connect(this, &Player::_on_panic_area_area_entered);
    if (!panic_zone->area_exited.is_connected(this, &Player::_on_panic_area_area_exited))
      panic_zone->area_exited.connect(this, &Player::_on_panic_area_area_exited);
  }
}

}  // namespace game
