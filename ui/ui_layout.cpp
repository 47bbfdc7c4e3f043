#include "ui/ui_layout.h"

#include "base/startdef_settings.h"
#include "toolkit/gr_font.h"

namespace {
constexpr int kMinPane = 5;
constexpr int kToolbarH = 26;
}  // namespace

int ui_status_bar_height() {
  int x = 0, y = 0, w = 0, h = 0;
  gr_text_extent(0, "Aj", &x, &y, &w, &h);
  return h + 6;
}

int ui_layout(int width, int height, int toolbar_shown, UI_RECT* menubar, UI_RECT* graphic,
              UI_RECT* status, UI_RECT* list, UI_RECT* panel, UI_RECT* toolbar) {
  const int sb = ui_status_bar_height();
  int tw = startdef_text_width, th = startdef_text_height;
  const UI_RECT tb = {1, toolbar_shown ? 0 : -1, width - 2, toolbar_shown ? kToolbarH : 0};
  UI_RECT g = {1, tb.y + tb.h + 1, tw ? width - 3 - tw : width - 2, height - (tb.y + tb.h) - sb - 3};
  // A minimised or tiny client area: the panes stay where they are, and no
  // text size below the least is ever stored for the definition file.
  if (g.h < kMinPane || width - 2 < kMinPane) return 0;
  if (tw && (width - 8 < kMinPane || g.h - 6 < kMinPane)) return 0;
  if (tw && g.w < kMinPane) {
    g.w = kMinPane;
    tw = width - 8;
  }
  UI_RECT l = {width - tw - 1, g.y, tw, g.h - th - 1};
  if (tw && l.h < kMinPane) {
    l.h = kMinPane;
    th = g.h - 6;
  }
  const UI_RECT p = {width - tw - 1, l.y + l.h + 1, tw, th};
  if (tw) {
    startdef_text_width = tw;
    startdef_text_height = th;
  }
  *menubar = {0, 0, width, 0};
  *graphic = g;
  *status = {1, height - 1 - sb, width - 2, sb};
  *list = l;
  *panel = p;
  *toolbar = tb;
  return 1;
}
