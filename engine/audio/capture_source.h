#pragma once

#include <memory>

#include "engine/io/audio_stream.h"

namespace engine {

// Where the microphone's frames come from: the backend's recorder, or a
// file or tone in tests and on machines without a device. Frames are stereo
// at 44100 Hz; sources at other rates resample. The mixer starts a source
// when a microphone player starts and stops it when the last one stops, so
// nothing said before a push-to-talk is ever read.
class CaptureSource {
 public:
  virtual ~CaptureSource() = default;
  virtual bool start() { return true; }
  virtual void stop() {}
  // Writes up to `frames` interleaved stereo frames; returns how many.
  virtual int read(float* stereo, int frames) = 0;
};

// A sine tone, for tests.
class SineCaptureSource : public CaptureSource {
 public:
  SineCaptureSource(double hz, float amplitude) : hz_(hz), amplitude_(amplitude) {}
  int read(float* stereo, int frames) override;

 private:
  double hz_, phase_ = 0;
  float amplitude_;
};

// A decoded sound as the microphone (a WAV in tests, or the game's
// --voice-input): played once, or over and over with `loop`.
class StreamCaptureSource : public CaptureSource {
 public:
  explicit StreamCaptureSource(std::shared_ptr<const AudioStream> stream, bool loop = false)
      : stream_(std::move(stream)), loop_(loop) {}
  int read(float* stereo, int frames) override;
  bool is_finished() const;

 private:
  std::shared_ptr<const AudioStream> stream_;
  double pos_ = 0;  // in source frames
  bool loop_ = false;
};

}  // namespace engine
