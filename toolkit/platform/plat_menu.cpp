// Menus: records, the bar of a form, popups and the tracking loop.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/platform/plat_draw.h"
#include "toolkit/platform/plat_font.h"
#include "toolkit/platform/plat_internal.h"
#include "toolkit/platform/plat_msg.h"

namespace {

// Keeps the menu records behind generation-checked handles and runs the modal loop that tracks an
// open menu. A bar press, a bar key or plat_menu_track fills the one shared tracker, opens the
// first popup and then blocks in run. While it blocks, the plat_menu_input functions move the
// highlight, open and close cascades, or set the done flag through end. Only run tears the popups
// down after that, and it posts the chosen id to the owner as a Command. Bar and popup geometry
// each come from one function, used by drawing and hit testing alike.
struct Entry {
  PlatMenuKind kind;
  int id;
  std::string label;
  PlatMenu sub;
  uint32_t state;
};

struct Menu {
  bool bar;
  std::vector<Entry> entries;
};

// Parallel arrays indexed by slot. A freed slot keeps its place and its generation, so an old
// handle to it stays stale after the slot is used again.
std::vector<std::unique_ptr<Menu>> menus;
std::vector<uint16_t> gens;

// One popup on screen; hot is the highlighted row, -1 for none.
struct Open {
  PlatMenu menu;
  PlatWin win;
  int hot;
};

// State of the one menu being tracked. The owner receives InitMenuPopup, MenuSelect and the final
// Command; bar_form stays 0 for a menu opened by plat_menu_track. open[0] is the first popup and
// each later element is a cascade of the one before it. done asks run to stop, and chosen 0 means
// nothing was picked.
struct Tracker {
  bool active = false;
  PlatWin owner = 0;
  PlatWin bar_form = 0;  // tracking from a form's bar
  int bar_hot = -1;
  std::vector<Open> open;
  int chosen = 0;
  bool done = false;
} tr;

const int row_h = 19, sep_h = 8, margin = 3, bar_pad = 8;

// A handle holds the slot plus one in its low 16 bits and the generation above. Low bits of 0 wrap
// idx to the largest uint32_t, which the size test rejects.
Menu* get(PlatMenu m) {
  uint32_t idx = (m & 0xFFFF) - 1;
  if (m == 0 || idx >= menus.size() || !menus[idx] || gens[idx] != (m >> 16)) return nullptr;
  return menus[idx].get();
}

PlatFont font() { return plat_font_default(); }

// The label as measured: a single & is dropped, && becomes one &, and the text stops at a tab.
// "&Save\tCtrl+S" gives "Save". An & at the very end is kept as it is.
std::string shown(const std::string& label) {
  std::string s;
  for (size_t i = 0; i < label.size(); i++) {
    if (label[i] == '&' && i + 1 < label.size()) {
      if (label[i + 1] == '&') s += '&', i++;
      continue;
    }
    if (label[i] == '\t') break;
    s += label[i];
  }
  return s;
}

int text_w(const std::string& label) {
  int w = 0;
  std::string s = shown(label);
  plat_text_extent(font(), s.c_str(), s.size(), &w, nullptr);
  return w;
}

// Bar entry i in the form's outer coordinates.
PlatRect bar_rect(const Menu* m, int i) {
  // Entries are laid end to end, so each position depends on the widths before it. With text
  // widths 28 and 30 the first entry is at x 2 and 44 wide, the second at x 46 and 46 wide.
  int x = 2;
  for (int k = 0; k <= i && k < static_cast<int>(m->entries.size()); k++) {
    int w = text_w(m->entries[k].label) + 2 * bar_pad;
    if (k == i) return {x, 1, w, PLAT_MENUBAR_H - 2};
    x += w;
  }
  return {0, 0, 0, 0};
}

// Row pos in the popup's own coordinates. For string, separator, string the tops are 3, 22 and 30.
// Separators are rows too and count in the positions; a position outside the menu gives an empty
// rectangle.
PlatRect popup_row(const Menu* m, int pos, int width) {
  int y = margin;
  for (int k = 0; k < static_cast<int>(m->entries.size()); k++) {
    int h = m->entries[k].kind == PlatMenuKind::Separator ? sep_h : row_h;
    if (k == pos) return {margin, y, width - 2 * margin, h};
    y += h;
  }
  return {0, 0, 0, 0};
}

// Has to add up the same row heights as popup_row, or the last rows fall outside the window. The
// width is the widest label, at least 60, plus the margins, 20 before the label and 20 after it
// for the cascade arrow. An empty menu still gets a height of 10.
void popup_size(const Menu* m, int* w, int* h) {
  int tw = 60;
  *h = 2 * margin;
  for (const Entry& e : m->entries) {
    tw = std::max(tw, text_w(e.label));
    *h += e.kind == PlatMenuKind::Separator ? sep_h : row_h;
  }
  *w = tw + 2 * margin + 20 + 20;
  *h = std::max(*h, 2 * margin + 4);
}

// Repaints the whole popup into its surface, so a changed highlight needs no separate erasing of
// the old row.
void draw_popup(const Open& o) {
  PlatWindow* w = plat_w(o.win);
  Menu* m = get(o.menu);
  if (!w || !m) return;
  PlatSurface* s = w->surface;
  PlatRect all = plat_surface_rect(s);
  plat_fill_rect(s, all, all, plat_syscolor(PlatSysColor::Menu));
  plat_draw_bevel(s, all, all, false);
  int th = plat_font_height(font());
  for (int k = 0; k < static_cast<int>(m->entries.size()); k++) {
    const Entry& e = m->entries[k];
    PlatRect r = popup_row(m, k, s->w);
    if (e.kind == PlatMenuKind::Separator) {
      plat_fill_rect(s, all, {r.x + 1, r.y + 3, r.w - 2, 1}, 0x808080);
      plat_fill_rect(s, all, {r.x + 1, r.y + 4, r.w - 2, 1}, 0xFFFFFF);
      continue;
    }
    bool hot = k == o.hot;
    bool grey = e.state & PLAT_MENU_GREY;
    if (hot) plat_fill_rect(s, all, r, plat_syscolor(PlatSysColor::Highlight));
    uint32_t fg = grey ? 0x808080 : (hot ? 0xFFFFFF : 0x000000);
    // A white copy one pixel right and down, under the grey text, gives the engraved look. It is
    // left out on the highlighted row.
    if (grey && !hot) plat_label(s, r, font(), {r.x + 21, r.y + (r.h - th) / 2 + 1, r.w, th}, e.label.c_str(), 0xFFFFFF, false, true);
    plat_label(s, r, font(), {r.x + 20, r.y + (r.h - th) / 2, r.w, th}, e.label.c_str(), fg, false, true);
    if (e.state & PLAT_MENU_CHECK) {
      int cy = r.y + r.h / 2;
      // The tick is seven columns of three pixels. Their offsets 0, 1, 2, 1, 0, -1, -2 go down for
      // three columns and then up to the right.
      for (int i = 0; i < 7; i++) plat_fill_rect(s, all, {r.x + 5 + i, cy - 1 + (i < 3 ? i : 4 - i), 1, 3}, fg);
    }
    if (e.kind == PlatMenuKind::Sub) {
      int cx = r.x + r.w - 10, cy = r.y + r.h / 2;
      // Columns of 7, 5, 3 and 1 pixels make a triangle pointing right.
      for (int i = 0; i < 4; i++) plat_fill_rect(s, all, {cx + i, cy - 3 + i, 1, 7 - 2 * i}, fg);
    }
  }
  plat_dirty(w);
}

intptr_t popup_proc(const PlatMsg& m, void*) {
  if (m.kind == PlatMsgKind::Paint) {
    for (const Open& o : tr.open)
      if (o.win == m.win) draw_popup(o);
    return 0;
  }
  return 0;
}

void redraw_bar() {
  if (PlatWindow* f = plat_w(tr.bar_form)) plat_dirty(f);
}

// Sends InitMenuPopup to the owner, then shows the sub-menu at the point.
void open_popup(PlatMenu menu, PlatPoint at) {
  // The owner may change or destroy the menu while it handles this message. The record is
  // therefore looked up and measured only afterwards, and nothing opens if the menu or the
  // tracking has gone.
  PlatMsg im = plat_msg_make(tr.owner, PlatMsgKind::InitMenuPopup);
  im.menu = menu;
  plat_send(im);
  Menu* m = get(menu);
  if (!m || !tr.active) return;
  int w, h;
  popup_size(m, &w, &h);
  int sw = plat_metric(PlatMetric::ScreenW), sh = plat_metric(PlatMetric::ScreenH);
  // Shifts the popup back onto the screen: at x 750, 120 wide on a screen of 800, it moves to 680.
  // A popup larger than the screen starts at 0, and a screen size of 0 skips the shift.
  if (sw > 0 && at.x + w > sw) at.x = std::max(0, sw - w);
  if (sh > 0 && at.y + h > sh) at.y = std::max(0, sh - h);
  PlatWin win = plat_win_create(PlatKind::Popup, tr.owner, {at.x, at.y, w, h}, 0, 0, "menu");
  if (!win) return;
  plat_win_set_proc(win, popup_proc, nullptr);
  // This can move the elements of tr.open, so references into it held by a caller are no longer
  // valid after open_popup.
  tr.open.push_back({menu, win, -1});
  draw_popup(tr.open.back());
  plat_win_show(win, true);
  // The surface was drawn just above, so no further paint is needed.
  plat_w(win)->invalid = false;
}

// Closes the deepest popup first until level of them are left. Each record is taken off before its
// window is destroyed, so the list does not name a window that is going away.
void close_from(size_t level) {
  while (tr.open.size() > level) {
    PlatWin w = tr.open.back().win;
    tr.open.pop_back();
    plat_win_destroy(w);
  }
}

// Moves the tracking to bar entry i. An entry without a sub-menu is only highlighted, and tracking
// goes on with no popup open.
void open_bar_entry(int i) {
  Menu* bar = get(plat_win_get_menu(tr.bar_form));
  close_from(0);
  tr.bar_hot = i;
  redraw_bar();
  if (!bar || i < 0 || i >= static_cast<int>(bar->entries.size())) return;
  const Entry& e = bar->entries[i];
  if (e.kind != PlatMenuKind::Sub) return;
  PlatRect r = plat_menu_item_rect(tr.bar_form, i);
  open_popup(e.sub, {r.x, r.y + r.h});
}

// Only sets the result. Popups stay open until run sees the flag, so input handlers can call this
// while still working with tr.open.
void end(int chosen) {
  tr.chosen = chosen;
  tr.done = true;
}

// Searches from the deepest popup up, because a cascade overlaps its parent's edge. The row is -1
// on the margin; when no popup is hit the result is -1 and *row is left unset.
int popup_at(PlatPoint p, int* row) {
  for (int k = static_cast<int>(tr.open.size()) - 1; k >= 0; k--) {
    PlatWindow* w = plat_w(tr.open[k].win);
    Menu* m = get(tr.open[k].menu);
    if (!w || !m || !plat_rect_contains(w->r, p.x, p.y)) continue;
    *row = -1;
    for (int i = 0; i < static_cast<int>(m->entries.size()); i++)
      if (plat_rect_contains(popup_row(m, i, w->r.w), p.x - w->r.x, p.y - w->r.y)) *row = i;
    return k;
  }
  return -1;
}

int bar_at(PlatPoint p) {
  PlatWindow* f = plat_w(tr.bar_form);
  Menu* bar = f ? get(f->menu) : nullptr;
  if (!bar) return -1;
  for (int i = 0; i < static_cast<int>(bar->entries.size()); i++) {
    PlatRect r = bar_rect(bar, i);
    if (plat_rect_contains(r, p.x - f->r.x, p.y - f->r.y)) return i;
  }
  return -1;
}

void set_hot(size_t level, int row) {
  Open& o = tr.open[level];
  // Pointer moves within one row stop here, so the owner gets one MenuSelect per change and not
  // one per move.
  if (o.hot == row) return;
  o.hot = row;
  draw_popup(o);
  PlatMsg sel = plat_msg_make(tr.owner, PlatMsgKind::MenuSelect, row);
  sel.menu = o.menu;
  // Sent last, since the owner's handler may alter the menus or the tracking and o may no longer
  // be valid afterwards.
  plat_send(sel);
}

// Acts on the highlighted row of a level: a string ends the tracking with its id, a sub-menu opens
// as the next level. Grey rows and separators do nothing. With by_key the new popup starts with
// its first selectable row highlighted.
void activate(size_t level, bool by_key) {
  if (level >= tr.open.size()) return;
  Open& o = tr.open[level];
  Menu* m = get(o.menu);
  if (!m || o.hot < 0 || o.hot >= static_cast<int>(m->entries.size())) return;
  const Entry& e = m->entries[o.hot];
  if (e.state & PLAT_MENU_GREY || e.kind == PlatMenuKind::Separator) return;
  if (e.kind == PlatMenuKind::String) {
    end(e.id);
    return;
  }
  // The cascade of this row is already open. Without this test every pointer move over the row
  // would close and reopen it.
  if (level + 1 < tr.open.size() && tr.open[level + 1].menu == e.sub) return;
  close_from(level + 1);
  PlatWindow* w = plat_w(o.win);
  PlatRect r = popup_row(m, o.hot, w->r.w);
  // Overlaps the parent by the margin and lines up the first child row with the parent row. For a
  // row at y 22 the child starts 19 below the parent's top, and its own first row is 3 further
  // down.
  open_popup(e.sub, {w->r.x + w->r.w - margin, w->r.y + r.y - margin});
  // The size test makes sure the cascade really opened; open_popup may have returned without
  // adding one.
  if (by_key && !tr.open.empty() && tr.open.size() == level + 2) {
    Menu* sm = get(tr.open.back().menu);
    for (int i = 0; sm && i < static_cast<int>(sm->entries.size()); i++)
      if (sm->entries[i].kind != PlatMenuKind::Separator) {
        set_hot(tr.open.size() - 1, i);
        break;
      }
  }
}

// Blocks until a choice, a cancel, the loss of the owner or the quit. The tracker must be active,
// with its first popup or bar entry already set up.
void run(PlatWin owner) {
  plat_pointer_grab(true);
  while (tr.active && !tr.done) {
    if (!plat_w(owner) || !plat_modal_pump()) break;
  }
  plat_pointer_grab(false);
  // A loop left without done, as on quit, counts as nothing chosen.
  int chosen = tr.done ? tr.chosen : 0;
  close_from(0);
  PlatWin bar_form = tr.bar_form;
  // The tracker is cleared before the Command goes out, so its handler can start another menu.
  // bar_form was copied first because the bar still has to lose its highlight.
  tr = Tracker{};
  if (PlatWindow* f = plat_w(bar_form)) plat_dirty(f);
  if (chosen && plat_w(owner)) {
    PlatMsg c = plat_msg_make(owner, PlatMsgKind::Command, chosen);
    plat_post(c);
  }
}

// Destroys the menu and the sub-menus below it. The slot is emptied before the recursion, so a
// menu reached again through its own entries is already stale and the recursion ends.
void destroy_menu(PlatMenu m) {
  Menu* p = get(m);
  if (!p) return;
  std::vector<Entry> entries;
  entries.swap(p->entries);
  uint32_t idx = (m & 0xFFFF) - 1;
  menus[idx].reset();
  // The generation runs from 1 to 65535 and then back to 1, skipping 0.
  gens[idx] = static_cast<uint16_t>(gens[idx] % 0xFFFF + 1);
  for (const Entry& e : entries)
    if (e.kind == PlatMenuKind::Sub) destroy_menu(e.sub);
}

}  // namespace

