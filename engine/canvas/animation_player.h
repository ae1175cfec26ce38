#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/core/node.h"

namespace engine {

// Keyframed animations over the fields of nodes (scale, modulate, position
// or any bound property), addressed relative to this player's parent.
class AnimationPlayer : public Node {
  HT_OBJECT(AnimationPlayer, Node)
 public:
  using Node::Node;
  ~AnimationPlayer() override;
  static void _bind_members(ClassInfo& info);

  struct Key {
    double time = 0;
    Variant value;
  };
  struct Track {
    std::string node_path;  // relative to the parent; "." for the parent
    std::string property;   // "scale", "modulate", "modulate:a", "position"...
    std::vector<Key> keys;  // in time order
    bool discrete = false;  // jump instead of blending
  };
  struct Animation {
    double length = 1.0;
    bool loop = false;
    std::vector<Track> tracks;
  };
  void add_animation(const std::string& name, Animation anim);
  bool has_animation(const std::string& name) const { return animations_.count(name) != 0; }
  std::vector<std::string> get_animation_list() const;

  // Plays from the start, or resumes a paused one of the same name.
  void play(const std::string& name = "");
  void pause() { playing_ = false; }
  void stop();
  bool is_playing() const { return playing_; }
  const std::string& get_current_animation() const { return current_; }
  double get_current_animation_position() const { return position_; }
  void seek(double seconds, bool update = true);
  void set_speed_scale(double s) { speed_scale_ = s; }
  double get_speed_scale() const { return speed_scale_; }

  Signal<std::string> animation_finished;
  Signal<std::string> animation_started;

  void advance(double delta);
  void _enter_tree() override;
  void _exit_tree() override;

 private:
  void apply();
  std::map<std::string, Animation> animations_;
  std::string current_;
  double position_ = 0;
  double speed_scale_ = 1;
  bool playing_ = false;
  int callback_ = 0;
};

}  // namespace engine
