/*
 * Raises a newly opened window that others cover, over a second X connection and from a background
 * thread. The constructor notes the windows already there, then starts run(), which wakes a few
 * times a second, takes a fresh snapshot of the stack and compares frames. Once the thread runs,
 * it alone uses the connection until stop() has joined it and the destructor disconnects. Without
 * a usable display no thread starts, and stop() has nothing to join.
 */
#include "engine/backend/window_map_watch.h"

#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/core/log.h"

namespace engine {

namespace {

// Replies of xcb are the caller's to free.
template <typename T>
struct Reply {
  T* p;
  explicit Reply(T* r) : p(r) {}
  ~Reply() { std::free(p); }
  // Two owners would free one reply twice. free() ignores null, so a failed request needs no case
  // of its own.
  Reply(const Reply&) = delete;
  Reply& operator=(const Reply&) = delete;
  T* operator->() const { return p; }
  explicit operator bool() const { return p != nullptr; }
};

struct Frame {
  xcb_window_t id;
  int x, y, w, h;
};

// The root's mapped children, bottom of the stack first. A window that goes
// while it is looked at is left out (xcb reports that as a null reply).
std::vector<Frame> shown_top_level_windows(xcb_connection_t* c, xcb_window_t root) {
  std::vector<Frame> out;
  Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr));
  if (!tree) return out;
  const xcb_window_t* children = xcb_query_tree_children(tree.p);
  for (int i = 0, n = xcb_query_tree_children_length(tree.p); i < n; ++i) {
    Reply<xcb_get_window_attributes_reply_t> a(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[i]), nullptr));
    // Windows that are not viewable, or that only take input, hide no pixels and so cannot cover
    // another.
    if (!a || a->map_state != XCB_MAP_STATE_VIEWABLE || a->_class != XCB_WINDOW_CLASS_INPUT_OUTPUT) continue;
    Reply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(c, xcb_get_geometry(c, children[i]), nullptr));
    if (!g) continue;
    // X gives the outer corner as x and y, but the size without the border on either side: 800
    // wide with a border of 2 takes up 804.
    const int border = 2 * g->border_width;
    out.push_back(Frame{children[i], g->x, g->y, g->width + border, g->height + border});
  }
  return out;
}

// Takes unmapped windows too, unlike shown_top_level_windows(): one that was created earlier but
// shows later must still count as older.
std::vector<xcb_window_t> all_top_level_windows(xcb_connection_t* c, xcb_window_t root) {
  Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr));
  if (!tree) return {};
  const xcb_window_t* children = xcb_query_tree_children(tree.p);
  return std::vector<xcb_window_t>(children, children + xcb_query_tree_children_length(tree.p));
}

bool titled(xcb_connection_t* c, xcb_window_t w, const std::string& title) {
  Reply<xcb_get_property_reply_t> p(xcb_get_property_reply(
      c, xcb_get_property(c, 0, w, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr));
  if (!p || p->format != 8) return false;
  const int length = xcb_get_property_value_length(p.p);
  // The property has no terminating zero, so the lengths must agree before memcmp may read that
  // many bytes.
  return size_t(length) == title.size() && std::memcmp(xcb_get_property_value(p.p), title.data(), title.size()) == 0;
}

bool overlap(const Frame& a, const Frame& b) {
  // Frames that merely touch do not overlap: x 0, w 100 beside x 100 fails at 100 < 100. Any
  // shared area is enough.
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

}  // namespace

WindowMapWatch::WindowMapWatch(std::string title) : title_(std::move(title)) {
  int screen_number = 0;
  connection_ = xcb_connect(nullptr, &screen_number);
  const xcb_setup_t* setup = xcb_connection_has_error(connection_) ? nullptr : xcb_get_setup(connection_);
  xcb_screen_iterator_t screens = setup ? xcb_setup_roots_iterator(setup) : xcb_screen_iterator_t{};
  for (int i = 0; setup && i < screen_number && screens.rem; ++i) xcb_screen_next(&screens);
  if (!setup || !screens.rem) return;  // SFML reports the display it cannot open
  root_ = screens.data->root;
  // Taken before the window is made, so that it is not among them.
  for (xcb_window_t w : all_top_level_windows(connection_, root_)) older_.insert(w);
  // Started last, since run() reads root_, title_ and older_, which stay unchanged from here on.
  thread_ = std::thread([this] { run(); });
}

WindowMapWatch::~WindowMapWatch() {
  stop();
  if (connection_) xcb_disconnect(connection_);
}

void WindowMapWatch::stop() {
  {
    // run() gives the mutex up only inside wait_for, so this waits for a pass under way to end.
    // Setting the flag under the lock keeps the notification from slipping in between run()'s
    // check and its sleep.
    std::lock_guard<std::mutex> lock(mutex_);
    stopped_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void WindowMapWatch::run() {
  xcb_connection_t* c = connection_;
  // A window nothing covers opens within this; the watch acts only after it.
  auto pause = std::chrono::milliseconds(300);
  std::unique_lock<std::mutex> lock(mutex_);
  // wait_for returns the predicate: false after a timeout, which runs a pass, or true once
  // stopped, which ends the loop without sitting out the pause.
  while (!wake_.wait_for(lock, pause, [this] { return stopped_; })) {
    pause = std::chrono::milliseconds(200);
    std::vector<Frame> stack = shown_top_level_windows(c, root_);
    for (size_t i = 0; i < stack.size(); ++i) {
      const Frame& f = stack[i];
      if (older_.count(f.id) || !titled(c, f.id, title_)) continue;
      // The stack is listed from the bottom up, so only windows after i can lie over it.
      for (size_t j = i + 1; j < stack.size(); ++j) {
        if (!overlap(f, stack[j])) continue;
        print("[GameWindow] A janela nova está coberta por outra; trazendo-a para a frente.");
        const uint32_t above = XCB_STACK_MODE_ABOVE;
        xcb_configure_window(c, f.id, XCB_CONFIG_WINDOW_STACK_MODE, &above);
        break;
      }
    }
    // xcb buffers requests that have no reply; unflushed, the raise could sit there through the
    // next pause.
    xcb_flush(c);
  }
}

}  // namespace engine