// Takes the lowest free slot before growing the arrays. The first menu of all gets 0x00010001;
// once that is destroyed, the next one in the slot gets 0x00020001. Returns 0 when full, since
// slot plus one has to fit in 16 bits.
PlatMenu plat_menu_create(bool bar) {
  size_t idx = 0;
  while (idx < menus.size() && menus[idx]) idx++;
  if (idx == menus.size()) {
    if (menus.size() >= 0xFFFF) return 0;
    menus.emplace_back();
    gens.push_back(1);
  }
  menus[idx] = std::make_unique<Menu>();
  menus[idx]->bar = bar;
  return (uint32_t(gens[idx]) << 16) | static_cast<uint32_t>(idx + 1);
}

void plat_menu_destroy(PlatMenu m) { destroy_menu(m); }

bool plat_menu_valid(PlatMenu m) { return get(m) != nullptr; }

// Ignored for a stale menu, or for a sub-menu entry whose sub is stale. An added sub-menu belongs
// to this menu from then on and is destroyed with it. Other kinds store 0 as sub, whatever was
// passed.
void plat_menu_append(PlatMenu m, PlatMenuKind kind, int id, const char* label, PlatMenu sub, uint32_t state) {
  Menu* p = get(m);
  if (!p || (kind == PlatMenuKind::Sub && !get(sub))) return;
  p->entries.push_back({kind, id, label ? label : "", kind == PlatMenuKind::Sub ? sub : 0, state});
}

