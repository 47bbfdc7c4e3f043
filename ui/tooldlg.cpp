// The tool definition window: its four panes, the fields of the selected
// tool by type, reading them back into the library, and the events of the
// window and of the Tool menu.
//
// A window:  closed (panes -1) --tooldlg_open--> open, its own loop running
//   open --END (549 reads the fields first, 524 does not)--> closed
#include "ui/tooldlg.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/gr_color.h"
#include "base/msg.h"
#include "base/msg_hooks.h"
#include "base/msg_own.h"
#include "base/tfile.h"
#include "base/ui_hooks.h"
#include "base/util_num.h"
#include "geometry/outil_colour.h"
#include "geometry/outil_lib.h"
#include "kernel/machine/mach.h"
#include "kernel/motion/outil_kernel.h"
#include "kernel/record/ui_list.h"
#include "toolkit/file_browse.h"
#include "toolkit/gr_draw.h"
#include "toolkit/tk_item.h"
#include "toolkit/tk_layout.h"
#include "toolkit/tk_list.h"
#include "toolkit/tk_menu.h"
#include "toolkit/tk_proc.h"
#include "toolkit/tk_win.h"
#include "ui/tooldlg_colour.h"
#include "ui/machdlg.h"
#include "ui/ui_layout.h"
#include "ui/ui_proglist.h"
#include "ui/uielem_form.h"

TOOLDLG_PANES tooldlg_panes;

