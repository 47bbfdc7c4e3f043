// Menus drawn by the platform: a form's bar and popups. A press on the bar
// sends InitMenuPopup to the form's procedure, then shows the sub-menu; the
// chosen entry posts Command (a: id, ctl 0) to the form after the menu closes.
// While a menu is open its own loop runs, which still delivers paints, sizes
// and timers to every window.
#pragma once
#include "toolkit/platform/plat_types.h"

enum class PlatMenuKind { String, Separator, Sub };
enum : uint32_t { PLAT_MENU_GREY = 1, PLAT_MENU_CHECK = 2 };

PlatMenu plat_menu_create(bool bar);
void plat_menu_destroy(PlatMenu m);  // and its sub-menus
bool plat_menu_valid(PlatMenu m);
void plat_menu_append(PlatMenu m, PlatMenuKind kind, int id, const char* label, PlatMenu sub, uint32_t state);
void plat_menu_remove(PlatMenu m, int pos);  // a sub-menu there is destroyed too
int plat_menu_count(PlatMenu m);
void plat_menu_check(PlatMenu m, int pos, bool on);
void plat_menu_grey(PlatMenu m, int pos, bool grey);
// Entry pos: its label, id, state bits and sub-menu; false outside.
bool plat_menu_entry(PlatMenu m, int pos, const char** label, int* id, uint32_t* state, PlatMenu* sub);

void plat_win_set_menu(PlatWin form, PlatMenu bar);
PlatMenu plat_win_get_menu(PlatWin form);
void plat_menu_hilite(PlatWin form, int pos, bool on);
void plat_menu_bar_redraw(PlatWin form);
// Screen rectangle of a bar entry (width 0 outside).
PlatRect plat_menu_item_rect(PlatWin form, int pos);
// Shows the popup at the screen point and tracks it until it closes; the
// chosen entry posts Command to owner.
void plat_menu_track(PlatMenu m, PlatPoint screen, PlatWin owner);
// While a menu is tracked: the open popups, outermost first (tests).
int plat_menu_open_popups(PlatWin* out, int cap);
// Screen rectangle of entry pos of the popup window (width 0 outside).
PlatRect plat_menu_popup_item_rect(PlatWin popup, int pos);
PlatMenu plat_menu_popup_menu(PlatWin popup);
bool plat_menu_tracking();
