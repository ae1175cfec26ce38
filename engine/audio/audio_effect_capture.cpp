#include "engine/audio/audio_effect_capture.h"

#include <algorithm>

namespace engine {

AudioEffectCapture::AudioEffectCapture(double buffer_length, int mix_rate)
    : ring_(size_t(std::max(1.0, buffer_length * mix_rate))), buffer_length_(buffer_length), mix_rate_(mix_rate) {}

void AudioEffectCapture::set_buffer_length(double seconds) {
  buffer_length_ = seconds;
  ring_.assign(size_t(std::max(1.0, seconds * mix_rate_)), Vector2());
  head_ = count_ = 0;
}

void AudioEffectCapture::process(float* stereo, int frames) {
  for (int i = 0; i < frames; ++i) {
    if (count_ == ring_.size()) {
      ++discarded_;
      continue;
    }
    ring_[(head_ + count_) % ring_.size()] = Vector2(stereo[2 * i], stereo[2 * i + 1]);
    ++count_;
  }
}

std::vector<Vector2> AudioEffectCapture::get_buffer(int frames) {
  std::vector<Vector2> out;
  if (!can_get_buffer(frames)) return out;
  out.reserve(size_t(frames));
  for (int i = 0; i < frames; ++i) {
    out.push_back(ring_[head_]);
    head_ = (head_ + 1) % ring_.size();
  }
  count_ -= size_t(frames);
  return out;
}

}  // namespace engine
