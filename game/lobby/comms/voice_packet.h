#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/variant.h"

namespace game {

// The bytes of one voice send, little-endian, uncompressed: a 32-bit packet
// id, a 32-bit sample rate (always 44100), then each stereo frame as two
// signed 16-bit samples (clamped to [-1, 1], times 32767, toward zero).
struct VoicePacket {
  static constexpr int HEADER_BYTES = 8;
  static constexpr int FRAME_BYTES = 4;
  static constexpr int32_t SAMPLE_RATE = 44100;
  // The largest packet taken from a peer: sixteen blocks of 1024 frames, far
  // more than one send of 0.03 s carries.
  static constexpr size_t MAX_BYTES = 64 * 1024;

  static engine::PackedByteArray pack(int32_t packet_id, const std::vector<engine::Vector2>& frames);
  // Appends into `out` (cleared first): one allocation for every send.
  static void pack_into(int32_t packet_id, const std::vector<engine::Vector2>& frames, engine::PackedByteArray& out);

  // What a received packet holds. A packet shorter than a header and one
  // frame has no frames; bytes past the last whole frame are ignored.
  struct Contents {
    bool has_header = false;
    int32_t packet_id = 0;
    int32_t sample_rate = 0;
    std::vector<engine::Vector2> frames;
  };
  static Contents unpack(const engine::PackedByteArray& bytes);
  static bool read_id(const engine::PackedByteArray& bytes, int32_t& id);

  static int16_t to_sample(float v);
};

// The push-to-talk noise gate: keeps a block whose left-channel level (root
// mean square) reaches the threshold, and the few blocks after the last
// loud one, so words are not clipped at their ends.
class VoiceGate {
 public:
  static constexpr float THRESHOLD = 0.03f;
  static constexpr int HOLD_BLOCKS = 8;

  static float level(const std::vector<engine::Vector2>& block);
  // Whether `block` is kept.
  bool take(const std::vector<engine::Vector2>& block);
  void reset() { hold_ = 0; }
  int hold_left() const { return hold_; }

 private:
  int hold_ = 0;
};

}  // namespace game
