#pragma once

#include <SFML/Audio/SoundRecorder.hpp>
#include <SFML/Audio/SoundStream.hpp>
#include <deque>
#include <mutex>
#include <vector>

#include "engine/audio/audio_server.h"
#include "engine/audio/capture_source.h"

namespace engine {

// The speakers: the main loop writes each frame's mix; SFML's audio thread
// drains it. The lock guards only this queue. Without a device SFML plays
// into nothing and the game goes on.
class SfmlAudioOutput : public AudioOutput, private sf::SoundStream {
 public:
  SfmlAudioOutput();
  ~SfmlAudioOutput() override;
  // Whether a sound device can be opened at all; without one the game runs
  // silent instead of failing every sound call.
  static bool device_available();
  void write(const float* stereo, int frames) override;
  void start() { play(); }

 private:
  bool onGetData(Chunk& data) override;
  void onSeek(sf::Time) override {}
  std::mutex lock_;
  std::deque<int16_t> queue_;
  std::vector<int16_t> chunk_;
};

// The microphone through SFML's recorder (44100 Hz mono, sent as stereo).
// Frames cross from the recorder's thread through a locked queue.
class SfmlCaptureSource : public CaptureSource, private sf::SoundRecorder {
 public:
  ~SfmlCaptureSource() override;
  // Whether the system has a recording device at all.
  static bool device_available();
  bool start() override;
  void stop() override;
  int read(float* stereo, int frames) override;

 private:
  bool onProcessSamples(const sf::Int16* samples, std::size_t count) override;
  std::mutex lock_;
  std::deque<int16_t> queue_;
  bool running_ = false;
};

}  // namespace engine