namespace {

// These ids are what tooldlg_cb dispatches on, for the Tool menu, its popups and the window's
// panes alike.
enum {
  ID_DEFINITION = 501, ID_SUPPRESS = 502, ID_NUMBER = 503, ID_LIBRARY = 504, ID_SAVE = 505, ID_REFERENCE = 506,
  ID_TYPE = 507, ID_RADIUS = 515, ID_RADIUS_TOOL = 516, ID_RADIUS_ZERO = 517, ID_LENGTH = 518,
  ID_LENGTH_TOOL = 519, ID_LENGTH_ZERO = 520, ID_LENGTH_CENTRE = 521, ID_END_READ_ONLY = 524, ID_COLOUR = 525,
  ID_COLOUR_CHOSEN = 526, ID_PROGRAM = 527, ID_HOLDER = 528, ID_SAVE_UNDER = 548, ID_END = 549,
  KEY_DELETE = 46, FIELD_W = 12, LIB_FIELD_W = 256,
};

// Type bits of the field table: types 1 to 7, then 51 and 52.
enum : unsigned {
  // A type's bit follows its index in kTypes, not its number: type 51 has index 7, hence 1 << 7 =
  // 0x80. Changing the order of kTypes means changing these bits too.
  T1 = 1u << 0, T2 = 1u << 1, T3 = 1u << 2, T4 = 1u << 3, T5 = 1u << 4, T6 = 1u << 5, T7 = 1u << 6,
  T51 = 1u << 7, T52 = 1u << 8, T1_7 = 0x7Fu, TALL = 0x1FFu,
};

// The kind decides which item build_fields makes. F_FLOAT rows are also filled and read
// generically through value and types; the other kinds are handled by id.
enum FieldKind { F_NUMBER, F_REFERENCE, F_COLOUR, F_HOLDER, F_TYPE, F_FRAME, F_FLOAT, F_BUTTON };

// One item of the fields pane. Only F_FLOAT rows have a value member, and types says for which
// tool types the field is shown.
struct FIELD_ROW {
  int id;       // item id; a frame: the items it encloses
  int msg;      // label: message 11.msg
  FieldKind kind;
  unsigned types;
  float OUTIL::*value;
  int partner;  // the item whose place it takes, 0 none
};

// Row order is the order of the items in the column. Several rows may edit one member under
// different labels, as 508 and 535 do with d; their type bits must not overlap, or reading back
// would take the member from two fields.
const FIELD_ROW kFields[] = {
    {ID_NUMBER, 14, F_NUMBER, TALL, nullptr, 0},
    {ID_REFERENCE, 15, F_REFERENCE, TALL, nullptr, 0},
    {ID_COLOUR, 27, F_COLOUR, TALL, nullptr, 0},
    {ID_HOLDER, 31, F_HOLDER, TALL, nullptr, 0},
    {ID_TYPE, 16, F_TYPE, TALL, nullptr, 0},
    {15, 45, F_FRAME, 0, nullptr, 0},
    {508, 17, F_FLOAT, T1_7 | T51, &OUTIL::d, 0},
    {535, 33, F_FLOAT, T52, &OUTIL::d, 508},
    {510, 18, F_FLOAT, T1_7, &OUTIL::h, 0},
    {531, 34, F_FLOAT, T51 | T52, &OUTIL::pos_x, 510},
    {511, 19, F_FLOAT, T1_7, &OUTIL::l, 0},
    {532, 35, F_FLOAT, T51 | T52, &OUTIL::pos_y, 511},
    {509, 20, F_FLOAT, T1 | T3 | T4 | T5 | T7 | T52, &OUTIL::r, 0},
    {512, 21, F_FLOAT, T2 | T3 | T4 | T6 | T7 | T52, &OUTIL::A, 0},
    {544, 40, F_FLOAT, T5, &OUTIL::r1, 512},
    {534, 36, F_FLOAT, T52, &OUTIL::B, 0},
    {543, 41, F_FLOAT, T5, &OUTIL::r2, 534},
    {539, 38, F_FLOAT, T4, &OUTIL::B, 534},
    {529, 30, F_FLOAT, T3 | T4 | T5 | T6 | T7, &OUTIL::q, 0},
    {533, 37, F_FLOAT, T51 | T52, &OUTIL::thickness, 529},
    {545, 42, F_FLOAT, T5 | T7, &OUTIL::hr, 0},
    {2, 46, F_FRAME, 0, nullptr, 0},
    {547, 43, F_FLOAT, T1_7, &OUTIL::lcor, 0},
    {546, 44, F_FLOAT, TALL, &OUTIL::rcor, 0},
    {ID_SUPPRESS, 22, F_BUTTON, 0, nullptr, 0},
};

// Types by their place in the type list (message 11.12), and the ids of
// their entries in the type popup.
const int kTypes[9] = {1, 2, 3, 4, 5, 6, 7, 51, 52};
// Parallel to kTypes: index 3 holds id 538 and type 4. The callback turns an id into a type by
// this index.
const int kTypeIds[9] = {513, 514, 530, 538, 541, 540, 542, 536, 537};

// Set by tooldlg_open before the panes are built, because the flags of their items depend on it;
// the callback then uses it to refuse edits.
int g_read_only = 0;

unsigned type_bit(int type) {
  for (int k = 0; k < 9; k++)
    if (kTypes[k] == type) return 1u << k;
  return T1;  // a type outside the table shows what type 1 shows
}

// Counted from 1, as a choice item counts its choices; an unknown type falls on place 1, in step
// with type_bit.
int type_place(int type) {
  for (int k = 0; k < 9; k++)
    if (kTypes[k] == type) return k + 1;
  return 1;
}

// The pointer goes into lib->tools, so do not keep it across a call that adds or deletes tools. An
// empty library or a selection of -1 gives null.
OUTIL* selected(OUTILIB* lib) {
  if (!lib || lib->selected < 0 || lib->selected >= static_cast<int>(lib->tools.size())) return nullptr;
  return &lib->tools[static_cast<size_t>(lib->selected)];
}

ITEM* field(int id) { return tk_item_by_id(tooldlg_panes.fields, id); }

void set_float(int id, float v) { uielem_field_set(field(id), "%.3f", v); }

// Names are joined with '|' in table order, so that choice k stands for colour index k - 1. A
// missing record still gets a "?", otherwise the names after it would slide to the wrong index.
std::string colour_names() {
  std::string names;
  for (int i = 0; i < outil_nb_couleurs(); i++) {
    const COLORRAMP* c = tooldlg_colour_rec(i);
    if (i) names += '|';
    names += c ? c->name : "?";
  }
  return names.empty() ? std::string("-") : names;
}

// Adds the items, lays out the column, moves the alternative fields onto their partners and then
// creates the controls. The steps depend on each other in that order.
void build_fields(int form) {
  int pane = win_create_child(form, 1, 1, 200, 100, 0);
  tooldlg_panes.fields = pane;
  uint32_t edit = g_read_only ? uint32_t{TK_ITEM_DISABLED} : uint32_t{TK_ITEM_EDIT | TK_ITEM_FOCUS};
  std::string colours = colour_names();
  for (const FIELD_ROW& r : kFields) {
    const char* label = msg_text(11, r.msg);
    switch (r.kind) {
      case F_FRAME: tk_add_frame(pane, label, r.id); break;
      case F_BUTTON:
        // A read-only window gets no delete button.
        if (g_read_only) break;
        tk_add_item(pane, label, nullptr, 0, r.id, TK_ITEM_BUTTON);
        tk_item_set_key(pane, KEY_DELETE);
        break;
      case F_COLOUR:
      case F_TYPE: {
        uint32_t flags = TK_ITEM_CHOICE | (g_read_only ? uint32_t{TK_ITEM_DISABLED} : uint32_t{TK_ITEM_FOCUS});
        tk_add_item(pane, label, r.kind == F_TYPE ? msg_text(11, 12) : colours.c_str(), 0, r.id, flags);
        break;
      }
      default: {
        int i = tk_add_item(pane, label, "", FIELD_W, r.id, edit);
        // A reference or holder name can be longer than the 12 characters shown, so its value gets
        // more room than the field's width.
        if (r.kind == F_REFERENCE || r.kind == F_HOLDER) tk_item_value_reserve(pane, i, 80);
        if (r.partner) tk_item_show(pane, -1, 0);
        break;
      }
    }
  }
  tk_layout_column(pane, 200, 10000);
  // Done after the layout, which is what gives the partner its position: 535 lands on 508, and
  // since their types differ only one of the two is shown at a time.
  for (const FIELD_ROW& r : kFields)
    if (r.partner) tk_item_copy_pos(pane, r.partner, r.id);
  WINDOW* w = tk_win(pane);
  w->event_cb = tooldlg_cb;
  win_controls_create(pane);
}

// Keep the order library field, Save, Save under: buttons_height and tooldlg_layout address these
// items by index 0, 1 and 2.
void build_buttons(int form) {
  int pane = win_create_child(form, 1, 1, 200, 40, 0);
  tooldlg_panes.buttons = pane;
  uint32_t edit = g_read_only ? uint32_t{TK_ITEM_DISABLED} : uint32_t{TK_ITEM_EDIT | TK_ITEM_FOCUS};
  int lib = tk_add_item(pane, msg_text(11, 23), "", LIB_FIELD_W, ID_LIBRARY, edit);
  // Matches the 300-character buffer in which tooldlg_fill composes the path and its suffix.
  tk_item_value_reserve(pane, lib, 300);
  tk_add_item(pane, msg_text(11, 24), nullptr, 0, ID_SAVE, TK_ITEM_BUTTON);
  tk_add_item(pane, msg_text(11, 47), nullptr, 0, ID_SAVE_UNDER, TK_ITEM_BUTTON);
  WINDOW* w = tk_win(pane);
  w->event_cb = tooldlg_cb;
  w->expose_cb = win_redraw;
  w->mouse_cb = tk_mouse_default_cb;
  w->flags |= TK_WIN_DIALOG_KEYS;
}

// Height the button pane needs: the library field above the two buttons.
int buttons_height() {
  WINDOW* w = tk_win(tooldlg_panes.buttons);
  if (!w || w->nitems < 3) return 1;
  // With a field 20 high and buttons 24 high this is 1 + 20 + 2 + 24 + 2 = 49.
  return 1 + w->items[0].h + 2 + w->items[1].h + 2;
}

// With read_first the fields are taken into the library while the panes still exist; after
// win_destroy there would be nothing left to read.
void close_window(int read_first) {
  OUTILIB* lib = outil_lib_dialogue;
  if (read_first) tooldlg_read(lib);
  int form = tooldlg_panes.form;
  // Reset before the form is destroyed, so a callback running during the destruction finds the
  // window closed. It also ends the loop in tooldlg_open, which compares its form with this one.
  tooldlg_panes = TOOLDLG_PANES{};
  win_destroy(form);
  if (read_first) machdlg_state_refresh(mach_cn_current());
  ecran_redessiner(mach_cn_current(), nullptr, nullptr);
}

void update() {
  tooldlg_read(outil_lib_dialogue);
  mach_update_count(1);
}

// The chooser of a library file; 1 with the chosen path (".lib" added)
// in path, which holds the library's room.
int choose_library(int window, char* path) {
  // The chooser works on a copy, so a cancelled or refused choice leaves the library's path as it
  // was.
  char name[1024];
  std::snprintf(name, sizeof name, "%s", outil_lib_dialogue->lib_path);
  if (file_open_dialog(window, name, sizeof name, 0, 0, msg_text(11, 26), "*.lib") != 0) return 0;
  std::string chosen = name;
  if (chosen.find(".lib") == std::string::npos) chosen += ".lib";
  constexpr int room = sizeof(OUTILIB::lib_path);
  // The closing zero needs a place too: in a room of 256, 255 characters pass and 256 are refused.
  // A path that is too long is reported, not cut, since a cut path would name another file.
  if (chosen.size() >= room) {
    char line[1200];
    std::snprintf(line, sizeof line, msg_own("ui.tool_lib_too_long"), room - 1, chosen.c_str());
    msg_status(line);
    return 0;
  }
  std::memcpy(path, chosen.c_str(), chosen.size() + 1);
  return 1;
}

void pick_holder(int window) {
  OUTIL* t = selected(outil_lib_dialogue);
  ITEM* holder = field(ID_HOLDER);
  if (!t || !holder) return;
  char dir[256];
  outil_rep(dir, sizeof dir);
  // A copy with the size of the record's own name, so the memcpy below fits exactly and a
  // cancelled choice leaves the record alone.
  char name[sizeof t->holder_name];
  std::snprintf(name, sizeof name, "%s", t->holder_name);
  if (!ui_pick_file_field(window, holder, dir, name, sizeof name, "*.po", msg_text(11, 32))) return;
  std::memcpy(t->holder_name, name, sizeof name);
  update();
}

// The compensation popups of the Tool menu.
void mode_popup(int window, ITEM* item, int which) {
  int holder = uielem_popup_new(window);
  if (which == ID_RADIUS) {
    msg_status(msg_text(11, 6));
    int a = tk_add_item(holder, msg_text(11, 8), nullptr, 0, ID_RADIUS_ZERO, 0);
    int b = tk_add_item(holder, msg_text(11, 9), nullptr, 0, ID_RADIUS_TOOL, 0);
    // An entry's data is 1 when its mode is the one in force: radius mode 1 is the zero entry,
    // mode 2 the tool's own radius.
    tk_item_set_data(holder, a, outil_mode_rayon == 1);
    tk_item_set_data(holder, b, outil_mode_rayon == 2);
  } else {
    msg_status(msg_text(11, 7));
    int a = tk_add_item(holder, msg_text(11, 8), nullptr, 0, ID_LENGTH_ZERO, 0);
    int b = tk_add_item(holder, msg_text(11, 10), nullptr, 0, ID_LENGTH_TOOL, 0);
    int c = tk_add_item(holder, msg_text(11, 11), nullptr, 0, ID_LENGTH_CENTRE, 0);
    tk_item_set_data(holder, a, outil_mode_longueur == 1);
    tk_item_set_data(holder, b, outil_mode_longueur == 2);
    // Length has a third mode, 3, for the centre entry; tooldlg_cb stores the same numbers.
    tk_item_set_data(holder, c, outil_mode_longueur == 3);
  }
  uielem_popup_open(window, item, holder, tooldlg_cb);
}

// A click in the list pane: the tool of the line becomes the selection and
// the program goes to the link where it was first used.
void list_click(int window, int x, int y) {
  // The default handling goes first because w->current, read below, is the line it leaves current.
  tk_event_default_cb(window, nullptr, x, y);
  WINDOW* w = tk_win(window);
  OUTILIB* lib = outil_lib_dialogue;
  if (!w || !w->tfile || w->current <= 0 || !lib) return;
  int colour;
  // current counts from 1 and 0 means no line, while tfile_ligne counts from 0.
  const char* text = tfile_ligne(w->tfile, w->current - 1, &colour);
  int number = 0;
  // The tool number starts at the seventh character; the length is tested first so that text + 6
  // stays inside the line.
  if (!text || std::strlen(text) < 7 || !util_scan_int(text + 6, &number)) return;
  int index = outil_chercher(lib, number);
  if (index < 0) return;
  lib->selected = index;
  tooldlg_fill(lib);
  int link = lib->tools[static_cast<size_t>(index)].first_link;
  // A tool with a negative first_link is still selected and shown, but the program stays where it
  // is.
  if (link >= 0) ui_goto(mach_prog_select(-2), -1, link, 0);
}

}  // namespace

