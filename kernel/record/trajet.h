// The recorded program of a channel: source files, one link per processed
// statement, and the records each statement produced.
#pragma once
#include <cstdint>
#include <cstdio>
#include <deque>
#include <vector>

#include "kernel/record/tlien_store.h"
#include "kernel/record/trec_store.h"

struct ETAT;
struct TFILE;
struct TRAJET_INDEX;
struct TRAJET_TAIL;

constexpr int TRAJET_FILE_MAX = 8191;   // source texts of one store


// Record types.
enum : uint16_t {
  TREC_VARIABLE = 1, TREC_POSITION = 2, TREC_RAPID = 3, TREC_FEED = 4,
  TREC_ARC_CW = 5, TREC_ARC_CCW = 6, TREC_TOOL_AXIS = 7, TREC_ARC_CENTRE = 8,
  TREC_ARC_AXIS = 9, TREC_ARC_START = 10, TREC_ARC_END = 11, TREC_ARC_PARAMS = 12,
  TREC_ARC_STEPS = 13, TREC_BLOCK = 14, TREC_AXES_456 = 15, TREC_AXES_789 = 16,
  TREC_ARC_TOOL_START = 19, TREC_ARC_TOOL_END = 20, TREC_TRANSLATION = 21,
  TREC_OFFSET = 22, TREC_HEAD_X = 23, TREC_STOP = 24, TREC_RESTART = 25,
};

constexpr int TREC_LINK_MAX = 32001;   // records of one link
constexpr int TRAJET_FILE_STEP = 20;
constexpr int TRAJET_LINK_STEP = 1000;

// The store; an empty one is what a default-constructed record holds. It
// owns its source texts: they are released with it, and assigning a store
// releases the old one as trajet_liberer does (recorder state reset too).
struct TRAJET {
  std::vector<TFILE*> files;  // owned, in order of first use (file count = size)
  // In order of recording (link and record counts = sizes); in blocks, so a
  // long program never copies them all to grow nor holds twice their room.
  TLIEN_STORE links;        // packed: a few bytes a link
  TREC_STORE records;       // the steps of arcs computed when read
  int32_t current_link = -1;
  int32_t current_file = -1;
  int32_t current_level = -1;
  int32_t error_count = 0;
  int32_t warning_count = 0;
  int32_t recording = 0;
  int32_t display = 1;
  float translation[3] = {0, 0, 0};
  float rotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  // Chain and state index of the finished store, built on first use by the
  // navigation and dropped whenever the store changes.
  TRAJET_INDEX* index = nullptr;
  // What the state after the last link needs, kept as the recorder writes,
  // so that a run's end needs no replay; dropped by any other change.
  TRAJET_TAIL* tail = nullptr;

  TRAJET() = default;
  TRAJET(const TRAJET&) = delete;
  TRAJET& operator=(const TRAJET&) = delete;
  TRAJET(TRAJET&& o) noexcept;
  TRAJET& operator=(TRAJET&& o) noexcept;
  ~TRAJET();
};

constexpr int TRAJET_NOM_SIZE = 256;   // text of trajet_nom_prog and trajet_titre

// Store.
// Empty store (current link, file and level -1, counters 0, recording 0,
// display 1, identity transform) and the recorder state reset.
void trajet_init(TRAJET* t);
// Releases every source text and the three arrays, then trajet_init.
void trajet_liberer(TRAJET* t);
void trajet_activer(TRAJET* t);
void trajet_desactiver(TRAJET* t);
int trajet_actif(int prog);                    // recording flag, 0 without store
int trajet_affiche(int prog, int value);       // display flag, set first when value >= 0
TFILE** trajet_fichiers(int prog);             // source texts, null when none
int trajet_nombre_fichiers(int prog);          // 0 without store
// Kind (1 to 4) of the first source text, 0 when none; out (TRAJET_NOM_SIZE
// bytes, or null) gets its title with the kind's suffix " (C)", " (A)",
// " (M)" or " (N)"; a long title is cut so that the suffix stays.
int trajet_nom_prog(int prog, char* out);
// 1 and the first source text's title in out (TRAJET_NOM_SIZE), 0 and "".
int trajet_titre(int prog, char* out);
// Channels of the current machine with recorded files: their count, their
// indexes (room for MACH_PROG_MAX, or null) and their trajet_nom_prog texts
// joined by "|" (text of size bytes, or null; cut at a whole name).
int trajet_liste_progs(int* indexes, char* text, int size);
// The channel becomes current, the machine shows a program, and the
// channel's running state goes back to its start state; its state (free,
// in use, reserved) stays what it was.
void trajet_prog_courant(int prog);
void trajet_transformer(const TRAJET* t, const float p[3], float out[3]);
// Display transform; null rotation: identity, null translation: zero.
void trajet_repere(const float* rotation, const float* translation, TRAJET* t);

