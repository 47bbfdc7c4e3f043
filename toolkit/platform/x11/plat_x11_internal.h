// State of the X11 backend shared by its files (windows, selections).
#pragma once
#include <X11/Xlib.h>

#include <cstdint>
#include <string>

#include "toolkit/platform/plat_backend.h"

struct PlatX11 {
  Display* dpy = nullptr;
  Window root = 0;
  Window util = 0;  // unmapped: owns the selections and receives their text
  Time last_time = CurrentTime;  // of the last user event, for selection requests
  Atom clipboard = 0, targets = 0, utf8 = 0, text = 0, incoming = 0;
  std::string offered[2];
  bool owned[2] = {false, false};
};
PlatX11& plat_x11();

// Selections (plat_x11_sel.cpp).
void plat_x11_sel_init();
void plat_x11_selection_set(PlatSelection which, const std::string& text);
bool plat_x11_selection_get(PlatSelection which, std::string* text);
// Answers another program's request or the loss of a selection; false when
// the event is none of those.
bool plat_x11_sel_event(XEvent& ev);
// Latin-1 bytes to UTF-8 and back; characters beyond Latin-1 are dropped,
// and *dropped counts them.
std::string plat_x11_latin1_to_utf8(const std::string& s);
std::string plat_x11_utf8_to_latin1(const std::string& s, int* dropped);
// Decodes one UTF-8 character at s[*i], advancing *i; 0xFFFD for a bad byte.
uint32_t plat_x11_utf8_next(const std::string& s, size_t* i);
