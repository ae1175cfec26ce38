/*
 * Keeps a whole sound in memory, with frame count and length derived from the sample vector rather
 * than stored.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/io/resource.h"

namespace engine {

// A decoded sound: 16-bit samples, interleaved by channel.
class AudioStream : public Resource {
 public:
  AudioStream() = default;
  AudioStream(int sample_rate, int channels, std::vector<int16_t> samples)
      : rate_(sample_rate), channels_(channels), samples_(std::move(samples)) {}
  // WAV (PCM 8/16-bit) or OGG Vorbis; null (logged) when unreadable.
  static std::shared_ptr<AudioStream> load_file(const std::string& file);
  // Writes *error only on failure, and error may be null. It logs nothing itself; load_file does
  // that.
  static std::shared_ptr<AudioStream> load_wav_memory(const uint8_t* data, size_t size, std::string* error);

  int sample_rate() const { return rate_; }
  int channels() const { return channels_; }
  const std::vector<int16_t>& samples() const { return samples_; }
  // A frame is one sample per channel: 88200 samples in 2 channels are 44100 frames, or 1 s at
  // 44100 Hz.
  size_t frame_count() const { return channels_ > 0 ? samples_.size() / size_t(channels_) : 0; }
  double get_length() const { return rate_ > 0 ? double(frame_count()) / rate_ : 0.0; }
  bool is_loop() const { return loop_; }
  void set_loop(bool loop) { loop_ = loop; }

 private:
  int rate_ = 44100;
  int channels_ = 1;
  std::vector<int16_t> samples_;
  bool loop_ = false;
};

}  // namespace engine
