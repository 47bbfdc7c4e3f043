// The axis geometry dialog: per element its solid file, colour and
// placement (translation shown negated, angles in degrees); each change
// shows at once, Save rewrites only the geometry section.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "base/gr_color.h"
#include "base/msg.h"
#include "base/msg_hooks.h"
#include "base/startdef_settings.h"
#include "base/ui_hooks.h"
#include "base/util2_vec.h"
#include "geometry/solid.h"
#include "kernel/machine/mach.h"
#include "kernel/machine/mach_def.h"
#include "kernel/machine/machfile.h"
#include "kernel/run/trait_path.h"
#include "toolkit/file_browse.h"
#include "toolkit/tk_item.h"
#include "toolkit/tk_layout.h"
#include "toolkit/tk_proc.h"
#include "toolkit/tk_win.h"
#include "ui/machdlg.h"
#include "ui/machdlg_util.h"

namespace {
// Shows the elements as a table and applies each edit straight to the machine in memory, followed
// by a redraw. An item's row is its element's index, which is how the callback gets from a cell to
// the element; a colour popup's row is instead the colour picked, so there the element comes from
// the entry the popup is linked to. A new file or colour goes through mach_axe_solid, while a new
// placement only moves the solid already there. The machine is held here for the callback as long
// as the modal loop runs.
CN* g_machine = nullptr;
std::string g_colours;  // the choice list of the colour entries

// Heading cells carry row -1 and so give null, as does a row beyond the element list; callers test
// for it before touching an element.
AXE* row_element(CN* m, const ITEM* item) {
  int i = item ? item->row : -1;
  return m && i >= 0 && i < (int)m->axes.size() ? &m->axes[(size_t)i] : nullptr;
}

// 1-based choice of the colour whose ramp is the element's colour, else 1.
int colour_choice(const AXE& a) {
  if (!a.colour[0]) return 1;
  int want = tk_color_by_name(a.colour);
  char name[GR_COLOR_NAME_SIZE];
  int n = 1;
  // Counts through the same enumeration that builds the popup list, so a match on the third colour
  // returns 3 and selects the third text of the list.
  for (int i = gr_color_next(startdef_ncolor, -1, name); i >= 0; i = gr_color_next(startdef_ncolor, i, name), n++)
    if (i == want) return n;
  return 1;
}

void colour_of_entry(const ITEM* entry, AXE* a) {
  if (!entry || !entry->value) return;
  // Sized for the whole list of names, so whichever single choice is copied out of it fits.
  std::string text(std::strlen(entry->value) + 1, '\0');
  tk_choice_text(entry, entry->choice, text.data());
  std::snprintf(a->colour, sizeof a->colour, "%s", text.c_str());
}

// The element's solid placed as typed: offset the negated placement, the
// rotation of the three angles.
void place_solid(AXE* a) {
  if (!a->solid) return;
  for (int j = 0; j < 3; j++) a->solid->local_offset[j] = -a->placement[j];
  // The angles follow the three translations in the placement array, hence the offset of 3.
  util2_euler_deg(a->placement + 3, a->solid->local_rotation);
}

// The machine directory's file chooser on the solid field; the chosen name
// is kept relative to the machine directory when it lies inside it.
int pick_solid(int window, ITEM* item, CN* m, AXE* a) {
  char dir[TRAIT_PATH_SIZE] = "";
  if (m->simul) trait_chemin(m->simul, 6, dir);
  std::string base = dir;
  for (char& c : base)
    if (c == '\\') c = '/';
  char path[1024];
  // The two parts are joined with nothing between them, so the directory has to end with its own
  // separator.
  std::snprintf(path, sizeof path, "%s%s", base.c_str(), a->solid_file);
  // Any result but 0 leaves the element and the field as they were.
  if (file_open_dialog(window, path, sizeof path, 0, 0, msg_text(20, 29), "*.igs") != 0) return 0;
  std::string chosen = path;
  // Both paths are made absolute and normalized, so that two spellings of one directory still
  // match in the plain text comparison below.
  std::string abs_base = base.empty() ? std::string() : std::filesystem::absolute(base).lexically_normal().string();
  std::string abs_chosen = std::filesystem::absolute(chosen).lexically_normal().string();
  // With base "/m/x/" and choice "/m/x/parts/a.igs" the name kept is "parts/a.igs"; a file
  // elsewhere keeps its absolute path.
  if (!abs_base.empty() && abs_chosen.compare(0, abs_base.size(), abs_base) == 0)
    chosen = abs_chosen.substr(abs_base.size());
  else
    chosen = abs_chosen;
  // A name that would not fit with its terminator is refused whole, since a cut one would name
  // another file; 0 tells the caller to change nothing.
  if (chosen.size() >= sizeof a->solid_file) {
    msg_status(chosen.c_str());
    ui_beep();
    return 0;
  }
  std::snprintf(a->solid_file, sizeof a->solid_file, "%s", chosen.c_str());
  win_item_set_text(item, a->solid_file);
  return 1;
}
}  // namespace

