/*
 * Puts a survivor's items on the ground and brings a dead survivor back. A drop reads the slot
 * into a record, offers it to the item road and empties the slot only once the road has taken it.
 * A return starts in `request`, which asks the match root for a spawn point or, without a world or
 * a known host, resets at the origin. `respawn_local` stops what is still running, rewrites the
 * `Player`'s state, then its screen, body and sounds, and leaves the last steps to `after_frames`.
 * `stand_up_copy` is the shorter reset for the other copies.
 */
#include "game/player/player_respawn.h"

#include <charconv>
#include <cmath>

#include "engine/audio/audio_stream_player.h"
#include "engine/audio/audio_stream_player_2d.h"
#include "engine/canvas/camera_2d.h"
#include "engine/canvas/shader_material.h"
#include "engine/core/log.h"
#include "engine/core/multiplayer.h"
#include "engine/core/scene_tree.h"
#include "engine/core/timer.h"
#include "engine/core/tween.h"
#include "engine/physics/ray_cast_2d.h"
#include "engine/ui/base_button.h"
#include "engine/ui/progress_bar.h"
#include "engine/ui/text_label.h"
#include "game/core/item_road.h"
#include "game/lobby/lobby_system.h"
#include "game/player/eye_overlay.h"
#include "game/player/item_slot.h"
#include "game/player/player.h"
#include "game/player/player_body.h"

