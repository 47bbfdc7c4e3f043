// Start of the platform, the window tree and the system services: top-level
// forms, popups, child windows and built-in controls, their geometry,
// visibility, z-order and focus, cursors, beeps, timers and metrics.
#pragma once
#include <cstddef>
#include <cstdint>

#include "toolkit/platform/plat_types.h"

using PlatProc = intptr_t (*)(const PlatMsg& msg, void* user);
// Runs before a window's own behaviour; answers true when it handled the
// message (then *result is the answer), false to pass it on.
using PlatFilter = bool (*)(const PlatMsg& msg, void* user, intptr_t* result);

// Opens the backend; false when it cannot start (no display). A second call
// shuts the first down.
bool plat_init(const PlatConfig& cfg);
// Destroys every window and menu and closes the backend; harmless when not up.
void plat_shutdown();
bool plat_is_up();
PlatBackend plat_backend();

enum class PlatMetric { ScreenW, ScreenH, VScrollW, MenuBarH, CaptionH, MouseButtons };
int plat_metric(PlatMetric m);
void plat_beep();
// Milliseconds on the backend's clock (virtual when headless).
int64_t plat_now_ms();

// r: outer rectangle, in screen coordinates for top-levels and popups, in the
// parent's client coordinates for the others. A top-level's outer rectangle
// holds its menu bar; the window manager's frame is outside it.
PlatWin plat_win_create(PlatKind kind, PlatWin parent, PlatRect r, uint32_t style, int ctl_id, const char* text);
// Sends Destroy to the window, then to its children, then frees them. Safe on
// a stale handle and from inside the window's own dispatch.
void plat_win_destroy(PlatWin w);
bool plat_win_valid(PlatWin w);
PlatKind plat_win_kind(PlatWin w);
PlatWin plat_win_parent(PlatWin w);
int plat_win_ctl_id(PlatWin w);
// Top-levels, popups and plain children; controls keep their own behaviour
// and take a filter instead.
void plat_win_set_proc(PlatWin w, PlatProc proc, void* user);
void plat_ctl_set_filter(PlatWin w, PlatFilter filter, void* user);
bool plat_ctl_has_filter(PlatWin w);

void plat_win_move(PlatWin w, PlatRect r, bool repaint);
PlatRect plat_win_rect(PlatWin w);         // as given to create and move
PlatRect plat_win_rect_screen(PlatWin w);  // outer rectangle on the screen
void plat_win_client_size(PlatWin w, int* cw, int* ch);
// Client size to outer size of a top-level: only the menu bar is added.
void plat_adjust_outer(int* w, int* h, bool has_menu);
void plat_win_show(PlatWin w, bool show);
bool plat_win_visible(PlatWin w);  // the window and every parent shown
// Paints now when the window (or a child) waits for a paint.
void plat_win_update(PlatWin w);
void plat_win_invalidate(PlatWin w);
void plat_win_set_text(PlatWin w, const char* text);
// Copies at most cap - 1 characters and a NUL; answers the length copied.
size_t plat_win_get_text(PlatWin w, char* buf, size_t cap);
void plat_win_enable(PlatWin w, bool enable);
bool plat_win_enabled(PlatWin w);
void plat_win_focus(PlatWin w);
PlatWin plat_focus();
PlatWin plat_active();  // the top-level that takes keys
void plat_win_raise(PlatWin w);
void plat_win_minimize(PlatWin w);
void plat_win_set_font(PlatWin w, PlatFont f);
PlatFont plat_win_font(PlatWin w);
// Windows under a parent (0: the top-levels), bottom of the z-order first.
int plat_win_children(PlatWin parent, PlatWin* out, int cap);

PlatPoint plat_to_client(PlatWin w, PlatPoint screen);
PlatPoint plat_to_screen(PlatWin w, PlatPoint client);
PlatPoint plat_pointer_pos();
// The window under a screen point and what part of it is there.
PlatWin plat_hit_test(PlatPoint screen, PlatHit* hit);

// The retained client surface of a window; fetch it again after a resize.
// Fetching it counts as drawing: the window is presented at the next poll.
PlatSurface* plat_win_surface(PlatWin w);
void plat_surface_touched(PlatWin w);
// Only that rectangle of the client surface changed: only it is shown again.
void plat_surface_touched_rect(PlatWin w, PlatRect r);
// The composed picture of a top-level (client, children, controls, menu bar).
// The surface stays owned by the window.
const PlatSurface* plat_win_frame(PlatWin top);
// Every shown top-level in z-order on the screen's background.
void plat_screen_compose(PlatSurface* out);
// Composes and hands every changed top-level to the backend.
void plat_present();

void plat_cursor_set(PlatCursor c);
PlatCursor plat_cursor();

// One timer per window and id; Timer messages come when the queue is empty.
void plat_timer_set(PlatWin w, int id, int ms);
void plat_timer_kill(PlatWin w, int id);

// One vertical scroll bar per window, drawn at the client's right.
void plat_vscroll_set(PlatWin w, bool visible, int min, int max, int page, int pos);
void plat_vscroll_get(PlatWin w, int* min, int* max, int* page, int* pos);
bool plat_vscroll_visible(PlatWin w);

// A box with the text and an OK button, run until it is closed; for the
// failures before the toolkit is up. Without a backend, the text goes to
// standard error.
void plat_message_box(const char* title, const char* text);
