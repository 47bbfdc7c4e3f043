// korvel-gallery: the visual reference of the toolkit. Without --page, every
// built-in control of the platform layer, a menu and a message box in one
// form; with --page, one page per family of the toolkit: every item kind, each
// layout, each box, a menu bar of items with a tool bar and a bottom bar.
//   korvel-gallery [--backend headless|x11] [--page NAME] [--shot file.png]
// With --shot the form is written as a PNG once shown (read back from the X
// server on X11) and the program ends.
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "toolkit/platform/plat.h"
#include "toolkit/platform/x11/plat_x11.h"
#include "toolkit/dlg_texts.h"
#include "toolkit/tk_box.h"
#include "toolkit/tk_item.h"
#include "toolkit/tk_layout.h"
#include "toolkit/tk_main.h"
#include "toolkit/tk_menu.h"
#include "toolkit/tk_proc.h"
#include "toolkit/tk_win.h"

namespace {

// Shows one form, built in one of two ways, then either photographs it or runs it until it closes.
// With no page chosen, build() creates platform controls whose messages go to form_proc and
// view_proc, and these share their state through g. With a page, a function from kPages builds and
// shows a toolkit form and returns its window number; main stores that form's platform handle in
// g.form, so one piece of screenshot code serves both ways. The platform must be started before
// any window is made, and the toolkit before any page; on the way out the toolkit goes first.
enum { ID_OK = 1, ID_CANCEL = 2, ID_PRESS = 10, ID_CHECK1, ID_CHECK2, ID_RADIO1, ID_RADIO2, ID_EDIT, ID_COMBO, ID_UPDOWN };
enum { CMD_OPEN = 101, CMD_SAVE, CMD_EXIT, CMD_RECENT_A, CMD_RECENT_B, CMD_SHADED, CMD_WIRE, CMD_ABOUT, CMD_ZOOM };

// Handles and state shared by the two procedures and the builders. With --page only form is filled
// in, by main.
struct Gallery {
  PlatWin form = 0, view = 0, check1 = 0, check2 = 0, radio1 = 0, radio2 = 0, progress = 0, toolbar = 0;
  PlatMenu view_menu = 0;
  // Chooses the triangle's fill in paint_view and which View entry is checked when that menu
  // opens.
  bool shaded = true;
  // Number of the first program line shown, which is also the scroll bar's position. The scroll
  // handler keeps it within the bar's range, 1 to 100.
  int first = 30;
};

Gallery g;

// Redraws the whole view from g.first and g.shaded. It is called for Paint and also straight from
// the scroll handler, so it must not rely on anything a Paint message prepared; with no surface to
// draw on it does nothing.
void paint_view() {
  PlatSurface* s = plat_win_surface(g.view);
  if (!s) return;
  PlatRect all = plat_surface_rect(s);
  // The clearing is needed on a scroll, where the previous lines are still on the surface and the
  // new text would land on top of them.
  plat_fill_rect(s, all, all, 0xFFFFFF);
  PlatFont f = plat_font_get("Courier", 12, 400);
  for (int i = 0; i < 8; i++) {
    char line[64];
    // With first at 30, the pass i = 2 gives "N0032 G01 X320.000 Y2.500", drawn at y = 4 + 28 = 32
    // in the one differing colour.
    std::snprintf(line, sizeof line, "N%04d G01 X%d.000 Y%d.500", g.first + i, 10 * (g.first + i), i);
    plat_text(s, all, f, 4, 4 + 14 * i, line, std::strlen(line), i == 2 ? 0xC00000 : 0x000000);
  }
  PlatPoint path[] = {{20, 150}, {60, 120}, {100, 160}, {140, 125}, {180, 150}};
  plat_polyline(s, all, path, 5, 0x0000C0, 2, PlatRop::Copy);
  PlatPoint tri[] = {{190, 125}, {225, 175}, {160, 175}};
  // In wire mode the fill is the background's own value, so only the outline stands out.
  plat_polygon(s, all, tri, 3, 0x000000, g.shaded ? 0x00A000 : 0xFFFFFF);
}

intptr_t view_proc(const PlatMsg& m, void*) {
  switch (m.kind) {
    case PlatMsgKind::Paint:
      // The default handling runs first, so that the drawing comes after anything it paints.
      plat_default(m);
      paint_view();
      return 0;
    // m.a tells the kind of movement: 0 and 1 go by one line, 2 and 3 by a page, and 5 goes to the
    // position held in m.b. Another code leaves the position as it was, and the view is still
    // redrawn.
    case PlatMsgKind::VScroll: {
      int min, max, page, pos;
      plat_vscroll_get(m.win, &min, &max, &page, &pos);
      int first = g.first;
      if (m.a == 0) first--;
      if (m.a == 1) first++;
      if (m.a == 2) first -= page - 2;
      if (m.a == 3) first += page - 2;
      if (m.a == 5) first = m.b;
      // Steps may overshoot, so the result is held to the range here: from 10 a page up gives -8,
      // kept at 1; from 95 a page down gives 113, kept at 100.
      g.first = first < min ? min : first > max ? max : first;
      // The range and page go back as they were read; build() is the one place that chooses them.
      plat_vscroll_set(m.win, true, min, max, page, g.first);
      paint_view();
      return 0;
    }
    default:
      return plat_default(m);
  }
}

// Answers the platform form. Command carries both menu choices and control notifications, so the
// branches look at the control handle, the id and the notification together before acting.
intptr_t form_proc(const PlatMsg& m, void*) {
  switch (m.kind) {
    case PlatMsgKind::Destroy:
      // Ends the message loop in main, which stops on Quit. Exit, OK and Cancel come through here
      // too, since they destroy the form.
      plat_post_quit(0);
      return 0;
    case PlatMsgKind::InitMenuPopup:
      // The marks are set just before the menu opens, so a change of g.shaded need not touch the
      // menu. 0 and 1 are positions, Shaded then Wire, in the order build_menu appends them.
      if (m.menu == g.view_menu) {
        plat_menu_check(g.view_menu, 0, g.shaded);
        plat_menu_check(g.view_menu, 1, !g.shaded);
      }
      return 0;
    case PlatMsgKind::NotifyToolTip: {
      // Static, because the pointer to a text is handed back as the message's result and is used
      // after this function returns.
      static const char* tips[] = {"New", "Open", "Save", "Model", "Axes", "Tool", "Run", "Stop", "Zoom", "Grid"};
      // Tool button ids start at 201: id 204 gives index 3, "Model". An id outside the ten gets an
      // empty text.
      int k = m.a - 201;
      return reinterpret_cast<intptr_t>(k >= 0 && k < 10 ? tips[k] : "");
    }
    case PlatMsgKind::Command:
      if (m.ctl == g.check1 || m.ctl == g.check2) {
        // The form flips the box itself on a click, from the state read back from the control.
        if (m.notify == PlatNotify::Clicked) plat_ctl_set_check(m.ctl, !plat_ctl_get_check(m.ctl));
      } else if (m.ctl == g.radio1 || m.ctl == g.radio2) {
        if (m.notify == PlatNotify::Clicked) {
          // Both buttons are set at each click, which keeps exactly one of the pair checked.
          plat_ctl_set_check(g.radio1, m.ctl == g.radio1);
          plat_ctl_set_check(g.radio2, m.ctl == g.radio2);
        }
      } else if (m.a == ID_PRESS && m.notify == PlatNotify::Clicked) {
        // The modulus is 110 and not 100 so that the full bar is reached: 90 goes to 100, and 100
        // goes to 110 % 110 = 0.
        plat_progress_set(g.progress, (plat_progress_get(g.progress) + 10) % 110);
      } else if (m.ctl == 0 && (m.a == CMD_SHADED || m.a == CMD_WIRE)) {
        g.shaded = m.a == CMD_SHADED;
        // The view is only marked for repainting; its Paint message then draws with the new fill.
        plat_win_invalidate(g.view);
      } else if (m.ctl == 0 && m.a == CMD_ABOUT) {
        plat_message_box("About", "korvel gallery\nThe platform layer's own controls.");
      } else if ((m.ctl == 0 && m.a == CMD_EXIT) || ((m.a == ID_OK || m.a == ID_CANCEL) && m.notify == PlatNotify::Clicked)) {
        plat_win_destroy(g.form);
      }
      return 0;
    case PlatMsgKind::NotifyUpDown:
      plat_progress_set(g.progress, plat_progress_get(g.progress) + 5 * m.b);
      return 0;
    default:
      return plat_default(m);
  }
}

// Builds the popups first, then hangs them in the bar by their handles. The View popup is kept in
// g because form_proc must recognise it when it opens.
PlatMenu build_menu() {
  PlatMenu bar = plat_menu_create(true), file = plat_menu_create(false), recent = plat_menu_create(false);
  g.view_menu = plat_menu_create(false);
  PlatMenu help = plat_menu_create(false);
  plat_menu_append(recent, PlatMenuKind::String, CMD_RECENT_A, "part-a.apt", 0, 0);
  plat_menu_append(recent, PlatMenuKind::String, CMD_RECENT_B, "part-b.apt", 0, 0);
  plat_menu_append(file, PlatMenuKind::String, CMD_OPEN, "&Open...", 0, 0);
  plat_menu_append(file, PlatMenuKind::String, CMD_SAVE, "&Save", 0, PLAT_MENU_GREY);
  plat_menu_append(file, PlatMenuKind::Separator, 0, nullptr, 0, 0);
  plat_menu_append(file, PlatMenuKind::Sub, 0, "&Recent", recent, 0);
  plat_menu_append(file, PlatMenuKind::String, CMD_EXIT, "E&xit", 0, 0);
  // Shaded must stay first and Wire second: form_proc checks them by position, not by command.
  plat_menu_append(g.view_menu, PlatMenuKind::String, CMD_SHADED, "&Shaded", 0, 0);
  plat_menu_append(g.view_menu, PlatMenuKind::String, CMD_WIRE, "&Wire", 0, 0);
  plat_menu_append(help, PlatMenuKind::String, CMD_ABOUT, "&About...", 0, 0);
  plat_menu_append(bar, PlatMenuKind::Sub, 0, "&File", file, 0);
  plat_menu_append(bar, PlatMenuKind::Sub, 0, "&View", g.view_menu, 0);
  plat_menu_append(bar, PlatMenuKind::Sub, 0, "&Help", help, 0);
  // An entry placed directly in the bar, with no popup under it.
  plat_menu_append(bar, PlatMenuKind::String, CMD_ZOOM, "&Zoom", 0, 0);
  return bar;
}

// Creates the form hidden, gives it its procedure and menu, adds the controls, and shows it last,
// when everything in it exists.
void build() {
  int w = 560, h = 360;
  // 560 by 360 is the area the coordinates below are laid out for; the call turns it into the
  // outer size that the creation needs.
  plat_adjust_outer(&w, &h, true);
  g.form = plat_win_create(PlatKind::TopLevel, 0, {40, 40, w, h}, 0, 0, "korvel gallery");
  plat_win_set_proc(g.form, form_proc, nullptr);
  plat_win_set_menu(g.form, build_menu());
  const uint32_t V = PLAT_VISIBLE;
  g.toolbar = plat_win_create(PlatKind::ToolBar, g.form, {0, 0, 560, 26}, V, 0, "");
  int n;
  const PlatImage16* imgs = plat_toolbar_builtin_images(&n);
  // Room for twelve entries: the two extra ones added before images 3 and 6, and up to ten images.
  PlatToolButton tb[12];
  int k = 0;
  for (int i = 0; i < n; i++) {
    if (i == 3 || i == 6) tb[k++] = {-1, 0, true, false, true};
    // The ids run from 201 in image order, which form_proc relies on to find the tip of a button.
    tb[k++] = {i, 201 + i, i != 7, i == 3, false};
  }
  plat_toolbar_set(g.toolbar, imgs, n, tb, k);
  plat_win_create(PlatKind::GroupBox, g.form, {10, 34, 262, 280}, V, 0, "Controls");
  plat_win_create(PlatKind::PushButton, g.form, {22, 56, 90, 24}, V, ID_PRESS, "&Press");
  g.check1 = plat_win_create(PlatKind::CheckBox, g.form, {22, 88, 110, 20}, V, ID_CHECK1, "Checked");
  g.check2 = plat_win_create(PlatKind::CheckBox, g.form, {140, 88, 120, 20}, V, ID_CHECK2, "Unchecked");
  g.radio1 = plat_win_create(PlatKind::Radio, g.form, {22, 112, 110, 20}, V, ID_RADIO1, "Radio one");
  g.radio2 = plat_win_create(PlatKind::Radio, g.form, {140, 112, 120, 20}, V, ID_RADIO2, "Radio two");
  plat_ctl_set_check(g.check1, true);
  plat_ctl_set_check(g.radio1, true);
  plat_win_create(PlatKind::Static, g.form, {22, 144, 60, 16}, V, 0, "File:");
  PlatWin edit = plat_win_create(PlatKind::Edit, g.form, {84, 140, 176, 22}, V | PLAT_SUNKEN_EDGE, ID_EDIT, "part.apt");
  plat_win_create(PlatKind::Static, g.form, {22, 176, 60, 16}, V, 0, "Machine:");
  PlatWin combo = plat_win_create(PlatKind::ComboList, g.form, {84, 172, 176, 22}, V | PLAT_SUNKEN_EDGE, ID_COMBO, "");
  for (const char* s : {"Mill 3 axes", "Mill 5 axes", "Lathe"}) plat_combo_add(combo, s);
  plat_combo_set_sel(combo, 1);
  plat_win_create(PlatKind::Static, g.form, {22, 208, 60, 16}, V, 0, "Step:");
  plat_win_create(PlatKind::Edit, g.form, {84, 204, 60, 22}, V | PLAT_SUNKEN_EDGE, 0, "0.5");
  plat_win_create(PlatKind::UpDown, g.form, {146, 204, 16, 22}, V, ID_UPDOWN, "");
  PlatWin grey = plat_win_create(PlatKind::PushButton, g.form, {170, 204, 90, 22}, V | PLAT_DISABLED, 0, "Greyed");
  (void)grey;
  g.progress = plat_win_create(PlatKind::Progress, g.form, {22, 240, 238, 18}, V, 0, "");
  plat_progress_set(g.progress, 40);
  g.view = plat_win_create(PlatKind::Child, g.form, {284, 40, 266, 220}, V | PLAT_SUNKEN_EDGE, 0, "");
  plat_win_set_proc(g.view, view_proc, nullptr);
  // Starts the bar at g.first, so that the bar and the first painted lines agree.
  plat_vscroll_set(g.view, true, 1, 100, 20, g.first);
  plat_win_create(PlatKind::PushButton, g.form, {364, 320, 85, 26}, V, ID_OK, "OK");
  plat_win_create(PlatKind::PushButton, g.form, {460, 320, 85, 26}, V, ID_CANCEL, "Cancel");
  plat_win_show(g.form, true);
  plat_win_focus(edit);
  plat_win_update(g.form);
}


// The toolkit's pages. Each builds its form and answers it, shown.

void show_at(int form, const char* title, int x, int y) {
  // Keeps the size already in the window record, so the layout must have run before this is
  // called: the pages create their forms at 1 by 1.
  WINDOW* w = tk_win(form);
  win_set_title_geometry(form, title, x, y, w->w, w->h);
  win_show(form);
}

// One item of each kind in a single column. The form starts at 1 by 1 and gets its real size from
// the layout, once all items are in.
int page_items() {
  int f = win_create_form(0, 40, 40, 1, 1);
  tk_add_frame(f, "Spindle", 3);
  tk_add_item(f, "Speed", "1200", 8, 10, TK_ITEM_EDIT | TK_ITEM_FOCUS);
  // The choices are given as one string, separated by bars.
  tk_add_item(f, "Direction", "CW|CCW|Off", 0, 11, TK_ITEM_CHOICE | TK_ITEM_FOCUS);
  tk_add_item(f, "Coolant", nullptr, 0, 12, TK_ITEM_CHECK | TK_ITEM_FOCUS);
  int climb = tk_add_item(f, "Climb", nullptr, 0, 13, TK_ITEM_RADIO | TK_ITEM_FOCUS);
  tk_add_item(f, "Conventional", nullptr, 0, 14, TK_ITEM_RADIO | TK_ITEM_FOCUS | TK_ITEM_SAME_ROW);
  // Sets Climb through the item number kept from its creation, so the radio pair opens with one of
  // them chosen.
  tk_item_set_data(f, climb, 1);
  tk_add_item(f, "Depth", "2.5", 6, 15, TK_ITEM_EDIT | TK_ITEM_FOCUS);
  tk_add_item(f, nullptr, nullptr, 2, 16, TK_ITEM_UPDOWN | TK_ITEM_SAME_ROW);
  tk_add_item(f, "Machine", "Mill 5 axes", 12, 17, 0);
  tk_add_vspace(f, 6);
  tk_add_item(f, "Apply", nullptr, 0, 18, TK_ITEM_BUTTON | TK_ITEM_FOCUS);
  tk_add_item(f, "Greyed", nullptr, 0, 19, TK_ITEM_BUTTON | TK_ITEM_DISABLED | TK_ITEM_SAME_ROW);
  int bar = tk_add_item(f, nullptr, nullptr, 20, 0, TK_ITEM_PROGRESS);
  // A progress item keeps its value in choice.
  tk_item_at(f, bar)->choice = 40;
  tk_add_item(f, "A label of plain text", nullptr, 0, 0, 0);
  tk_add_item(f, "OK", nullptr, 0, 1, TK_ITEM_BUTTON_ROW | TK_ITEM_BUTTON | TK_ITEM_FOCUS);
  tk_add_item(f, "Close", nullptr, 0, 9, TK_ITEM_BUTTON_ROW | TK_ITEM_BUTTON | TK_ITEM_FOCUS);
  tk_layout_column(f, 300, 10000);
  show_at(f, "korvel gallery: items", 40, 40);
  return f;
}

// A tool table: a header row (row -1), then one row per tool.
int tool_table(int mode, int rows, int first) {
  // Shared by the plain and the scrolling table, which differ in layout mode, row count and
  // starting position. The form comes back laid out but not yet shown; the caller does that.
  int f = win_create_form(0, 40, 40, 1, 1);
  const char* heads[] = {"Tool", "Diameter", "Length", "Kind"};
  for (const char* h : heads) tk_item_row(f, tk_add_item(f, h, nullptr, 0, 0, 0), -1);
  for (int r = 1; r <= rows; r++) {
    char t[16], d[16], l[16];
    std::snprintf(t, sizeof t, "T%d", r);
    // Diameters cycle from 2 to 11: tool 9 gets 11.0 and tool 10 gets 2.0. Lengths keep growing,
    // so tool 10 gets 50.5.
    std::snprintf(d, sizeof d, "%d.0", 2 + r % 10);
    std::snprintf(l, sizeof l, "%d.5", 40 + r);
    tk_item_row(f, tk_add_item(f, nullptr, t, 4, 20, TK_ITEM_EDIT | TK_ITEM_FOCUS), r);
    tk_item_row(f, tk_add_item(f, nullptr, d, 6, 21, TK_ITEM_EDIT | TK_ITEM_FOCUS), r);
    tk_item_row(f, tk_add_item(f, nullptr, l, 6, 22, TK_ITEM_EDIT | TK_ITEM_FOCUS), r);
    // Every third tool is a drill (3, 6, 9 and so on). With no flags this cell is plain text,
    // unlike the three edit fields before it.
    tk_item_row(f, tk_add_item(f, nullptr, r % 3 ? "Mill" : "Drill", 6, 23, 0), r);
  }
  tk_add_item(f, "OK", nullptr, 0, 1, TK_ITEM_BUTTON_ROW | TK_ITEM_BUTTON);
  tk_add_item(f, "Close", nullptr, 0, 9, TK_ITEM_BUTTON_ROW | TK_ITEM_BUTTON);
  tk_win(f)->x = 40, tk_win(f)->y = 40;
  tk_layout_table(f, mode, tk_event_default_cb);
  // Set after the layout and before the caller shows the form, so that it already opens at this
  // position.
  tk_win(f)->first = first;
  return f;
}

int page_table() {
  int f = tool_table(0, 5, 1);
  show_at(f, "korvel gallery: table", 40, 40);
  return f;
}

int page_scroll() {
  int f = tool_table(2, 50, 40);
  show_at(f, "korvel gallery: scrolling table", 40, 40);
  return f;
}

int page_columns() {
  // Uses the table layout in mode 1, where the number given to tk_item_row picks the column: 0 for
  // the left one, 1 for the right.
  int f = win_create_form(0, 40, 40, 1, 1);
  const char* left[] = {"X", "Y", "Z"};
  for (const char* l : left) tk_item_row(f, tk_add_item(f, l, "0.000", 8, 30, TK_ITEM_EDIT | TK_ITEM_FOCUS), 0);
  tk_item_row(f, tk_add_item(f, "Plane", "XY|YZ|ZX", 0, 31, TK_ITEM_CHOICE | TK_ITEM_FOCUS), 0);
  const char* right[] = {"A", "B", "C"};
  for (const char* r : right) tk_item_row(f, tk_add_item(f, r, "0.0", 6, 32, TK_ITEM_EDIT | TK_ITEM_FOCUS), 1);
  tk_add_item(f, "OK", nullptr, 0, 1, TK_ITEM_BUTTON_ROW | TK_ITEM_BUTTON);
  tk_win(f)->x = 40, tk_win(f)->y = 40;
  tk_layout_table(f, 1, tk_event_default_cb);
  show_at(f, "korvel gallery: columns", 40, 40);
  return f;
}

int page_grid() {
  int f = win_create_form(0, 40, 40, 1, 1);
  const char* names[] = {"Drill", "Mill", "Ball", "Bull", "Tap", "Ream", "Bore", "Chamfer", "Slot", "Face", "Thread", "Engrave"};
  for (const char* n : names) tk_add_item(f, n, nullptr, 0, 40, TK_ITEM_BUTTON);
  // The position is set before the grid opens, since tk_grid_open takes the form and its title but
  // no coordinates.
  win_popup_origin(-1, nullptr, 40, 40);
  tk_grid_open(-1, f, "korvel gallery: grid", 4);
  return f;
}

// Declared ahead because the two fill functions hand it to their popups, while it calls them in
// turn.
void menu_cb(int window, ITEM* item, int, int);

// The View menu, filled each time it opens: the shading in force is checked.
int view_shaded = 1;
void fill_view(int bar, ITEM* item) {
  // The popup is made with no size, as a child of the bar's own parent; it is filled first and
  // then passed to win_popup_build together with the bar item that opened it.
  int holder = win_create_child(tk_win(bar)->parent, 0, 0, 0, 0, TK_WIN_POPUP);
  tk_add_item(holder, "Shaded", nullptr, 0, 301, 0);
  tk_add_item(holder, "Wire", nullptr, 0, 302, 0);
  tk_add_separator(holder);
  tk_add_item(holder, "Axes", nullptr, 0, 303, TK_ITEM_SUBMENU);
  // Items 0 and 1 are Shaded and Wire by order of adding, so new entries belong after them.
  tk_item_set_data(holder, 0, view_shaded);
  tk_item_set_data(holder, 1, !view_shaded);
  win_popup_build(bar, holder, item, menu_cb);
}

void fill_file(int bar, ITEM* item) {
  int holder = win_create_child(tk_win(bar)->parent, 0, 0, 0, 0, TK_WIN_POPUP);
  tk_add_item(holder, "Open...", nullptr, 0, 201, 0);
  tk_add_item(holder, "Save", nullptr, 0, 202, 0);
  tk_add_separator(holder);
  tk_add_item(holder, "Quit", nullptr, 0, 209, 0);
  win_popup_build(bar, holder, item, menu_cb);
}

// One callback for the menu bar, its popups and the tool bar, told apart by the window's flags and
// then by item id. The tool bar's ids, 400 to 411, match none of the cases, so its buttons change
// nothing here.
void menu_cb(int window, ITEM* item, int, int) {
  WINDOW* w = tk_win(window);
  if (!w || !item) return;
  if (w->flags & TK_WIN_MENUBAR) {
    if (item->flags & TK_ITEM_SUBMENU) {
      if (item->id == 100) fill_file(window, item);
      if (item->id == 101) fill_view(window, item);
    } else {
      // A plain bar item, such as Zoom, works as a switch: each choice turns its highlight to the
      // opposite of its present state.
      win_menu_highlight(window, item->id, !item->state);
    }
    return;
  }
  // The outer test matters: without it any other entry, such as Open..., would set the shading to
  // 0.
  if (item->id == 301 || item->id == 302) view_shaded = item->id == 301;
  // The popup's parent leads up to the whole form, which is destroyed with all it holds. It stays
  // the last step, as w and item may be gone afterwards.
  if (item->id == 209) win_destroy(tk_toplevel(w->parent));
}

// A form of 420 by 220 with a menu bar, a tool bar and a status strip. The bar is created before
// the form is sized, so that the size can be given for the area below it.
int page_menus() {
  int f = win_create_form(0, 40, 40, 420, 220);
  int bar = win_create_child(f, 0, 0, 0, 0, TK_WIN_MENUBAR);
  tk_add_item(bar, "File", nullptr, 0, 100, TK_ITEM_SUBMENU);
  tk_add_item(bar, "View", nullptr, 0, 101, TK_ITEM_SUBMENU);
  tk_add_item(bar, "Help", nullptr, 0, 102, TK_ITEM_SUBMENU | TK_ITEM_DISABLED);
  tk_add_item(bar, "Zoom", nullptr, 0, 103, 0);
  win_menubar_create(bar, menu_cb);
  win_menu_highlight(bar, 103, 1);
  win_move(f, 40, 40, 420, 220);  // the client's size, below the bar
  int tools = win_create_child(f, 0, 0, 0, 0, TK_WIN_TOOLBAR);
  const char* tips[] = {"New", "Open", "Save", "Model", "Axes", "Tool", "Run", "Stop", "Zoom", "Grid", "Probe", "Export"};
  for (int i = 0; i < 12; i++) {
    if (i == 3 || i == 6 || i == 10) tk_add_vspace(tools, 8);
    // The item is addressed by the number returned, not by i, so the gaps added between groups
    // cannot shift it.
    int k = tk_add_item(tools, tips[i], nullptr, 0, 400 + i, 0);
    if (i == 4) tk_item_set_data(tools, k, 1);
  }
  win_toolbar_create(f, tools, 500);
  tk_win(tools)->event_cb = menu_cb;
  // Fills the bottom of the form: 190 + 30 = 220.
  int status = win_create_child(f, 0, 190, 420, 30, TK_WIN_NO_EDGE);
  tk_add_item(status, "Ready", nullptr, 0, 0, 0);
  tk_add_item(status, "X 12.500", nullptr, 0, 0, 0);
  tk_add_item(status, "Y -3.250", nullptr, 0, 0, 0);
  tk_add_item(status, "Z 40.000", nullptr, 0, 0, 0);
  // Shares the Z column, shown in its place while the Z value is hidden.
  tk_add_item(status, "Z ----", nullptr, 0, 0, TK_ITEM_BAR);
  // Item 4, counted from 0, is the "Z ----" just added; it is hidden before the bar is finished,
  // so the Z value is the one seen at first.
  tk_item_show(status, 4, 0);
  tk_bar_finish(status, tk_event_default_cb);
  win_set_text(f, "korvel gallery: menus");
  win_show(f);
  return f;
}

int page_message() { return tk_box_message_open("The NC tape part-a.nc was written."); }
int page_confirm() { return tk_box_confirm_open("Replace .\\config\\mill5.cnf"); }
int page_progress() {
  int f = tk_progress_open(40, 40, "Machining replay");
  win_progress_set(f, 65);
  return f;
}

// A page's name on the command line and its builder, which must return the toolkit window number
// of a form already opened: main looks up its handle at once.
struct Page {
  const char* name;
  int (*build)();
};
const Page kPages[] = {{"items", page_items},     {"table", page_table},     {"scroll", page_scroll},
                       {"columns", page_columns}, {"grid", page_grid},       {"menus", page_menus},
                       {"message", page_message}, {"confirm", page_confirm}, {"progress", page_progress}};

void sleep_ms(int ms) {
  // Split into seconds and a remainder, as nanosleep refuses a nanosecond part of a billion or
  // more: 1500 ms becomes 1 s and 500000000 ns. A signal may cut the wait short, which the
  // callers' polling tolerates.
  timespec ts{ms / 1000, (ms % 1000) * 1000000L};
  nanosleep(&ts, nullptr);
}

}  // namespace

