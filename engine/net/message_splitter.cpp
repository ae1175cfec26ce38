/*
 * Cuts messages into frames that fit a size limit and puts received frames together again. split()
 * gives every message it cuts a number, and push() uses that number to gather the pieces in a list
 * of unfinished messages with one slot per index. The message is returned by the push() that fills
 * the last slot. Numbers are unique only within one splitter, so a joiner should be fed from a
 * single one.
 */
#include "engine/net/message_splitter.h"

#include <algorithm>

namespace engine {

namespace {

// Low byte first: 300 is written as 44, 1, and get_u16() reads it back as 44 + 256.
void put_u16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v & 0xff));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
uint16_t get_u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

}  // namespace

std::vector<std::vector<uint8_t>> MessageSplitter::split(std::span<const uint8_t> message) {
  std::vector<std::vector<uint8_t>> frames;
  if (message.size() + WHOLE_HEADER <= frame_limit_) {
    std::vector<uint8_t>& f = frames.emplace_back();
    f.reserve(message.size() + WHOLE_HEADER);
    f.push_back(0);
    f.insert(f.end(), message.begin(), message.end());
    return frames;
  }
  // frame_limit_ must be greater than PIECE_HEADER, since piece is the divisor below. With a limit
  // of 100 a piece carries 93 bytes, so 200 bytes need (200 + 92) / 93 = 3 pieces of 93, 93 and 14
  // bytes.
  const size_t piece = frame_limit_ - PIECE_HEADER;
  const size_t count = (message.size() + piece - 1) / piece;
  if (count > MAX_PIECES) return frames;
  // Wraps from 65535 to 0. The receiver compares it only with the few messages it still holds
  // unfinished.
  const uint16_t number = next_number_++;
  frames.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    size_t begin = i * piece;
    size_t end = std::min(message.size(), begin + piece);
    std::vector<uint8_t>& f = frames.emplace_back();
    f.reserve(end - begin + PIECE_HEADER);
    f.push_back(1);
    put_u16(f, number);
    put_u16(f, static_cast<uint16_t>(i));
    put_u16(f, static_cast<uint16_t>(count));
    f.insert(f.end(), message.begin() + begin, message.begin() + end);
  }
  return frames;
}

std::optional<std::vector<uint8_t>> MessageJoiner::push(std::span<const uint8_t> frame) {
  if (frame.empty()) {
    ++malformed_;
    return std::nullopt;
  }
  // An empty message comes back as an empty vector, which is not the same as nullopt.
  if (frame[0] == 0) return std::vector<uint8_t>(frame.begin() + 1, frame.end());
  if (frame[0] != 1 || frame.size() < MessageSplitter::PIECE_HEADER) {
    ++malformed_;
    return std::nullopt;
  }
  const uint16_t number = get_u16(&frame[1]);
  const uint16_t index = get_u16(&frame[3]);
  const uint16_t count = get_u16(&frame[5]);
  // split() cuts only what does not fit whole, which takes at least two pieces, so a count below 2
  // never comes from it.
  if (count < 2 || count > MessageSplitter::MAX_PIECES || index >= count) {
    ++malformed_;
    return std::nullopt;
  }
  auto it =
      std::find_if(partial_.begin(), partial_.end(), [&](const Partial& p) { return p.number == number; });
  if (it == partial_.end()) {
    // Age is taken from the joiner's own started counter, because message numbers wrap and cannot
    // tell which is older.
    if (partial_.size() >= MAX_PARTIAL) {
      // Give up the oldest incomplete message: its missing piece was lost.
      auto oldest = std::min_element(partial_.begin(), partial_.end(),
                                     [](const Partial& a, const Partial& b) { return a.started < b.started; });
      for (const auto& piece : oldest->pieces) pending_ -= piece.size();
      partial_.erase(oldest);
    }
    Partial& p = partial_.emplace_back();
    p.number = number;
    p.count = count;
    p.started = started_++;
    p.pieces.resize(count);
    it = partial_.end() - 1;
  }
  Partial& p = *it;
  // An empty slot means "not received yet". A piece without payload would leave its slot looking
  // empty, so it is refused, as are a duplicate and a count that differs from the first piece's.
  if (p.count != count || !p.pieces[index].empty() || frame.size() == MessageSplitter::PIECE_HEADER) {
    ++malformed_;
    return std::nullopt;
  }
  p.pieces[index].assign(frame.begin() + MessageSplitter::PIECE_HEADER, frame.end());
  pending_ += p.pieces[index].size();
  if (++p.received < p.count) return std::nullopt;
  std::vector<uint8_t> message;
  size_t total = 0;
  for (const auto& piece : p.pieces) total += piece.size();
  message.reserve(total);
  for (const auto& piece : p.pieces) message.insert(message.end(), piece.begin(), piece.end());
  pending_ -= total;
  // Last, because p refers to the entry erased here.
  partial_.erase(it);
  return message;
}

}  // namespace engine
