/*
 * Fills stereo blocks at 44100 Hz from a computed sine or a decoded sound, keeping the phase or
 * position between reads so that successive blocks join up.
 */
#include "engine/audio/capture_source.h"

#include <cmath>

#include "engine/core/math.h"

namespace engine {

int SineCaptureSource::read(float* stereo, int frames) {
  for (int i = 0; i < frames; ++i) {
    float v = amplitude_ * float(std::sin(phase_));
    stereo[2 * i] = stereo[2 * i + 1] = v;
    phase_ += TAU * hz_ / 44100.0;
    if (phase_ > TAU) phase_ -= TAU;
  }
  return frames;
}

bool StreamCaptureSource::is_finished() const {
  return !stream_ || (!loop_ && pos_ >= double(stream_->frame_count()));
}

int StreamCaptureSource::read(float* stereo, int frames) {
  if (!stream_ || stream_->sample_rate() <= 0 || stream_->channels() <= 0) return 0;
  const auto& s = stream_->samples();
  size_t total = stream_->frame_count();
  int ch = stream_->channels();
  // Source frames per output frame: at 22050 Hz it is 0.5, so each frame is written twice, without
  // interpolation.
  double step = double(stream_->sample_rate()) / 44100.0;
  if (total == 0) return 0;
  int n = 0;
  for (; n < frames; ++n) {
    if (pos_ >= double(total)) {
      if (!loop_) break;
      // Keeps the fraction past the end: 100.5 of 100 frames goes on at 0.5.
      pos_ = std::fmod(pos_, double(total));
    }
    size_t f = size_t(pos_);
    float l = float(s[f * size_t(ch)]) / 32768.0f;
    float r = ch > 1 ? float(s[f * size_t(ch) + 1]) / 32768.0f : l;
    stereo[2 * n] = l;
    stereo[2 * n + 1] = r;
    pos_ += step;
  }
  return n;
}

}  // namespace engine