// Recording: each acts on the current channel's store while it records.
// Index of the source text that becomes current, -1 when not recording or
// on failure; a text of the same kind and name is reused.
int putfile(int kind, const char* name);
// The source text of that index becomes current; null out of range.
TFILE* trajet_choisir_fichier(int index);
// A new link of the current source text; 0, or 1 when nothing was linked.
int putlien(int level, long source_offset);
// Appends the text as a line of the current source text: its offset, 0 on
// allocation failure, -1 when not recording or without current text.
long putline(const char* text);
// Appends a record to the current link (a full link is continued by a new
// one of the same level and offset); its index, -1 when nothing was recorded.
int putrec(int code, int colour, const float values[3]);
// Type 14; with integer non-zero the block number's integer part.
void trec_bloc(float block, int integer);
// Type 7 (tool axis) and 23 (head X direction), only when more than 0.0001
// from the last one unless forced.
void trec_axe_outil(const float v[3], int force);
void trec_vecteur23(const float v[3], int force);
// Types 15 and 16 when axes 3-5 (6-8) moved by more than 0.0001 or forced;
// the channel's observed range widens, and values out of the machine's
// travel limits are reported (1.9 with the axis's CODE and FORMAT).
void trec_axes(const float axes[9], int force);
// trec_axes of the axes, then trec_axe_outil and trec_vecteur23 of the tool
// axis and head X direction at pts[3] and pts[6], in that order, with the
// store that records looked up once when nothing on the way could end it.
void trec_position(const float axes[9], const float pts[9], int force);
// Move record of kind -1 (start point), 0 rapid, 1 feed, 2 and 3 arc steps,
// 4 and 5 intermediate points of a rapid and of a feed move.
void trec_mouvement(int kind, const float point[3]);
// trec_mouvement for a move that has e, the state in force, in hand: the
// feed colour is read from it.
void trec_mouvement_of(const ETAT* e, int kind, const float point[3]);
void trec_arret(int kind);                     // type 24: 0 STOP, 1 OPSTOP, 2 END
void trec_translation(const float v[3]);       // type 21
void trec_decalage(const float* v);            // type 22; null writes nothing
void trec_reprise(float value);                // type 25
// Minutes added to the time of the current link and of the state in force
// (whose ETAT.time_bloc becomes the link's time).
void trajet_temps(float minutes);
// trajet_temps for a move that has e, the state in force, in hand.
void trajet_temps_of(ETAT* e, float minutes);
int trajet_erreurs(int n);                     // error count after adding n (while recording)
int trajet_alertes(int n);                     // warning count after adding n
long trajet_dernier_lien();                    // link count - 1, 0 without store
const float* trajet_axes_derniers();           // 9 values
const float* trajet_position_derniere();       // 9 values: point, tool axis, head X
const float* trajet_decalage_dernier();        // 3 values
// The last offset record takes these values (nothing when there is none):
// the corner of a compensated path moves the end of the move before it.
void trajet_decalage_changer(const float v[3]);
// Registers the recorded-program status the listings read (counts, last
// link, channel and its listing names), keeping what others registered.
void trajet_msg_register();

// Configuration lines FICHIER=, FICHAFF= and TRAJ=.
void trajet_cnf_ecrire(FILE* f);
// 1 when the line is one of the three (FICHIER= processes its file again
// and positions the program list), 0 for any other line.
int trajet_cnf_lire(const char* line);
// One FICHIER= line read: the channel, kind, level, link and file name (the
// rest of the line, its kind suffix removed).
struct TRAJET_CNF_FICHIER {
  int prog = 0, kind = 0, level = 0, link = 0;
  char name[TRAJET_NOM_SIZE] = "";
};
// 1 when line is a FICHIER= line with its five values, 0 otherwise (also for
// a name too long for its field).
int trajet_cnf_lire_fichier(const char* line, TRAJET_CNF_FICHIER* out);
// TRAJ= and FICHAFF= lines: 1 when taken.
int trajet_cnf_lire_affichage(const char* line);
// Restores the list position of a channel after its FICHIER= run: level and
// link (the last link when past the end).
void trajet_cnf_position(int prog, int level, int link);

