/*
 * Passes each line at or above the current level to the live captures, then prints it unless one
 * of them is quiet. One mutex guards the capture list, the captured lines and the printing, so
 * lines from several threads don't interleave; the level is atomic and read without it.
 */
#include "engine/core/log.h"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace engine {
namespace {
std::mutex g_mutex;
std::vector<LogCapture*> g_captures;
std::atomic<LogLevel> g_level{LogLevel::Info};
}  // namespace

const char* log_level_name(LogLevel level) {
  switch (level) {
    case LogLevel::Debug: return "DEBUG";
    case LogLevel::Info: return "INFO";
    case LogLevel::Warning: return "WARNING";
    case LogLevel::Error: return "ERROR";
  }
  return "?";
}

void set_log_level(LogLevel level) { g_level = level; }
LogLevel get_log_level() { return g_level; }

void log_line(LogLevel level, std::string_view text) {
  if (level < g_level.load()) return;
  std::lock_guard lock(g_mutex);
  bool quiet = false;
  // One quiet capture silences printing for all, but the loop goes on so that the others still
  // record the line.
  for (LogCapture* c : g_captures) {
    c->add(level, text);
    quiet = quiet || c->quiet_;
  }
  if (quiet) return;
  FILE* out = level >= LogLevel::Warning ? stderr : stdout;
  if (level == LogLevel::Info) {
    // Ordinary lines leave once a frame (flush_log): a busy frame may log
    // dozens, and a write each would cost more than the frame's own work.
    fmt::print(out, "{}\n", text);
    return;
  }
  fmt::print(out, "{}: {}\n", log_level_name(level), text);
  std::fflush(out);
}

void flush_log() {
  std::lock_guard lock(g_mutex);
  std::fflush(stdout);
}

LogCapture::LogCapture(bool quiet) : quiet_(quiet) {
  std::lock_guard lock(g_mutex);
  g_captures.push_back(this);
}

LogCapture::~LogCapture() {
  // Unregistering under the lock waits for a log_line in progress, so that call can't add to a
  // destroyed capture.
  std::lock_guard lock(g_mutex);
  std::erase(g_captures, this);
  store_.clear();
}

// Runs inside log_line, which already holds g_mutex; the mutex isn't recursive, so this must not
// lock it again.
void LogCapture::add(LogLevel level, std::string_view text) { store_.push_back({level, std::string(text)}); }

std::vector<LogEntry> LogCapture::entries() const {
  std::lock_guard lock(g_mutex);
  return store_;
}

// Takes no lock of its own because count does.
bool LogCapture::contains(std::string_view needle) const { return count(needle) > 0; }

size_t LogCapture::count(std::string_view needle) const {
  std::lock_guard lock(g_mutex);
  size_t n = 0;
  for (const auto& e : store_)
    if (e.text.find(needle) != std::string::npos) ++n;
  return n;
}

size_t LogCapture::count(LogLevel level) const {
  std::lock_guard lock(g_mutex);
  size_t n = 0;
  for (const auto& e : store_)
    if (e.level == level) ++n;
  return n;
}

void LogCapture::clear() {
  std::lock_guard lock(g_mutex);
  store_.clear();
}

}  // namespace engine
