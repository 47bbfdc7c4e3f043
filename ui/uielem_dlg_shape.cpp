// The box, tube and bar dialogs: the numbers of a shape built in a slot.
#include <cstdio>
#include <cstring>
#include <string>

#include "base/msg.h"
#include "base/msg_hooks.h"
#include "base/msg_own.h"
#include "base/util_path.h"
#include "display/trajet_draw.h"
#include "geometry/model.h"
#include "geometry/model_epais.h"
#include "kernel/machine/mach.h"
#include "kernel/record/trajet.h"
#include "toolkit/tk_item.h"
#include "toolkit/tk_win.h"
#include "ui/paramdlg.h"
#include "ui/ui_proglist.h"
#include "ui/uielem_dlg.h"
#include "ui/uielem_form.h"
#include "ui/uielem_menu.h"

namespace {

enum { FIELD_W = 15, SECTION_W = 20, ID_SECTION = 638 };

// The placement a modification keeps.
struct PLACE {
  float position[3];
  float angles[3];
};

PLACE place_of(const ELEMENT* e) {
  PLACE p;
  std::memcpy(p.position, e->position, sizeof p.position);
  std::memcpy(p.angles, e->angles, sizeof p.angles);
  return p;
}

// Runs after the shape is built and before model_finish, so that the element is finished with the
// placement it had before the dialog.
void place_back(ELEMENT* e, const PLACE& p) {
  std::memcpy(e->position, p.position, sizeof p.position);
  std::memcpy(e->angles, p.angles, sizeof p.angles);
}

// Bounds of a slot's solid; a free slot offers those of a new solid.
void bounds_of(const ELEMENT* e, float out[6]) {
  // Declared outside the if because s may point to it until the bounds are copied.
  SOLID fresh;
  const SOLID* s = &e->solid;
  if (e->kind == ELEM_FREE) {
    solid_init(&fresh);
    s = &fresh;
  }
  // The order is the three minima, then the three maxima; the labels in uielem_box and the corners
  // given to model_box follow it.
  for (int k = 0; k < 3; k++) out[k] = s->bounds_min[k], out[3 + k] = s->bounds_max[k];
}

// Returns the index of the new item. Callers keep the index of the first field and reach the
// following ones by counting on, so the fields of a group must be added without other items
// between them.
int add_number(int form, const char* label, float v, int id) {
  char text[64];
  std::snprintf(text, sizeof text, "%7.3f", static_cast<double>(v));
  return tk_add_item(form, label, text, FIELD_W, id, TK_ITEM_EDIT | TK_ITEM_FOCUS);
}

// Has to be the last thing added to a form: pressed_ok expects OK to be the item before the last
// one.
void add_ok_cancel(int form, int cancel_id) {
  tk_add_item(form, msg_text(12, 10), nullptr, 0, 1, TK_ITEM_BUTTON_ROW | TK_ITEM_BUTTON);
  tk_add_item(form, msg_text(12, 8), nullptr, 0, cancel_id, TK_ITEM_BUTTON_ROW | TK_ITEM_BUTTON);
}

// The axis list "X|Y|Z" at the element's axis (Z for none).
int add_axis(int form, const ELEMENT* e) {
  int i = tk_add_item(form, msg_text(12, 30), "X|Y|Z", 0, 0, TK_ITEM_CHOICE | TK_ITEM_FOCUS);
  // The choice counts from 1 as the element's axis does (1 X, 2 Y, 3 Z), so a valid axis is passed
  // on unchanged.
  int axis = e->axis >= 1 && e->axis <= 3 ? e->axis : 3;
  tk_item_set_choice(form, i, axis);
  return i;
}

// The range on an axis (1 X, 2 Y, 3 Z) of the element's solid.
void axis_range(const ELEMENT* e, int axis, float out[2]) {
  float b[6];
  bounds_of(e, b);
  int k = axis >= 1 && axis <= 3 ? axis - 1 : 2;
  out[0] = b[k], out[1] = b[3 + k];
}

// The rest of name after the directory dir, "\\" and "/" alike; name
// itself when it does not lie there.
const char* after_dir(const char* name, const char* dir) {
  // With dir "C:/m/" the name "C:\m\a.sec" gives "a.sec". A name shorter than dir stops at its own
  // terminator, which differs from the character in dir, so nothing is read past its end. The
  // comparison is case-sensitive.
  size_t i = 0;
  for (; dir[i]; i++) {
    char a = name[i] == '\\' ? '/' : name[i], b = dir[i] == '\\' ? '/' : dir[i];
    if (a != b) return name;
  }
  return name + i;
}

// The callers here give OK and Cancel the same id 1, so the position decides: OK is at nitems - 2.
// A button of -1, when the frame closed the form, counts as not pressed.
bool pressed_ok(int form, int button) {
  ITEM* it = button >= 0 ? tk_item_at(form, button) : nullptr;
  return it && it->id == 1 && button == tk_win(form)->nitems - 2;
}

}  // namespace