// Edits take effect as they are made and no copy is kept to go back to: End leaves them in memory,
// and Save is what writes them to the file.
void machdlg_geometry(CN* m) {
  if (!m) return;
  g_machine = m;
  // Rebuilt at each opening, before any row is made, because every colour entry takes its choices
  // from it.
  g_colours.clear();
  char name[GR_COLOR_NAME_SIZE];
  for (int i = gr_color_next(startdef_ncolor, -1, name); i >= 0; i = gr_color_next(startdef_ncolor, i, name)) {
    if (!g_colours.empty()) g_colours += "|";
    g_colours += name;
  }
  msg_status(msg_text(20, 26));
  int form = win_create_form(3, 0, 0, 1, 1);
  const struct {
    const char* text;
    int width;
  } heads[] = {{msg_text(20, 4), 8}, {msg_text(20, 27), 20}, {msg_text(20, 28), 10}, {"Trans X", 9}, {"Trans Y", 9},
               {"Trans Z", 9},       {"Rot X", 7},          {"Rot Y", 7},           {"Rot Z", 7}};
  for (const auto& h : heads) tk_item_row(form, tk_add_item(form, nullptr, h.text, h.width, 0, 0), -1);
  for (int i = 0; i < (int)m->axes.size(); i++) {
    const AXE& a = m->axes[(size_t)i];
    tk_item_row(form, tk_add_item(form, nullptr, mach_axe_label(m, i).c_str(), 8, 0, 0), i);
    tk_item_row(form, tk_add_item(form, nullptr, a.solid_file, 20, 914, 0x480), i);
    // Must directly follow the file field: the callback finds an element's colour entry one item
    // after its file.
    int c = tk_add_item(form, nullptr, g_colours.c_str(), 10, 915, 0x680);
    tk_item_row(form, c, i);
    tk_item_set_choice(form, c, colour_choice(a));
    char text[32];
    // Ids 916..918 are the translations and 919..921 the angles, so id minus 916 is the index into
    // the placement.
    for (int j = 0; j < 3; j++) {
      std::snprintf(text, sizeof text, "%8.2f", 0.0f - a.placement[j]);  // 0 shows "0.00", not "-0.00"
      tk_item_row(form, tk_add_item(form, nullptr, text, 9, 916 + j, 0x480), i);
    }
    for (int j = 0; j < 3; j++) {
      std::snprintf(text, sizeof text, "%6.2f", a.placement[3 + j]);
      tk_item_row(form, tk_add_item(form, nullptr, text, 7, 919 + j, 0x480), i);
    }
  }
  tk_add_item(form, msg_text(20, 8), nullptr, 0, 922, TK_ITEM_BUTTON_ROW | TK_ITEM_BUTTON);
  tk_add_item(form, msg_text(20, 9), nullptr, 0, 1, TK_ITEM_BUTTON_ROW | TK_ITEM_BUTTON);
  tk_layout_table(form, 2, machdlg_geometry_cb);
  machdlg_open_at_popup(form, msg_text(20, 29));
  win_modal_loop(form);
  win_destroy(form);
  g_machine = nullptr;
}

void machdlg_geometry_cb(int window, ITEM* item, int x, int y) {
  CN* m = g_machine;
  if (!item || !m) {
    tk_event_default_cb(window, item, x, y);
    return;
  }
  int id = item->id;
  if (id == 915) {
    // The popup's items come back to this same callback under id 923.
    machdlg_choice_popup(window, item, 923, machdlg_geometry_cb);
    return;
  }
  if (id == 923) {
    WINDOW* h = tk_win(window);
    // The linked entry and the picked row are read before the popup is destroyed, as they belong
    // to it.
    ITEM* entry = h ? h->link_item : nullptr;
    int k = item->row;
    win_destroy(window);
    AXE* a = row_element(m, entry);
    if (!entry || !a) return;
    // Rows count from 0 and choices from 1: the popup's third line has row 2 and sets choice 3.
    win_item_set_choice(entry, k + 1);
    colour_of_entry(entry, a);
    mach_axe_solid(m, a);
    ecran_redessiner(m, nullptr, nullptr);
    return;
  }
  AXE* a = row_element(m, item);
  if (id == 914 && a) {
    int at = machdlg_item_index(window, item);
    if (!pick_solid(window, item, m, a)) return;
    // Stores the colour shown beside the file, so an element that had no colour of its own takes
    // the displayed first choice along with its solid.
    colour_of_entry(machdlg_item(window, at + 1), a);
    mach_axe_solid(m, a);
    ecran_redessiner(m, nullptr, nullptr);
    return;
  }
  if (id >= 916 && id <= 921 && a) {
    // Typing 5 into id 917 gives j = 1 and stores -5 in placement[1]; id 919 gives j = 3, the
    // first angle, stored with its sign unchanged.
    int j = id - 916;
    float v = j < 3 ? -a->placement[j] : a->placement[j];
    // A text that is no number shows the value again.
    machdlg_read_float(item, &v);
    if (j < 3) {
      machdlg_show_float(item, "%8.2f", v);
      a->placement[j] = -v;
    } else {
      machdlg_show_float(item, "%6.2f", v);
      a->placement[j] = v;
    }
    // Only offset and rotation change here, so the solid is moved without going through
    // mach_axe_solid.
    place_solid(a);
    ecran_redessiner(m, nullptr, nullptr);
    return;
  }
  if (id == 922) {
    machdlg_release(item);
    machfile_save(m, MACHFILE_GEOMETRY);
    return;
  }
  tk_event_default_cb(window, item, x, y);
}
