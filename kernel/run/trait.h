// Input levels and the run of one file: the stack of levels a run reads
// statements from (the part program at level 0, the machine's macros and
// nested files above it), opening and closing them, reading the next
// statement by level kind, the reset of a program channel and the run itself
// with its INIT and FINI macros, progress and interrupt.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

struct ACTION;
struct MAJOR;
struct PROG;

constexpr int TRAIT_NIVEAU_MAX = 9;          // levels 0 .. 8
constexpr int TRAIT_NIVEAU_TEXT_SIZE = 1024;

// Level kinds; 0 also means "clear the channel" to trait_executer.
enum : int32_t {
  TRAIT_KIND_CLEAR = 0,
  TRAIT_KIND_CL = 1,
  TRAIT_KIND_APT = 2,
  TRAIT_KIND_MACRO = 3,
  TRAIT_KIND_NCTAPE = 4,
};

// One input level.
struct NIVEAU {
  FILE* file = nullptr;         // kinds 1, 2, 4; null for a macro level and once closed
  int32_t kind = 0;
  // Kinds 1, 2, 4: file offset (APT: where the current statement began; CL:
  // after the last record read). Kind 3: index of the next MACROLINE.
  long position = 0;
  long read_limit = -1;         // end offset for the NC-tape reader; -1 none
  int32_t if_depth = 0;         // IF depth when the level was opened
  int32_t loop_depth = 0;       // LOOP depth when the level was opened
  char text[TRAIT_NIVEAU_TEXT_SIZE] = {};  // last statement read at this level
  MAJOR* word = nullptr;        // kind 3: the word whose macro runs
  int32_t file_index = -1;      // the level's source file in the recorded program, -1 none
  int32_t new_line = 1;         // APT reader state
  int32_t line_counter = 0;     // APT reader state (lines read)
  // The level's file as it was opened (kinds 1, 2, 4) and the line where its
  // current statement began (0: not known): the console's place of a message.
  std::string name;
  int32_t statement_line = 0;
};

// Path of a file named by a macro or a statement: the name itself when it
// is explicit, else the directory of the kind (1..6) of the current
// machine's environment record followed by the name. out holds
// TRAIT_PATH_SIZE bytes (kernel/trait_path.h). 0 (out empty) when the
// result does not fit or there is no machine: a cut path would name another
// file.
int trait_chemin_fichier(int kind, const char* name, char* out);

// The level table and the current level's index (trait_niveau.cpp's), read
// in line: every statement asks for them.
extern NIVEAU trait_niveau_tab[TRAIT_NIVEAU_MAX];
extern int32_t trait_niveau_index;
inline int32_t trait_niveau() { return trait_niveau_index; }   // current level index, -1 when nothing is processed
NIVEAU* trait_niveaux();              // the table of TRAIT_NIVEAU_MAX levels
// Null when no level is open.
inline NIVEAU* trait_niveau_courant() {
  return trait_niveau_index >= 0 ? &trait_niveau_tab[trait_niveau_index] : nullptr;
}
// Kind of the current level, -1 when none.
inline int32_t trait_type_niveau() { return trait_niveau_index >= 0 ? trait_niveau_tab[trait_niveau_index].kind : -1; }
// Size in bytes of that level's file, 0 without file; the position is unchanged.
int64_t trait_taille_fichier(int level);
// Innermost level that is not a macro level (0 when all above are macros;
// -1 when no level is open).
int32_t trait_niveau_fichier();

// Pushes a level of that kind: a macro level (kind 3) runs word's macro with
// call as its arguments (null: none); kinds 1, 2, 4 open the named file.
// Level 0 opens the INIT macro above itself at once. 1 when opened.
int trait_ouvrir(int kind, const char* name, MAJOR* word, ACTION* call);
// Pops the current level. With an ACTION its major becomes EOF, so the caller
// dispatches an end-of-level statement.
void trait_fermer(ACTION* a);
// Reads the next statement of the current level into statement stack level 0
// and returns it (the EOF statement when the level ended; null with no level).
ACTION* action_read_next();

// Records the current IF and LOOP depths in the level (null: the current one).
void trait_marquer_niveau(NIVEAU* n);
// Reports unbalanced IF and LOOP blocks of a closing level, then puts the
// depths back to those recorded at its open.
void trait_verifier_niveau(NIVEAU* n);

// Resets the processing state and the data of a channel.
void trait_reinitialiser(PROG* p);
// The run of one file by channel p: kind 1, 2 or 4 with its path; kind 0
// clears the channel. keep: the channel keeps its start state.
void trait_executer(int p, int kind, const char* path, int keep);
// Reads and dispatches statements while the level index is at least level.
void trait_jusqua(int level);

// The run's file as given to trait_executer, whole (FICHIER.nom holds it cut
// to 80 characters); empty outside a run.
const char* trait_fichier_run();

// Searching flag of the forward search of POSITN: the readers read without
// echo and without links while it is set.
int trait_recherche();
void trait_recherche_set(int on);

// Registers the current level kind and macro word for the listings
// (msg_kernel), keeping the fields others registered.
void trait_msg_register();
