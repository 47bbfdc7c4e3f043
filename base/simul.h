// Environment records: one machine set-up the user can choose (name, the
// definition files of machine, controller and grammar, and the directories
// of macros, inputs, tools, configurations, models and materials).
#pragma once

enum { SIMUL_FIELD_SIZE = 256 };  // every field: 255 characters and a NUL

struct SIMUL {
  char name[SIMUL_FIELD_SIZE];
  char DATA[SIMUL_FIELD_SIZE];     // machine definition file
  char CONTROL[SIMUL_FIELD_SIZE];  // controller definition file
  char GRAMMAR[SIMUL_FIELD_SIZE];  // grammar relation file
  char MACRO[SIMUL_FIELD_SIZE];    // input kind 3
  char MACGEN[SIMUL_FIELD_SIZE];   // input kind 5
  char CLFILE[SIMUL_FIELD_SIZE];   // input kind 1
  char APT[SIMUL_FIELD_SIZE];      // input kind 2
  char NCTAPE[SIMUL_FIELD_SIZE];   // input kind 4
  char OUTIL[SIMUL_FIELD_SIZE];    // used as stored
  char MACHINE[SIMUL_FIELD_SIZE];  // input kind 6
  char CONFIG[SIMUL_FIELD_SIZE];   // used as stored
  char MODEL[SIMUL_FIELD_SIZE];    // used as stored
  char MATIERE[SIMUL_FIELD_SIZE];  // used as stored
  char CLTYPE[SIMUL_FIELD_SIZE];   // CL-file type name, empty: default type
};

// Index of the selected record; 0 at start. Set through simul_set_current.
extern int simul_tab_selected;

// Appends a record named name, every path at its default or at the value of
// its TMX_* variable (read anew on each call), and returns it. Records never
// move: a pointer stays valid until the process ends. A name or variable
// value longer than 255 characters is refused with a message (the name is
// then left empty, the field keeps its default).
SIMUL* simul_add(const char* name);
int simul_count();    // number of records (simul_tab_count)
int simul_current();  // simul_tab_selected
// The record index when 0 <= index < count, else the selected record (callers
// pass -1 for the selected one). Null only while no record exists.
SIMUL* simul_get(int index);
// First record whose name equals name (exact, case-sensitive), or -1.
int simul_find(const char* name);

// Makes index the selected record when 0 <= index < count and returns 1;
// an index outside the records is refused (0 returned, nothing changes).
int simul_set_current(int index);
// The environment index asked for at start-up, checked against the records:
// the index itself when it names a record, else 0 with a message.
int simul_start_index(int index);

// Name of a path field of a record by its keyword ("DATA", "MACRO", ... as
// in the start-up definition file), or null for another word.
char* simul_field(SIMUL* rec, const char* keyword);
// Copies value into a field when it fits (255 characters); returns 0 and
// leaves the field unchanged when it does not.
int simul_set_field(char* field, const char* value);

// Drops every record and sets the selection back to 0 (tests and restarts;
// the program itself never removes records).
void simul_clear_all();

// Current directories of the file dialogs for APT sources, CL files and NC
// tapes; set on every selection of a record.
extern char simul_apt_dir[SIMUL_FIELD_SIZE];
extern char simul_clfile_dir[SIMUL_FIELD_SIZE];
extern char simul_nctape_dir[SIMUL_FIELD_SIZE];