// Fields keep their own size at the top left, the list fills the height below them, the drawing
// takes the width to their right, and the buttons cross the bottom above the End button. Besides
// filling the rectangles it moves the End button and the items of the button pane, so it is not a
// pure calculation.
void tooldlg_layout(int window, int W, int H, UI_RECT* fields, UI_RECT* list, UI_RECT* buttons, UI_RECT* drawing) {
  UI_RECT* all[4] = {fields, list, buttons, drawing};
  for (UI_RECT* r : all) *r = UI_RECT{1, 1, W - 2, 1};
  int b = 0;
  WINDOW* w = tk_win(window);
  // Either End button may be present, depending on the read-only state; its height sets the strip
  // kept free at the bottom.
  for (int i = 0; w && i < w->nitems; i++) {
    ITEM& end = w->items[i];
    if (end.id != ID_END && end.id != ID_END_READ_ONLY) continue;
    b = end.h + 1;
    end.x = W / 2 - end.w / 2;
    end.y = H - b;
  }
  WINDOW* f = tk_win(tooldlg_panes.fields);
  if (f) fields->w = f->w, fields->h = f->h;
  int p = buttons_height();
  *buttons = UI_RECT{1, H - b - p, W - 2, p};
  list->x = fields->x;
  list->y = fields->y + fields->h + 1;
  list->w = fields->w;
  // With H 600, b 25, p 50 and a list starting at 302, the height is 600 - 302 - 25 - 51 - 1 =
  // 221. The list ends at 523, just above the buttons at 525; in a form too low for it the height
  // stays at 1.
  list->h = std::max(H - list->y - b - (p + 1) - 1, 1);
  drawing->x = fields->x + fields->w + 1;
  drawing->y = 1;
  drawing->w = std::max(W - fields->x - fields->w - 2, 1);
  // Ends level with the list: in the same example 600 - 1 - 25 - 51 - 1 = 522 from y 1, again 523.
  drawing->h = std::max(H - 1 - b - (p + 1) - 1, 1);
  // The button pane's own items: the library field to the right edge, Save
  // and Save under on one row at a third and two thirds.
  WINDOW* bp = tk_win(tooldlg_panes.buttons);
  if (bp && bp->nitems >= 3) {
    ITEM& lib = bp->items[0];
    lib.x = 1, lib.y = 1;
    // In a narrow window the field still reaches 10 past the start of its text area, so it never
    // gets a negative width.
    lib.w = std::max(buttons->w - lib.x - 1, lib.field_x + 10);
    int row = lib.y + lib.h + 2;
    for (int k = 1; k <= 2; k++) {
      ITEM& it = bp->items[k];
      // In a pane 300 wide the button centres fall at 100 and 200; a button 60 wide then starts at
      // 70 or 170.
      it.x = buttons->w * k / 3 - it.w / 2;
      it.y = row;
    }
  }
}