void plat_menu_remove(PlatMenu m, int pos) {
  Menu* p = get(m);
  if (!p || pos < 0 || pos >= static_cast<int>(p->entries.size())) return;
  // Copied, because the sub-menu handle is still needed once the entry is erased.
  Entry e = p->entries[pos];
  p->entries.erase(p->entries.begin() + pos);
  if (e.kind == PlatMenuKind::Sub) destroy_menu(e.sub);
}

// -1 for a stale handle, which tells it apart from an empty menu.
int plat_menu_count(PlatMenu m) {
  Menu* p = get(m);
  return p ? static_cast<int>(p->entries.size()) : -1;
}

void plat_menu_check(PlatMenu m, int pos, bool on) {
  Menu* p = get(m);
  if (!p || pos < 0 || pos >= static_cast<int>(p->entries.size())) return;
  uint32_t& s = p->entries[pos].state;
  s = on ? (s | PLAT_MENU_CHECK) : (s & ~PLAT_MENU_CHECK);
}

void plat_menu_grey(PlatMenu m, int pos, bool grey) {
  Menu* p = get(m);
  if (!p || pos < 0 || pos >= static_cast<int>(p->entries.size())) return;
  uint32_t& s = p->entries[pos].state;
  s = grey ? (s | PLAT_MENU_GREY) : (s & ~PLAT_MENU_GREY);
}

