// What the NC kernel does with tools: tool changes into a channel, the tip
// offset, gauges, the length vector and radius compensation value, the APT
// CUTTER and HOLDER definitions, the library of a run and the configuration
// lines.
#pragma once
#include <cstdio>

#include "geometry/outil_geo.h"
#include "geometry/outil_lib.h"
#include "kernel/machine/mach.h"

using CUTTERDEF = decltype(ETAT_FIELDS::CUTTER);
using HOLDERDEF = decltype(ETAT_FIELDS::HOLDER);

// Radius compensation value: 1 the tool's rcor, 2 half its diameter, else 0.
extern int outil_mode_rayon;      // 1
// Length along the axis when lcor is 0: 2 tool length, 3 tool centre, else 0.
extern int outil_mode_longueur;   // 2

float outil_correcteur(OUTILIB* lib, int number, int offset);
void outil_vecteur_correcteur(OUTILIB* lib, ETAT* e, LOADTL* l);
// Tip offset minus (xcor, ycor, lcor) of a tool of the current library (the
// kinematics' gauge vector); zero for an unknown tool.
void outil_jauge(int number, float out[3]);
// -(xcor, ycor, lcor) of a tool of the current library; zero when unknown.
void outil_jauge_neg(int number, float out[3]);

// Makes tool number the channel's tool (copied from the machine's library on
// the first change to it) and publishes it as the CUTTER variables.
void outil_changer(CN* m, PROG* p, int number, ETAT* e);
// Shapes a record from the APT CUTTER and HOLDER definitions.
void outil_depuis_cutter(const CUTTERDEF* c, const HOLDERDEF* hd, OUTIL* t);
// The record into the CUTTER variables, each recorded for replay.
void outil_cutter_vars(const OUTIL* t, CUTTERDEF* c, HOLDERDEF* hd);
// The first tool of the machine's library with that reference into the
// CUTTER definition; null (definition untouched) when none has it.
CUTTERDEF* outil_par_reference(const char* reference, CN* m, CUTTERDEF* c);
// The channel's library for the run of the file at path.
void outil_lib_charger(CN* m, PROG* p, const char* path);

// OUTILIB= and CORRECTEUR= lines of the configuration file.
void outil_cnf_ecrire(FILE* f);
int outil_cnf_lire(const char* line);