// In mode 1 the six numbers are the corners themselves; in modes 2 and 3 they are margins added to
// the box of the chosen program or model. The element is first changed by model_box, so the
// returns before it leave the slot as it was.
void uielem_box(int slot, int mode, int modify) {
  ELEMENT* e = elem_slot(slot);
  if (!e || mode < 1 || mode > 3) return;
  PLACE saved = place_of(e);
  float v[6];
  static const char* const kDim[6] = {"Xmin   : ", "Ymin   : ", "Zmin   : ", "Xmax   : ", "Ymax   : ", "Zmax   : "};
  static const char* const kMargin[6] = {" X-  : ", " Y-  : ", " Z-  : ", " X+  : ", " Y+  : ", " Z+  : "};
  int progs[MACH_PROG_MAX] = {0};
  int slots[ELEM_SLOT_COUNT] = {0};
  std::string names;
  if (mode == 1) {
    bounds_of(e, v);
  } else {
    std::memcpy(v, model_epais, sizeof v);
    int n = 0;
    if (mode == 2) {
      char text[MACH_PROG_MAX * 260] = "";
      n = trajet_liste_progs(progs, text, sizeof text);
      names = text;
    } else {
      std::string text(size_t{ELEM_SLOT_COUNT} * size_t{ELEM_LABEL_SIZE}, '\0');
      n = elem_list_used(slots, text.data());
      // Taking c_str() cuts the text at its first zero, so names does not carry the unused rest of
      // the buffer.
      names = text.c_str();
    }
    // With no program or no used slot there is nothing to put margins around, and no form is
    // opened.
    if (n <= 0) return;
  }
  int form = uielem_form_new();
  int first = -1;
  for (int k = 0; k < 6; k++) {
    int i = add_number(form, mode == 1 ? kDim[k] : kMargin[k], v[k], 0);
    if (k == 0) first = i;
  }
  int list = -1;
  if (mode > 1) list = tk_add_item(form, msg_text(12, mode == 2 ? 25 : 26), names.c_str(), 0, 0, TK_ITEM_CHOICE | TK_ITEM_FOCUS);
  add_ok_cancel(form, 1);
  msg_status(msg_text(12, 2));
  uielem_form_show(form, msg_text(12, mode == 1 ? 1 : mode == 2 ? 23 : 24), machdlg_numfield_cb);
  int button = uielem_form_run(form);
  if (!pressed_ok(form, button)) {
    win_destroy(form);
    return;
  }
  // The fields are read before the form is destroyed; one that holds no number keeps the value it
  // was opened with.
  for (int k = 0; k < 6; k++) uielem_field_float(tk_item_at(form, first + k), &v[k]);
  int chosen = list >= 0 ? tk_item_at(form, list)->choice : 1;
  // The choice counts from 1 and is used as chosen - 1 in progs or slots; raising 0 to 1 takes the
  // first entry and keeps the index from going negative.
  if (chosen < 1) chosen = 1;
  win_destroy(form);
  std::memcpy(model_epais, v, sizeof v);
  float corners[6];
  if (mode == 1) {
    std::memcpy(corners, v, sizeof corners);
  } else {
    float b[6];
    if (mode == 2) {
      if (!trajet_boite(progs[chosen - 1], b)) return;
    } else {
      const ELEMENT* around = elem_slot(slots[chosen - 1]);
      if (!around) return;
      bounds_of(around, b);
    }
    // Margins are added with their sign at both ends: a minimum of 0 with -5 gives -5, a maximum
    // of 100 with 5 gives 105.
    for (int k = 0; k < 6; k++) corners[k] = b[k] + v[k];
  }
  char name[32];
  // Slots count from 0 but names from 1: slot 0 gives BOITE1.
  std::snprintf(name, sizeof name, "BOITE%d", slot + 1);
  model_box(e, corners, name);
  if (modify) place_back(e, saved);
  model_finish(e);
}

