/*
 * Tests cutting messages into frames of limited size and putting them together again.
 * MessageSplitter::split returns the frames of one message, and MessageJoiner::push takes one
 * frame at a time and returns the message once its last missing piece arrives. Between pushes the
 * joiner holds the pieces of unfinished messages, at most MAX_PARTIAL messages at once. The tests
 * cover sizes around the limit, reordering, loss, bad frames and the number of bytes held.
 */
#include "engine/net/message_splitter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <numeric>
#include <random>

namespace engine {
namespace {

// The factor is odd, so the bytes repeat only after 256 and neighbouring pieces differ; swapped
// pieces would show up in the comparison.
std::vector<uint8_t> pattern(size_t n) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 31 + 7);
  return v;
}

TEST(MessageSplitterTest, RoundTripAcrossTheFrameLimit) {
  constexpr size_t limit = 64;
  // A piece carries 7 bytes of header, which leaves 57 of the 64. So 171 bytes fill three pieces
  // exactly, and 172 need one more for a single byte.
  for (size_t size : {size_t(0), size_t(1), limit - 1, limit, limit + 1, 3 * (limit - 7), 3 * (limit - 7) + 1,
                      size_t(1000)}) {
    SCOPED_TRACE(size);
    MessageSplitter splitter(limit);
    MessageJoiner joiner;
    auto message = pattern(size);
    auto frames = splitter.split(message);
    // Even an empty message must give a frame. Without one, back() below would be undefined and
    // the receiver would never learn of the message.
    ASSERT_FALSE(frames.empty());
    for (auto& f : frames) EXPECT_LE(f.size(), limit);
    for (size_t i = 0; i + 1 < frames.size(); ++i) EXPECT_FALSE(joiner.push(frames[i]).has_value());
    auto joined = joiner.push(frames.back());
    ASSERT_TRUE(joined.has_value());
    EXPECT_EQ(*joined, message);
    EXPECT_EQ(joiner.malformed_count(), 0u);
  }
}

TEST(MessageSplitterTest, PiecesInAnyOrderAndInterleavedMessages) {
  MessageSplitter splitter(32);
  MessageJoiner joiner;
  auto a = pattern(200), b = pattern(150);
  auto fa = splitter.split(a), fb = splitter.split(b);
  std::vector<std::vector<uint8_t>> all;
  all.insert(all.end(), fa.begin(), fa.end());
  all.insert(all.end(), fb.begin(), fb.end());
  // A fixed seed repeats the same shuffle on every run with the same library. The 8 pieces of a
  // and the 6 of b end up mixed.
  std::mt19937 rng(7);
  std::shuffle(all.begin(), all.end(), rng);
  std::vector<std::vector<uint8_t>> done;
  for (auto& f : all)
    if (auto m = joiner.push(f)) done.push_back(*m);
  ASSERT_EQ(done.size(), 2u);
  // Which message completes first depends on the shuffle, so both orders are accepted.
  EXPECT_TRUE((done[0] == a && done[1] == b) || (done[0] == b && done[1] == a));
}

TEST(MessageSplitterTest, AMessageWithALostPieceIsGivenUp) {
  MessageSplitter splitter(32);
  MessageJoiner joiner;
  auto lost = splitter.split(pattern(100));
  for (size_t i = 1; i < lost.size(); ++i) joiner.push(lost[i]);  // piece 0 never comes
  // Enough newer incomplete messages push it out; a late piece 0 then starts
  // over instead of completing a stale message.
  for (size_t k = 0; k < MessageJoiner::MAX_PARTIAL; ++k) joiner.push(splitter.split(pattern(100))[0]);
  // Pieces 1 to 3 were pushed earlier. Were they still held, this piece would complete the
  // message.
  EXPECT_FALSE(joiner.push(lost[0]).has_value());
}

