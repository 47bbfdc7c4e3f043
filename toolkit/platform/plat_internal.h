// Records of the platform core, shared by its files only.
#pragma once
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/platform/plat_backend.h"
#include "toolkit/platform/plat_ctl.h"
#include "toolkit/platform/plat_menu.h"
#include "toolkit/platform/plat_win.h"

enum { PLAT_VSCROLL_W = 16, PLAT_MENUBAR_H = 20, PLAT_EDGE = 2 };

struct PlatCtlState {
  bool check = false;
  bool pressed = false;  // button held down with the pointer on it
  bool tracking = false;
  // edit
  int caret = 0, anchor = 0, scroll = 0;
  bool selecting = false;
  // combo
  std::vector<std::string> items;
  int sel = -1;
  int drop_h = 120;
  PlatWin list = 0;  // the drop-down popup while open
  int list_hot = -1;
  int list_first = 0;
  // progress
  int pos = 0;
  // up-down: the half held, 1 up, -1 down
  int held = 0;
  // tool bar
  std::vector<PlatImage16> images;
  std::vector<PlatToolButton> buttons;
  int hot = -1;
  int tip_cmd = 0;
  std::string tip;
};

struct PlatWindow {
  PlatWin id = 0;
  PlatKind kind = PlatKind::Child;
  PlatWin parent = 0;
  PlatWin owner = 0;  // popups: the window they belong to
  PlatRect r{0, 0, 0, 0};
  uint32_t style = 0;
  bool shown = false, enabled = true, dead = false, minimized = false;
  int ctl_id = 0;
  std::string text;
  PlatProc proc = nullptr;
  void* user = nullptr;
  PlatFilter filter = nullptr;
  void* filter_user = nullptr;
  // Top-levels and children get theirs when first drawn or shown (a batch
  // run never does): plat_surface_of. Popups and controls have one always.
  PlatSurface* surface = nullptr;
  std::vector<PlatWin> children;  // bottom first
  PlatMenu menu = 0;
  int menu_hilite = -1;
  PlatFont font = 0;
  bool invalid = false;
  bool sb_visible = false;
  int sb_min = 0, sb_max = 0, sb_page = 0, sb_pos = 0;
  // top-levels
  PlatWin focus = 0;
  PlatSurface* frame = nullptr;
  bool dirty = true;
  PlatRect damage{0, 0, 0, 0};  // what changed in the frame since it was last composed
  bool full = true;             // the whole frame is to be composed
  PlatCtlState ctl;
};

struct PlatTimer {
  PlatWin win;
  int id;
  int ms;
  int64_t due;
};

struct PlatState {
  bool up = false;
  PlatConfig cfg;
  const PlatBackendOps* be = nullptr;
  std::vector<std::unique_ptr<PlatWindow>> wins;
  std::vector<uint16_t> gens;
  std::vector<uint32_t> free_slots;
  std::vector<uint32_t> to_release;
  int depth = 0;  // dispatches running
  std::vector<PlatWin> tops;  // top-levels and popups, bottom first
  std::deque<PlatMsg> queue;
  bool quit = false;
  int quit_code = 0;
  std::vector<PlatTimer> timers;
  PlatPoint pointer{0, 0};
  PlatWin grab = 0;
  bool grab_nc = false;
  int buttons = 0;  // bit per button held
  PlatWin active = 0;
  PlatCursor cursor = PlatCursor::Arrow;
  bool shift = false, ctrl = false, alt = false;
  std::string clipboard;
  bool pointer_known = false;  // a position came from the backend
  PlatWin hover = 0;           // the window the last pointer move reached
  int pointer_grabs = 0;       // menu loops and dropped lists asking for every press
  // the scroll bar being pressed: its window, the part and the thumb offset
  PlatWin sb_win = 0;
  int sb_part = -1;
  int sb_grip = 0;
};

// The one platform state; plat_w is inline since every loop turn calls it.
extern PlatState plat_g;
inline PlatState& plat_state() { return plat_g; }
// Null for a stale handle.
inline PlatWindow* plat_w(PlatWin w) {
  uint32_t idx = (w & 0xFFFF) - 1;
  if (w == 0 || idx >= plat_g.wins.size() || !plat_g.wins[idx] || plat_g.gens[idx] != (w >> 16)) return nullptr;
  PlatWindow* p = plat_g.wins[idx].get();
  return p->dead ? nullptr : p;
}
PlatWindow* plat_top_of(PlatWindow* w);
bool plat_is_control(PlatKind k);
bool plat_is_top(PlatKind k);
// The window's surface, made at its client size and filled with the button
// face on first need (a top-level's or a child's is not made before).
PlatSurface* plat_surface_of(PlatWindow* w);
// The client rectangle in the window's outer coordinates.
PlatRect plat_client_rect(const PlatWindow* w);
PlatPoint plat_client_origin_screen(const PlatWindow* w);
void plat_dirty(PlatWindow* w);
// Marks a rectangle of the window (outer coordinates) changed.
void plat_dirty_rect(PlatWindow* w, PlatRect r);
// A menu loop or a dropped list starts (true) or ends (false).
void plat_pointer_grab(bool on);
void plat_queue_push(const PlatMsg& m);
// Frees the slots of windows destroyed during a dispatch once none runs.
void plat_release_pending();
// One turn of a platform loop (menus): delivers one waiting message, input
// left out, or waits once; false when the quit came.
bool plat_modal_pump();

// Controls (plat_ctl_*.cpp).
void plat_ctl_init(PlatWindow* w);
void plat_ctl_draw(PlatWindow* w);
intptr_t plat_ctl_default(PlatWindow* w, const PlatMsg& m);
void plat_ctl_notify(PlatWindow* w, PlatNotify n);
void plat_ctl_destroyed(PlatWindow* w);
void plat_combo_close(PlatWindow* w, bool choose);
bool plat_combo_wheel(PlatWin hit, int notches);
PlatWin plat_combo_open();
bool plat_combo_outside_press(PlatWin hit);
// Scroll bar parts and drawing (plat_scroll.cpp).
PlatRect plat_vscroll_rect(const PlatWindow* w);  // in outer coordinates
void plat_vscroll_draw(const PlatWindow* w, PlatSurface* frame, PlatRect clip, int ox, int oy);
bool plat_vscroll_press(PlatWindow* w, PlatPoint screen);
bool plat_vscroll_input_move(PlatPoint screen);
void plat_vscroll_input_release();
// The held arrow's or track's repeat (a platform timer of the window).
bool plat_vscroll_timer(PlatWindow* w, int id);
// Menus (plat_menu.cpp).
void plat_menu_bar_draw(PlatWindow* w, PlatSurface* frame);
bool plat_menu_bar_press(PlatWindow* w, PlatPoint screen);
bool plat_menu_input_pointer(PlatPoint screen);
bool plat_menu_input_button(int button, bool down);
bool plat_menu_input_key(int vk, bool down);
// The bar entry whose title underlines that letter, -1 none.
int plat_menu_mnemonic(PlatWindow* form, int ch);
// Opens a bar entry from the keyboard, its first row chosen.
void plat_menu_bar_key(PlatWindow* form, int entry);
void plat_menu_window_gone(PlatWin w);
void plat_menu_shutdown();
// Text drawing helpers of the controls.
void plat_label(PlatSurface* s, PlatRect clip, PlatFont f, PlatRect box, const char* text, uint32_t rgb,
                bool centred, bool underline_amp);
