/*
 * Stores animations in a list and finds them by name with a linear search; an unknown name gives
 * null, zero or false. Pointers from find and get_frame lead into that list, so use them before
 * the next add_animation or clear.
 */
#include "engine/io/sprite_frames.h"

namespace engine {

const SpriteFrames::Animation* SpriteFrames::find(std::string_view name) const {
  for (const auto& a : animations_)
    if (a.name == name) return &a;
  return nullptr;
}

std::vector<std::string> SpriteFrames::get_animation_names() const {
  std::vector<std::string> out;
  for (const auto& a : animations_) out.push_back(a.name);
  return out;
}

int SpriteFrames::get_frame_count(std::string_view name) const {
  const Animation* a = find(name);
  return a ? int(a->frames.size()) : 0;
}

const SpriteFrames::Frame* SpriteFrames::get_frame(std::string_view name, int index) const {
  const Animation* a = find(name);
  // With three frames, 0 to 2 pass; -1 and 3 give null.
  if (!a || index < 0 || index >= int(a->frames.size())) return nullptr;
  return &a->frames[size_t(index)];
}

std::shared_ptr<Texture> SpriteFrames::get_frame_texture(std::string_view name, int index) const {
  const Frame* f = get_frame(name, index);
  return f ? f->texture : nullptr;
}

double SpriteFrames::get_animation_speed(std::string_view name) const {
  const Animation* a = find(name);
  return a ? a->speed : 0.0;
}

bool SpriteFrames::get_animation_loop(std::string_view name) const {
  const Animation* a = find(name);
  return a && a->loop;
}

void SpriteFrames::add_animation(Animation animation) {
  // Names stay unique: an animation with a known name replaces the old one and keeps its place in
  // the order.
  for (auto& a : animations_)
    if (a.name == animation.name) {
      a = std::move(animation);
      return;
    }
  animations_.push_back(std::move(animation));
}

}  // namespace engine
