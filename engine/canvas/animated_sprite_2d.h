#pragma once

#include <memory>
#include <string>

#include "engine/canvas/sprite_base_2d.h"
#include "engine/io/sprite_frames.h"

namespace engine {

// Plays named animations of a sprite-frame set. It advances in the frame's
// canvas pass, window or not, so a dedicated server sees animations end.
class AnimatedSprite2D : public SpriteBase2D {
  HT_OBJECT(AnimatedSprite2D, SpriteBase2D)
 public:
  using SpriteBase2D::SpriteBase2D;
  ~AnimatedSprite2D() override;
  static void _bind_members(ClassInfo& info);

  void set_sprite_frames(std::shared_ptr<SpriteFrames> frames);
  const std::shared_ptr<SpriteFrames>& get_sprite_frames() const { return frames_; }

  // Plays `name` (the current one when empty). Playing the animation that
  // already plays does not restart it.
  void play(const std::string& name = "", double custom_speed = 1.0, bool from_end = false);
  void play_backwards(const std::string& name = "") { play(name, -1.0, true); }
  // Stops and rewinds to frame 0; no animation_finished.
  void stop();
  // Stops where it is.
  void pause();
  bool is_playing() const { return playing_; }
  const std::string& get_animation() const { return animation_; }
  // Selects an animation without playing it; frame goes to 0 when it changes.
  void set_animation(const std::string& name);
  bool has_animation(const std::string& name) const { return frames_ && frames_->has_animation(name); }
  std::vector<std::string> get_animation_names() const;
  int get_frame_count(const std::string& name = "") const;

  // Past the end shows the last frame.
  void set_frame(int frame);
  int get_frame() const { return frame_; }
  void set_frame_progress(double p) { progress_ = p; }
  double get_frame_progress() const { return progress_; }
  void set_speed_scale(double s) { speed_scale_ = s; }
  double get_speed_scale() const { return speed_scale_; }

  Signal<> frame_changed;
  Signal<> animation_changed;
  Signal<> animation_finished;
  Signal<> animation_looped;

  // Advances by `delta` seconds (the canvas pass calls it).
  void advance(double delta);
  void _draw(DrawList& list) const override;
  void _enter_tree() override;
  void _exit_tree() override;

 private:
  const SpriteFrames::Frame* current_frame() const;
  void set_frame_internal(int frame, bool emit);

  std::shared_ptr<SpriteFrames> frames_;
  std::string animation_ = "default";
  int frame_ = 0;
  double progress_ = 0;  // within the current frame, 0 to 1
  double speed_scale_ = 1.0;
  double custom_speed_ = 1.0;
  bool playing_ = false;
  int callback_ = 0;
};

}  // namespace engine
