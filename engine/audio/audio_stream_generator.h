#pragma once

#include <memory>
#include <vector>

#include "engine/core/math.h"
#include "engine/io/audio_stream.h"

namespace engine {

// The push side of a generated stream: the game pushes stereo frames, the
// mixer takes them as it plays.
class AudioStreamGeneratorPlayback {
 public:
  explicit AudioStreamGeneratorPlayback(size_t capacity) : ring_(capacity ? capacity : 1) {}
  // How many frames fit now.
  int get_frames_available() const { return int(ring_.size() - count_); }
  bool can_push_buffer(int frames) const { return frames >= 0 && frames <= get_frames_available(); }
  bool push_frame(Vector2 frame);
  // Pushes what fits; returns how many frames it took.
  int push_buffer(const std::vector<Vector2>& frames);
  void clear_buffer() { head_ = count_ = 0; }
  // Mixer side: up to `frames` frames into `stereo`; the rest stays silent.
  int pull(float* stereo, int frames);
  int get_queued_frames() const { return int(count_); }
  int64_t get_skips() const { return skips_; }

 private:
  std::vector<Vector2> ring_;
  size_t head_ = 0, count_ = 0;
  int64_t skips_ = 0;
};

// A stream whose samples the game generates (voice playback): mix rate
// 44100 Hz and a 0.5 s buffer unless set otherwise.
class AudioStreamGenerator : public AudioStream {
 public:
  void set_mix_rate(double r) { mix_rate_ = r; }
  double get_mix_rate() const { return mix_rate_; }
  void set_buffer_length(double s) { buffer_length_ = s; }
  double get_buffer_length() const { return buffer_length_; }
  std::shared_ptr<AudioStreamGeneratorPlayback> make_playback() const {
    return std::make_shared<AudioStreamGeneratorPlayback>(size_t(mix_rate_ * buffer_length_));
  }

 private:
  double mix_rate_ = 44100;
  double buffer_length_ = 0.5;
};

// The microphone as a stream: a player with it plays what the tree's
// capture source records (on the bus "Capture").
class AudioStreamMicrophone : public AudioStream {};

}  // namespace engine