// Each out pointer may be null. The label points into the entry's own string, so it must not be
// kept past a change to the menu.
bool plat_menu_entry(PlatMenu m, int pos, const char** label, int* id, uint32_t* state, PlatMenu* sub) {
  Menu* p = get(m);
  if (!p || pos < 0 || pos >= static_cast<int>(p->entries.size())) return false;
  const Entry& e = p->entries[pos];
  if (label) *label = e.label.c_str();
  if (id) *id = e.id;
  if (state) *state = e.state;
  if (sub) *sub = e.sub;
  return true;
}

void plat_win_set_menu(PlatWin form, PlatMenu bar) {
  PlatWindow* w = plat_w(form);
  if (!w || !plat_is_top(w->kind)) return;
  bool had = w->menu != 0;
  w->menu = get(bar) ? bar : 0;
  // Moving the window to its own rectangle makes the layout follow when a bar appears or goes.
  // Swapping one bar for another skips it. The former bar is not destroyed.
  if (had != (w->menu != 0)) plat_win_move(form, w->r, true);
  plat_dirty(w);
}

PlatMenu plat_win_get_menu(PlatWin form) {
  PlatWindow* w = plat_w(form);
  return w && get(w->menu) ? w->menu : 0;
}

// Switching off counts only for the entry that is lit, so a late call for another entry does not
// clear the present highlight.
void plat_menu_hilite(PlatWin form, int pos, bool on) {
  PlatWindow* w = plat_w(form);
  if (!w) return;
  if (on)
    w->menu_hilite = pos;
  else if (w->menu_hilite == pos)
    w->menu_hilite = -1;
  plat_dirty(w);
}

