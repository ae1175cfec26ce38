#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace engine {

// Data-channel messages have a size limit, so a message is sent as one or
// more frames. Frame layout: byte 0 = 0 for a whole message, then the payload;
// byte 0 = 1 for a piece, then message number (u16), piece index (u16) and
// piece count (u16), little-endian, then the piece's payload.
class MessageSplitter {
 public:
  static constexpr size_t WHOLE_HEADER = 1;
  static constexpr size_t PIECE_HEADER = 7;
  static constexpr uint16_t MAX_PIECES = 1024;

  explicit MessageSplitter(size_t frame_limit) : frame_limit_(frame_limit) {}
  // Frames for one message, in order; empty when the message needs more than
  // MAX_PIECES pieces.
  std::vector<std::vector<uint8_t>> split(std::span<const uint8_t> message);

 private:
  size_t frame_limit_;
  uint16_t next_number_ = 0;
};

// Reassembles frames of one channel. Pieces may arrive in any order (the
// unreliable channel reorders); a message missing a piece is given up once
// enough newer messages were started after it.
class MessageJoiner {
 public:
  static constexpr size_t MAX_PARTIAL = 8;

  // The completed message, or nothing yet. A malformed frame is counted and
  // dropped.
  std::optional<std::vector<uint8_t>> push(std::span<const uint8_t> frame);
  uint64_t malformed_count() const { return malformed_; }
  // Payload bytes of the pieces held for messages not complete yet.
  size_t pending_bytes() const { return pending_; }

 private:
  struct Partial {
    uint16_t number = 0;
    uint16_t count = 0;
    uint16_t received = 0;
    uint64_t started = 0;
    std::vector<std::vector<uint8_t>> pieces;
  };
  std::vector<Partial> partial_;
  uint64_t started_ = 0;
  uint64_t malformed_ = 0;
  size_t pending_ = 0;
};

}  // namespace engine