void tooldlg_resize(int window, int w, int h) {
  // A resize of another window, or one arriving after the close, must not move the panes.
  if (window != tooldlg_panes.form) return;
  UI_RECT f, l, b, d;
  tooldlg_layout(window, w, h, &f, &l, &b, &d);
  win_move(tooldlg_panes.fields, f.x, f.y, f.w, f.h);
  win_move(tooldlg_panes.list, l.x, l.y, l.w, l.h);
  win_move(tooldlg_panes.buttons, b.x, b.y, b.w, b.h);
  win_move(tooldlg_panes.drawing, d.x, d.y, d.w, d.h);
  // The layout moved items inside the form and the button pane, so the controls of these two are
  // created anew at the new places. The items of the fields pane keep their places.
  win_controls_create(window);
  win_controls_create(tooldlg_panes.buttons);
}

int tooldlg_list_line(int number) {
  WINDOW* w = tk_win(tooldlg_panes.list);
  if (!w || !w->tfile) return 0;
  for (int i = 0; i < w->tfile->line_count; i++) {
    int colour;
    const char* text = tfile_ligne(w->tfile, i, &colour);
    int n = 0;
    // A short line has no number column: nothing is read past its end.
    if (text && std::strlen(text) >= 7 && util_scan_int(text + 6, &n) && n == number) return i + 1;
  }
  return 0;
}