void plat_menu_bar_redraw(PlatWin form) {
  if (PlatWindow* w = plat_w(form)) plat_dirty(w);
}

// In screen coordinates, unlike bar_rect; empty when the form has no such entry.
PlatRect plat_menu_item_rect(PlatWin form, int pos) {
  PlatWindow* w = plat_w(form);
  Menu* bar = w ? get(w->menu) : nullptr;
  if (!bar || pos < 0 || pos >= static_cast<int>(bar->entries.size())) return {0, 0, 0, 0};
  PlatRect r = bar_rect(bar, pos);
  return {w->r.x + r.x, w->r.y + r.y, r.w, r.h};
}

void plat_menu_bar_draw(PlatWindow* w, PlatSurface* frame) {
  PlatRect all = plat_surface_rect(frame);
  PlatRect strip{0, 0, w->r.w, PLAT_MENUBAR_H};
  plat_fill_rect(frame, all, strip, plat_syscolor(PlatSysColor::Menu));
  plat_fill_rect(frame, all, {0, PLAT_MENUBAR_H - 1, w->r.w, 1}, 0x808080);
  Menu* bar = get(w->menu);
  if (!bar) return;
  int th = plat_font_height(font());
  bool tracking_here = tr.active && tr.bar_form == w->id;
  for (int i = 0; i < static_cast<int>(bar->entries.size()); i++) {
    const Entry& e = bar->entries[i];
    PlatRect r = bar_rect(bar, i);
    // While this form's bar is tracked, the tracker's entry is lit and the form's own menu_hilite
    // is ignored.
    bool hot = tracking_here ? tr.bar_hot == i : w->menu_hilite == i;
    if (hot) plat_fill_rect(frame, all, r, plat_syscolor(PlatSysColor::Highlight));
    uint32_t fg = e.state & PLAT_MENU_GREY ? 0x808080 : (hot ? 0xFFFFFF : 0x000000);
    plat_label(frame, plat_rect_intersect(all, strip), font(), {r.x + bar_pad, r.y + (r.h - th) / 2, r.w, th},
               e.label.c_str(), fg, false, true);
  }
}

