/*
 * Stores named animations and their frames in a plain list, which the getters search by name; an
 * unknown name gives no frames, speed 0 and no loop.
 */
#pragma once
// Stand-in for engine/io until it lands on main.
#include <memory>
#include <string>
#include <vector>

#include "engine/io/texture.h"
namespace engine {
class SpriteFrames : public Resource {
 public:
  struct Frame {
    std::shared_ptr<Texture> texture;
    Rect2 region;
    double duration = 1.0;
  };
  struct Animation {
    std::string name;
    double speed = 5.0;
    bool loop = true;
    std::vector<Frame> frames;
  };
  // Names are not checked for duplicates: a second one is listed by get_animation_names, but
  // lookups keep finding the first.
  void add_animation(Animation a) { anims_.push_back(std::move(a)); }
  bool has_animation(const std::string& n) const { return find(n) != nullptr; }
  std::vector<std::string> get_animation_names() const {
    std::vector<std::string> out;
    for (auto& a : anims_) out.push_back(a.name);
    return out;
  }
  int get_frame_count(const std::string& n) const {
    auto* a = find(n);
    return a ? int(a->frames.size()) : 0;
  }
  // Null for an unknown name or an index out of range. The pointer leads into this object's own
  // storage, so it must not outlive it.
  const Frame* get_frame(const std::string& n, int i) const {
    auto* a = find(n);
    return a && i >= 0 && i < int(a->frames.size()) ? &a->frames[size_t(i)] : nullptr;
  }
  double get_animation_speed(const std::string& n) const {
    auto* a = find(n);
    return a ? a->speed : 0.0;
  }
  bool get_animation_loop(const std::string& n) const {
    auto* a = find(n);
    return a && a->loop;
  }

 private:
  const Animation* find(const std::string& n) const {
    for (auto& a : anims_)
      if (a.name == n) return &a;
    return nullptr;
  }
  std::vector<Animation> anims_;
};
}  // namespace engine
