/*
 * Builds the main window, runs its event loop and keeps its panes in place. ui_start comes first,
 * then ui_main_windowed, whose flag ui_build_main reads when it creates the frame and, in windowed
 * mode, the panes. ui_loop_step is then called for as long as it returns 1. Resizing and splitter
 * drags both go through ui_layout, which shares the text column's size with them in
 * startdef_text_width and startdef_text_height. ui_main_reset takes everything down and sets the
 * window handles back to -1.
 */
#include "ui/ui_main.h"

#include <string>

#include "base/msg.h"
#include "base/msg_hooks.h"
#include "base/startdef_settings.h"
#include "base/ui_colours.h"
#include "base/util2_geom.h"
#include "base/util2_vec.h"
#include "display/ecran_mouse.h"
#include "display/ecran_scene.h"
#include "display/zb_image.h"
#include "display/draw_prim.h"
#include "kernel/machine/mach.h"
#include "toolkit/platform/plat_win.h"
#include "toolkit/tk_layout.h"
#include "toolkit/tk_list.h"
#include "toolkit/tk_main.h"
#include "toolkit/tk_menu.h"
#include "toolkit/tk_proc.h"
#include "toolkit/tk_win.h"
#include "ui/ui_layout.h"
#include "ui/ui_menubar.h"
#include "ui/ui_progress_win.h"
#include "ui/ui_proglist.h"
#include "ui/ui_statusbar.h"
#include "view/draw_area.h"
#include "view/ecran_light.h"
#include "view/ecran_view.h"

// Handles are -1 while the window does not exist, and the code here tests for that before moving a
// pane. A tool bar handle of 0 or more also makes the layout reserve its strip.
int ui_win_main = -1;
int ui_win_menubar = -1;
int ui_win_graphic = -1;
int ui_win_status = -1;
int ui_win_list = -1;
int ui_win_panel = -1;
int ui_win_toolbar = -1;

