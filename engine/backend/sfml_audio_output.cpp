/*
 * Carries sound between the game and SFML's audio threads through locked queues: stereo floats
 * become 16-bit samples on the way out, and 16-bit mono becomes stereo floats on the way in. Both
 * queues drop their oldest samples when too long, so a stalled reader loses old sound instead of
 * using up memory.
 */
#include "engine/backend/sfml_audio_output.h"

#include <algorithm>

#include "engine/core/log.h"

#include <AL/alc.h>

namespace engine {

bool SfmlAudioOutput::device_available() {
  ALCdevice* device = alcOpenDevice(nullptr);
  if (!device) return false;
  alcCloseDevice(device);
  return true;
}


SfmlAudioOutput::SfmlAudioOutput() { initialize(2, AudioServer::MIX_RATE); }

// The audio thread calls onGetData() on this object, so it must end before the queue and lock are
// destroyed.
SfmlAudioOutput::~SfmlAudioOutput() { sf::SoundStream::stop(); }

// Samples are interleaved, two to a frame, so a limit of MIX_RATE / 2 entries lasts a quarter
// second.
void SfmlAudioOutput::write(const float* stereo, int frames) {
  std::lock_guard<std::mutex> g(lock_);
  // Keep at most a quarter second queued: a stalled device must not grow it.
  size_t max = AudioServer::MIX_RATE / 2;
  for (int i = 0; i < frames * 2; ++i) {
    // Unclamped, 1.5 would become 49150, which does not fit in 16 bits.
    float v = std::clamp(stereo[i], -1.0f, 1.0f);
    queue_.push_back(int16_t(v * 32767.0f));
  }
  while (queue_.size() > max) queue_.pop_front();
}

bool SfmlAudioOutput::onGetData(Chunk& data) {
  const size_t want = 2 * 1024;
  // Zeros first, so whatever the queue cannot fill stays silent: 500 queued samples leave 1548
  // zeros.
  chunk_.assign(want, 0);
  {
    std::lock_guard<std::mutex> g(lock_);
    size_t n = std::min(want, queue_.size());
    std::copy(queue_.begin(), queue_.begin() + long(n), chunk_.begin());
    queue_.erase(queue_.begin(), queue_.begin() + long(n));
  }
  // SFML reads the samples after this returns, so they live in a member, not a local.
  data.samples = chunk_.data();
  data.sampleCount = chunk_.size();
  return true;  // silence when the game is late
}

SfmlCaptureSource::~SfmlCaptureSource() { stop(); }

bool SfmlCaptureSource::device_available() { return sf::SoundRecorder::isAvailable(); }

bool SfmlCaptureSource::start() {
  if (running_) return true;
  if (!sf::SoundRecorder::isAvailable()) {
    print_warning("[backend] no microphone available");
    return false;
  }
  {
    // A new take starts empty: nothing from before it is ever sent.
    std::lock_guard<std::mutex> g(lock_);
    queue_.clear();
  }
  running_ = sf::SoundRecorder::start(44100);
  return running_;
}

void SfmlCaptureSource::stop() {
  if (!running_) return;
  // Stop before taking the lock: SFML waits for its recording thread, which may itself be waiting
  // for the lock in onProcessSamples(). Clearing afterwards also removes the last samples it
  // delivered.
  sf::SoundRecorder::stop();
  running_ = false;
  std::lock_guard<std::mutex> g(lock_);
  queue_.clear();
}

bool SfmlCaptureSource::onProcessSamples(const sf::Int16* samples, std::size_t count) {
  std::lock_guard<std::mutex> g(lock_);
  queue_.insert(queue_.end(), samples, samples + count);
  while (queue_.size() > 44100) queue_.pop_front();
  return true;
}

int SfmlCaptureSource::read(float* stereo, int frames) {
  std::lock_guard<std::mutex> g(lock_);
  // May be fewer than asked for; the rest of `stereo` is left untouched.
  int n = std::min(frames, int(queue_.size()));
  for (int i = 0; i < n; ++i) {
    float v = float(queue_.front()) / 32768.0f;
    queue_.pop_front();
    stereo[2 * i] = stereo[2 * i + 1] = v;
  }
  return n;
}

}  // namespace engine
