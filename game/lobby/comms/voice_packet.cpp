/*
 * Turns stereo float frames into the bytes of a voice packet and back, and decides which
 * microphone blocks are worth sending. The byte helpers fix the order whatever the machine, and
 * pack_into and unpack must keep the same offsets. VoiceGate carries its hold from block to block,
 * so blocks must come in recording order.
 */
#include "game/lobby/comms/voice_packet.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace game {
using namespace engine;

namespace {
void put32(uint8_t* p, int32_t v) {
  auto u = uint32_t(v);
  p[0] = uint8_t(u);
  p[1] = uint8_t(u >> 8);
  p[2] = uint8_t(u >> 16);
  p[3] = uint8_t(u >> 24);
}
int32_t get32(const uint8_t* p) {
  // Each byte is widened to unsigned before its shift; as a plain int, a top byte of 128 or more
  // would run into the sign bit.
  return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}
int16_t get16(const uint8_t* p) { return int16_t(uint16_t(p[0]) | uint16_t(p[1]) << 8); }
}  // namespace

int16_t VoicePacket::to_sample(float v) {
  // NaN counts as silence; the cast truncates toward zero.
  if (!(v == v)) return 0;
  // The clamp must come before the cast, because a float outside the int16_t range has no defined
  // conversion. 0.5 gives 16383 and -1 gives -32767.
  return int16_t(std::clamp(v, -1.0f, 1.0f) * 32767.0f);
}

void VoicePacket::pack_into(int32_t packet_id, const std::vector<Vector2>& frames, PackedByteArray& out) {
  out.resize(size_t(HEADER_BYTES) + frames.size() * FRAME_BYTES);
  uint8_t* p = out.data();
  put32(p, packet_id);
  put32(p + 4, SAMPLE_RATE);
  p += HEADER_BYTES;
  for (const Vector2& f : frames) {
    auto l = uint16_t(to_sample(f.x)), r = uint16_t(to_sample(f.y));
    p[0] = uint8_t(l);
    p[1] = uint8_t(l >> 8);
    p[2] = uint8_t(r);
    p[3] = uint8_t(r >> 8);
    p += FRAME_BYTES;
  }
}

PackedByteArray VoicePacket::pack(int32_t packet_id, const std::vector<Vector2>& frames) {
  PackedByteArray out;
  pack_into(packet_id, frames, out);
  return out;
}

bool VoicePacket::read_id(const PackedByteArray& bytes, int32_t& id) {
  if (bytes.size() < 4) return false;
  id = get32(bytes.data());
  return true;
}

VoicePacket::Contents VoicePacket::unpack(const PackedByteArray& bytes) {
  Contents c;
  if (bytes.size() < size_t(HEADER_BYTES)) return c;
  c.has_header = true;
  c.packet_id = get32(bytes.data());
  c.sample_rate = get32(bytes.data() + 4);
  // 18 bytes leave 10 after the header: 2 whole frames and 2 ignored bytes. The size check above
  // keeps the subtraction from wrapping.
  size_t n = (bytes.size() - HEADER_BYTES) / FRAME_BYTES;
  c.frames.resize(n);
  const uint8_t* p = bytes.data() + HEADER_BYTES;
  for (size_t i = 0; i < n; ++i, p += FRAME_BYTES)
    c.frames[i] = Vector2(float(get16(p)) / 32767.0f, float(get16(p + 2)) / 32767.0f);
  return c;
}

float VoiceGate::level(const std::vector<Vector2>& block) {
  if (block.empty()) return 0.0f;
  double sum = 0;
  for (const Vector2& f : block) sum += double(f.x) * double(f.x);
  return float(std::sqrt(sum / double(block.size())));
}

bool VoiceGate::take(const std::vector<Vector2>& block) {
  // A loud block refills the hold instead of adding to it: one loud block followed by ten quiet
  // ones keeps nine in all.
  if (level(block) >= THRESHOLD) {
    hold_ = HOLD_BLOCKS;
    return true;
  }
  if (hold_ > 0) {
    --hold_;
    return true;
  }
  return false;
}

}  // namespace game