// Brings the whole window in line with the library: it settles the selection, then writes the
// fields, the listing, the path and the drawing. Callers that change the library or the selection
// finish with it. Calling it while the window is closed does nothing.
void tooldlg_fill(OUTILIB* lib) {
  if (!lib || tooldlg_panes.form < 0) return;
  int n = static_cast<int>(lib->tools.size());
  // A selection of -1 means "pick one": the search starts at the first tool and steps over records
  // whose number is 0.
  if (lib->selected < 0) lib->selected = 0;
  while (lib->selected < n && lib->tools[static_cast<size_t>(lib->selected)].number == 0) lib->selected++;
  // An empty library gives n - 1 = -1, which selected() turns into null, so the field values are
  // left alone.
  if (lib->selected >= n) lib->selected = n - 1;
  WINDOW* pane = tk_win(tooldlg_panes.fields);
  OUTIL* t = selected(lib);
  if (t && pane) {
    char text[64];
    std::snprintf(text, sizeof text, "%d", t->number);
    win_item_set_text(field(ID_NUMBER), text);
    win_item_set_text(field(ID_REFERENCE), t->reference);
    win_item_set_text(field(ID_HOLDER), t->holder_name);
    ITEM* colour = field(ID_COLOUR);
    // Colour index 0 is choice 1; tooldlg_read takes the 1 off again.
    if (colour) win_item_set_choice(colour, t->colour + 1);
    unsigned bit = type_bit(t->type);
    for (const FIELD_ROW& r : kFields) {
      if (r.kind != F_FLOAT) continue;
      // Hidden fields are set as well: tooldlg_read takes the angle of a type 5 tool from item
      // 512, which that type does not show, and a stale text there would overwrite A.
      set_float(r.id, t->*r.value);
      if (ITEM* it = field(r.id)) it->visible = (r.types & bit) ? 1 : 0;
    }
    if (ITEM* type = field(ID_TYPE)) win_item_set_choice(type, type_place(t->type));
  }
  // The loop above only sets the visible flags of the number fields; this passes the flags on
  // through win_item_show.
  for (int i = 0; pane && i < pane->nitems; i++) win_item_show(&pane->items[i], pane->items[i].visible);
  win_redraw(tooldlg_panes.fields);
  // The listing file is written before the list pane opens it again; the other way round the pane
  // would show the previous contents.
  outil_liste_ecrire(lib);
  if (WINDOW* l = tk_win(tooldlg_panes.list); l && l->tfile) {
    tfile_ouvrir(l->tfile, outil_liste_fichier);
    if (t) l->current = tooldlg_list_line(t->number);
    tk_list_invalidate(tooldlg_panes.list);
    win_redraw(tooldlg_panes.list);
  }
  // The text shown carries a suffix for the library's mode, so it is not a path to read back: the
  // chooser starts from lib_path.
  if (ITEM* path = tk_item_by_id(tooldlg_panes.buttons, ID_LIBRARY)) {
    char text[300];
    if (lib->mode == 1)
      std::snprintf(text, sizeof text, "%s (KORVEL)", lib->lib_path);
    else if (lib->mode == 2)
      std::snprintf(text, sizeof text, "%s (ZAZI)", lib->lib_path);
    else if (lib->mode == 3)
      std::snprintf(text, sizeof text, "%s (%s)", lib->lib_path, msg_text(11, 39));
    else
      std::snprintf(text, sizeof text, "%s (!!!)", lib->lib_path);
    win_item_set_text(path, text);
  }
  win_redraw(tooldlg_panes.buttons);
  tooldlg_draw_profile(tooldlg_panes.drawing);
}

