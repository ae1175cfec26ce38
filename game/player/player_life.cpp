// The remote face of death and respawn: who may send each call; the
// survivor's parts PlayerDeath and PlayerRespawn do the work.
#include "engine/canvas/animated_sprite_2d.h"
#include "engine/core/log.h"
#include "engine/core/multiplayer.h"
#include "engine/core/scene_tree.h"
#include "engine/core/timer.h"
#include "engine/ui/button.h"
#include "game/player/player.h"

namespace game {
using namespace engine;

namespace {
constexpr RpcConfig OWNER_LOCAL{RpcCaller::AUTHORITY, true, RpcTransfer::RELIABLE};
// Respawn is the one call here taken from the host, so its position comes from another peer and
// rpc_respawn checks it before use.
constexpr RpcConfig HOST_LOCAL{RpcCaller::HOST, true, RpcTransfer::RELIABLE};
}  // namespace

void Player::_bind_life(ClassInfo& info) {
  info.bind_rpc("rpc_die", &Player::rpc_die, OWNER_LOCAL);
  info.bind_rpc("rpc_play_scream_sound", &Player::rpc_play_scream_sound, OWNER_LOCAL);
  info.bind_rpc("rpc_respawn", &Player::rpc_respawn, HOST_LOCAL);
  info.bind_rpc("rpc_sync_respawn_hitboxes", &Player::rpc_sync_respawn_hitboxes, OWNER_LOCAL);
  info.bind_method("player_die", &Player::player_die);
  info.bind_method("drop_all_items_on_death", &Player::drop_all_items_on_death);
  info.bind_method("drop_hand_item_on_faint", &Player::drop_hand_item_on_faint);
  info.bind_method("drop_head_item_on_faint", &Player::drop_head_item_on_faint);
  info.bind_method("_on_respawn_button_pressed", &Player::_on_respawn_button_pressed);
  info.bind_field("death_animation_played", &Player::death_animation_played);
}

void Player::rpc_die() {
  if (from_owner("rpc_die")) death_.lay_down();
}

void Player::rpc_play_scream_sound() {
  if (from_owner("rpc_play_scream_sound") && !is_dedicated_server()) death_.play_scream();
}

// Only the owner's peer acts on the position. It respawns itself first and then tells the other
// peers to stand their copies up.
void Player::rpc_respawn(Vector2 position) {
  if (!is_owner()) return;
  // Comparisons with NaN are false, so the range test alone would let NaN through; the finite test
  // has to be there too. A coordinate exactly at the limit is accepted.
  if (!std::isfinite(position.x) || !std::isfinite(position.y) ||
      std::abs(position.x) > MAX_STREAMED_COORDINATE || std::abs(position.y) > MAX_STREAMED_COORDINATE) {
    print_warning("[Player] rpc_respawn: posição recusada {}", position.to_string());
    return;
  }
  MultiplayerApi* mp = get_multiplayer();
  print("rpc_respawn recebido em peer {} pos: {}", mp ? mp->get_unique_id() : 0, position.to_string());
  respawn_.respawn_local(position);
  rpc("rpc_sync_respawn_hitboxes");
}

void Player::rpc_sync_respawn_hitboxes() {
  // The owner has already run respawn_local, so this is for the other peers' copies only.
  if (!from_owner("rpc_sync_respawn_hitboxes") || is_owner()) return;
  respawn_.stand_up_copy();
}

void Player::_on_respawn_timer_timeout() {
  if (auto* b = get_node<BaseButton>("ui/death_screen_continer/death_screen/respawn_button")) b->set_disabled(false);
}

// A timer left running after the press has ended could still time out and move the charge state
// on.
void Player::stop_press_timers() {
  for (Timer* t : {short_press_timer_.get(), long_charge_timer_.get()})
    if (t) t->stop();
}

// Without a sprite the routine waits the whole limit, so callers get the same pacing with or
// without an animation.
Routine<> Player::_wait_for_animation_or_timeout(AnimatedSprite2D* sprite, double longest) {
  SceneTree* tree = get_tree();
  const double start = tree->get_time();
  if (!sprite) {
    co_await tree->wait(longest);
    co_return;
  }
  // The reference is tested again after each frame, because the sprite may be freed while the
  // routine is suspended. With a start at 10 s and a limit of 3 s, the wait ends by the first
  // frame at or after 13 s.
  Ref<AnimatedSprite2D> ref(sprite);
  // A looping animation never finishes: the time limit ends the wait then.
  while (ref && ref->is_playing() && tree->get_time() - start < longest) co_await tree->next_frame();
}

}  // namespace game
