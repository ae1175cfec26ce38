/*
 * Sends synthetic left-button events to a window over its own X connection, held from construction
 * to destruction.
 */
#include "tests/apps/hollowtown/window/pointer_clicks.h"

#include <X11/Xlib.h>

// A null name makes Xlib read DISPLAY, so that must be set before construction.
PointerClicks::PointerClicks() : display_(XOpenDisplay(nullptr)) {}

PointerClicks::~PointerClicks() {
  if (display_) XCloseDisplay(static_cast<Display*>(display_));
}

void PointerClicks::button(unsigned long window, int x, int y, bool press) {
  auto* d = static_cast<Display*>(display_);
  if (!d) return;
  XEvent e{};
  e.xbutton.type = press ? ButtonPress : ButtonRelease;
  e.xbutton.display = d;
  e.xbutton.window = window;
  e.xbutton.root = DefaultRootWindow(d);
  e.xbutton.button = Button1;
  e.xbutton.same_screen = True;
  // Relative to the window; the root coordinates and time stay zero.
  e.xbutton.x = x;
  e.xbutton.y = y;
  // Propagation is on: if no client selected this mask on the window, its ancestors are tried.
  XSendEvent(d, window, True, press ? ButtonPressMask : ButtonReleaseMask, &e);
  // Once the server has handled it, the event waits on the game's connection.
  XSync(d, False);
}