// Writes the fields into the record whose number stands in the number field, which need not be the
// selected one. With tool 3 shown, typing 7 writes tool 7, added when missing, and does not
// renumber tool 3. Without a number, or with a negative one, nothing is written.
void tooldlg_read(OUTILIB* lib) {
  if (!lib || tooldlg_panes.fields < 0) return;
  int number = -1;
  if (!util_scan_int(uielem_field_text(field(ID_NUMBER)), &number) || number < 0) return;
  int index = outil_chercher(lib, number);
  if (index < 0) {
    index = outil_ajouter(lib);
    if (index < 0) return;
  } else {
    // Geometry built from the old values is dropped; the drawing asks outil_geometrie for it
    // again.
    outil_liberer_geom(&lib->tools[static_cast<size_t>(index)]);
  }
  // Taken after outil_ajouter, since adding a record may move the others.
  OUTIL& t = lib->tools[static_cast<size_t>(index)];
  t.number = number;
  std::snprintf(t.reference, sizeof t.reference, "%s", uielem_field_text(field(ID_REFERENCE)));
  std::snprintf(t.holder_name, sizeof t.holder_name, "%s", uielem_field_text(field(ID_HOLDER)));
  if (ITEM* colour = field(ID_COLOUR)) t.colour = colour->choice - 1;
  ITEM* type = field(ID_TYPE);
  int place = type ? type->choice : 1;
  // The type is settled before the number fields, because it decides which of them are read. A
  // choice outside 1 to 9 gives type 1.
  t.type = place >= 1 && place <= 9 ? kTypes[place - 1] : 1;
  unsigned bit = type_bit(t.type);
  for (const FIELD_ROW& r : kFields) {
    if (r.kind != F_FLOAT) continue;
    // A 3cuts tool keeps its angle from the hidden Angle field.
    bool take = (r.types & bit) || (t.type == 5 && r.id == 512);
    // Only the fields of this type count: d comes from 508 for type 1 and from 535 for type 52.
    // Taking hidden twins too would let the later row overwrite what was typed in the earlier one.
    if (take) uielem_field_float(field(r.id), &(t.*r.value));
  }
  tooldlg_fill(lib);
}

