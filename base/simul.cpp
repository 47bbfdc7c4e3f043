/*
 * Keeps the table of simulation environments, each a record of fixed-size text fields filled from
 * defaults and then from TMX_ environment variables. Records are appended by simul_add, looked up
 * by name or index, and one index is held as the current selection. Clearing the table destroys
 * the records, so no pointer to a record or to one of its fields may be used afterwards.
 */
#include "base/simul.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <new>
#include <string>

#include "base/main_note.h"
#include "base/msg.h"
#include "base/msg_own.h"
#include "base/run_report.h"
#include "base/sys_exit.h"

// A deque never moves its records when it grows: machines keep pointers.
static std::deque<SIMUL> simul_tab;
int simul_tab_selected = 0;

// The terminating zero is copied too, so the longest value that fits has SIMUL_FIELD_SIZE - 1
// characters. A longer one gives 0 and leaves the field as it was.
int simul_set_field(char* field, const char* value) {
  size_t n = std::strlen(value);
  if (n >= SIMUL_FIELD_SIZE) return 0;
  std::memcpy(field, value, n + 1);
  return 1;
}

// Default, then the variable's value when it is set and fits.
static void simul_fill(char* field, const char* def, const char* var) {
  simul_set_field(field, def);
  const char* v = std::getenv(var);
  // A variable set to an empty text still counts as set and blanks the default.
  if (!v) return;
  if (!simul_set_field(field, v)) main_note_too_long(var, v);
}

SIMUL* simul_add(const char* name) {
  SIMUL* rec;
  try {
    rec = &simul_tab.emplace_back();
  } catch (const std::bad_alloc&) {
    msg_trace(msg_text(17, 24));
    sys_exit(1);
  }
  std::memset(rec, 0, sizeof *rec);
  if (!simul_set_field(rec->name, name)) main_note_too_long("SIMUL", name);
  simul_fill(rec->CONTROL, "control", "TMX_CONTROL");
  simul_fill(rec->GRAMMAR, "grammar", "TMX_GRAMMAR");
  simul_fill(rec->MACRO, "macro", "TMX_MACRO");
  simul_fill(rec->MACGEN, "macgen", "TMX_MACGEN");
  simul_fill(rec->CLFILE, "", "TMX_CLFILE");
  simul_fill(rec->APT, "", "TMX_APT");
  simul_fill(rec->NCTAPE, "nctape", "TMX_NCTAPE");
  simul_fill(rec->OUTIL, "outil", "TMX_OUTIL");
  simul_fill(rec->MACHINE, "machine", "TMX_MACHINE");
  simul_fill(rec->CONFIG, "config", "TMX_CONFIG");
  simul_fill(rec->MODEL, "model", "TMX_MODEL");
  simul_fill(rec->MATIERE, "matiere", "TMX_MATIERE");
  simul_fill(rec->CLTYPE, "", "TMX_CLTYPE");
  simul_set_field(rec->DATA, "machine/data");
  // DATA follows the machine directory: TMX_MACHINE=/m gives /m/data. The suffix adds five
  // characters, so DATA can keep its default although MACHINE took the value.
  if (const char* m = std::getenv("TMX_MACHINE")) {
    std::string data = std::string(m) + "/data";
    if (!simul_set_field(rec->DATA, data.c_str())) main_note_too_long("TMX_MACHINE", m);
  }
  return rec;
}

int simul_count() { return static_cast<int>(simul_tab.size()); }

int simul_current() { return simul_tab_selected; }

// An index out of range falls back to the selected record, then to the first; null means the table
// is empty.
SIMUL* simul_get(int index) {
  int n = simul_count();
  if (index >= 0 && index < n) return &simul_tab[index];
  if (simul_tab_selected >= 0 && simul_tab_selected < n) return &simul_tab[simul_tab_selected];
  return n > 0 ? &simul_tab[0] : nullptr;
}

// The comparison is case-sensitive, and among equal names the first added wins.
int simul_find(const char* name) {
  for (int i = 0; i < simul_count(); i++)
    if (std::strcmp(simul_tab[i].name, name) == 0) return i;
  return -1;
}

int simul_set_current(int index) {
  if (index < 0 || index >= simul_count()) return 0;
  simul_tab_selected = index;
  return 1;
}

// A refused index becomes 0 and sets the setup mark, which run_report_exit_code turns into 2
// unless the run was interrupted.
int simul_start_index(int index) {
  if (index >= 0 && index < simul_count()) return index;
  char text[160];
  std::snprintf(text, sizeof text, msg_own("base.no_environment"), index, simul_count());
  main_note(text);
  run_report.setup = 1;
  return 0;
}

// The pointer leads into the record itself, so writing through it changes the environment; an
// unknown keyword gives null.
char* simul_field(SIMUL* rec, const char* kw) {
  struct F { const char* kw; size_t off; };
  static const F fields[] = {
      {"MACRO", offsetof(SIMUL, MACRO)},     {"MACGEN", offsetof(SIMUL, MACGEN)},
      {"OUTIL", offsetof(SIMUL, OUTIL)},     {"MACHINE", offsetof(SIMUL, MACHINE)},
      {"DATA", offsetof(SIMUL, DATA)},       {"CONTROL", offsetof(SIMUL, CONTROL)},
      {"CONFIG", offsetof(SIMUL, CONFIG)},   {"APT", offsetof(SIMUL, APT)},
      {"CLFILE", offsetof(SIMUL, CLFILE)},   {"NCTAPE", offsetof(SIMUL, NCTAPE)},
      {"MODEL", offsetof(SIMUL, MODEL)},     {"MATIERE", offsetof(SIMUL, MATIERE)},
      {"GRAMMAR", offsetof(SIMUL, GRAMMAR)}, {"CLTYPE", offsetof(SIMUL, CLTYPE)},
  };
  for (const F& f : fields)
    if (std::strcmp(kw, f.kw) == 0) return reinterpret_cast<char*>(rec) + f.off;
  return nullptr;
}

void simul_clear_all() {
  simul_tab.clear();
  simul_tab_selected = 0;
}

char simul_apt_dir[SIMUL_FIELD_SIZE] = "";
char simul_clfile_dir[SIMUL_FIELD_SIZE] = "";
char simul_nctape_dir[SIMUL_FIELD_SIZE] = "";