namespace game {
using namespace engine;

namespace {
// A label's text as a whole number, or `fallback`.
int64_t label_number(Node* slot, const char* label, int64_t fallback) {
  auto* l = slot->get_node<TextLabel>(label);
  if (!l) return fallback;
  const std::string& text = l->get_text();
  int64_t v = 0;
  // The whole text must be a number: "12" gives 12, while "12x", " 12" and an empty label give the
  // fallback.
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  return ec == std::errc() && end == text.data() + text.size() && !text.empty() ? v : fallback;
}

ItemRoad* item_road(const Node* from) {
  SceneTree* tree = from->get_tree();
  return tree ? dynamic_cast<ItemRoad*>(tree->get_first_node_in_group("World")) : nullptr;
}

// Clears the pointer as well, so a check such as `heart_stopping` finds no tween afterwards.
void kill(std::shared_ptr<Tween>& t) {
  if (t) t->kill();
  t.reset();
}
}  // namespace

Dictionary PlayerRespawn::record_of(Node* slot, bool hand) {
  auto* s = dynamic_cast<ItemSlot*>(slot);
  if (!s || !s->has_item()) return {};
  const std::string path = s->get_item_path();
  Variant colour = slot->get("item_color");
  // A slot without a readable amount counts as one item, and without a readable durability as 0; a
  // colour of another type becomes plain white.
  Dictionary record{{"texture_path", path},
                    {"durability", label_number(slot, "durability", 0)},
                    {"amount", label_number(slot, "amount", 1)},
                    {"item_color", colour.is(VariantType::COLOR) ? colour : Variant(Color(1, 1, 1, 1))}};
  if (hand && path.find("shotgun.png") != std::string::npos) {
    record.set("ammo", slot->get("current_ammo").as_int(0));
    record.set("cocked", slot->get("shotgun_cocked").as_bool(true));
  }
  return record;
}

Vector2 PlayerRespawn::drop_spot() {
  RandomNumberGenerator& rng = p_.get_tree()->rng();
  // Picks a direction and a distance apart: angle 0 and distance 20 land 20 units to the right of
  // the body. The body is what walks, so the root's position serves only when there is no body.
  double a = rng.randf_range(0, 2 * PI), d = rng.randf_range(8, 40);
  Vector2 body = p_.player_body ? p_.player_body->get_global_position() : p_.get_global_position();
  return body + Vector2(float(std::cos(a) * d), float(std::sin(a) * d));
}

bool PlayerRespawn::drop_from_slot(Node* slot, bool hand) {
  auto* s = dynamic_cast<ItemSlot*>(slot);
  if (!s || !s->has_item()) return false;
  if (label_number(slot, "amount", 1) <= 0) return false;
  Dictionary record = record_of(slot, hand);
  // Without a match root or a host the item stays in its slot: it is never
  // taken out without landing somewhere.
  ItemRoad* road = item_road(&p_);
  // The tests run left to right, so `drop_item` is reached only with a road that can drop, and its
  // own refusal also leaves the slot full.
  if (!road || !road->can_drop() || !road->drop_item(record, drop_spot())) return false;
  s->set_empty_slot();
  return true;
}

void PlayerRespawn::drop_hand_items() {
  if (!p_.is_owner()) return;
  for (const char* group : {"slot_hand_1", "slot_hand_2"})
    if (Node* slot = p_.get_tree()->get_first_node_in_group(group)) drop_from_slot(slot, true);
}

void PlayerRespawn::drop_head_item() {
  if (!p_.is_owner()) return;
  if (Node* slot = p_.get_tree()->get_first_node_in_group("head")) drop_from_slot(slot, false);
}

void PlayerRespawn::drop_all() {
  if (!p_.is_owner()) return;
  drop_hand_items();
  Node* ui = p_.get_node_or_null("ui");
  if (!ui) return;
  for (Node* n : p_.get_tree()->get_nodes_in_group("slot_group")) {
    // The hand slots have had their turn with `hand` true; taking one again here would record a
    // shotgun without its shells and cock. The group spans the whole tree, so slots outside this
    // survivor's own `ui` are passed over.
    if (n->is_in_group("slot_hand_1") || n->is_in_group("slot_hand_2") || !ui->is_ancestor_of(n)) continue;
    drop_from_slot(n, false);
  }
}

void PlayerRespawn::request() {
  SceneTree* tree = p_.get_tree();
  if (!tree || !p_.is_owner()) return;
  Node* world = tree->get_first_node_in_group("world");
  if (!world) world = tree->get_first_node_in_group("World");
  if (!world) {
    respawn_local(Vector2());
    return;
  }
  MultiplayerApi* mp = p_.get_multiplayer();
  const int64_t me = mp ? mp->get_unique_id() : 1;
  LobbySystem* lobby = get_lobby_system(&p_);
  if (lobby && lobby->is_local_player_host()) {
    // The match root picks the spawn point and answers at once.
    world->call("request_respawn", {Variant(me)});
    return;
  }
  // Without a lobby, or with a host id of 0 or less, there is nobody to ask, so the survivor
  // resets itself.
  const int64_t host = lobby ? lobby->host_peer_id : 0;
  if (host <= 0) {
    respawn_local(Vector2());
    return;
  }
  world->rpc_id(int(host), "request_respawn", me);
}

void PlayerRespawn::respawn_local(Vector2 at) {
  Player& p = p_;
  print("EXECUTANDO RESPAWN LOCAL em {}", at.to_string());
  // 2-3.
  for (const char* t : {"timers/bleed_timer", "timers/pre_sick", "ui/death_screen_continer/respawn_timer",
                        "timers/faint_sleep_try"})
    if (auto* timer = p.get_node<Timer>(t)) timer->stop();
  p.stop_press_timers();
  // Tweens end before the values are reset: a heart tween left running would go on lowering the
  // pitch and stop a heartbeat started after the respawn.
  kill(p.current_eye_tween);
  kill(p._heart_stop_tween);
  kill(p._slowdown_tween);
  kill(p._remote_consume_tween);
  // 4-6.
  p.is_fainted = p.is_blood_fainting = p.is_sleep_fainting = p.is_closing_eyes = false;
  p.sleeping = p.closing_eyes = p.is_dead = false;
  p._death_from_zombie = p._death_from_unarmed_punch = false;
  p.player_alive = true;
  p.death_animation_played = false;
  p.health = 100;
  p.set_blood(100);
  p.bleed = 0;
  p.hunger = p.thirst = 100;
  p.stamina = 120;
  p.immunity = 100;
  p.panic = 0;
  p.panic_area = 0;
  // -1 is the silent level and matches the heart stopped further down, so the next rise to 21 or
  // more counts as a change and starts it.
  p.last_panic_state = -1;
  p.tired = p.pain = 100;
  p.wet = p.medicated = p.sick = p.pre_sick = p.air_virus = p.pre_drunk = p.drunk_value = 0;
  p.weapon_damage = 0;
  p.attack_ip = p.is_pumping = false;
  p.melee().cancel_swings();
  p.shotgun().cancel();
  p.charge_state = Player::ChargeState::NONE;
  p.charge_direction = Vector2();
  p.animation_speed_multiplier = 1.0f;
  p.sprint = 2.0f;
  p._slowdown_active = false;
  p._air_virus_delivery_pending = p._air_virus_receiving_this_tick = p._pre_sick_accumulating = false;
  p._nearby_players_for_virus.clear();
  // 7. The screen.
  if (auto* blood = p.get_node<CanvasItem>("ui/blood")) {
    if (auto m = blood->get_material()) {
      m->set_shader_parameter("intensity", 0.0);
      for (const char* k : {"saturation", "brightness", "contrast"}) m->set_shader_parameter(k, 1.0);
    }
    blood->set_visible(false);
  }
  // These remembered values repeat what the shader was just given, so the two agree when
  // `update_screen_effects` runs below.
  p._last_saturation = p._last_brightness = p._last_contrast = 1;
  p._blood_visible = p._screen_fx_active = p._drunk_fx_active = false;
  for (const char* o : {"ui/faint", "ui/eyes"})
    if (auto* overlay = p.get_node<CanvasItem>(o)) {
      if (auto m = EyeOverlay::params_of(overlay)) m->set_shader_parameter("eye_closure", 0.0);
      overlay->set_visible(false);
      overlay->set_z_index(0);
    }
  // 8-11.
  p.death().set_hitboxes(true);
  if (p.player_body) {
    for (const char* ray : {"bullet_raycast", "meele_raycast"})
      if (auto* r = p.player_body->get_node<RayCast2D>(ray)) r->set_enabled(false);
    // Moves the body, not the root, in world coordinates; clearing the velocity keeps the motion
    // from before death out of the new place.
    p.player_body->set_global_position(at);
    p.player_body->set_velocity(Vector2());
  }
  if (auto* bar = p.progress_bar_node()) {
    bar->set_visible(false);
    bar->set_value(0);
  }
  if (p.player_camera) p.player_camera->set_position_smoothing_enabled(true);
  if (auto* heart = p.get_node<AudioStreamPlayer>("sounds/Heart")) {
    heart->stop();
    // Killing the slowdown tween also skipped the callback that restores the pitch, so it is set
    // here, to the lowest heartbeat level's 1.05.
    heart->set_pitch_scale(1.05f);
    heart->set_volume_db(0);
  }
  if (auto* out = p.player_body ? p.player_body->get_node<AudioStreamPlayer2D>("audio_stream_player_2d") : nullptr) {
    out->stop();
    out->set_volume_db(0);
  }
  if (auto* panel = p.get_node<CanvasItem>("ui/death_screen_continer")) panel->set_visible(false);
  if (auto* b = p.get_node<BaseButton>("ui/death_screen_continer/death_screen/respawn_button")) b->set_disabled(true);
  p.play_parts_animation("idle_down");
  p.previous_motion = Vector2();
  // 12-13.
  p.update_life_progress_bar();
  p.update_screen_effects();
  // Signals go out after the reset, so a listener that reads the `Player` finds it alive, with
  // full health and in its new place.
  p.player_fainted_changed.emit(false);
  p.player_respawned.emit();
  (void)after_frames(&p);
}

Routine<> PlayerRespawn::after_frames(Player* p) {
  co_await p->get_tree()->next_frame();
  // The area handlers and `update` may have run since the reset, so count, panic and level are
  // cleared once more, together with any heartbeat they started.
  p->panic = 0;
  p->panic_area = 0;
  p->last_panic_state = -1;
  if (auto* heart = p->get_node<AudioStreamPlayer>("sounds/Heart"); heart && heart->is_playing()) heart->stop();
  co_await p->get_tree()->next_frame();
  // Stopped at the start of the reset and started again only now, two frames later.
  if (auto* t = p->get_node<Timer>("timers/faint_sleep_try")) t->start();
  print("RESPAWN CONCLUIDO");
}

void PlayerRespawn::stand_up_copy() {
  Player& p = p_;
  // The state part holds on a dedicated server too, so its zombies see the
  // survivor alive again.
  p.death().set_hitboxes(true);
  // Position is not set here, since a remote copy's body follows the owner's stream through
  // `_sync_body_state`.
  p.player_alive = true;
  p.is_dead = false;
  p.death_animation_played = false;
  p.attack_ip = p.is_pumping = false;
  if (p.player_body)
    if (auto* r = p.player_body->get_node<RayCast2D>("bullet_raycast")) r->set_enabled(false);
  if (p.is_dedicated_server()) return;
  p.play_parts_animation("idle_down");
  if (auto* out = p.player_body ? p.player_body->get_node<AudioStreamPlayer2D>("audio_stream_player_2d") : nullptr) {
    // Cuts off a sound still playing on the body from before the respawn; a dedicated server has
    // already returned above.
    out->stop();
    out->set_volume_db(0);
  }
}

}  // namespace game
