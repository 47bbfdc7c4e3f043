// The platform's own message box, for failures before the toolkit is up.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "toolkit/platform/plat_draw.h"
#include "toolkit/platform/plat_font.h"
#include "toolkit/platform/plat_internal.h"
#include "toolkit/platform/plat_msg.h"

namespace {

// plat_message_box keeps this on its stack and hands box_proc a pointer to it, so the pointer is
// good only while that call runs.
struct Box {
  PlatWin form;
  std::vector<std::string> lines;
  bool done;
};

intptr_t box_proc(const PlatMsg& m, void* user) {
  Box* b = static_cast<Box*>(user);
  switch (m.kind) {
    case PlatMsgKind::Command:
      if ((m.a == 1 || m.a == 2) && m.notify == PlatNotify::Clicked) b->done = true;
      return 0;
    case PlatMsgKind::Close:
      // Sets the flag and leaves the window alone; plat_default would destroy it here, while the
      // loop in plat_message_box still uses it.
      b->done = true;
      return 0;
    case PlatMsgKind::Paint: {
      // The default paint erases to the button face, so it has to come before the text.
      plat_default(m);
      PlatSurface* s = plat_win_surface(m.win);
      PlatFont f = plat_font_default();
      int th = plat_font_height(f);
      for (size_t i = 0; i < b->lines.size(); i++)
        plat_text(s, plat_surface_rect(s), f, 20, 16 + static_cast<int>(i) * th, b->lines[i].c_str(),
                  b->lines[i].size(), 0x000000);
      return 0;
    }
    case PlatMsgKind::Destroy:
      b->done = true;
      return 0;
    default:
      return plat_default(m);
  }
}

}  // namespace

void plat_message_box(const char* title, const char* text) {
  title = title ? title : "";
  text = text ? text : "";
  // With the platform down no window can be made, so the text goes to stderr, with "title: "
  // before it when there is a title.
  if (!plat_is_up()) {
    std::fprintf(stderr, "%s%s%s\n", title, *title ? ": " : "", text);
    return;
  }
  Box b{0, {}, false};
  // Splits at each newline and keeps empty lines: "a\n" gives "a" and "", and an empty text gives
  // one empty line.
  for (const char* p = text;;) {
    const char* e = std::strchr(p, '\n');
    b.lines.emplace_back(p, e ? e - p : std::strlen(p));
    if (!e) break;
    p = e + 1;
  }
  PlatFont f = plat_font_default();
  int tw = 0;
  for (const std::string& l : b.lines) tw = std::max(tw, plat_font_advance(f) * static_cast<int>(l.size()));
  int th = plat_font_height(f);
  // 20 pixels are left on each side of the text. In height, two lines of 13 give 16 + 26 + 16 + 23
  // + 12 = 93: top margin, text, gap, button, bottom margin.
  int w = std::max(tw + 40, 200), h = 16 + static_cast<int>(b.lines.size()) * th + 16 + 23 + 12;
  int sw = plat_metric(PlatMetric::ScreenW), sh = plat_metric(PlatMetric::ScreenH);
  b.form = plat_win_create(PlatKind::TopLevel, 0, {std::max(0, (sw - w) / 2), std::max(0, (sh - h) / 2), w, h},
                           PLAT_ALWAYS_ON_TOP, 0, title);
  plat_win_set_proc(b.form, box_proc, &b);
  PlatWin ok = plat_win_create(PlatKind::PushButton, b.form, {(w - 75) / 2, h - 23 - 12, 75, 23}, PLAT_VISIBLE, 1, "OK");
  plat_win_show(b.form, true);
  plat_win_focus(ok);
  plat_win_update(b.form);
  while (!b.done && plat_win_valid(b.form)) {
    PlatMsg m;
    if (!plat_next_msg(&m, true)) break;
    if (m.kind == PlatMsgKind::Quit) {
      // Posted again so that the loop outside this one sees the quit too.
      plat_post_quit(m.a);
      break;
    }
    if (plat_dialog_nav(b.form, m)) continue;
    plat_translate(m);
    plat_dispatch(m);
  }
  if (plat_win_valid(b.form)) {
    // Detached first, so that messages caused by the destroy do not reach box_proc and its pointer
    // into this frame.
    plat_win_set_proc(b.form, nullptr, nullptr);
    plat_win_destroy(b.form);
  }
}
