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
// NCTAPE/'name, first block, last block': a nested tape read from its first
// block up to its last block.
void majeur_nctape(ACTION* a);
// LABEL/n and POSITN/n on an NC tape: the tape goes on at label n or at the
// block numbered n (9.7, 9.6 when there is none); elsewhere nothing happens.
void majeur_label(ACTION* a);
void majeur_positn(ACTION* a);
