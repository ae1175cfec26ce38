#pragma once

#include <fmt/format.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Debug, Info, Warning, Error };

// One sink for every line the engine and the game print. Thread-safe, since
// transport threads may report errors; everything else runs on the main loop.
void log_line(LogLevel level, std::string_view text);
// Lines below this level are dropped (Debug lines are off unless asked for).
void set_log_level(LogLevel level);
LogLevel get_log_level();
const char* log_level_name(LogLevel level);
// Warnings and errors are written at once; ordinary lines are written out
// here, which the tree does at the end of every frame.
void flush_log();

template <class... A>
void print(fmt::format_string<A...> f, A&&... a) {
  log_line(LogLevel::Info, fmt::format(f, std::forward<A>(a)...));
}
template <class... A>
void print_debug(fmt::format_string<A...> f, A&&... a) {
  if (get_log_level() <= LogLevel::Debug) log_line(LogLevel::Debug, fmt::format(f, std::forward<A>(a)...));
}
template <class... A>
void print_warning(fmt::format_string<A...> f, A&&... a) {
  log_line(LogLevel::Warning, fmt::format(f, std::forward<A>(a)...));
}
template <class... A>
void print_error(fmt::format_string<A...> f, A&&... a) {
  log_line(LogLevel::Error, fmt::format(f, std::forward<A>(a)...));
}

struct LogEntry {
  LogLevel level;
  std::string text;
};

// Collects every line logged while it lives (for tests). Lines still reach
// stderr unless `quiet` is set.
class LogCapture {
 public:
  explicit LogCapture(bool quiet = true);
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<LogEntry> entries() const;
  // True when some captured line contains `needle`.
  bool contains(std::string_view needle) const;
  size_t count(std::string_view needle) const;
  size_t count(LogLevel level) const;
  void clear();

 private:
  friend void log_line(LogLevel, std::string_view);
  void add(LogLevel level, std::string_view text);
  bool quiet_;
  std::vector<LogEntry> store_;
};

}  // namespace engine
