// The folders dialog: the directories and definition files of the
// machine's environment record and its CL type. Save and End store them
// (Save also writes the start-up definition file) and build the machine
// again; Cancel changes nothing.
#include <cstdio>
#include <cstring>
#include <string>

#include "base/env_hooks.h"
#include "base/msg.h"
#include "base/msg_hooks.h"
#include "base/msg_own.h"
#include "base/simul.h"
#include "base/ui_hooks.h"
#include "kernel/machine/mach.h"
#include "toolkit/tk_item.h"
#include "toolkit/tk_layout.h"
#include "toolkit/tk_proc.h"
#include "toolkit/tk_win.h"
#include "ui/machdlg.h"
#include "ui/machdlg_util.h"

namespace {
const char kClTypes[] = "CADDS|CATIA|IBM|PTC|UG";

// The fields in the order of the dialog: label 20.n, id, the record's field.
struct FOLDER_ROW {
  int label;
  int id;
  char (SIMUL::*field)[SIMUL_FIELD_SIZE];
};
const FOLDER_ROW kRows[] = {
    {38, 925, &SIMUL::MACHINE}, {39, 926, &SIMUL::DATA},   {40, 927, &SIMUL::MACRO},   {41, 928, &SIMUL::MACGEN},
    {42, 929, &SIMUL::CONTROL}, {43, 930, &SIMUL::GRAMMAR}, {44, 931, &SIMUL::OUTIL},  {45, 934, &SIMUL::CONFIG},
    {46, 932, &SIMUL::MODEL},   {47, 933, &SIMUL::MATIERE},
};
const FOLDER_ROW kAfterType[] = {{48, 935, &SIMUL::APT}, {49, 936, &SIMUL::NCTAPE}};

char* field_of(SIMUL* r, char (SIMUL::*f)[SIMUL_FIELD_SIZE]) { return r->*f; }

// A definition file below its directory is shown after the directory and
// one separator.
std::string relative_to(const char* file, const char* dir) {
  size_t n = std::strlen(dir);
  if (n && std::strncmp(file, dir, n) == 0 && (file[n] == '/' || file[n] == '\\')) return file + n + 1;
  return file;
}

bool has_directory(const char* name) { return std::strchr(name, '/') || std::strchr(name, '\\'); }

int record_index(const SIMUL* r) {
  for (int i = 0; i < simul_count(); i++)
    if (simul_get(i) == r) return i;
  return -1;
}

int cltype_choice(const char* type) {
  int n = 1;
  const char* p = kClTypes;
  size_t len = std::strlen(type);
  while (*p) {
    const char* e = std::strchr(p, '|');
    size_t l = e ? (size_t)(e - p) : std::strlen(p);
    if (len && l == len && std::strncmp(p, type, l) == 0) return n;
    if (!e) break;
    p = e + 1, n++;
  }
  return 0;
}

// Stores into the scratch record, refusing a field that would be cut: 0
// with the message shown.
int set_field(SIMUL* r, char (SIMUL::*f)[SIMUL_FIELD_SIZE], const std::string& value, int label) {
  if (simul_set_field(field_of(r, f), value.c_str())) return 1;
  char text[512];
  std::snprintf(text, sizeof text, msg_own("ui.folder_too_long"), msg_text(20, label));
  msg_status(text);
  ui_beep();
  return 0;
}

std::string text_of(int form, int id) { return machdlg_field_text(tk_item_by_id(form, id)); }

// What the two definition file fields showed, to tell a name left as it was
// from one typed.
struct SHOWN {
  std::string data, control;
};

// Every field into a copy of the record; 1 when they all fit. A bare
// definition file name gets its directory in front, unless it is the
// record's own name left untouched (a name stored bare stays so).
int read_fields(int form, SIMUL* next, const SHOWN& shown) {
  for (const FOLDER_ROW* rows : {kRows, kAfterType}) {
    int n = rows == kRows ? (int)(sizeof kRows / sizeof kRows[0]) : (int)(sizeof kAfterType / sizeof kAfterType[0]);
    for (int i = 0; i < n; i++) {
      const FOLDER_ROW& r = rows[i];
      std::string v = text_of(form, r.id);
      if (r.id == 926 && v == shown.data) continue;
      if (r.id == 929 && v == shown.control) continue;
      if (r.id == 926 && !has_directory(v.c_str()) && next->MACHINE[0]) v = std::string(next->MACHINE) + "/" + v;
      if (r.id == 929 && !has_directory(v.c_str()) && next->MACRO[0]) v = std::string(next->MACRO) + "/" + v;
      if (!set_field(next, r.field, v, r.label)) return 0;
    }
  }
  // A type the choices do not hold (CTRLDATA, GOELAN, ...) is kept.
  ITEM* type = tk_item_by_id(form, 937);
  if (type && type->choice >= 1 && type->choice <= 5) {
    char text[sizeof kClTypes];
    tk_choice_text(type, type->choice, text);
    std::snprintf(next->CLTYPE, sizeof next->CLTYPE, "%s", text);
  }
  return 1;
}
}  // namespace

void machdlg_folders(CN* m) {
  if (!m || !m->simul) return;
  SIMUL* rec = m->simul;
  SHOWN shown{relative_to(rec->DATA, rec->MACHINE), relative_to(rec->CONTROL, rec->MACRO)};
  msg_status(msg_text(20, 37));
  int form = win_create_form(WIN_FORM_ON_TOP, 0, 0, 1, 1);
  auto add_field = [&](const FOLDER_ROW& r) {
    std::string v = field_of(rec, r.field);
    if (r.id == 926) v = shown.data;
    if (r.id == 929) v = shown.control;
    int i = tk_add_item(form, msg_text(20, r.label), v.c_str(), 30, r.id, 0x480);
    // Room for a whole field of the record, whatever the width shown.
    tk_item_value_reserve(form, i, SIMUL_FIELD_SIZE);
  };
  for (const FOLDER_ROW& r : kRows) add_field(r);
  int type = tk_add_item(form, msg_text(20, 50), kClTypes, 15, 937, 0x680);
  tk_item_set_choice(form, type, cltype_choice(rec->CLTYPE));
  for (const FOLDER_ROW& r : kAfterType) add_field(r);
  int save = tk_add_item(form, msg_text(20, 8), nullptr, 0, 1, TK_ITEM_BUTTON_ROW | TK_ITEM_BUTTON);
  int end = tk_add_item(form, msg_text(20, 9), nullptr, 0, 1, TK_ITEM_BUTTON_ROW | TK_ITEM_BUTTON);
  tk_add_item(form, msg_text(20, 10), nullptr, 0, 1, TK_ITEM_BUTTON_ROW | TK_ITEM_BUTTON);
  tk_layout_column(form, 0, 300);
  machdlg_open_at_popup(form, msg_text(20, 51));
  win_modal_loop(form);
  WINDOW* w = tk_win(form);
  bool saved = false, stored = false;
  if (w && w->used && mach_cn_current() == m) {
    saved = w->items[save].state != 0;
    if (saved || w->items[end].state) {
      SIMUL next = *rec;
      if (read_fields(form, &next, shown)) {
        *rec = next;
        stored = true;
      }
    }
  }
  win_destroy(form);
  if (!stored) return;
  if (saved) env_startdef_write();
  env_simul_select(record_index(rec));
}
