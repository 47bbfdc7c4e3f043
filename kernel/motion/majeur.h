// Built-in execution of the major words, and the file words the machine's
// macros write and read files with (OPENW / WRITEF / CLOSEW, OPENR / READF /
// CLOSER, READN).
#pragma once
#include <cstdio>

struct ACTION;

constexpr int MAJEUR_LINE_SIZE = 1024;

// Executes one statement by its major code.
void majeur_executer(ACTION* a);

// Files of the macros, one of each for the whole kernel.
extern FILE* trait_openr;
extern FILE* trait_openw;
// End-of-file flag of READF (the variables APT.eof and FILE.eof).
extern int& trait_readf_fin;

void majeur_openr(const char* text);
void majeur_openw(const char* text);
void majeur_writef(const char* text);
void majeur_closer();
void majeur_closew();
// Between statements: the tape's gathered lines go out when the last ones
// went out a while ago, so that a slow run's tape grows on the disk as its
// statements are done.
void majeur_tape_tick();
// Closes and forgets both files and clears the READF flag.
void majeur_fichiers_fermer();
// READF and READN of the macro language: out holds MAJEUR_LINE_SIZE bytes.
void majeur_readf(int n, char* out);
void majeur_readn(int n, char* out);
// BOX (kind 1) and TUBE (kind 2): the stock of the program being run.
void majeur_box_tube(int kind, ACTION* a);
// Axis order of the working plane of the state in force; sens -1 when mirrored.
void majeur_plan_axes(int* i, int* j, int* k, int* sens);

// Status-line texts (MACHIN, PPRINT, PARTNO, COMMENT).
void majeur_texte(ACTION* a);
// Nested input file of kind 2 (APTSRC) or 1 (CLFILE).
void majeur_fichier(ACTION* a, int kind);

// Machine and program words. Each records the state variables it changes,
// so that stepping and replay restore them.
void majeur_head(ACTION* a);
void majeur_table(ACTION* a);
void majeur_cutcom(ACTION* a);
void majeur_cutter(ACTION* a);
void majeur_intol(ACTION* a);
void majeur_tldef(ACTION* a);
void majeur_tlref(ACTION* a);
void majeur_delay(ACTION* a);
void majeur_trans(ACTION* a);
void majeur_tracut(ACTION* a);
void majeur_reprise(ACTION* a);
void majeur_index(ACTION* a);
void majeur_copy(ACTION* a);
// NCTAPE/'name, first block, last block': a nested tape read from its first
// block up to its last block.
void majeur_nctape(ACTION* a);
// LABEL/n on an NC tape: the tape goes on at label n (9.7 when there is
// none); elsewhere nothing happens.
void majeur_label(ACTION* a);
// POSITN/c1 [, c2, c3]: on an NC tape the block numbered c1 (9.6 when there
// is none); on other inputs the next statement of one of the major codes.
void majeur_positn(ACTION* a);
void majeur_positn_recherche(ACTION* a);
// INDEX/n, a, b: the range from the block numbered a to the end of the line
// of the block numbered b of the NC tape being read. 0 with 9.6 when a block
// is missing or the input is no tape.
int majeur_index_blocs(float a, float b, int32_t* start, int32_t* end);

// The frame saved by TRACUT/MATRIX (the identity before the first one).
extern float majeur_tracut_sauve[12];

// One INDEX range and its copies.
struct INDEXENTRY {
  int32_t number = 0;
  int32_t start = 0;           // file position where the range starts
  int32_t end = 0;             // just after the range (NC tapes), else 0
  int32_t resume = 0;          // where to go on after the last copy
  int32_t repeats = 0;         // copies still to run; 0 idle
  float rotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  float translation[3] = {0, 0, 0};
  float saved_frame[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
};
INDEXENTRY* majeur_index_tab();
int majeur_index_count();
void majeur_index_vider();
// For the NC-tape reader at each block position: where to go on, or -1.
int majeur_index_retour(int position);
// Reads ahead at that input level, without echo and without links, to the
// next statement whose major code is one of the n codes: its position, -1
// when the file ends first.
int majeur_chercher(int n, const float codes[], int level);
