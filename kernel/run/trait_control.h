// Dispatch of each statement read, the control flow of the macro language
// (IF / ELSEIF / ELSE / ENDIF, LOOP / ENDLOOP, JUMPTO, RETURN, EXIT) and the
// STATUS run that fills the status panel.
#pragma once
#include <cstdint>

#include "base/run_report.h"

struct ACTION;
struct CN;
struct MACRO;
struct NIVEAU;

constexpr int TRAIT_IF_MAX = 50;     // flags exist for depths 0 .. 50
constexpr int TRAIT_LOOP_MAX = 10;   // loop entries 1 .. 10

struct TRAIT_LOOP {
  int32_t variable = -1;   // index of the loop variable in the table in force
  int32_t start = 0;
  int32_t current = 0;
  int32_t step = 0;
  int32_t end = 0;
  int32_t position = 0;    // the line after the LOOP line
  int32_t once = 0;        // a refused LOOP: its ENDLOOP only closes it
};

// The control state, one for the whole program.
extern int32_t trait_if_prof;                     // may exceed 50 (counted only)
extern int32_t trait_if_saut[TRAIT_IF_MAX + 1];
extern int32_t trait_if_pris[TRAIT_IF_MAX + 1];
extern int32_t trait_loop_prof;
extern TRAIT_LOOP trait_loop_pile[TRAIT_LOOP_MAX + 1];  // entries 1 .. 10
extern int32_t trait_loop_saut;
extern float trait_valeur_ret;

// Clears the control state (start of every run).
void trait_controle_reset();

// Dispatches one statement just read. A statement other than a control word
// or an assignment whose reading gave an error message (since
// trait_lecture_debut) is not run.
void trait_action(ACTION* a);
// The error count when the statement's reading began.
extern long trait_errors_at_read;
// The start of a statement's reading: the errors given from here on are the
// statement's own.
inline void trait_lecture_debut() { trait_errors_at_read = run_report.errors; }
MACRO* action_macro(ACTION* a);
void trait_controle(ACTION* a);
// 1 while the statements read are skipped (a false IF branch, a LOOP left).
// In line: every statement read asks.
inline int trait_saut() {
  if (trait_loop_saut) return 1;
  if (trait_if_prof <= 0) return 0;
  // Blocks opened past the deepest flag share its state.
  int d = trait_if_prof > TRAIT_IF_MAX ? TRAIT_IF_MAX : trait_if_prof;
  return trait_if_saut[d] ? 1 : 0;
}
// status_line: the STATUS run's panel line counter, null otherwise.
void trait_if(ACTION* a, int32_t* status_line);
void trait_elseif(ACTION* a);
void trait_else(ACTION* a);
void trait_endif(ACTION* a);
void trait_jumpto(ACTION* a, NIVEAU* n);
void trait_return(ACTION* a);
float trait_valeur_retour();
void trait_loop(ACTION* a, NIVEAU* n);
void trait_endloop(ACTION* a, NIVEAU* n);
void trait_exit(ACTION* a);
// Runs the machine's STATUS macro; every PRINT becomes a panel line.
void trait_status(CN* cn);
