// Whether a window manager runs: it alone asks for the root's redirection
// (read from the root's event masks, without taking it).
#include <X11/Xlib.h>

#include <string>

#include "tests/support/xvfb.h"

bool test_x_has_wm(const std::string& display) {
  Display* d = XOpenDisplay(display.c_str());
  if (!d) return false;
  XWindowAttributes a;
  bool wm = XGetWindowAttributes(d, DefaultRootWindow(d), &a) && (a.all_event_masks & SubstructureRedirectMask);
  XCloseDisplay(d);
  return wm;
}
