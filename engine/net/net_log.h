#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

// The network layer's log lines. One place, so they follow the engine's log.
void net_log_warning(const std::string& line);
void net_log_error(const std::string& line);

// Text from another peer made fit for one log line: control characters
// become '?', and past `max_chars` characters (UTF-8 sequences kept whole)
// it is cut and ends in "...".
std::string clip_for_log(std::string_view text, size_t max_chars = 120);

// Keeps a flood of like lines from one source (a peer that keeps sending
// what is refused) to a few a second. Lines held back are counted; the
// caller reports their number once their second is over.
class LogThrottle {
 public:
  static constexpr int LINES_PER_SECOND = 5;

  // Whether a line may be written at `now` (seconds, any steady clock).
  bool allow(double now);
  // Lines held back in seconds that ended by `now`; forgotten once taken.
  uint64_t take_held_back(double now);
  // Nothing held back and the current second over: the throttle may go.
  bool idle(double now) const { return held_ == 0 && ended_ == 0 && now - start_ >= 1.0; }

 private:
  void roll(double now);
  double start_ = -1e300;
  int lines_ = 0;
  uint64_t held_ = 0;   // in the running second
  uint64_t ended_ = 0;  // in seconds already over, not yet taken
};

}  // namespace engine
