// korvel-gallery: every built-in control of the platform layer, a menu and a
// message box in one form, to look at the layer and for the tests.
//   korvel-gallery [--backend headless|x11] [--shot file.png]
// With --shot the form is written as a PNG once shown (read back from the X
// server on X11) and the program ends.
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "toolkit/platform/plat.h"
#include "toolkit/platform/x11/plat_x11.h"

namespace {

enum { ID_OK = 1, ID_CANCEL = 2, ID_PRESS = 10, ID_CHECK1, ID_CHECK2, ID_RADIO1, ID_RADIO2, ID_EDIT, ID_COMBO, ID_UPDOWN };
enum { CMD_OPEN = 101, CMD_SAVE, CMD_EXIT, CMD_RECENT_A, CMD_RECENT_B, CMD_SHADED, CMD_WIRE, CMD_ABOUT, CMD_ZOOM };

struct Gallery {
  PlatWin form = 0, view = 0, check1 = 0, check2 = 0, radio1 = 0, radio2 = 0, progress = 0, toolbar = 0;
  PlatMenu view_menu = 0;
  bool shaded = true;
  int first = 30;
};

Gallery g;

void paint_view() {
  PlatSurface* s = plat_win_surface(g.view);
  if (!s) return;
  PlatRect all = plat_surface_rect(s);
  plat_fill_rect(s, all, all, 0xFFFFFF);
  PlatFont f = plat_font_get("Courier", 12, 400);
  for (int i = 0; i < 8; i++) {
    char line[64];
    std::snprintf(line, sizeof line, "N%04d G01 X%d.000 Y%d.500", g.first + i, 10 * (g.first + i), i);
    plat_text(s, all, f, 4, 4 + 14 * i, line, std::strlen(line), i == 2 ? 0xC00000 : 0x000000);
  }
  PlatPoint path[] = {{20, 150}, {60, 120}, {100, 160}, {140, 125}, {180, 150}};
  plat_polyline(s, all, path, 5, 0x0000C0, 2, PlatRop::Copy);
  PlatPoint tri[] = {{190, 125}, {225, 175}, {160, 175}};
  plat_polygon(s, all, tri, 3, 0x000000, g.shaded ? 0x00A000 : 0xFFFFFF);
}

intptr_t view_proc(const PlatMsg& m, void*) {
  switch (m.kind) {
    case PlatMsgKind::Paint:
      plat_default(m);
      paint_view();
      return 0;
    case PlatMsgKind::VScroll: {
      int min, max, page, pos;
      plat_vscroll_get(m.win, &min, &max, &page, &pos);
      int first = g.first;
      if (m.a == 0) first--;
      if (m.a == 1) first++;
      if (m.a == 2) first -= page - 2;
      if (m.a == 3) first += page - 2;
      if (m.a == 5) first = m.b;
      g.first = first < min ? min : first > max ? max : first;
      plat_vscroll_set(m.win, true, min, max, page, g.first);
      paint_view();
      return 0;
    }
    default:
      return plat_default(m);
  }
}

intptr_t form_proc(const PlatMsg& m, void*) {
  switch (m.kind) {
    case PlatMsgKind::Destroy:
      plat_post_quit(0);
      return 0;
    case PlatMsgKind::InitMenuPopup:
      if (m.menu == g.view_menu) {
        plat_menu_check(g.view_menu, 0, g.shaded);
        plat_menu_check(g.view_menu, 1, !g.shaded);
      }
      return 0;
    case PlatMsgKind::NotifyToolTip: {
      static const char* tips[] = {"New", "Open", "Save", "Model", "Axes", "Tool", "Run", "Stop", "Zoom", "Grid"};
      int k = m.a - 201;
      return reinterpret_cast<intptr_t>(k >= 0 && k < 10 ? tips[k] : "");
    }
    case PlatMsgKind::Command:
      if (m.ctl == g.check1 || m.ctl == g.check2) {
        if (m.notify == PlatNotify::Clicked) plat_ctl_set_check(m.ctl, !plat_ctl_get_check(m.ctl));
      } else if (m.ctl == g.radio1 || m.ctl == g.radio2) {
        if (m.notify == PlatNotify::Clicked) {
          plat_ctl_set_check(g.radio1, m.ctl == g.radio1);
          plat_ctl_set_check(g.radio2, m.ctl == g.radio2);
        }
      } else if (m.a == ID_PRESS && m.notify == PlatNotify::Clicked) {
        plat_progress_set(g.progress, (plat_progress_get(g.progress) + 10) % 110);
      } else if (m.ctl == 0 && (m.a == CMD_SHADED || m.a == CMD_WIRE)) {
        g.shaded = m.a == CMD_SHADED;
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
  plat_menu_append(g.view_menu, PlatMenuKind::String, CMD_SHADED, "&Shaded", 0, 0);
  plat_menu_append(g.view_menu, PlatMenuKind::String, CMD_WIRE, "&Wire", 0, 0);
  plat_menu_append(help, PlatMenuKind::String, CMD_ABOUT, "&About...", 0, 0);
  plat_menu_append(bar, PlatMenuKind::Sub, 0, "&File", file, 0);
  plat_menu_append(bar, PlatMenuKind::Sub, 0, "&View", g.view_menu, 0);
  plat_menu_append(bar, PlatMenuKind::Sub, 0, "&Help", help, 0);
  plat_menu_append(bar, PlatMenuKind::String, CMD_ZOOM, "&Zoom", 0, 0);
  return bar;
}

void build() {
  int w = 560, h = 360;
  plat_adjust_outer(&w, &h, true);
  g.form = plat_win_create(PlatKind::TopLevel, 0, {40, 40, w, h}, 0, 0, "korvel gallery");
  plat_win_set_proc(g.form, form_proc, nullptr);
  plat_win_set_menu(g.form, build_menu());
  const uint32_t V = PLAT_VISIBLE;
  g.toolbar = plat_win_create(PlatKind::ToolBar, g.form, {0, 0, 560, 26}, V, 0, "");
  int n;
  const PlatImage16* imgs = plat_toolbar_builtin_images(&n);
  PlatToolButton tb[12];
  int k = 0;
  for (int i = 0; i < n; i++) {
    if (i == 3 || i == 6) tb[k++] = {-1, 0, true, false, true};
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
  plat_vscroll_set(g.view, true, 1, 100, 20, g.first);
  plat_win_create(PlatKind::PushButton, g.form, {364, 320, 85, 26}, V, ID_OK, "OK");
  plat_win_create(PlatKind::PushButton, g.form, {460, 320, 85, 26}, V, ID_CANCEL, "Cancel");
  plat_win_show(g.form, true);
  plat_win_focus(edit);
  plat_win_update(g.form);
}

void sleep_ms(int ms) {
  timespec ts{ms / 1000, (ms % 1000) * 1000000L};
  nanosleep(&ts, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  PlatConfig cfg;
  cfg.backend = std::getenv("DISPLAY") && *std::getenv("DISPLAY") ? PlatBackend::X11 : PlatBackend::Headless;
  const char* shot = nullptr;
  for (int i = 1; i < argc; i++) {
    if (!std::strcmp(argv[i], "--backend") && i + 1 < argc) {
      const char* b = argv[++i];
      cfg.backend = !std::strcmp(b, "x11") ? PlatBackend::X11 : PlatBackend::Headless;
    } else if (!std::strcmp(argv[i], "--shot") && i + 1 < argc) {
      shot = argv[++i];
    } else {
      std::fprintf(stderr, "usage: korvel-gallery [--backend headless|x11] [--shot file.png]\n");
      return 2;
    }
  }
  if (!plat_init(cfg)) {
    std::fprintf(stderr, "korvel-gallery: the display cannot be opened\n");
    return 1;
  }
  build();
  if (shot) {
    PlatSurface* s = plat_surface_new(1, 1);
    bool ok;
    if (cfg.backend == PlatBackend::X11) {
      // Let the server map and expose the window (a window manager takes
      // its time: three seconds at most), then read it back.
      PlatMsg m;
      for (int i = 0, after = 0; i < 300 && after < 30; i++) {
        while (plat_next_msg(&m, false)) plat_translate(m), plat_dispatch(m);
        if (plat_x11_shown(g.form)) after++;
        sleep_ms(10);
      }
      ok = plat_x11_grab(g.form, s);
    } else {
      const PlatSurface* f = plat_win_frame(g.form);
      plat_surface_resize(s, f->w, f->h);
      plat_blit(s, plat_surface_rect(s), 0, 0, f, plat_surface_rect(f));
      ok = true;
    }
    ok = ok && plat_png_write(s, shot);
    plat_surface_free(s);
    plat_shutdown();
    if (!ok) std::fprintf(stderr, "korvel-gallery: the picture could not be written to %s\n", shot);
    return ok ? 0 : 1;
  }
  if (cfg.backend == PlatBackend::Headless) {
    std::fprintf(stderr, "korvel-gallery: no display (DISPLAY unset); use --shot to write the picture\n");
    plat_shutdown();
    return 1;
  }
  PlatMsg m;
  while (plat_next_msg(&m, true) && m.kind != PlatMsgKind::Quit) {
    if (plat_dialog_nav(g.form, m)) continue;
    plat_translate(m);
    plat_dispatch(m);
  }
  plat_shutdown();
  return 0;
}