// Puts the type in the record first, so that tooldlg_fill shows the fields of the new type with
// the record's values. The callback then calls tooldlg_read, which takes the type and those values
// back from the fields.
void tooldlg_set_type(OUTILIB* lib, int type) {
  if (OUTIL* t = selected(lib)) {
    t->type = type;
    outil_liberer_geom(t);
  }
  tooldlg_fill(lib);
}

// Builds the form and its four panes, sizes and fills them, then runs its own event loop until
// close_window resets the panes or the form is no longer in use. A second call while the window is
// open returns at once.
void tooldlg_open(int width, int height, int program, int read_only) {
  if (tooldlg_panes.form >= 0) return;
  CN* m = mach_cn_current();
  OUTILIB* lib = read_only ? mach_outilib_of_prog(program) : m ? &m->tools : nullptr;
  if (!lib) return;
  // Comes before any pane exists: the callbacks and the drawing take their library from
  // outil_lib_dialogue, not from an argument.
  outil_lib_dialogue_poser(lib);
  g_read_only = read_only ? 1 : 0;
  // Not always on top: the file choosers it opens must come above it.
  int form = win_create_form(5, 1, 1, width, height);
  tooldlg_panes.form = form;
  tk_add_item(form, msg_text(11, 13), nullptr, 0, read_only ? ID_END_READ_ONLY : ID_END,
              TK_ITEM_BUTTON_ROW | TK_ITEM_BUTTON);
  WINDOW* w = tk_win(form);
  w->resize_cb = tooldlg_resize;
  w->expose_cb = win_redraw;
  w->mouse_cb = tk_mouse_default_cb;
  w->event_cb = tooldlg_cb;
  int x = 1, y = 1, wd = width, h = height;
  tk_popup_pos(&x, &y, &wd, &h);
  win_set_title_geometry(form, msg_text(11, 25), x, y, width, height);
  win_show(form);
  build_fields(form);
  build_buttons(form);
  // The list pane is created on this file, so it has to be written first.
  outil_liste_ecrire(lib);
  tooldlg_panes.list = tk_list_new(form, 1, 1, 10, 10, outil_liste_fichier, TK_WIN_LIST_ARROWS);
  if (WINDOW* l = tk_win(tooldlg_panes.list)) l->event_cb = tooldlg_cb;
  tooldlg_panes.drawing = win_create_child(form, 1, 1, 10, 10, 0);
  if (WINDOW* d = tk_win(tooldlg_panes.drawing)) d->expose_cb = tooldlg_draw_profile;
  w = tk_win(form);
  // The list and drawing panes were created with a provisional size of 10 by 10; this first layout
  // needs all the panes and the fields pane's final size.
  tooldlg_resize(form, w->w, w->h);
  tooldlg_fill(lib);
  msg_status(msg_text(11, 2));
  while (tooldlg_panes.form == form && tk_win(form)->used) win_event_step(form, 0);
}

