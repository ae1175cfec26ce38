#pragma once

// A left click sent through the X server to a window, as the pointer would
// deliver it (kept apart: Xlib's macros clash with the test headers).
class PointerClicks {
 public:
  PointerClicks();
  ~PointerClicks();
  PointerClicks(const PointerClicks&) = delete;
  PointerClicks& operator=(const PointerClicks&) = delete;
  bool ok() const { return display_ != nullptr; }
  // Presses or releases the left button at a pixel of the window.
  void button(unsigned long window, int x, int y, bool press);

 private:
  void* display_ = nullptr;
};