TEST(MessageSplitterTest, MalformedFramesAreDropped) {
  // Layout of a piece: kind 1, two bytes that tell messages apart, two for the index, two for the
  // count, low byte first, then the payload. In the fifth row index 5 does not fit a count of 3.
  const std::vector<std::vector<uint8_t>> bad = {
      {},                              // empty
      {2, 1, 2, 3},                    // unknown kind
      {1, 0, 0, 0, 0},                 // piece header cut short
      {1, 0, 0, 0, 0, 1, 0, 9},        // count 1
      {1, 0, 0, 5, 0, 3, 0, 9},        // index past count
      {1, 0, 0, 0, 0, 0xff, 0xff, 9},  // too many pieces
      {1, 0, 0, 0, 0, 2, 0},           // piece without payload
  };
  for (const auto& frame : bad) {
    // A new joiner for each frame, so the count must be exactly 1 and a failure points at one row.
    MessageJoiner joiner;
    EXPECT_FALSE(joiner.push(frame).has_value());
    EXPECT_EQ(joiner.malformed_count(), 1u);
  }
  // A duplicated piece is refused rather than overwriting the first.
  MessageJoiner joiner;
  // Piece 0 of 2, so the message is still unfinished when the copy arrives.
  std::vector<uint8_t> piece = {1, 4, 0, 0, 0, 2, 0, 42};
  joiner.push(piece);
  joiner.push(piece);
  EXPECT_EQ(joiner.malformed_count(), 1u);
}

TEST(MessageSplitterTest, PendingBytesCountWhatIsHeldForUnfinishedMessages) {
  // Frame limit 32: 25 payload bytes a piece.
  MessageSplitter splitter(32);
  // Each call splits anew, so repeated calls yield separate messages even though their contents
  // are equal. A message of 100 bytes makes 4 pieces of 25.
  auto frames_of = [&](size_t n) { return splitter.split(pattern(n)); };
  struct Case {
    const char* what;
    std::function<void(MessageJoiner&)> feed;
    size_t pending;
  };
  const std::vector<Case> cases = {
      {"all but the last piece", [&](MessageJoiner& j) {
         auto f = frames_of(100);
         for (size_t i = 0; i + 1 < f.size(); ++i) j.push(f[i]);
       }, 75},
      {"a finished message holds nothing", [&](MessageJoiner& j) {
         for (auto& f : frames_of(100)) j.push(f);
       }, 0},
      {"a duplicate piece counts once", [&](MessageJoiner& j) {
         auto f = frames_of(100);
         j.push(f[1]);
         j.push(f[1]);
       }, 25},
      {"a piece with another count is not kept", [&](MessageJoiner& j) {
         auto f = frames_of(100);
         j.push(f[0]);
         std::vector<uint8_t> other = f[1];
         // Changes the low byte of the count from 4 to 9, which contradicts the piece already
         // held, so just the first 25 bytes stay.
         other[5] = 9;  // piece count 9 for the same message
         j.push(other);
       }, 25},
      {"first pieces of many messages, the oldest given up", [&](MessageJoiner& j) {
         // Five more messages are begun than may be held, so the five oldest go and take their
         // bytes with them.
         for (size_t k = 0; k < MessageJoiner::MAX_PARTIAL + 5; ++k) j.push(frames_of(100)[0]);
       }, MessageJoiner::MAX_PARTIAL * 25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MessageJoiner joiner;
    c.feed(joiner);
    EXPECT_EQ(joiner.pending_bytes(), c.pending);
  }
}

TEST(MessageSplitterTest, MessagesNeedingTooManyPiecesAreRefused) {
  // A limit of 8 leaves one payload byte after the header, so the message length equals the number
  // of pieces. One byte past MAX_PIECES is refused with an empty result, which no accepted message
  // gives.
  MessageSplitter splitter(8);
  EXPECT_TRUE(splitter.split(pattern(MessageSplitter::MAX_PIECES * 1)).size() == MessageSplitter::MAX_PIECES);
  EXPECT_TRUE(splitter.split(pattern(MessageSplitter::MAX_PIECES * 1 + 1)).empty());
}

}  // namespace
}  // namespace engine
