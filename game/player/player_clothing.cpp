// What the survivor wears: the inventory's clothing slots call these on the
// owner, which shows the piece on every peer.
#include "engine/canvas/animated_sprite_2d.h"
#include "game/player/player.h"

namespace game {
using namespace engine;

namespace {
constexpr RpcConfig OWNER_LOCAL{RpcCaller::AUTHORITY, true, RpcTransfer::RELIABLE};
const Color WHITE(1, 1, 1, 1);
}  // namespace

void Player::_bind_clothing(ClassInfo& info) {
  const std::vector<Variant> white{Variant(WHITE)};
  info.bind_method("equip_clothing", &Player::equip_clothing, white);
  info.bind_method("unequip_clothing", &Player::unequip_clothing);
  info.bind_method("equip_head_clothing", &Player::equip_head_clothing, white);
  info.bind_method("unequip_head_clothing", &Player::unequip_head_clothing);
  info.bind_method("equip_legs_clothing", &Player::equip_legs_clothing, white);
  info.bind_method("unequip_legs_clothing", &Player::unequip_legs_clothing);
  info.bind_method("equip_backpack_clothing", &Player::equip_backpack_clothing, white);
  info.bind_method("unequip_backpack_clothing", &Player::unequip_backpack_clothing);
  info.bind_rpc("rpc_set_head_overlay_sprite", &Player::rpc_set_head_overlay_sprite, OWNER_LOCAL, white);
  info.bind_rpc("rpc_set_backpack_sprite", &Player::rpc_set_backpack_sprite, OWNER_LOCAL, white);
}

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
void Player::equip_backpack_clothing(std::string path, Color color) {
  if (is_owner()) rpc("rpc_set_backpack_sprite", std::move(path), color);
}
void Player::unequip_backpack_clothing() {
  if (is_owner()) rpc("rpc_set_backpack_sprite", std::string(), WHITE);
}

bool Player::apply_worn_layer(int index, const std::string& path, Color tint) {
  if (is_dedicated_server()) return false;
  AnimatedSprite2D* l = layer(index);
  if (!l) return false;
  bool had_default = default_sprite_frames[size_t(index)] != nullptr;
  if (path.empty() && !had_default) {
    l->set_visible(false);
    l->set_modulate(WHITE);
    return true;
  }
  if (!apply_layer_sprite(index, path, tint)) return false;
  l->set_visible(true);
  if (l->is_visible() && !l->is_playing()) {
    AnimatedSprite2D* body = layer(BODY);
    std::string anim = body ? body->get_animation() : std::string();
    if (!has_anim(index, anim)) anim = "idle_down";
    if (has_anim(index, anim)) l->play(anim);
  }
  l->set_flip_h(current_flip_);
  return true;
}

void Player::rpc_set_head_overlay_sprite(std::string path, Color tint) {
  if (from_owner("rpc_set_head_overlay_sprite")) apply_worn_layer(HEAD_OVERLAY, path, tint);
}
void Player::rpc_set_backpack_sprite(std::string path, Color tint) {
  if (from_owner("rpc_set_backpack_sprite")) apply_worn_layer(BACKPACK, path, tint);
}

}  // namespace game
