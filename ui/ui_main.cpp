#include "ui/ui_main.h"

#include <string>

#include "base/msg.h"
#include "base/msg_hooks.h"
#include "base/util2_geom.h"
#include "base/util2_vec.h"
#include "display/ecran_scene.h"
#include "view/ecran_light.h"
#include "view/ecran_view.h"
#include "toolkit/platform/plat_win.h"
#include "toolkit/tk_main.h"
#include "toolkit/tk_proc.h"
#include "toolkit/tk_win.h"
#include "base/ui_colours.h"

namespace {
std::string g_title;
int g_main = -1;       // window record of the main window, -1 before it is made
int g_toolbar = 0;
}  // namespace

void ui_start() {
  util2_sqrt_table_init();
  msg_hook_language(dlg_langue);
  msg_lang_init();
  win_init();
  ui_text_colours_init();
  float light[4] = {-2.0f, -3.0f, 1.0f, 0.3f};
  util2_normalize(light, 0.0001f);
  ecran_lumiere(light);
  ui_hook_beep(plat_beep);
  ui_hook_window_cursor(win_set_cursor);
}

void ui_build_main(const char* title, const int geometry[4]) {
  g_main = win_create_form(0, geometry[0], geometry[1], geometry[2], geometry[3]);
  ui_set_title(title);
  ecran_init();
  ecran_scene_install();
}

// No window is shown, so there is no event to wait for: the loop ends.
int ui_loop_step() { return 0; }

void ui_set_title(const char* text) {
  g_title = text ? text : "";
  win_set_text(g_main, g_title.c_str());
}
const char* ui_title() { return g_title.c_str(); }

void ui_toolbar(int show) { g_toolbar = show ? 1 : 0; }
int ui_toolbar_shown() { return g_toolbar; }

void ui_main_reset() {
  win_cleanup();
  g_title.clear();
  g_main = -1;
  g_toolbar = 0;
  ui_mode(0);
  ui_set_event_dispatch(nullptr);
}
