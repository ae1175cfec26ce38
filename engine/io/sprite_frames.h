#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/io/resource.h"
#include "engine/io/texture.h"

namespace engine {

// Named animations of frames, each frame a texture or a region of one.
class SpriteFrames : public Resource {
 public:
  struct Frame {
    std::shared_ptr<Texture> texture;
    Rect2 region;  // empty: the whole texture
    double duration = 1.0;  // relative to the animation's speed
  };
  struct Animation {
    std::string name;
    double speed = 5.0;  // frames per second
    bool loop = true;
    std::vector<Frame> frames;
  };

  bool has_animation(std::string_view name) const { return find(name) != nullptr; }
  std::vector<std::string> get_animation_names() const;
  int get_frame_count(std::string_view name) const;
  // Null when the animation or frame does not exist.
  const Frame* get_frame(std::string_view name, int index) const;
  std::shared_ptr<Texture> get_frame_texture(std::string_view name, int index) const;
  double get_animation_speed(std::string_view name) const;
  bool get_animation_loop(std::string_view name) const;
  const Animation* find(std::string_view name) const;
  void add_animation(Animation animation);
  void clear() { animations_.clear(); }

 private:
  std::vector<Animation> animations_;
};

}  // namespace engine
