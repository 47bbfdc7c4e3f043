// State of the built-in controls. Notifications reach the control's parent
// as Command messages (a: control id, ctl: control, notify) in the order a
// user action makes them.
#pragma once
#include <cstddef>

#include "toolkit/platform/plat_types.h"

// Check boxes and radios do not change by themselves when clicked: a click
// notifies Clicked and the program sets the state.
void plat_ctl_set_check(PlatWin w, bool on);
bool plat_ctl_get_check(PlatWin w);

void plat_combo_add(PlatWin w, const char* text);
void plat_combo_clear(PlatWin w);
int plat_combo_count(PlatWin w);
void plat_combo_set_sel(PlatWin w, int index);  // -1 none
int plat_combo_get_sel(PlatWin w);
void plat_combo_set_drop_height(PlatWin w, int h);
bool plat_combo_dropped(PlatWin w);
// The drop-down list popup while open (tests: click its rows).
PlatWin plat_combo_list(PlatWin w);

void plat_progress_set(PlatWin w, int pos0to100);
int plat_progress_get(PlatWin w);

// The edit's caret and selection (character positions).
void plat_edit_get_sel(PlatWin w, int* from, int* to);
void plat_edit_set_sel(PlatWin w, int from, int to);

// 16 x 16 images of the tool bar.
struct PlatImage16 {
  uint32_t px[256];
};
struct PlatToolButton {
  int image;  // index in the images; -1 with separator
  int cmd;
  bool enabled;
  bool pressed;
  bool separator;
  char face[4] = {};  // drawn as the button's face when image names no image
};
// The ten built-in images of the program's tool bar.
const PlatImage16* plat_toolbar_builtin_images(int* n);
void plat_toolbar_set(PlatWin w, const PlatImage16* imgs, int nimg, const PlatToolButton* b, int n);
void plat_toolbar_check(PlatWin w, int cmd, bool pressed);
bool plat_toolbar_checked(PlatWin w, int cmd);
PlatRect plat_toolbar_button_rect(PlatWin w, int cmd);  // client coordinates of the bar
// The text of the tip shown over the bar, empty when none.
const char* plat_toolbar_tip(PlatWin w);

// The platform's own clipboard (edit controls' Ctrl+C, X, V).
void plat_clipboard_set(const char* text);
const char* plat_clipboard_get();