// Serves the Tool menu, its popups and the window's panes. Events without an item are list clicks
// or default handling; then come the type popup's ids, then the typed fields, and the switch takes
// the rest.
void tooldlg_cb(int window, ITEM* item, int x, int y) {
  OUTILIB* lib = outil_lib_dialogue;
  if (!item) {
    if (window == tooldlg_panes.list && window >= 0)
      list_click(window, x, y);
    else
      tk_event_default_cb(window, item, x, y);
    return;
  }
  // Copied now because closing the popup may free the item, and the program entry uses its row
  // after that.
  const int id = item->id, row = item->row;
  if (id == ID_SUPPRESS || id == ID_SAVE || id == ID_SAVE_UNDER) item->state = 0;
  for (int k = 0; k < 9; k++)
    if (id == kTypeIds[k]) {
      // The choice has to be set before tooldlg_read, which takes the type from it and not from
      // the record.
      if (ITEM* type = field(ID_TYPE)) win_item_set_choice(type, k + 1);
      tooldlg_set_type(lib, kTypes[k]);
      tooldlg_read(lib);
      return;
    }
  for (const FIELD_ROW& r : kFields)
    if ((r.kind == F_FLOAT || r.kind == F_NUMBER || r.kind == F_REFERENCE) && r.id == id) {
      // A typed field is stored at once, and the whole form with it, since update reads every
      // field shown.
      if (!g_read_only) update();
      return;
    }
  switch (id) {
    case ID_DEFINITION:
      msg_status(msg_text(7, 20));
      // The popup is closed before tooldlg_open, which does not return until the tool window is
      // closed.
      uielem_popup_close(window);
      tooldlg_open(450, 600, mach_prog_select(-2), 0);
      return;
    case ID_PROGRAM:
      msg_status(msg_text(7, 20));
      uielem_popup_close(window);
      // The menu entry's row is the program whose library is shown.
      tooldlg_open(450, 600, row, 1);
      return;
    case ID_RADIUS:
    case ID_LENGTH: mode_popup(window, item, id); return;
    case ID_RADIUS_TOOL:
    case ID_RADIUS_ZERO:
      outil_mode_rayon = id == ID_RADIUS_TOOL ? 2 : 1;
      uielem_popup_close(window);
      mach_update_count(1);
      return;
    case ID_LENGTH_TOOL:
    case ID_LENGTH_ZERO:
    case ID_LENGTH_CENTRE:
      outil_mode_longueur = id == ID_LENGTH_TOOL ? 2 : id == ID_LENGTH_ZERO ? 1 : 3;
      uielem_popup_close(window);
      mach_update_count(1);
      machdlg_state_refresh(mach_cn_current());
      return;
    case ID_SUPPRESS:
      // The Delete key reaches here too: a read-only window deletes nothing.
      if (g_read_only || !lib || lib->selected < 0) return;
      outil_supprimer(lib, lib->selected);
      // The index now points to another tool or past the end; -1 makes tooldlg_fill choose the
      // first numbered tool.
      lib->selected = -1;
      tooldlg_fill(lib);
      return;
    case ID_LIBRARY: {
      if (g_read_only || !lib) return;
      if (!choose_library(window, lib->lib_path)) return;
      outil_lib_lire(lib);
      // The old index belonged to the library just replaced.
      lib->selected = -1;
      tooldlg_fill(lib);
      mach_update_count(1);
      return;
    }
    case ID_SAVE:
      if (g_read_only || !lib) return;
      outil_lib_ecrire(lib);
      tooldlg_fill(lib);
      return;
    case ID_SAVE_UNDER:
      if (g_read_only || !lib) return;
      // The chosen path becomes the library's own, so a later Save goes there too. After a cancel
      // nothing is written.
      if (choose_library(window, lib->lib_path)) outil_lib_ecrire(lib);
      tooldlg_fill(lib);
      return;
    case ID_TYPE: {
      // A type chosen in the list: its fields are shown, and the record
      // takes it with the values of the fields.
      int place = item->choice;
      // The range test protects kTypes[place - 1], since a choice of 0 would index before the
      // table.
      if (g_read_only || place < 1 || place > 9 || !selected(lib)) return;
      tooldlg_set_type(lib, kTypes[place - 1]);
      tooldlg_read(lib);
      return;
    }
    case ID_COLOUR:
      if (!g_read_only) tooldlg_read(lib);
      return;
    case ID_COLOUR_CHOSEN: {
      // The entry's place in the colour list is its index in the holder.
      WINDOW* h = tk_win(window);
      int place = h ? static_cast<int>(item - h->items) : -1;
      if (ITEM* colour = field(ID_COLOUR); colour && place >= 0) win_item_set_choice(colour, place + 1);
      if (!g_read_only) tooldlg_read(lib);
      return;
    }
    case ID_HOLDER:
      if (!g_read_only) pick_holder(window);
      return;
    case ID_END: close_window(1); return;
    case ID_END_READ_ONLY: close_window(0); return;
    default: tk_event_default_cb(window, item, x, y); return;
  }
}
