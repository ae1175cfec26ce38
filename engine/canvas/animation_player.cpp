/*
 * Writes keyframed values into the properties of nodes around the player's parent. The viewport's
 * animate phase calls advance(), which moves position_ and ends or wraps the animation; apply()
 * then looks up each track's keys at that position and sets the target. play() and seek() use the
 * same apply(), so their effect shows without waiting for a frame. Keys must be in time order,
 * which add_animation() sees to.
 */
#include "engine/canvas/animation_player.h"

#include <cmath>

#include "engine/canvas/viewport.h"
#include "engine/core/log.h"
#include "engine/core/tween.h"

namespace engine {

AnimationPlayer::~AnimationPlayer() = default;

void AnimationPlayer::_bind_members(ClassInfo& info) {
  info.bind_method("play", &AnimationPlayer::play, {Variant("")});
  info.bind_method("pause", &AnimationPlayer::pause);
  info.bind_method("stop", &AnimationPlayer::stop);
  info.bind_method("has_animation", &AnimationPlayer::has_animation);
  info.bind_method("is_playing", &AnimationPlayer::is_playing);
  info.bind_signal("animation_finished", &AnimationPlayer::animation_finished);
  info.bind_signal("animation_started", &AnimationPlayer::animation_started);
}

void AnimationPlayer::_enter_tree() {
  callback_ =
      Viewport::of(this)->add_frame_callback(this, Viewport::PHASE_ANIMATE, [this](double d) { advance(d); });
}

void AnimationPlayer::_exit_tree() {
  if (Viewport* vp = Viewport::find(this)) vp->remove_frame_callback(callback_);
  callback_ = 0;
}

void AnimationPlayer::add_animation(const std::string& name, Animation anim) {
  // apply() stops at the first later key, so order matters. The stable sort keeps keys of equal
  // time as they were given, and the last of them wins.
  for (auto& t : anim.tracks)
    std::stable_sort(t.keys.begin(), t.keys.end(),
                     [](const Key& a, const Key& b) { return a.time < b.time; });
  animations_[name] = std::move(anim);
}

std::vector<std::string> AnimationPlayer::get_animation_list() const {
  std::vector<std::string> out;
  for (const auto& [k, v] : animations_) out.push_back(k);
  return out;
}

void AnimationPlayer::play(const std::string& name) {
  std::string next = name.empty() ? current_ : name;
  if (!has_animation(next)) {
    print_error("AnimationPlayer: no animation \"{}\"", next);
    return;
  }
  // Only a pause strictly inside the animation resumes. A finished one rests at its length and a
  // stopped one at 0, so both start over and emit animation_started.
  bool resume = next == current_ && !playing_ && position_ > 0 && position_ < animations_[next].length;
  if (!resume) {
    if (playing_ && next == current_) return;  // already playing it
    current_ = next;
    position_ = 0;
    animation_started.emit(next);
  }
  playing_ = true;
  apply();
}

// Targets keep the values last written to them; nothing is applied for position 0.
void AnimationPlayer::stop() {
  playing_ = false;
  position_ = 0;
}

// Takes the position as given, without clamping; one past the end is wrapped or finished by the
// next advance() while playing.
void AnimationPlayer::seek(double seconds, bool update) {
  position_ = seconds;
  if (update) apply();
}

void AnimationPlayer::advance(double delta) {
  if (!playing_) return;
  auto it = animations_.find(current_);
  if (it == animations_.end()) {
    playing_ = false;
    return;
  }
  const Animation& a = it->second;
  position_ += delta * speed_scale_;
  bool finished = false;
  if (position_ >= a.length) {
    // With length 2, a position of 2.2 wraps to 0.2, and no signal is sent. A loop of length 0
    // finishes instead, as fmod by 0 gives NaN.
    if (a.loop && a.length > 0) {
      position_ = std::fmod(position_, a.length);
    } else {
      position_ = a.length;
      finished = true;
    }
  }
  apply();
  if (finished) {
    // The end values are already written and playing_ is off when the signal goes out, so a
    // handler can start the next animation.
    playing_ = false;
    animation_finished.emit(current_);
  }
}

void AnimationPlayer::apply() {
  auto it = animations_.find(current_);
  Node* base = get_parent();
  if (it == animations_.end() || !base) return;
  for (const Track& t : it->second.tracks) {
    if (t.keys.empty()) continue;
    Node* target =
        t.node_path.empty() || t.node_path == "." ? base : base->get_node_or_null(NodePath(t.node_path));
    // A track whose node is not there is skipped, and the others still run.
    if (!target) continue;
    // Before the first key its value holds: `next` is then that same key, and the test on
    // prev->time below prevents blending. After the last key `next` stays null and the last value
    // holds.
    const Key* prev = &t.keys.front();
    const Key* next = nullptr;
    for (const Key& k : t.keys) {
      if (k.time <= position_) {
        prev = &k;
      } else {
        next = &k;
        break;
      }
    }
    Variant v = prev->value;
    // Keys at 1 s and 2 s give a weight of 0.5 at 1.5 s. The comparison of times also rules out a
    // division by zero.
    if (next && !t.discrete && position_ >= prev->time && next->time > prev->time)
      v = interpolate_variant(prev->value, next->value, (position_ - prev->time) / (next->time - prev->time));
    target->set(t.property, v);
  }
}

}  // namespace engine