// Link navigation.
int trajet_lien_niveau(int prog, int level, int link);
int trajet_fin_instruction(int prog, int level, int link);
// Mode 1 first, 2 last, 3 by source offset n, 4 link n, else n statements
// forward (n > 0) or back (n < 0). End of the statement reached, -1 when the
// move is impossible.
int trajet_naviguer(int prog, int level, int mode, int n);
int trajet_entrer(int prog, int* link);
int trajet_sortir(int prog, int* link);
// Source text of the statement at (level, link), -1 for the current ones;
// loads and colours it on first use. line: the line that starts at the
// statement's offset, -1 when none.
TFILE* trajet_source(int prog, int level, int link, int* line);
// The list position part of trajet_source: (level, link) become the current
// ones (-1 keeps them), nothing is loaded.
void trajet_source_position(int prog, int level, int link);
// The text part: the source of the statement at (level, link), -1 for the
// current ones, loaded and coloured on first use; the position stays.
TFILE* trajet_source_at(int prog, int level, int link, int* line);
int trajet_lien_courant();
// The link after link i in the chain, -1 after the last.
inline int trajet_lien_suivant(const TRAJET* t, int i) {
  return i >= 0 && i + 1 < (int)t->links.size() ? i + 1 : -1;
}
int trajet_niveau_courant();
// Rebuilds the channel's running state as it was after the link from the
// records (the channel becomes current first); the linear axes come from
// the registered kinematics, and stay as they were while none is.
void trajet_etat_au_lien(int prog, int link);
// The kinematics that turns a position block (tip + offset, tool axis, head
// X direction) into the machine axes, for trajet_etat_au_lien; null: none.
void trajet_set_pos_to_axes(void (*pos_to_axes)(const float block[9], float axes[9]));
int trajet_mouvement_suivant(int prog, int* link);
void trajet_etat_outil(TRAJET* t, int link, int* mode, int* kind, float start[9], float move[9],
                       float arc_end[9], float arc[7], long* next_offset);

// Arcs. Step counts follow the chord tolerance INTOL of the state in force,
// at least 10, and at most TRAJET_ARC_STEPS_PER_TURN for each turn begun and
// TRAJET_ARC_STEPS_MAX in all (a tolerance of 0, negative or below the float
// resolution of the radius asks for no more).
constexpr int TRAJET_ARC_STEPS_PER_TURN = 3600;
constexpr int TRAJET_ARC_STEPS_MAX = 100000;
// A circular or helical move from the start to the end position block
// (point, tool axis, head X) about the unit axis through the centre, with
// that many full turns: its description records and its steps, the axes
// interpolated from start_axes to end_axes. With a compensation offset the
// step offsets turn with the arc. Returns the length of the arc (0 when the
// start or end lies on the axis).
float trajet_arc(const float centre[3], const float axis[3], float radius, const float start[9],
                 const float end[9], int turns, const float start_axes[9], const float end_axes[9],
                 const float* offset);
// The corner arc of cutter compensation about the block's point, from the
// radius vector turned from the start to the end direction.
void trajet_cercle(const float block[9], const float radius[3], float axes[9], const float axis[3],
                   const float from[3], const float to[3]);
// One step of that kind at the block's point with that offset vector.
void trajet_pas(int kind, const float block[9], const float offset[3], float axes[9]);
// Pulls the steps of the corner arc of the link back onto the point where
// they pass it.
void trajet_corriger_arc(int link, const float point[3]);
// 1 when the last compensated move runs against its programmed direction.
int trajet_verifier_dernier();

// Appends a variable-assignment record (type 1: variable index, element
// index, value) to the current channel's store, when it is recording.
void trec_variable(int var_index, int element, float value);
// The same for the variable of that name in the table in force (nothing
// when there is none).
void trec_variable_nom(const char* name, int element, float value);

struct VARTABLE;
// Declares FICHIER.nom (an owned text of 80 characters) and FICHIER.format
// (one value), then the table's builtin_count becomes its count.
void trajet_variables_fichier(VARTABLE* t);
