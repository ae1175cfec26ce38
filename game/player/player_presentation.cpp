// What other peers see of a survivor: equipment and clothing calls from its
// owner, and the owner's stream of position and animation.
#include <algorithm>
#include <cmath>

#include "engine/canvas/animated_sprite_2d.h"
#include "engine/core/log.h"
#include "engine/core/multiplayer.h"
#include "engine/io/content.h"
#include "engine/physics/ray_cast_2d.h"
#include "game/player/player.h"
#include "game/player/player_body.h"

namespace game {
using namespace engine;

namespace {
std::string sprite_set_file(const std::string& path) {
  return path.ends_with(".sprites.json") ? path : path + ".sprites.json";
}
}  // namespace

std::shared_ptr<SpriteFrames> Player::load_own_sprite_set(const char* path) {
  return content().load_sprite_frames(sprite_set_file(path));
}

bool Player::from_owner(const char* what) const {
  // The engine checks calls that arrive; a copy that calls its own owner-only
  // method runs it here first, so check that case too. 0: a direct call.
  MultiplayerApi* mp = get_multiplayer();
  int sender = mp ? mp->get_remote_sender_id() : 0;
  if (sender == 0 || sender == get_multiplayer_authority()) return true;
  print_warning("[Player] {} recusado: peer {} não é o dono de {}", what, sender, get_name());
  return false;
}

void Player::set_weapon_layer(const char* sprites, bool visible) {
  // The host's late-join replay needs the flags even where nothing is drawn.
  if (is_dedicated_server()) return;
  AnimatedSprite2D* w = layer(WEAPONS);
  if (!w) return;
  w->set_sprite_frames(sprites ? load_own_sprite_set(sprites) : nullptr);
  w->set_visible(visible && w->get_sprite_frames());
  _build_animation_cache();
  if (!w->is_visible()) return;
  w->set_flip_h(current_flip_);
  if (sprites == HAMMER_SPRITES) {
    // The hammer comes in at rest, facing where the survivor last moved.
    std::string idle = get_idle_animation();
    if (has_anim(WEAPONS, idle))
      w->play(idle);
    else if (has_anim(WEAPONS, "idle_down"))
      w->play("idle_down");
    for (int i = 0; i < LAYER_COUNT; ++i)
      if (AnimatedSprite2D* l = layer(i)) l->set_flip_h(current_flip_);
    return;
  }
  // The shotgun joins the pose the body is in, at the body's frame.
  AnimatedSprite2D* body = layer(BODY);
  std::string anim = body ? body->get_animation() : std::string();
  if (has_anim(WEAPONS, anim)) {
    w->play(anim);
    w->set_frame(body->get_frame());
  } else if (has_anim(WEAPONS, "idle_down")) {
    w->play("idle_down");
  }
  if (body) w->set_flip_h(body->is_flipped_h());
}

void Player::repaint_after_weapon_change() {
  // The rifle pose of the upper layers, and the back shotgun, follow the hand.
  if (!is_owner() || is_dedicated_server()) return;
  AnimationState state = _compute_animation_state();
  _paint_body_parts(state.new_animation, state.body_animation, state.flip);
  _update_backpack_weapon_visual(true, state.body_animation);
}

void Player::rpc_equip_hammer() {
  if (!from_owner_or_host("rpc_equip_hammer")) return;
  is_hammer_equipped = true;
  set_weapon_layer(HAMMER_SPRITES, true);
}

void Player::rpc_unequip_hammer() {
  if (!from_owner("rpc_unequip_hammer")) return;
  is_hammer_equipped = false;
  if (!is_shotgun_equipped) set_weapon_layer(nullptr, false);
}

void Player::rpc_equip_shotgun() {
  if (!from_owner_or_host("rpc_equip_shotgun")) return;
  is_shotgun_equipped = true;
  set_weapon_layer(SHOTGUN_SPRITES, true);
  repaint_after_weapon_change();
}

void Player::rpc_unequip_shotgun() {
  if (!from_owner("rpc_unequip_shotgun")) return;
  is_shotgun_equipped = false;
  if (player_body && !is_dedicated_server())
    if (auto* bullet = player_body->get_node<RayCast2D>("bullet_raycast")) bullet->set_enabled(false);
  aimed_player = nullptr;
  if (is_hammer_equipped)
    set_weapon_layer(HAMMER_SPRITES, true);
  else
    set_weapon_layer(nullptr, false);
  repaint_after_weapon_change();
}

void Player::send_body_state() {
  if (!player_body || is_dedicated_server() || body_sync_stopped_) return;
  AnimatedSprite2D* legs = layer(LEGS);
  AnimatedSprite2D* body = layer(BODY);
  // World coordinates: each peer places a new survivor's root at a spawn
  // point of its own choosing, so a position relative to it would differ.
  rpc("_sync_body_state", player_body->get_global_position(), player_body->get_velocity(),
      legs ? legs->get_animation() : std::string(), body ? body->get_animation() : std::string(),
      body ? body->get_speed_scale() : 1.0, current_flip_);
}

void Player::_sync_body_state(Vector2 position, Vector2 velocity, std::string animation,
                              std::string body_animation, double speed_scale, bool flip) {
  // Only the remote copies follow the stream; the engine already checked
  // that the owner sent it.
  if (is_owner() || !player_body || body_sync_stopped_ || !from_owner("_sync_body_state")) return;
  auto inside = [](Vector2 v) {
    return std::abs(v.x) <= MAX_STREAMED_COORDINATE && std::abs(v.y) <= MAX_STREAMED_COORDINATE;
  };
  if (!inside(position) || !inside(velocity)) {
    MultiplayerApi* mp = get_multiplayer();
    print_warning("[Player] _sync_body_state de {} descartado: posição ou velocidade fora do mundo",
                  mp ? mp->get_remote_sender_id() : 0);
    return;
  }
  player_body->set_global_position(position);
  player_body->set_velocity(velocity);
  if (is_dedicated_server()) return;
  if (!std::isfinite(speed_scale)) speed_scale = 1.0;
  // Names that no layer holds are simply not played.
  _paint_body_parts(animation, body_animation, flip, float(std::clamp(speed_scale, 0.05, 4.0)));
  set_current_flip(flip);
}

}  // namespace game
