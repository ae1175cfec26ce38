#pragma once

// Writing a sound as a 16-bit PCM WAV, so tests hand the game recordings the
// way it reads them from disk.

#include <cmath>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/io/audio_stream.h"

namespace engine::test {

inline bool write_wav(const AudioStream& a, const std::string& path) {
  std::ofstream f(path, std::ios::binary);
  auto u32 = [&f](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&f](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
  auto bytes = uint32_t(a.samples().size() * 2);
  f.write("RIFF", 4);
  u32(36 + bytes);
  f.write("WAVEfmt ", 8);
  u32(16);
  u16(1);
  u16(uint16_t(a.channels()));
  u32(uint32_t(a.sample_rate()));
  u32(uint32_t(a.sample_rate() * a.channels() * 2));
  u16(uint16_t(a.channels() * 2));
  u16(16);
  f.write("data", 4);
  u32(bytes);
  f.write(reinterpret_cast<const char*>(a.samples().data()), std::streamsize(bytes));
  return bool(f);
}

// 16-bit stereo at 44100 Hz: each piece is (frames, amplitude) of a 440 Hz
// tone, 0 being silence.
inline std::shared_ptr<AudioStream> tone_sequence(const std::vector<std::pair<int, float>>& pieces) {
  std::vector<int16_t> s;
  int64_t t = 0;
  for (auto [frames, amp] : pieces)
    for (int i = 0; i < frames; ++i, ++t) {
      auto v = int16_t(amp * 32767.0f * float(std::sin(double(t) * 2 * M_PI * 440.0 / 44100.0)));
      s.push_back(v);
      s.push_back(v);
    }
  return std::make_shared<AudioStream>(44100, 2, std::move(s));
}

}  // namespace engine::test