// Exit code 2 means the command line was not understood, 1 that the display or the picture failed,
// and 0 a normal end.
int main(int argc, char** argv) {
  PlatConfig cfg;
  // An empty DISPLAY counts as unset. This is only the default, and --backend replaces it.
  cfg.backend = std::getenv("DISPLAY") && *std::getenv("DISPLAY") ? PlatBackend::X11 : PlatBackend::Headless;
  const char* shot = nullptr;
  const Page* page = nullptr;
  for (int i = 1; i < argc; i++) {
    // An option given last, without its value, fails the i + 1 test and ends in the usage message.
    if (!std::strcmp(argv[i], "--backend") && i + 1 < argc) {
      const char* b = argv[++i];
      cfg.backend = !std::strcmp(b, "x11") ? PlatBackend::X11 : PlatBackend::Headless;
    } else if (!std::strcmp(argv[i], "--shot") && i + 1 < argc) {
      shot = argv[++i];
    } else if (!std::strcmp(argv[i], "--page") && i + 1 < argc) {
      const char* name = argv[++i];
      for (const Page& p : kPages)
        if (!std::strcmp(p.name, name)) page = &p;
      // Checked before the platform is started, so nothing needs releasing on this way out.
      if (!page) {
        std::fprintf(stderr, "korvel-gallery: no page %s\n", name);
        return 2;
      }
    } else {
      std::fprintf(stderr, "usage: korvel-gallery [--backend headless|x11] [--page NAME] [--shot file.png]\n");
      return 2;
    }
  }
  plat_x11_install();
  if (!plat_init(cfg)) {
    std::fprintf(stderr, "korvel-gallery: the display cannot be opened\n");
    return 1;
  }
  if (page) {
    win_init();
    dlg_langue(2);
    int form = page->build();
    // From here on the code works with the platform handle, whichever way the form was built.
    g.form = tk_win(form)->hwnd;
  } else {
    build();
  }
  // The toolkit is released while the platform under it still runs; without a page it was never
  // started.
  auto end = [&] {
    if (page) win_cleanup();
    plat_shutdown();
  };
  if (shot) {
    PlatSurface* s = plat_surface_new(1, 1);
    bool ok;
    if (cfg.backend == PlatBackend::X11) {
      // Let the server map and expose the window (a window manager takes
      // its time: three seconds at most), then read it back.
      PlatMsg m;
      // At most 300 passes of 10 ms, about three seconds. Once the window is seen, 30 passes in
      // all with it shown, some 0.3 s, give its paint messages time to be handled. If it never
      // shows, the grab is still tried and its result decides.
      for (int i = 0, after = 0; i < 300 && after < 30; i++) {
        while (plat_next_msg(&m, false)) plat_translate(m), plat_dispatch(m);
        if (plat_x11_shown(g.form)) after++;
        sleep_ms(10);
      }
      ok = plat_x11_grab(g.form, s);
    } else {
      const PlatSurface* f = plat_win_frame(g.form);
      // The surface was made 1 by 1, so it takes the frame's size before the copy.
      plat_surface_resize(s, f->w, f->h);
      plat_blit(s, plat_surface_rect(s), 0, 0, f, plat_surface_rect(f));
      ok = true;
    }
    // A failed grab skips the writing, so no file is made from an unfilled surface.
    ok = ok && plat_png_write(s, shot);
    plat_surface_free(s);
    end();
    if (!ok) std::fprintf(stderr, "korvel-gallery: the picture could not be written to %s\n", shot);
    return ok ? 0 : 1;
  }
  // Without a screen nobody could close the form, so running it would never end; only --shot makes
  // sense there.
  if (cfg.backend == PlatBackend::Headless) {
    std::fprintf(stderr, "korvel-gallery: no display (DISPLAY unset); use --shot to write the picture\n");
    end();
    return 1;
  }
  if (page) {
    // The page runs until its form is closed or destroyed.
    int form = tk_win_of(g.form);
    win_modal_loop(form);
    end();
    return 0;
  }
  PlatMsg m;
  // Waits for each message and stops at the Quit that form_proc posts when the form is destroyed.
  while (plat_next_msg(&m, true) && m.kind != PlatMsgKind::Quit) {
    // Keyboard navigation between the controls gets each message first; one it has used must not
    // be dispatched a second time.
    if (plat_dialog_nav(g.form, m)) continue;
    plat_translate(m);
    plat_dispatch(m);
  }
  plat_shutdown();
  return 0;
}
