#pragma once

#include <string>

namespace engine {

// An effect on a bus; it sees the bus's stereo frames after mixing.
class AudioEffect {
 public:
  virtual ~AudioEffect() = default;
  virtual std::string get_name() const = 0;
  // `stereo` holds `frames` interleaved L/R frames; effects may change them.
  virtual void process(float* stereo, int frames) = 0;
};

}  // namespace engine