void uielem_tube(int slot, int modify) {
  ELEMENT* e = elem_slot(slot);
  if (!e) return;
  PLACE saved = place_of(e);
  int form = uielem_form_new();
  int axis_i = add_axis(form, e);
  float range[2];
  // The heights offered are the solid's range along the axis shown when the form opens; for a free
  // slot they come from a newly initialised solid.
  axis_range(e, tk_item_at(form, axis_i)->choice, range);
  float v[4] = {e->diameters[0], e->diameters[1], range[0], range[1]};
  static const char* const kLabels[4] = {"Dmin   : ", "Dmax   : ", "Hmin   : ", "Hmax   : "};
  int first = -1;
  for (int k = 0; k < 4; k++) {
    int i = add_number(form, kLabels[k], v[k], 0);
    if (k == 0) first = i;
  }
  add_ok_cancel(form, 1);
  msg_status(msg_text(12, 16));
  uielem_form_show(form, msg_text(12, 15), machdlg_numfield_cb);
  int button = uielem_form_run(form);
  if (!pressed_ok(form, button)) {
    win_destroy(form);
    return;
  }
  // v keeps the order Dmin, Dmax, Hmin, Hmax, in which it is then handed to model_tube.
  for (int k = 0; k < 4; k++) uielem_field_float(tk_item_at(form, first + k), &v[k]);
  int axis = tk_item_at(form, axis_i)->choice;
  win_destroy(form);
  char name[32];
  std::snprintf(name, sizeof name, "TUBE%d", slot + 1);
  model_tube(e, axis >= 1 && axis <= 3 ? axis : 3, v, name);
  if (modify) place_back(e, saved);
  model_finish(e);
}

void uielem_bar(int slot, int modify) {
  ELEMENT* e = elem_slot(slot);
  if (!e) return;
  PLACE saved = place_of(e);
  char dir[256];
  model_dir_path(dir);
  // The field shows the section without the model directory; the directory is put back in front
  // when the field is read.
  const char* shown = after_dir(e->file_name, dir);
  int form = uielem_form_new();
  // file_name is offered for a bar alone; an element of another kind starts with an empty field.
  int section = tk_add_item(form, msg_text(12, 31), e->kind == ELEM_BAR ? shown : "", SECTION_W, ID_SECTION,
                            TK_ITEM_EDIT | TK_ITEM_FOCUS);
  // SECTION_W is the width given to the field; room for a full path is reserved separately, since
  // the picker may return a name longer than that.
  tk_item_value_reserve(form, section, ELEM_NAME_SIZE);
  int axis_i = add_axis(form, e);
  float range[2];
  axis_range(e, tk_item_at(form, axis_i)->choice, range);
  int hmin = add_number(form, "Hmin   : ", range[0], 0);
  add_number(form, "Hmax   : ", range[1], 0);
  add_ok_cancel(form, 1);
  msg_status(msg_text(12, 32));
  // The callback is uielem_menu rather than the plain number callback, because the section field
  // needs its file picker; uielem_menu hands the fields of id 0 on to machdlg_numfield_cb.
  uielem_form_show(form, msg_text(12, 15), uielem_menu);
  int button = uielem_form_run(form);
  if (!pressed_ok(form, button)) {
    win_destroy(form);
    return;
  }
  char word[ELEM_NAME_SIZE] = "";
  // At most 255 characters and a terminator are stored, so ELEM_NAME_SIZE must not fall below 256.
  // A blank field leaves word empty, and the dialog then ends without building anything.
  std::sscanf(uielem_field_text(tk_item_at(form, section)), "%255s", word);
  uielem_field_float(tk_item_at(form, hmin), &range[0]);
  // Hmax is read at hmin + 1, so it has to be added right after Hmin.
  uielem_field_float(tk_item_at(form, hmin + 1), &range[1]);
  int axis = tk_item_at(form, axis_i)->choice;
  win_destroy(form);
  if (!word[0]) return;
  // An explicit path is taken as typed; any other name follows dir directly. No separator is
  // inserted, so dir must already end with one.
  std::string path = util_path_is_explicit(word) ? std::string(word) : std::string(dir) + word;
  if (path.size() >= ELEM_NAME_SIZE) {
    // A cut name would name another file: refused.
    std::string line(path.size() + 200, '\0');
    std::snprintf(line.data(), line.size(), msg_own("ui.elem_path_too_long"), ELEM_NAME_SIZE - 1, path.c_str());
    msg_status(line.c_str());
    return;
  }
  model_bar(e, axis >= 1 && axis <= 3 ? axis : 3, range, path.c_str());
  if (modify) place_back(e, saved);
  model_finish(e);
}

void uielem_bar_pick(int window, ITEM* item) {
  if (!item) return;
  char dir[256];
  model_dir_path(dir);
  char name[ELEM_NAME_SIZE];
  // uielem_field_text returns the item's own storage, so the picker gets a separate copy to work
  // in.
  std::snprintf(name, sizeof name, "%s", uielem_field_text(item));
  ui_pick_file_field(window, item, dir, name, sizeof name, "*.sec", msg_text(12, 33));
}
