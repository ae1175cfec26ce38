/*
 * Steps a sprite through the frames of a named animation and draws the current one. Entering the
 * tree registers advance() for the viewport's animate phase, and leaving it removes that callback.
 * advance() turns elapsed seconds into progress_ within a frame and moves frame_ on when the frame
 * is used up; _draw() only reads the result. The setters go through set_frame_internal(), which
 * measures against the current animation, so animation_ must be assigned before it is called.
 */
#include "engine/canvas/animated_sprite_2d.h"

#include <cmath>

#include "engine/canvas/viewport.h"

namespace engine {

AnimatedSprite2D::~AnimatedSprite2D() = default;

void AnimatedSprite2D::_bind_members(ClassInfo& info) {
  info.bind_property("animation", &AnimatedSprite2D::get_animation, &AnimatedSprite2D::set_animation);
  info.bind_property("frame", &AnimatedSprite2D::get_frame, &AnimatedSprite2D::set_frame);
  info.bind_property("frame_progress", &AnimatedSprite2D::get_frame_progress,
                     &AnimatedSprite2D::set_frame_progress);
  info.bind_property("speed_scale", &AnimatedSprite2D::get_speed_scale, &AnimatedSprite2D::set_speed_scale);
  info.bind_property("playing", &AnimatedSprite2D::is_playing);
  // These defaults repeat the ones play() has in the header and must change along with them.
  info.bind_method("play", &AnimatedSprite2D::play, {Variant(""), Variant(1.0), Variant(false)});
  info.bind_method("stop", &AnimatedSprite2D::stop);
  info.bind_method("pause", &AnimatedSprite2D::pause);
  info.bind_method("has_animation", &AnimatedSprite2D::has_animation);
  info.bind_signal("frame_changed", &AnimatedSprite2D::frame_changed);
  info.bind_signal("animation_changed", &AnimatedSprite2D::animation_changed);
  info.bind_signal("animation_finished", &AnimatedSprite2D::animation_finished);
  info.bind_signal("animation_looped", &AnimatedSprite2D::animation_looped);
}

void AnimatedSprite2D::_enter_tree() {
  callback_ =
      Viewport::of(this)->add_frame_callback(this, Viewport::PHASE_ANIMATE, [this](double d) { advance(d); });
}

void AnimatedSprite2D::_exit_tree() {
  // The callback captures `this`, so it must not outlast the sprite's stay in the tree. find() may
  // give no viewport, and then there is nothing to remove it from.
  if (Viewport* vp = Viewport::find(this)) vp->remove_frame_callback(callback_);
  callback_ = 0;
}

void AnimatedSprite2D::set_sprite_frames(std::shared_ptr<SpriteFrames> frames) {
  frames_ = std::move(frames);
  // If the new set lacks the current animation, its first one takes over without
  // animation_changed. An empty set leaves the name as it was.
  if (frames_ && !frames_->has_animation(animation_)) {
    auto names = frames_->get_animation_names();
    if (!names.empty()) animation_ = names.front();
  }
  // Fits the old index to the new set: frame 7 becomes 3 when the animation now has 4 frames.
  set_frame_internal(frame_, false);
}

std::vector<std::string> AnimatedSprite2D::get_animation_names() const {
  return frames_ ? frames_->get_animation_names() : std::vector<std::string>{};
}

int AnimatedSprite2D::get_frame_count(const std::string& name) const {
  return frames_ ? frames_->get_frame_count(name.empty() ? animation_ : name) : 0;
}

void AnimatedSprite2D::set_animation(const std::string& name) {
  if (name == animation_) return;
  animation_ = name;
  progress_ = 0;
  set_frame_internal(0, false);
  animation_changed.emit();
}

void AnimatedSprite2D::play(const std::string& name, double custom_speed, bool from_end) {
  std::string next = name.empty() ? animation_ : name;
  custom_speed_ = custom_speed;
  if (next != animation_) {
    // Must come before get_frame_count(), which counts the frames of whatever animation_ names by
    // then.
    set_animation(next);
    if (from_end) set_frame_internal(get_frame_count() - 1, false);
  } else if (!playing_ && from_end && frame_ == 0) {
    set_frame_internal(get_frame_count() - 1, false);
  }
  playing_ = true;
}

void AnimatedSprite2D::stop() {
  playing_ = false;
  // Cleared before the frame changes, so a frame_changed handler already sees the sprite stopped
  // and rewound.
  progress_ = 0;
  set_frame_internal(0, true);
}

void AnimatedSprite2D::pause() { playing_ = false; }

void AnimatedSprite2D::set_frame(int frame) {
  progress_ = 0;
  set_frame_internal(frame, true);
}

// Clamps to the animation: with 4 frames, 9 becomes 3 and -2 becomes 0. When no frames are known,
// a non-negative index is kept as given, so a frame can be chosen before the set arrives.
// progress_ is left to the caller, and nothing is emitted when the index stays the same.
void AnimatedSprite2D::set_frame_internal(int frame, bool emit) {
  int count = get_frame_count();
  if (frame < 0) frame = 0;
  if (count > 0 && frame >= count) frame = count - 1;
  if (count == 0) frame = frame > 0 ? frame : 0;
  if (frame == frame_) return;
  frame_ = frame;
  if (emit) frame_changed.emit();
}

void AnimatedSprite2D::advance(double delta) {
  if (!playing_ || !frames_) return;
  // One look-up a frame: the canvas pass advances every sprite in view.
  const SpriteFrames::Animation* anim = frames_->find(animation_);
  int count = anim ? int(anim->frames.size()) : 0;
  if (count == 0) return;
  double fps = anim->speed * speed_scale_ * custom_speed_;
  // At speed 0 the sprite holds its frame; an infinite or NaN speed would spoil the divisions
  // below.
  if (fps == 0 || !std::isfinite(fps)) return;
  bool loop = anim->loop;
  double remaining = delta;
  // A frame of duration d lasts d / fps seconds; a long delta crosses several.
  for (int guard = 0; remaining > 0 && guard < 1024; ++guard) {
    // An index outside the animation, or a duration of zero or less, counts as a duration of 1,
    // which keeps the division below sound.
    const SpriteFrames::Frame* f =
        frame_ >= 0 && frame_ < count ? &anim->frames[size_t(frame_)] : nullptr;
    double dur = f && f->duration > 0 ? f->duration : 1.0;
    double rate = std::abs(fps) / dur;  // progress per second
    // Seconds left in this frame. At 10 fps a frame of duration 2 has rate 5, so from progress 0
    // it lasts 0.2 s; a delta of 0.25 carries 0.05 s into the next frame. Backwards, progress_
    // runs down to 0 instead of up to 1.
    double left = (fps > 0 ? 1.0 - progress_ : progress_) / rate;
    if (remaining < left) {
      progress_ += (fps > 0 ? 1 : -1) * remaining * rate;
      return;
    }
    remaining -= left;
    if (fps > 0) {
      if (frame_ + 1 < count) {
        ++frame_;
        progress_ = 0;
        frame_changed.emit();
      } else if (loop) {
        // The new place is stored before either signal goes out, so handlers read the frame that
        // playback wrapped to.
        frame_ = 0;
        progress_ = 0;
        animation_looped.emit();
        frame_changed.emit();
      } else {
        progress_ = 1.0;
        // Cleared before the signal, so a handler may call play() to chain another animation and
        // have it stick. The rest of delta is dropped.
        playing_ = false;
        animation_finished.emit();
        return;
      }
    } else {
      if (frame_ > 0) {
        --frame_;
        progress_ = 1.0;
        frame_changed.emit();
      } else if (loop) {
        frame_ = count - 1;
        progress_ = 1.0;
        animation_looped.emit();
        frame_changed.emit();
      } else {
        progress_ = 0;
        playing_ = false;
        animation_finished.emit();
        return;
      }
    }
    if (!playing_ || !frames_) return;  // a handler may stop or swap the set
    // Looked up again because a handler may have changed the animation or the set, leaving the old
    // pointer stale.
    anim = frames_->find(animation_);
    count = anim ? int(anim->frames.size()) : 0;
    if (count == 0) return;
  }
}

const SpriteFrames::Frame* AnimatedSprite2D::current_frame() const {
  return frames_ ? frames_->get_frame(animation_, frame_) : nullptr;
}

void AnimatedSprite2D::_draw(DrawList& list) const {
  const SpriteFrames::Frame* f = current_frame();
  if (!f || !f->texture) return;
  // A region without a positive size stands for the whole texture, which is passed on as an empty
  // Rect2.
  bool whole = f->region.size.x <= 0 || f->region.size.y <= 0;
  Vector2 size = whole ? f->texture->get_size().to_vector2() : f->region.size;
  // White leaves the texture's colours alone; the item's modulate is applied through the DrawItem
  // that the canvas walk makes.
  list.add_texture_rect(f->texture, placed_rect(size), whole ? Rect2() : f->region, Color(1, 1, 1, 1), flip_h_,
                        flip_v_, true);
}

}  // namespace engine
