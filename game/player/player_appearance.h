#pragma once

#include <array>
#include <memory>
#include <string>
#include <unordered_set>

#include "engine/core/color.h"
#include "engine/core/object.h"
#include "engine/io/sprite_frames.h"

namespace engine {
class AnimatedSprite2D;
class Node;
}  // namespace engine

namespace game {

// What the survivor's ten sprite layers wear: the sprite set each holds, its
// tint and whether it shows, the names each set offers (asked every frame by
// the painting, so no set is queried then), the sets the scene gave them,
// and the hair and skin colours. The `Player` holds one and routes the
// remote calls that change the looks here once it has checked their sender.
//
// Every peer records what each layer was last told to wear and the colours,
// a dedicated server too (it loads and draws nothing): the host's replay to
// a joining peer sends these, so it carries the real looks whoever hosts.
class PlayerAppearance {
 public:
  // The layers' indices and names are the Player's (Player::Layer).
  static constexpr int LAYER_COUNT = 10;
  enum Index { LEGS, BODY, HEAD, HAIR, HEAD_OVERLAY, SHOES, HANDS, BACKPACK, BACKPACK_WEAPON, WEAPONS };
  static constexpr std::array<const char*, LAYER_COUNT> LAYER_NAMES = {
      "legs",   "body", "head", "hair", "head_overlay", "shoes", "hands", "backpack", "backpack_weapon",
      "weapons"};
  static constexpr const char* SPRITE_SET_PREFIX = "player/sprites/";

  struct WornLook {
    std::string path;  // "" is the layer's own default
    engine::Color tint{1, 1, 1, 1};
    bool shown = false;
  };

  // Finds the layers under the player's body and keeps the scene's sets as
  // the defaults clothes fall back to.
  void attach(engine::Node* body, bool dedicated_server);
  engine::AnimatedSprite2D* layer(int index) const;
  bool has_anim(int index, const std::string& animation) const;
  void rebuild_cache();
  const std::shared_ptr<engine::SpriteFrames>& default_set(int index) const;
  const WornLook& worn(int index) const { return worn_[size_t(index)]; }

  // Shirt, head, trousers, shoes. "" brings the default back (without one the
  // worn set stays); an unknown path is logged with the layer and changes
  // nothing. Never shows, hides or starts the layer.
  void set_plain_layer(int index, const std::string& path, engine::Color tint);
  // Head overlay and backpack: shown while worn (a cleared backpack always
  // hides; a cleared overlay shows its default, if any), and a new set starts
  // on `follow`'s animation and frame so it does not lag behind.
  void set_worn_layer(int index, int follow, const std::string& path, engine::Color tint);
  // The shotgun carried on the back: `frames` (the back-shotgun set) shown on
  // `sync_anim`, else the body's animation; without, the default, hidden.
  void show_back_shotgun(bool has, const std::shared_ptr<engine::SpriteFrames>& frames,
                         const std::string& sync_anim);
  // Hair on the hair layer, skin on the head and hands (alpha 1).
  void tint(engine::Color hair, engine::Color skin);
  engine::Color hair() const { return hair_; }
  engine::Color skin() const { return skin_; }

  // A sprite set's file for a path a peer named: only sets under
  // SPRITE_SET_PREFIX the content knows; "" when refused.
  static std::string peer_sprite_set_file(const std::string& path);
  // The set itself, or null (logged) when refused or unreadable.
  static std::shared_ptr<engine::SpriteFrames> load_peer_sprite_set(const std::string& path);

 private:
  bool known_path(const std::string& path, int index) const;
  std::shared_ptr<engine::SpriteFrames> load_for(int index, const std::string& path) const;

  bool dedicated_ = false;
  std::array<engine::Ref<engine::AnimatedSprite2D>, LAYER_COUNT> layers_{};
  std::array<std::shared_ptr<engine::SpriteFrames>, LAYER_COUNT> defaults_{};
  std::array<std::unordered_set<std::string>, LAYER_COUNT> names_{};
  std::array<bool, LAYER_COUNT> cached_{};
  std::array<WornLook, LAYER_COUNT> worn_{};
  engine::Color hair_{1, 1, 1, 1}, skin_{1, 1, 1, 1};
};

}  // namespace game
