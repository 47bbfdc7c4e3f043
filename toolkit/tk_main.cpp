#include "toolkit/tk_main.h"

#include "base/sys_exit.h"
#include <cmath>

#include "base/gr_color.h"
#include "toolkit/gr_draw.h"
#include "toolkit/tk_box.h"
#include "toolkit/gr_font.h"
#include "toolkit/platform/plat_font.h"
#include "toolkit/platform/plat_win.h"
#include "toolkit/tk_list.h"
#include "toolkit/tk_proc.h"
#include "base/tk_text_colours.h"
#include "toolkit/tk_win.h"

float gr_sqrt_tab[GR_SQRT_TAB_SIZE];

namespace {
int ready = 0;
int quit_requested = 0;
bool own_platform = false;  // started by us, so shut down by us
}  // namespace

void win_init() {
  if (ready) win_cleanup();
  quit_requested = 0;
  // The windowed program starts its own backend first; anything else runs on
  // the headless one.
  if (!plat_is_up()) {
    PlatConfig cfg;
    cfg.backend = PlatBackend::Headless;
    own_platform = plat_init(cfg);
  }
  ready = 1;
  sys_exit_hook(tk_shutdown);
  gr_color_init();
  tk_text_colours_init();
  tk_set_colors("white", "black", "black", "black");
  tk_set_caret_color("black");
  gr_font_init();
  win_popup_origin(-1, nullptr, 200, 20);
  tk_proc_reset();
  tk_list_reset();
  gr_draw_reset();
  win_mouse_buttons = plat_metric(PlatMetric::MouseButtons);
  win_timer_cb = nullptr;
  // On a window system the program started itself, messages and write
  // confirmations are boxes; on the headless backend started here (the batch
  // program, the engine's tests) nobody would answer them: they print.
  if (!own_platform) tk_box_install();
  for (int i = 0; i < GR_SQRT_TAB_SIZE; i++) gr_sqrt_tab[i] = std::sqrt(static_cast<float>(i) / (GR_SQRT_TAB_SIZE - 1));
}

void tk_start() { win_init(); }

int win_is_ready() { return ready; }
int tk_is_up() { return ready; }

void win_cleanup() {
  if (!ready) return;
  // Not ready any more: the main window destroyed below does not end the
  // program from its window procedure.
  ready = 0;
  for (int i = 0; i < tk_win_count(); i++) win_destroy(i);
  tk_win_clear_all();
  gr_draw_reset();
  tk_proc_reset();
  tk_list_reset();
  win_main_hwnd = 0;
  if (own_platform) plat_shutdown();
  own_platform = false;
}

void tk_shutdown() { win_cleanup(); }

void tk_quit_request() { quit_requested = 1; }

void tk_quit_if_requested() {
  if (!quit_requested) return;
  quit_requested = 0;
  win_cleanup();
  sys_exit(0);
}

int win_cmdline_split(char* line, std::vector<char*>* argv) {
  argv->assign(1, nullptr);
  char* p = line;
  while (p && *p) {
    while (*p == ' ' || *p == '\t') p++;
    bool quoted = false;
    if (*p == '"') p++, quoted = true;
    if (*p == '\'') p++, quoted = true;
    if (!*p) break;
    argv->push_back(p);
    while (*p && (quoted ? (*p != '"' && *p != '\'') : (*p != ' ' && *p != '\t'))) p++;
    if (!*p) break;
    *p++ = '\0';
  }
  int argc = static_cast<int>(argv->size());
  argv->push_back(nullptr);
  return argc;
}