// True when the press landed on an entry, even a grey one. A string entry posts its Command at
// once; a sub-menu returns only after the whole tracking loop has ended, when w may no longer
// exist.
bool plat_menu_bar_press(PlatWindow* w, PlatPoint screen) {
  Menu* bar = get(w->menu);
  if (!bar || tr.active) return false;
  PlatWin form = w->id;
  int i = -1;
  for (int k = 0; k < static_cast<int>(bar->entries.size()); k++)
    if (plat_rect_contains(bar_rect(bar, k), screen.x - w->r.x, screen.y - w->r.y)) i = k;
  if (i < 0) return false;
  const Entry& e = bar->entries[i];
  if (e.state & PLAT_MENU_GREY) return true;
  if (e.kind == PlatMenuKind::String) {
    plat_post(plat_msg_make(form, PlatMsgKind::Command, e.id));
    return true;
  }
  if (e.kind != PlatMenuKind::Sub) return true;
  tr = Tracker{};
  tr.active = true;
  tr.owner = form;
  tr.bar_form = form;
  // Ends a window's hold on the pointer before the menu loop takes the input.
  plat_state().grab = 0;
  open_bar_entry(i);
  run(form);
  return true;
}

// Only the first single & of a label counts, && is passed over, and case is ignored for a to z.
// For "R&&D &Tools" the letter is T. Grey entries are found too; plat_menu_bar_key then refuses
// them.
int plat_menu_mnemonic(PlatWindow* form, int ch) {
  Menu* bar = form ? get(form->menu) : nullptr;
  if (!bar) return -1;
  auto upper = [](int c) { return c >= 'a' && c <= 'z' ? c - 32 : c; };
  for (int i = 0; i < static_cast<int>(bar->entries.size()); i++) {
    const std::string& l = bar->entries[i].label;
    for (size_t k = 0; k + 1 < l.size(); k++) {
      if (l[k] != '&') continue;
      if (l[k + 1] == '&') {
        k++;
        continue;
      }
      if (upper(static_cast<unsigned char>(l[k + 1])) == upper(ch)) return i;
      break;
    }
  }
  return -1;
}

