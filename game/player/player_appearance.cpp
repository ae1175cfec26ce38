/*
 * Dresses the sprite layers and remembers what each was last told to wear. Node, scene default,
 * worn record and animation names sit in parallel arrays under one index, and attach fills them
 * all, so it has to run before anything else. A change of clothes checks the path, loads the set,
 * updates the node and then the record, so a refused or unreadable set leaves both as they were. A
 * dedicated server stops after the path check and writes only the record. Whenever a node's set
 * changes, the name cache is rebuilt so has_anim answers for the new one.
 */
#include "game/player/player_appearance.h"

#include "engine/canvas/animated_sprite_2d.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/io/content.h"

namespace game {
using namespace engine;

namespace {
const Color WHITE(1, 1, 1, 1);
constexpr const char* SET_SUFFIX = ".sprites.json";
}  // namespace

void PlayerAppearance::attach(Node* body, bool dedicated_server) {
  dedicated_ = dedicated_server;
  for (int i = 0; i < LAYER_COUNT; ++i) {
    auto* l = body ? body->get_node<AnimatedSprite2D>(NodePath(LAYER_NAMES[size_t(i)])) : nullptr;
    // A missing layer keeps a null entry, so the other indices still match; layer() then returns
    // null and callers skip it.
    layers_[size_t(i)] = l;
    // A dedicated server only asks whether a layer has a default.
    defaults_[size_t(i)] = l ? l->get_sprite_frames() : nullptr;
    // The scene's own visibility is taken over here, and set_plain_layer carries it along
    // unchanged.
    worn_[size_t(i)] = {std::string(), WHITE, l && l->is_visible()};
  }
  // The starting colours are the scene's modulates; without these layers the fields stay white.
  if (AnimatedSprite2D* h = layer(HAIR)) hair_ = h->get_modulate();
  if (AnimatedSprite2D* h = layer(HEAD)) skin_ = h->get_modulate();
  rebuild_cache();
}

AnimatedSprite2D* PlayerAppearance::layer(int index) const {
  return index >= 0 && index < LAYER_COUNT ? layers_[size_t(index)].get() : nullptr;
}

// Returns a reference, so an index out of range needs an object that outlives the call: the static
// empty pointer.
const std::shared_ptr<SpriteFrames>& PlayerAppearance::default_set(int index) const {
  static const std::shared_ptr<SpriteFrames> none;
  return index >= 0 && index < LAYER_COUNT ? defaults_[size_t(index)] : none;
}

// A layer without a node or a set stays uncached, and has_anim then denies every name. Skipping
// this after a set change would leave has_anim answering for the old set.
void PlayerAppearance::rebuild_cache() {
  for (int i = 0; i < LAYER_COUNT; ++i) {
    names_[size_t(i)].clear();
    cached_[size_t(i)] = false;
    AnimatedSprite2D* l = layers_[size_t(i)].get();
    if (!l || !l->get_sprite_frames()) continue;
    for (const std::string& name : l->get_sprite_frames()->get_animation_names()) names_[size_t(i)].insert(name);
    cached_[size_t(i)] = true;
  }
}

bool PlayerAppearance::has_anim(int index, const std::string& animation) const {
  if (index < 0 || index >= LAYER_COUNT || !cached_[size_t(index)]) return false;
  return names_[size_t(index)].count(animation) != 0;
}

// --- paths from peers ---

std::string PlayerAppearance::peer_sprite_set_file(const std::string& path) {
  std::string key = ContentLibrary::normalize(path);
  if (key.empty() || !key.starts_with(SPRITE_SET_PREFIX)) return {};
  // Both spellings lead to one file: "player/sprites/x" gains the suffix, while a key that already
  // ends in it is kept. The prefix is tested after normalizing, on the same key the content is
  // asked about.
  std::string file = key.ends_with(SET_SUFFIX) ? key : key + SET_SUFFIX;
  return content().is_known(file) ? file : std::string();
}

std::shared_ptr<SpriteFrames> PlayerAppearance::load_peer_sprite_set(const std::string& path) {
  std::string file = peer_sprite_set_file(path);
  if (file.empty()) {
    print_error("[Player] conjunto de sprites recusado: \"{}\"", path);
    return nullptr;
  }
  auto frames = content().load_sprite_frames(file);
  if (!frames) print_error("[Player] falha ao carregar conjunto de sprites: \"{}\"", path);
  return frames;
}

bool PlayerAppearance::known_path(const std::string& path, int index) const {
  if (!peer_sprite_set_file(path).empty()) return true;
  print_error("[Player] {}: conjunto de sprites inválido \"{}\"; o visual fica como estava",
              LAYER_NAMES[size_t(index)], path);
  return false;
}

std::shared_ptr<SpriteFrames> PlayerAppearance::load_for(int index, const std::string& path) const {
  if (!known_path(path, index)) return nullptr;
  // known_path has just accepted this path, so the file name is not empty here.
  auto frames = content().load_sprite_frames(peer_sprite_set_file(path));
  if (!frames)
    print_error("[Player] {}: não foi possível carregar \"{}\"; o visual fica como estava",
                LAYER_NAMES[size_t(index)], path);
  return frames;
}

// --- the layer changes ---

void PlayerAppearance::set_plain_layer(int index, const std::string& path, Color tint) {
  WornLook& worn = worn_[size_t(index)];
  if (path.empty()) {
    // The default comes back; without one the worn set stays on show.
    if (defaults_[size_t(index)]) worn.path.clear();
    // The tint goes back to white even where no default exists and the worn path is kept.
    worn.tint = WHITE;
    if (AnimatedSprite2D* l = dedicated_ ? nullptr : layer(index)) {
      if (defaults_[size_t(index)]) l->set_sprite_frames(defaults_[size_t(index)]);
      l->set_modulate(WHITE);
    }
  } else if (dedicated_) {
    // Recorded for the replay; nothing is loaded here.
    if (known_path(path, index)) worn = {path, tint, worn.shown};
  } else if (AnimatedSprite2D* l = layer(index)) {
    if (auto frames = load_for(index, path)) {
      l->set_sprite_frames(frames);
      l->set_modulate(tint);
      // Written only after the set has loaded, so the record never names a set that failed here.
      worn = {path, tint, worn.shown};
    }
  }
  rebuild_cache();
}

void PlayerAppearance::set_worn_layer(int index, int follow, const std::string& path, Color tint) {
  WornLook& worn = worn_[size_t(index)];
  const bool backpack = index == BACKPACK;
  const auto& fallback = defaults_[size_t(index)];
  AnimatedSprite2D* l = dedicated_ ? nullptr : layer(index);
  if (path.empty()) {
    // Only a layer other than the backpack that has a default stays on show; this is worked out
    // from defaults_, so a dedicated server records the same answer.
    worn = {std::string(), WHITE, !backpack && fallback};
    if (l) {
      l->set_sprite_frames(fallback);
      l->set_visible(worn.shown);
      l->set_modulate(WHITE);
    }
  } else if (dedicated_) {
    if (known_path(path, index)) worn = {path, tint, true};
  } else if (l) {
    if (auto frames = load_for(index, path)) {
      l->set_sprite_frames(frames);
      l->set_modulate(tint);
      l->set_visible(true);
      worn = {path, tint, true};
      // Animation, then frame, then progress: a frame has meaning only within its animation, and
      // progress only within its frame. A set that lacks the animation skips all three but still
      // takes the flip.
      if (AnimatedSprite2D* under = layer(follow)) {
        const std::string& anim = under->get_animation();
        if (frames->has_animation(anim)) {
          l->play(anim);
          l->set_frame(under->get_frame());
          l->set_frame_progress(under->get_frame_progress());
        }
        l->set_flip_h(under->is_flipped_h());
      }
    }
  }
  rebuild_cache();
}

void PlayerAppearance::show_back_shotgun(bool has, const std::shared_ptr<SpriteFrames>& frames,
                                         const std::string& sync_anim) {
  // Recorded before the dedicated server leaves; the path and tint of this layer are not touched.
  worn_[BACKPACK_WEAPON].shown = has;
  AnimatedSprite2D* l = dedicated_ ? nullptr : layer(BACKPACK_WEAPON);
  if (!l) return;
  l->set_sprite_frames(has ? frames : defaults_[BACKPACK_WEAPON]);
  l->set_visible(has);
  // Has to come before the has_anim calls below, which must see the set just given.
  rebuild_cache();
  if (!has || !l->get_sprite_frames()) return;
  AnimatedSprite2D* body = layer(BODY);
  std::string target = sync_anim;
  // The requested animation wins if the set has it, else the body's is tried; if that is missing
  // too, nothing is played and the flip stays.
  if (target.empty() || !has_anim(BACKPACK_WEAPON, target)) target = body ? body->get_animation() : "";
  if (has_anim(BACKPACK_WEAPON, target)) {
    l->play(target);
    if (body) l->set_flip_h(body->is_flipped_h());
  }
}

// The colours are stored before the server check, so hair() and skin() return them on every peer.
// The worn tints are not changed, so on the head and hair layers the later of this and
// set_plain_layer decides the modulate.
void PlayerAppearance::tint(Color hair, Color skin) {
  hair.a = 1;
  skin.a = 1;
  hair_ = hair;
  skin_ = skin;
  if (dedicated_) return;
  if (AnimatedSprite2D* l = layer(HAIR)) l->set_modulate(hair);
  if (AnimatedSprite2D* l = layer(HEAD)) l->set_modulate(skin);
  if (AnimatedSprite2D* l = layer(HANDS)) l->set_modulate(skin);
}

}  // namespace game
