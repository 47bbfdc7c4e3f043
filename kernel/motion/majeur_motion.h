// The motion words: the pre-transformation of their values (APT frame,
// syntax, GOLFT family, CL circles, INDIRV, PSIS), the moves themselves
// (linear, staged rapid, circular, with rotary sub-steps), cutter radius
// compensation and the time of a move.
#pragma once
#include <cstdint>

struct ACTION;
struct CN;
struct ETAT;

// The word with this code in the machine's major-word file is framed as CUTCOM.
constexpr int32_t MAJEUR_CUTCOM_MACHINE = 6007;
constexpr int MAJEUR_CERCLE_POINTS = 100;

// A circle of a CL file: its data (state 1), to be built (2), or none (0).
// Points and circle values as read, before any frame.
struct MAJEUR_CERCLE_CL {
  int32_t state = 0;
  float centre[3] = {0, 0, 0};
  float radius = 0;
  float axis[3] = {0, 0, 0};
  int32_t count = 0;
  float points[MAJEUR_CERCLE_POINTS][3] = {};
};

extern float majeur_indirv_vec[3];
extern float majeur_psis_plan[6];
extern MAJEUR_CERCLE_CL majeur_cercle_cl_etat;

// Outside macro levels: the statement's values through the frame, and the
// rewrites by major code. Macro lines pass unchanged.
void majeur_pretransformer(ACTION* a);
// Mode 0 a point (R p + T), 1 a vector (R v); in and out may be the same.
void majeur_repere_point(int mode, const float in[3], float out[3]);
void majeur_repere_valeurs(ACTION* a, int mode);
void majeur_syntaxe_goto(ACTION* a);
void majeur_syntaxe_gocir(ACTION* a);
void majeur_goxx(ACTION* a, int direction);
void majeur_indirv(ACTION* a);
void majeur_psis(ACTION* a);
// Completes a pending CL circle (mode 1: the CL reader met a motion record
// that does not continue it); a built circle becomes the statement.
void majeur_cercle_cl(int mode, ACTION* a);
int majeur_sans_cercle();

// Saved by GOCIR/1 for the three-point circle.
extern float majeur_gocir_axes[9];
// Set by a reader that has already checked the radius of the circle it
// hands to GOCIR (and reported a gap): the next GOCIR does not report it again.
extern bool majeur_gocir_verifie;

void majeur_goto(ACTION* a);       // FROM, GOTO, GOCYCL
void majeur_godlta(ACTION* a);
void majeur_move(ACTION* a);       // DRILL, MOVE
void majeur_move_axes(int rapid_mode);
void majeur_gocir(ACTION* a);
// Linear move of kind -1..3 to n position values (fewer than 3: to the axis
// values already in the state).
void majeur_mouvement(int kind, int n, const float values[]);
void majeur_fin_mouvement();

// The last element, for the corner with the next one.
struct MAJEUR_CORRECTION {
  int32_t kind = 0;            // 0 a point, 1 a line, 2 an arc
  float radius = 0;
  float start[6] = {0, 0, 0, 0, 0, 0};
  float end[6] = {0, 0, 0, 0, 0, 0};
  float circle[6] = {0, 0, 0, 0, 0, 0};
  int32_t link = 0;
};
extern MAJEUR_CORRECTION majeur_correction_memo;

// Mode 1 line, 2 arc (circle: centre, axis, radius): sets ETAT.pqr, may
// correct what was recorded for the previous element.
void majeur_compensation(int mode, CN* cn, ETAT* e, const float last_axes[9], const float circle[7]);
// Stores the element just made: a point (start only), a line, an arc.
void majeur_memo_correction(const ETAT* e, const float* start, const float* end, const float* circle);
void majeur_normale_correction(CN* cn, ETAT* e, const float axes[9], float normal[3], float* radius);
// Minutes of a move of that kind and length, axis changes, and radial
// coordinate at both ends.
float majeur_temps(int kind, float length, const float deltas[9], float a, float b);
// The same for the machine cn and the state e (mach_cn_current() and
// mach_etat_current()), which the move has in hand.
float majeur_temps_of(const CN* cn, const ETAT* e, int kind, float length, const float deltas[9], float a, float b);

// Back to the state of a fresh run: no CL circle, INDIRV, PSIS, compensation
// memory, INDEX table.
void majeur_reinitialiser();
