/*
 * Holds 16-bit samples with their rate, channel count and loop flag, and works out the playing
 * time from them.
 */
#pragma once
// Stand-in for engine/io until it lands on main.
#include <cstdint>
#include <vector>

#include "engine/io/resource.h"
namespace engine {
class AudioStream : public Resource {
 public:
  int sample_rate() const { return rate_; }
  int channels() const { return channels_; }
  const std::vector<int16_t>& samples() const { return samples_; }
  // Samples count across channels: 88200 in stereo at 44100 Hz last 1 s. A zero rate or channel
  // count gives 0, not a division by zero.
  double get_length() const {
    return rate_ > 0 && channels_ > 0 ? double(samples_.size() / size_t(channels_)) / rate_ : 0.0;
  }
  bool is_loop() const { return loop_; }
  void set_loop(bool l) { loop_ = l; }
  // Stand-in only.
  void set_data(int rate, int channels, std::vector<int16_t> s) {
    rate_ = rate;
    channels_ = channels;
    samples_ = std::move(s);
  }

 private:
  int rate_ = 44100, channels_ = 1;
  std::vector<int16_t> samples_;
  bool loop_ = false;
};
}  // namespace engine