void plat_menu_bar_key(PlatWindow* w, int entry) {
  Menu* bar = get(w->menu);
  if (!bar || tr.active || entry < 0 || entry >= static_cast<int>(bar->entries.size())) return;
  const Entry& e = bar->entries[entry];
  if (e.state & PLAT_MENU_GREY) return;
  PlatWin form = w->id;
  if (e.kind == PlatMenuKind::String) {
    plat_post(plat_msg_make(form, PlatMsgKind::Command, e.id));
    return;
  }
  tr = Tracker{};
  tr.active = true;
  tr.owner = form;
  tr.bar_form = form;
  plat_state().grab = 0;
  open_bar_entry(entry);
  if (!tr.open.empty()) {
    Menu* m = get(tr.open.back().menu);
    for (int i = 0; m && i < static_cast<int>(m->entries.size()); i++)
      if (m->entries[i].kind != PlatMenuKind::Separator) {
        set_hot(0, i);
        break;
      }
  }
  run(form);
}

// Tracks a free-standing menu, with no bar, and returns when it has closed. The choice is not
// returned but arrives later as a posted Command.
void plat_menu_track(PlatMenu m, PlatPoint screen, PlatWin owner) {
  if (tr.active || !get(m) || !plat_w(owner)) return;
  tr = Tracker{};
  tr.active = true;
  tr.owner = owner;
  plat_state().grab = 0;
  open_popup(m, screen);
  // The owner may have destroyed the menu during InitMenuPopup. With no popup to close, the loop
  // must not start.
  if (tr.open.empty()) {
    tr = Tracker{};
    return;
  }
  run(owner);
}

bool plat_menu_tracking() { return tr.active; }

// Returns the number open even when it exceeds cap, so a null out just counts them.
int plat_menu_open_popups(PlatWin* out, int cap) {
  int n = 0;
  for (const Open& o : tr.open) {
    if (n < cap && out) out[n] = o.win;
    n++;
  }
  return n;
}

// In screen coordinates. A popup that is not open gives an empty rectangle; a wrong row gives one
// of zero size at the popup's corner.
PlatRect plat_menu_popup_item_rect(PlatWin popup, int pos) {
  for (const Open& o : tr.open)
    if (o.win == popup) {
      PlatWindow* w = plat_w(popup);
      Menu* m = get(o.menu);
      if (!w || !m) break;
      PlatRect r = popup_row(m, pos, w->r.w);
      return {w->r.x + r.x, w->r.y + r.y, r.w, r.h};
    }
  return {0, 0, 0, 0};
}

PlatMenu plat_menu_popup_menu(PlatWin popup) {
  for (const Open& o : tr.open)
    if (o.win == popup) return o.menu;
  return 0;
}

// Takes every move while a menu is tracked. Resting on a sub-menu row opens its cascade, another
// row closes the deeper popups, and the margin only clears the highlight. Over the bar, another
// entry opens without a press.
bool plat_menu_input_pointer(PlatPoint p) {
  if (!tr.active) return false;
  int row;
  int level = popup_at(p, &row);
  if (level >= 0) {
    if (static_cast<size_t>(level) < tr.open.size()) {
      set_hot(level, row);
      Menu* m = get(tr.open[level].menu);
      if (m && row >= 0 && m->entries[row].kind == PlatMenuKind::Sub)
        activate(level, false);
      else if (tr.open.size() > static_cast<size_t>(level) + 1 && row >= 0)
        close_from(level + 1);
    }
    return true;
  }
  int b = bar_at(p);
  if (b >= 0 && b != tr.bar_hot) open_bar_entry(b);
  return true;
}

