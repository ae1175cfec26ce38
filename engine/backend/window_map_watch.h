#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <thread>

struct xcb_connection_t;

namespace engine {

// SFML opens a window by mapping it and then waiting, inside the window's
// constructor, until the X server reports it at least partly visible. With no
// window manager, a window mapped under another that covers it (two games
// started at the same moment open the same size on the same spot) is never
// reported so, and that game stayed frozen in its constructor for good.
// While a window titled `title` is being opened, this watches the top-level
// windows from a display connection of its own and raises a new one of that
// title that another window covers, so it shows and SFML goes on.
class WindowMapWatch {
 public:
  explicit WindowMapWatch(std::string title);
  ~WindowMapWatch();
  WindowMapWatch(const WindowMapWatch&) = delete;
  WindowMapWatch& operator=(const WindowMapWatch&) = delete;

  // The window is open: the watch ends (also at destruction).
  void stop();

 private:
  void run();

  std::string title_;
  xcb_connection_t* connection_ = nullptr;
  uint32_t root_ = 0;
  // Windows that were there before ours was made are not ours.
  std::set<uint32_t> older_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopped_ = false;
  std::thread thread_;
};

}  // namespace engine
