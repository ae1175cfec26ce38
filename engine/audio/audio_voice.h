#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/audio/audio_stream_generator.h"
#include "engine/io/audio_stream.h"

namespace engine {

// What the mixer needs of a player; players own theirs.
struct AudioVoice {
  std::shared_ptr<AudioStream> stream;
  std::shared_ptr<AudioStreamGeneratorPlayback> generator;
  bool microphone = false;
  double position = 0;  // in source frames
  bool playing = false;
  bool paused = false;  // keeps its place and plays nothing
  float volume_db = 0;
  float pitch = 1;
  std::string bus = "Master";
  float gain_l = 1, gain_r = 1;              // positional gain and pan
  std::function<void(AudioVoice&)> prepare;  // before each mix: positional players set their gains
  std::function<void()> on_finished;         // a natural end
};

float db_to_linear(float db);
float linear_to_db(float linear);

}  // namespace engine
