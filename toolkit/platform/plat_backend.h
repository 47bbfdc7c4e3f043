// What a backend gives the platform core, and what the core offers backends:
// raw input in screen coordinates and the top-levels to show.
#pragma once
#include <cstdint>
#include <string>

#include "toolkit/platform/plat_types.h"

// The selections text is exchanged through with other programs.
enum class PlatSelection { Clipboard, Primary };

struct PlatBackendOps {
  bool (*open)(const PlatConfig& cfg);
  void (*close)();
  int64_t (*now_ms)();
  void (*pump)();                 // feeds the input already there, never waits
  void (*wait)(int timeout_ms);   // feeds input, waits at most timeout (-1: until some comes)
  void (*screen_size)(int* w, int* h);
  void (*top_create)(PlatWin top);
  void (*top_destroy)(PlatWin top);
  void (*top_update)(PlatWin top);  // position, size, visibility, title or stacking changed
  // Shows the changed rectangles (frame coordinates) of a composed frame;
  // null: no screen to show frames on.
  void (*present)(PlatWin top, const PlatSurface* frame, const PlatRect* changed, int n);
  void (*set_cursor)(PlatCursor c);
  void (*beep)();
  // While a menu or a dropped list is open every press comes to the program,
  // also one outside its windows (it then closes them).
  void (*grab_pointer)(bool on);
  // Offers the text to other programs (owning the selection), and asks for
  // the selection's text, waiting a bounded time; false when there is none.
  void (*selection_set)(PlatSelection which, const std::string& text);
  bool (*selection_get)(PlatSelection which, std::string* text);
};

extern const PlatBackendOps plat_headless_ops;
extern const PlatBackendOps plat_x11_ops;

// The X11 backend plat_init opens when a configuration asks for it, null
// until plat_x11_install gives it: a program that never shows a window
// (korvel-batch) then links no X library and starts the faster.
void plat_backend_x11_set(const PlatBackendOps* ops);

// Raw input from a backend.
void plat_input_pointer(int sx, int sy);
void plat_input_button(int button, bool down);
// The wheel: notches, positive away from the user (up).
void plat_input_wheel(int notches);
// The pointer left the program's windows.
void plat_input_leave();
void plat_input_key(int vk, bool down, int ch);
// A character the input method composed, Unicode; those outside Latin-1 are
// refused with a beep.
void plat_input_char(uint32_t code);
void plat_input_close(PlatWin top);
// The window manager gave the top-level another outer size or position.
void plat_input_configure(PlatWin top, PlatRect outer);

// What a backend needs of a top-level.
struct PlatTopInfo {
  PlatRect outer;
  bool visible;
  bool popup;
  bool always_on_top;
  const char* title;
  PlatWin owner;  // the form a dialog or popup belongs to, 0 none
};
bool plat_top_info(PlatWin top, PlatTopInfo* info);
// Shown top-levels bottom first, for the backends' stacking.
int plat_top_order(PlatWin* out, int cap);
// The title of the form that takes keys (for a stalled wait's report).
const char* plat_active_title();