namespace {
std::string g_title;
int g_windowed = 0;
void (*g_before_loop)() = nullptr;
int g_drag = 0;             // splitter drag under way: 1 vertical, 2 horizontal
int g_drag_w = 0, g_drag_h = 0;  // graphic area's size when the drag began

// Cursor kinds of the toolkit's table.
enum { kCursorArrow = 1, kCursorSizeWE = 6, kCursorSizeNS = 7 };

struct Panes {
  UI_RECT menubar, graphic, status, list, panel, toolbar;
};

// On 0 the rectangles and the stored text sizes are untouched, so a caller must not read a Panes
// it has not filled before.
int layout(int width, int height, Panes* p) {
  return ui_layout(width, height, ui_win_toolbar >= 0, &p->menubar, &p->graphic, &p->status, &p->list,
                   &p->panel, &p->toolbar);
}

void move(int window, const UI_RECT& r) {
  if (window >= 0) win_move(window, r.x, r.y, r.w, r.h);
}

// The image of the graphic area at its size, cleared to the background.
void graphic_image() {
  WINDOW* g = tk_win(ui_win_graphic);
  if (!g) return;
  // The old image goes before the new one is made, and the drawing area is then set to the same
  // size; the two must agree.
  zb_image_free(&zb_image_ecran);
  zb_image_new(ui_win_graphic, &zb_image_ecran, g->w, g->h, 1, ui_colours.background);
  draw_set_area(g->w, g->h);
}

// The graphic area took a new size: new image, views kept centred (fitted
// ones fitted again), the scene drawn again.
void graphic_refit(int dx, int dy) {
  graphic_image();
  ecran_recadrer(dx, dy);
  ecran_redessiner(mach_cn_current(), nullptr, nullptr);
}

void graphic_expose(int) { draw_expose(); }

// Installed as the event dispatch hook by ui_build_main; it steps until no event is handled.
void dispatch_pending() {
  if (ui_win_main < 0) return;
  while (win_event_step(ui_win_main, 1)) {
  }
}

void panes_build() {
  WINDOW* m = tk_win(ui_win_main);
  Panes p;
  // A frame too small for the panes: they are made at the least size and
  // take their place at the first resize that fits.
  if (!layout(m->w, m->h, &p) && !layout(640, 480, &p)) return;
  ui_win_menubar = win_create_child(ui_win_main, 0, 0, 0, 0, TK_WIN_MENUBAR);
  ui_menubar_fill(ui_win_menubar);
  win_menubar_create(ui_win_menubar, ui_menubar);
  win_show(ui_win_menubar);
  // The frame again at its size, now that the menu is part of it.
  win_move(ui_win_main, m->x, m->y, m->w, m->h);
  // Attaching the menu can change the client size, so the panes are computed a second time. Should
  // both sizes fail, the rectangles from the first call still stand.
  if (!layout(m->w, m->h, &p)) layout(640, 480, &p);
  ui_win_status = win_create_child(ui_win_main, p.status.x, p.status.y, p.status.w, p.status.h,
                                   TK_WIN_NO_EDGE);
  ui_statusbar_build(ui_win_status);
  win_show(ui_win_status);
  ui_win_graphic = win_create_child(ui_win_main, p.graphic.x, p.graphic.y, p.graphic.w, p.graphic.h, 0);
  WINDOW* g = tk_win(ui_win_graphic);
  g->flags &= ~TK_WIN_NATIVE;
  g->expose_cb = graphic_expose;
  g->mouse_cb = view_mouse_cb;
  // The program list's keys move the program from the graphic area too.
  g->key_cb = ui_list_key;
  draw_set_window(ui_win_graphic);
  graphic_image();
  win_show(ui_win_graphic);
  ecran_init();
  draw_cursor(2);
  // A text width of 0 means no text column: the list and panel handles stay -1 and the splitters
  // do nothing.
  if (startdef_text_width) {
    ui_win_list = tk_list_new(ui_win_main, p.list.x, p.list.y, p.list.w, p.list.h, nullptr,
                              TK_WIN_LIST_ARROWS | TK_WIN_LIST_TITLE);
    ui_win_panel = win_create_child(ui_win_main, p.panel.x, p.panel.y, p.panel.w, p.panel.h, 0);
    tk_win(ui_win_panel)->expose_cb = ui_panel_expose;
    ui_proglist_install(ui_win_list);
    win_show(ui_win_list);
    win_show(ui_win_panel);
    // These are the edges that meet at the two splitters: graphic against list and panel, and list
    // against panel.
    g->flags |= TK_WIN_DRAG_RIGHT;
    tk_win(ui_win_list)->flags |= TK_WIN_DRAG_LEFT | TK_WIN_DRAG_BOTTOM;
    tk_win(ui_win_panel)->flags |= TK_WIN_DRAG_LEFT | TK_WIN_DRAG_TOP;
  }
}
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

// Must be called before ui_build_main, and again after ui_main_reset, which clears it.
void ui_main_windowed(int on) { g_windowed = on ? 1 : 0; }

void ui_build_main(const char* title, const int geometry[4]) {
  int w = geometry[2], h = geometry[3];
  if (g_windowed) win_clamp_screen2(&w, &h);
  ui_win_main = win_create_form(g_windowed ? 5 : 0, geometry[0], geometry[1], w, h);
  ui_set_title(title);
  ecran_init();
  ecran_scene_install();
  // Without windowed mode only the frame and the scene exist; the panes stay at -1 and
  // ui_loop_step returns 0.
  if (!g_windowed) return;
  WINDOW* m = tk_win(ui_win_main);
  m->resize_cb = ui_resize_cb;
  m->expose_cb = ui_main_expose;
  m->mouse_cb = ui_splitter_mouse;
  win_set_title_geometry(ui_win_main, g_title.c_str(), geometry[0], geometry[1], w, h);
  win_show(ui_win_main);
  panes_build();
  win_set_cursor(ui_win_main, kCursorArrow);
  ui_set_event_dispatch(dispatch_pending);
  ui_progress_window_install(1);
}

// Returns 1 while the main window is open, 0 once the caller's loop should end.
int ui_loop_step() {
  WINDOW* m = tk_win(ui_win_main);
  if (!g_windowed || !m || !m->used || !(m->flags & TK_WIN_OPEN)) return 0;
  if (g_before_loop) {
    void (*first)() = g_before_loop;
    // Cleared before the call, so the function runs once even if it steps the loop itself, and one
    // it registers is kept for the next step.
    g_before_loop = nullptr;
    first();
    // The function may have closed the window, so the pointer is fetched again before use.
    m = tk_win(ui_win_main);
    if (!m || !m->used || !(m->flags & TK_WIN_OPEN)) return 0;
  }
  win_event_step(ui_win_main, 0);
  m = tk_win(ui_win_main);
  return m && m->used && (m->flags & TK_WIN_OPEN) ? 1 : 0;
}

void ui_resize_cb(int, int width, int height) {
  Panes p;
  // A minimised or tiny client area: everything stays as it was.
  if (!layout(width, height, &p)) return;
  WINDOW* g = tk_win(ui_win_graphic);
  // Half the change in size keeps the view centred: from 800 to 900 wide gives dx = 50. It is
  // taken before the move, which changes g->w.
  int dx = g ? (p.graphic.w - g->w) / 2 : 0;
  int dy = g ? (p.graphic.h - g->h) / 2 : 0;
  move(ui_win_menubar, p.menubar);
  move(ui_win_graphic, p.graphic);
  move(ui_win_status, p.status);
  // A resize can arrive while the panes are still being built; there is no image to refit yet.
  if (ui_win_graphic < 0) return;
  move(ui_win_list, p.list);
  move(ui_win_panel, p.panel);
  move(ui_win_toolbar, p.toolbar);
  if (ui_win_status >= 0) tk_bar_layout(ui_win_status);
  graphic_refit(dx, dy);
}

// Phase 1 takes hold of a splitter, 2 moves it and 3 lets go. While dragging only the panes move;
// the image is made anew once, at the release.
void ui_splitter_mouse(int window, int, int x, int y, int phase) {
  WINDOW* list = tk_win(ui_win_list);
  WINDOW* panel = tk_win(ui_win_panel);
  WINDOW* g = tk_win(ui_win_graphic);
  WINDOW* m = tk_win(window);
  if (!list || !panel || !g || !m) return;
  if (phase == 1) {
    // With the list at x = 600 the vertical splitter is taken from 595 to 604. It is tested first,
    // so it wins where the two cross.
    if (x > list->x - 6 && x < list->x + 5) {
      g_drag = 1;
      win_set_cursor(window, kCursorSizeWE);
    } else if (y > panel->y - 6 && y < panel->y + 5 && x > list->x - 6) {
      g_drag = 2;
      win_set_cursor(window, kCursorSizeNS);
    } else {
      return;
    }
    g_drag_w = g->w, g_drag_h = g->h;
    draw_set_splitter_drag(1);
  } else if (phase == 2 && g_drag) {
    int keep_w = startdef_text_width, keep_h = startdef_text_height;
    // The inverse of the layout, so the splitter follows the mouse: in a width of 1000, x = 700
    // gives 299, and the list's left edge lands at 1000 - 299 - 1 = 700. The height likewise puts
    // the panel's top at y.
    if (g_drag == 1) startdef_text_width = m->w - x - 1;
    else startdef_text_height = m->h - y - ui_status_bar_height() - 2;
    // A width of 0 would read as no text column at all, so the drag stops at 5.
    if (startdef_text_width < 5) startdef_text_width = 5;
    if (startdef_text_height < 5) startdef_text_height = 5;
    Panes p;
    if (!layout(m->w, m->h, &p)) {
      // The layout refused the area, so the sizes from before this move come back and the panes
      // stay.
      startdef_text_width = keep_w, startdef_text_height = keep_h;
      return;
    }
    move(ui_win_graphic, p.graphic);
    move(ui_win_list, p.list);
    move(ui_win_panel, p.panel);
    move(ui_win_toolbar, p.toolbar);
  } else if (phase == 3 && g_drag) {
    // Cleared before the refit so that ui_main_expose redraws the frame again.
    g_drag = 0;
    draw_set_splitter_drag(0);
    win_set_cursor(window, kCursorArrow);
    g = tk_win(ui_win_graphic);
    graphic_refit((g->w - g_drag_w) / 2, (g->h - g_drag_h) / 2);
  }
}

void ui_main_expose(int window) {
  if (!g_drag) win_redraw(window);
}

int ui_splitter_state() { return g_drag; }

void ui_main_before_loop(void (*first)()) { g_before_loop = first; }

void ui_set_title(const char* text) {
  g_title = text ? text : "";
  win_set_text(ui_win_main, g_title.c_str());
}
const char* ui_title() { return g_title.c_str(); }

// The status bar and progress window let go before win_cleanup, and drawing is detached from the
// graphic area afterwards. Removing the dispatch hook last leaves nothing calling into the closed
// window.
void ui_main_reset() {
  ui_statusbar_forget();
  ui_progress_window_install(0);
  win_cleanup();
  zb_image_free(&zb_image_ecran);
  draw_set_window(-1);
  draw_set_area(0, 0);
  draw_set_splitter_drag(0);
  g_title.clear();
  ui_win_main = ui_win_menubar = ui_win_graphic = ui_win_status = -1;
  ui_win_list = ui_win_panel = ui_win_toolbar = -1;
  g_drag = 0;
  g_windowed = 0;
  g_before_loop = nullptr;
  ui_mode(0);
  ui_set_event_dispatch(nullptr);
}
