#include "engine/audio/audio_stream_generator.h"

namespace engine {

bool AudioStreamGeneratorPlayback::push_frame(Vector2 f) {
  if (count_ == ring_.size()) return false;
  ring_[(head_ + count_) % ring_.size()] = f;
  ++count_;
  return true;
}

int AudioStreamGeneratorPlayback::push_buffer(const std::vector<Vector2>& frames) {
  int taken = 0;
  for (const Vector2& f : frames) {
    if (!push_frame(f)) break;
    ++taken;
  }
  return taken;
}

int AudioStreamGeneratorPlayback::pull(float* stereo, int frames) {
  int n = 0;
  for (; n < frames && count_ > 0; ++n) {
    stereo[2 * n] = ring_[head_].x;
    stereo[2 * n + 1] = ring_[head_].y;
    head_ = (head_ + 1) % ring_.size();
    --count_;
  }
  if (n < frames) ++skips_;
  for (int i = n; i < frames; ++i) stereo[2 * i] = stereo[2 * i + 1] = 0;
  return n;
}

}  // namespace engine
