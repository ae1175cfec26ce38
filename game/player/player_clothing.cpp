// What the survivor wears and how it looks: the owner's clothing operations
// (the inventory's clothing slots call them), the layer calls every peer
// applies, the shotgun carried on the back, the saved hair and skin colours,
// and the host's replay of all of it to a peer that joins later.
//
// Every peer records what each layer was last told to wear, a dedicated
// server too (it loads nothing), so the replay carries the real looks
// whoever hosts.
#include <algorithm>
#include <cmath>

#include "engine/canvas/animated_sprite_2d.h"
#include "engine/core/log.h"
#include "engine/core/multiplayer.h"
#include "engine/core/scene_tree.h"
#include "engine/io/content.h"
#include "game/core/settings_data.h"
#include "game/player/item_slot.h"
#include "game/player/player.h"

namespace game {
using namespace engine;

namespace {
constexpr RpcConfig OWNER_OR_HOST_LOCAL{RpcCaller::AUTHORITY_OR_HOST, true, RpcTransfer::RELIABLE};
const Color WHITE(1, 1, 1, 1);
constexpr const char* SHOTGUN_PICTURE = "itens/textures/guns/shotgun.png";
Color clamped(Color c) {
  return Color(std::clamp(c.r, 0.0f, 1.0f), std::clamp(c.g, 0.0f, 1.0f), std::clamp(c.b, 0.0f, 1.0f), 1.0f);
}
}  // namespace

void Player::_bind_clothing(ClassInfo& info) {
  const std::vector<Variant> white{Variant(WHITE)};
  info.bind_method("equip_clothing", &Player::equip_clothing, white);
  info.bind_method("unequip_clothing", &Player::unequip_clothing);
  info.bind_method("equip_head_clothing", &Player::equip_head_clothing, white);
  info.bind_method("unequip_head_clothing", &Player::unequip_head_clothing);
  info.bind_method("equip_legs_clothing", &Player::equip_legs_clothing, white);
  info.bind_method("unequip_legs_clothing", &Player::unequip_legs_clothing);
  info.bind_method("equip_shoes_clothing", &Player::equip_shoes_clothing, white);
  info.bind_method("unequip_shoes_clothing", &Player::unequip_shoes_clothing);
  info.bind_method("equip_backpack_clothing", &Player::equip_backpack_clothing, white);
  info.bind_method("unequip_backpack_clothing", &Player::unequip_backpack_clothing);
  // The owner's changes, and the host's replay of them to a joining peer.
  info.bind_rpc("rpc_set_body_sprite", &Player::rpc_set_body_sprite, OWNER_OR_HOST_LOCAL, white);
  info.bind_rpc("rpc_set_head_sprite", &Player::rpc_set_head_sprite, OWNER_OR_HOST_LOCAL, white);
  info.bind_rpc("rpc_set_legs_sprite", &Player::rpc_set_legs_sprite, OWNER_OR_HOST_LOCAL, white);
  info.bind_rpc("rpc_set_shoes_sprite", &Player::rpc_set_shoes_sprite, OWNER_OR_HOST_LOCAL, white);
  info.bind_rpc("rpc_set_head_overlay_sprite", &Player::rpc_set_head_overlay_sprite, OWNER_OR_HOST_LOCAL, white);
  info.bind_rpc("rpc_set_backpack_sprite", &Player::rpc_set_backpack_sprite, OWNER_OR_HOST_LOCAL, white);
  info.bind_rpc("rpc_set_backpack_weapon_visual", &Player::rpc_set_backpack_weapon_visual, OWNER_OR_HOST_LOCAL,
                {Variant("")});
  info.bind_rpc("rpc_sync_appearance", &Player::rpc_sync_appearance, OWNER_OR_HOST_LOCAL);
  info.bind_method("send_clothing_replay", &Player::send_clothing_replay);
  info.bind_field("backpack_weapon_has_shotgun", &Player::backpack_weapon_has_shotgun);
}

// --- owner operations ---

void Player::equip_clothing(std::string path, Color color) {
  if (is_owner()) rpc("rpc_set_body_sprite", std::move(path), color);
}
void Player::unequip_clothing() {
  if (is_owner()) rpc("rpc_set_body_sprite", std::string(), WHITE);
}
void Player::equip_head_clothing(std::string path, Color color) {
  if (is_owner()) rpc("rpc_set_head_overlay_sprite", std::move(path), color);
}
void Player::unequip_head_clothing() {
  if (is_owner()) rpc("rpc_set_head_overlay_sprite", std::string(), WHITE);
}
void Player::equip_legs_clothing(std::string path, Color color) {
  if (is_owner()) rpc("rpc_set_legs_sprite", std::move(path), color);
}
void Player::unequip_legs_clothing() {
  if (is_owner()) rpc("rpc_set_legs_sprite", std::string(), WHITE);
}
void Player::equip_shoes_clothing(std::string path, Color color) {
  if (is_owner()) rpc("rpc_set_shoes_sprite", std::move(path), color);
}
void Player::unequip_shoes_clothing() {
  if (is_owner()) rpc("rpc_set_shoes_sprite", std::string(), WHITE);
}
void Player::equip_backpack_clothing(std::string path, Color color) {
  if (is_owner()) rpc("rpc_set_backpack_sprite", std::move(path), color);
}
void Player::unequip_backpack_clothing() {
  if (is_owner()) rpc("rpc_set_backpack_sprite", std::string(), WHITE);
}

// --- the layer calls, on every peer ---

bool Player::from_owner_or_host(const char* what) const {
  MultiplayerApi* mp = get_multiplayer();
  int sender = mp ? mp->get_remote_sender_id() : 0;
  if (sender == 0 || sender == get_multiplayer_authority() || (mp && sender == mp->get_host_id())) return true;
  print_warning("[Player] {} recusado: peer {} não é o dono de {} nem o host", what, sender, get_name());
  return false;
}

void Player::rpc_set_body_sprite(std::string path, Color tint) {
  if (from_owner_or_host("rpc_set_body_sprite")) appearance_.set_plain_layer(BODY, path, tint);
}
void Player::rpc_set_head_sprite(std::string path, Color tint) {
  if (from_owner_or_host("rpc_set_head_sprite")) appearance_.set_plain_layer(HEAD, path, tint);
}
void Player::rpc_set_legs_sprite(std::string path, Color tint) {
  if (from_owner_or_host("rpc_set_legs_sprite")) appearance_.set_plain_layer(LEGS, path, tint);
}
void Player::rpc_set_shoes_sprite(std::string path, Color tint) {
  if (from_owner_or_host("rpc_set_shoes_sprite")) appearance_.set_plain_layer(SHOES, path, tint);
}
void Player::rpc_set_head_overlay_sprite(std::string path, Color tint) {
  if (from_owner_or_host("rpc_set_head_overlay_sprite")) appearance_.set_worn_layer(HEAD_OVERLAY, HEAD, path, tint);
}
void Player::rpc_set_backpack_sprite(std::string path, Color tint) {
  if (from_owner_or_host("rpc_set_backpack_sprite")) appearance_.set_worn_layer(BACKPACK, BODY, path, tint);
}

// --- the shotgun on the back ---

bool Player::gun_slot_holds_shotgun() const {
  auto* slot = dynamic_cast<ItemSlot*>(first_in_group("slot_gun_slot"));
  return slot && slot->get_item_path() == SHOTGUN_PICTURE;
}

void Player::_update_backpack_weapon_visual(bool force, const std::string& sync_anim) {
  if (!is_owner() || !layer(BACKPACK_WEAPON)) return;
  bool has = gun_slot_holds_shotgun();
  if (!force && has == _backpack_weapon_active) return;
  _backpack_weapon_active = has;
  std::string anim = sync_anim.empty() ? _compute_animation_state().body_animation : sync_anim;
  rpc("rpc_set_backpack_weapon_visual", has, anim);
}

void Player::rpc_set_backpack_weapon_visual(bool has_shotgun, std::string sync_anim) {
  if (!from_owner_or_host("rpc_set_backpack_weapon_visual")) return;
  // The host's replay reads the flag, so even a dedicated server keeps it.
  backpack_weapon_has_shotgun = has_shotgun;
  appearance_.show_back_shotgun(has_shotgun, has_shotgun ? load_own_sprite_set(BACKPACK_WEAPON_SHOTGUN) : nullptr,
                                sync_anim);
}

// --- hair and skin ---

void Player::_apply_saved_appearance() {
  if (!is_owner() || !get_tree()) return;
  auto* settings = get_tree()->get_root()->get_node<SettingsData>("SettingsData");
  if (!settings) return;
  appearance_.tint(settings->load_hair_color(), settings->load_skin_color());
}

void Player::_announce_saved_appearance() {
  if (!is_owner() || !get_tree() || !get_tree()->get_root()->get_node<SettingsData>("SettingsData")) return;
  rpc("rpc_sync_appearance", appearance_.hair(), appearance_.skin());
}

void Player::rpc_sync_appearance(Color hair, Color skin) {
  if (!from_owner_or_host("rpc_sync_appearance")) return;
  for (float c : {hair.r, hair.g, hair.b, skin.r, skin.g, skin.b})
    if (!std::isfinite(c)) {
      print_warning("[Player] rpc_sync_appearance de {}: cor inválida", get_name());
      return;
    }
  appearance_.tint(clamped(hair), clamped(skin));
}

// --- the replay to a joining peer ---

void Player::send_clothing_replay(int peer) {
  if (peer <= 0 || !is_inside_tree()) return;
  // 1. The plain layers that wear something else than the scene gave them.
  const std::pair<int, const char*> plain[] = {{BODY, "rpc_set_body_sprite"},
                                               {HEAD, "rpc_set_head_sprite"},
                                               {LEGS, "rpc_set_legs_sprite"},
                                               {SHOES, "rpc_set_shoes_sprite"}};
  for (auto [index, call] : plain) {
    const PlayerAppearance::WornLook& worn = appearance_.worn(index);
    if (!worn.path.empty()) rpc_id(peer, call, worn.path, worn.tint);
  }
  // 2. The head overlay while it shows.
  const PlayerAppearance::WornLook& overlay = appearance_.worn(HEAD_OVERLAY);
  if (!overlay.path.empty() && overlay.shown) rpc_id(peer, "rpc_set_head_overlay_sprite", overlay.path, overlay.tint);
  // 3. The weapon in hand.
  if (is_hammer_equipped)
    rpc_id(peer, "rpc_equip_hammer");
  else if (is_shotgun_equipped)
    rpc_id(peer, "rpc_equip_shotgun");
  // 4. The shotgun on the back, on the body's current animation.
  if (backpack_weapon_has_shotgun) {
    AnimatedSprite2D* body = layer(BODY);
    rpc_id(peer, "rpc_set_backpack_weapon_visual", true, body ? body->get_animation() : std::string());
  }
  // 5. Hair and skin.
  rpc_id(peer, "rpc_sync_appearance", appearance_.hair(), appearance_.skin());
  // 6. The backpack, which a joiner would otherwise never see.
  const PlayerAppearance::WornLook& backpack = appearance_.worn(BACKPACK);
  if (!backpack.path.empty() && backpack.shown) rpc_id(peer, "rpc_set_backpack_sprite", backpack.path, backpack.tint);
}

}  // namespace game
