/*
 * Passes warnings and errors to the engine log, clips foreign text and rations repeated lines.
 * Both allow() and take_held_back() call roll() first, so counts of held lines move from the
 * running second to the finished ones whichever is called.
 */
#include "engine/net/net_log.h"

#include <algorithm>
#include <utility>

#include "engine/core/log.h"

namespace engine {

void net_log_warning(const std::string& line) { log_line(LogLevel::Warning, line); }
void net_log_error(const std::string& line) { log_line(LogLevel::Error, line); }

std::string clip_for_log(std::string_view text, size_t max_chars) {
  std::string out;
  out.reserve(std::min(text.size(), 4 * max_chars + 3));
  size_t chars = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    const bool continuation = (c & 0xC0) == 0x80;
    // Only the first byte of a character counts, so the cut falls between characters. With
    // max_chars 3, "abcd" becomes "abc..." while "abc" stays as it is.
    if (!continuation && chars++ == max_chars) {
      out += "...";
      return out;
    }
    out += c < 0x20 || c == 0x7f ? '?' : char(c);
  }
  return out;
}

void LogThrottle::roll(double now) {
  // A clock that steps backwards also starts a new second, or lines could be held until it caught
  // up.
  if (now - start_ < 1.0 && now >= start_) return;
  ended_ += held_;
  held_ = 0;
  lines_ = 0;
  start_ = now;
}

bool LogThrottle::allow(double now) {
  roll(now);
  if (lines_ < LINES_PER_SECOND) {
    ++lines_;
    return true;
  }
  ++held_;
  return false;
}

uint64_t LogThrottle::take_held_back(double now) {
  roll(now);
  return std::exchange(ended_, 0);
}

}  // namespace engine
