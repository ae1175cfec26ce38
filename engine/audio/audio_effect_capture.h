#pragma once

#include <vector>

#include "engine/audio/audio_effect.h"
#include "engine/core/math.h"

namespace engine {

// Keeps the last `buffer_length` seconds of the bus for the game to read
// (the voice chat's microphone tap). When full, new frames are dropped until
// the reader catches up.
class AudioEffectCapture : public AudioEffect {
 public:
  explicit AudioEffectCapture(double buffer_length = 1.0, int mix_rate = 44100);
  std::string get_name() const override { return "Capture"; }
  void process(float* stereo, int frames) override;

  double get_buffer_length() const { return buffer_length_; }
  // Resizes the buffer (at the effect's mix rate) and empties it.
  void set_buffer_length(double seconds);
  int get_frames_available() const { return int(count_); }
  bool can_get_buffer(int frames) const { return frames >= 0 && size_t(frames) <= count_; }
  // The oldest `frames` frames (x left, y right); empty when fewer are there.
  std::vector<Vector2> get_buffer(int frames);
  void clear_buffer() { head_ = count_ = 0; }
  int64_t get_discarded_frames() const { return discarded_; }

 private:
  std::vector<Vector2> ring_;
  size_t head_ = 0, count_ = 0;
  int64_t discarded_ = 0;
  double buffer_length_;
  int mix_rate_;
};

}  // namespace engine