bool plat_menu_input_button(int, bool down) {
  if (!tr.active) return false;
  PlatPoint p = plat_state().pointer;
  int row;
  int level = popup_at(p, &row);
  if (level >= 0) {
    // Rows act on release, so one can press on the bar, drag down and let go on a row. A release
    // on the margin does nothing.
    if (!down && row >= 0) {
      set_hot(level, row);
      activate(level, false);
    }
    return true;
  }
  int b = bar_at(p);
  if (b >= 0) {
    // The release of the click that opened the menu also lands here and is ignored. A second press
    // on the lit entry closes the menu.
    if (down) {
      if (b == tr.bar_hot)
        end(0);
      else
        open_bar_entry(b);
    }
    return true;
  }
  if (down) end(0);
  return true;
}

bool plat_menu_input_key(int vk, bool down) {
  if (!tr.active) return false;
  if (!down) return true;
  size_t top = tr.open.size();
  Menu* bar = get(plat_win_get_menu(tr.bar_form));
  int nbar = bar ? static_cast<int>(bar->entries.size()) : 0;
  switch (vk) {
    case 27:
      // Backs out one level. The first popup of a bar ends the tracking at once; without a bar,
      // closing the last popup leaves the list empty, and that ends it.
      if (top > 1 || !tr.bar_form)
        close_from(top - 1);
      else
        end(0);
      if (tr.open.empty()) end(0);
      break;
    case 38:
    case 40:
      if (top > 0) {
        Open& o = tr.open[top - 1];
        Menu* m = get(o.menu);
        int n = m ? static_cast<int>(m->entries.size()) : 0;
        // Steps past separators and wraps round: with 4 rows, 40 goes from row 3 to 0 and 38 from
        // 0 to 3. The limit of n steps ends the search in a menu of separators only.
        for (int step = 1, r = o.hot; n > 0 && step <= n; step++) {
          r = ((vk == 40 ? r + 1 : r - 1) % n + n) % n;
          if (r < 0) r = n - 1;
          if (m->entries[r].kind != PlatMenuKind::Separator) {
            set_hot(top - 1, r);
            break;
          }
        }
      }
      break;
    case 39:
      if (top > 1 && tr.open[top - 1].hot < 0) {
        // A cascade the pointer opened: Right enters it.
        Menu* m = get(tr.open[top - 1].menu);
        for (int i = 0; m && i < static_cast<int>(m->entries.size()); i++)
          if (m->entries[i].kind != PlatMenuKind::Separator) {
            set_hot(top - 1, i);
            break;
          }
        break;
      }
      if (top > 0) {
        Open& o = tr.open[top - 1];
        Menu* m = get(o.menu);
        if (m && o.hot >= 0 && m->entries[o.hot].kind == PlatMenuKind::Sub) {
          activate(top - 1, true);
          break;
        }
      }
      // Wraps round the bar: of 3 entries, 2 is followed by 0. Without a bar nbar is 0 and the key
      // does nothing here.
      if (nbar) open_bar_entry((tr.bar_hot + 1) % nbar);
      break;
    case 37:
      if (top > 1)
        close_from(top - 1);
      else if (nbar)
        open_bar_entry((tr.bar_hot - 1 + nbar) % nbar);
      break;
    case 13:
      if (top > 0) activate(top - 1, true);
      break;
    default:
      break;
  }
  return true;
}

// Only marks the tracking as cancelled; run does the closing.
void plat_menu_window_gone(PlatWin w) {
  if (!tr.active) return;
  if (w == tr.owner || w == tr.bar_form) end(0);
}

void plat_menu_shutdown() {
  close_from(0);
  // An inactive tracker also makes a run loop still on the stack leave without posting a Command.
  tr = Tracker{};
  for (size_t i = 0; i < menus.size(); i++)
    if (menus[i]) {
      menus[i].reset();
      // The slots stay in place with a new generation, so handles from before the shutdown remain
      // stale.
      gens[i] = static_cast<uint16_t>(gens[i] % 0xFFFF + 1);
    }
}
