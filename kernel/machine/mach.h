// Machines (CN), their program channels (PROG) and machine states (ETAT),
// the current machine and channel, and the rule that chooses the state,
// tool library and variable table in force.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "geometry/outil_lib.h"
#include "kernel/machine/mach_axe.h"
#include "kernel/post/post_code.h"
#include "kernel/record/trajet.h"
#include "kernel/expr/var.h"
#include "kernel/lang/gram.h"
#include "kernel/post/post_format.h"

struct SIMUL;

// One machine state. Field names follow the macro variables that alias them
// (FEDRAT.upm is ETAT::FEDRAT.upm). The fields without the three record
// arrays form ETAT_FIELDS, so they can be copied in place.
struct ETAT_FIELDS {
  int32_t move = -1;            // -1 none, 0 rapid, 1 linear, 2 cw, 3 ccw
  int32_t known = 0;            // a first position is known
  float pts[9] = {0, 0, 0, 0, 0, 1, 1, 0, 0};
  float pqr[3] = {0, 0, 0};
  int32_t tlaxis = 3;
  int32_t plane = 1;            // 1 XY, 2 ZX, 3 YZ
  int32_t mode = 0;             // 0 absolute, 1 incremental
  float xyzabc[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
  float xyzabc1[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
  float convert[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
  int32_t cycle = 0;
  float time = 0;
  float time_bloc = 0;
  int32_t unit = 0;             // 0 mm, 1 inch
  struct { int32_t on = 0; } OPSKIP;
  int32_t rtcp = 0;
  int32_t rtcp1 = 0;
  float INTOL = 0.05f;
  int32_t head = 0;
  int32_t table = 0;
  float APT_DATUM[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
  float ISO_DATUM[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
  int32_t ofstno1 = -1, ofstno2 = -1;
  int32_t bloc_ofstno1 = -1, bloc_ofstno2 = -1;
  int32_t bloc_trans = 1;
  int32_t bloc_length = 1;
  int32_t bloc_rtcp = 0, bloc_rtcp1 = 0;
  float TRANS[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
  float ZROT = 0;
  struct { int32_t mode = 2; float upm = 0, upr = 0, inv = 0; int32_t color = 0; } FEDRAT;
  struct { int32_t on = 0, mode = 0; } COOLNT;
  struct { int32_t on = 0, mode = 0, osetno = 0; float val = 0; } CUTCOM;
  LOADTL loadtl;                // working copy of the active head's tool
  SPINDLREC tspindl;            // working copy of the active table's spindle
  SPINDLREC mspindl;            // working copy of the active head's spindle
  struct {
    int32_t ON = 0;             // apply the APT cutter at tool changes (machine file)
    int32_t on = 0, color = 0, type = 0;
    float d = 20.0f, r = 0, e = 0, f = 0, A = 0, B = 0, h = 100.0f, l = 150.0f, q = 0,
          r1 = 0, r2 = 0, hr = 0, xcor = 0, ycor = 0, lcor = 0, rcor = 0;
    char ref[80] = "";
  } CUTTER;
  struct { int32_t n = 0; float d[6] = {0, 0, 0, 0, 0, 0}; float h[6] = {0, 0, 0, 0, 0, 0}; char ref[80] = ""; } HOLDER;
  struct { int32_t mode = 0, axe = 0; float dist = 0.1f, org = 0; } POLAIRE;
};

struct ETAT : ETAT_FIELDS {
  std::vector<ORIGINE> origines;  // origin count = size
  std::vector<TETE> tetes;        // head count = size
  std::vector<TABLE> tables;      // table count = size
};

struct MACH_LIMITS {
  float max[9];
  float min[9];
};

struct CN;
struct PROG;

// One program channel. Each PROG is its own allocation, so the aliases of
// its variables into its states never move.
struct PROG {
  int32_t state = 0;            // 0 free, 1 in use, 2 special
  ETAT start;
  ETAT run;
  MACH_LIMITS LIMIT1 = {{0, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0, 0}};
  OUTILIB tools;
  TRAJET trajet;
  VARTABLE vars = {};
  char info_name[256] = "";     // information listing
  char error_name[256] = "";    // error listing
  char colli_name[256] = "";    // collision report
  int32_t report_written = 0;
};

constexpr int MACH_CHAIN_MAX = 9;
constexpr int MACH_PROG_MAX = 16;   // channel << 27 must stay a listing code

struct CN {
  SIMUL* simul = nullptr;
  int32_t type = 1;             // 1 mill, 2 lathe
  int32_t prog_view = 0;        // program-view flag
  int32_t modecirculaire = 0;
  int32_t modeoptimum = 0;
  int32_t modemajuscule = 0;
  int32_t moderapide = 0;
  float max_radius = 90000.0f;
  float compensation[6] = {2.0f, 119.999f, 89.999f, 178.0f, 178.0f, 0.005f};
  float block_time = 0;         // minutes per block
  std::vector<AXE> axes;        // element tree (element count = size)
  // Rotary chain (table side first) and axis elements, as element indexes
  // (-1 none): elements live in a growable array, so pointers would dangle.
  int32_t chain_count = 0;
  int32_t chain[MACH_CHAIN_MAX] = {-1, -1, -1, -1, -1, -1, -1, -1, -1};
  int32_t axis_elem[9] = {-1, -1, -1, -1, -1, -1, -1, -1, -1};
  float max_feed[9] = {10000, 10000, 10000, 10000, 10000, 10000, 10000, 10000, 10000};
  MACH_LIMITS LIMIT0 = {{10000, 10000, 10000, 10000, 10000, 10000, 10000, 10000, 10000},
                        {-10000, -10000, -10000, -10000, -10000, -10000, -10000, -10000, -10000}};
  int32_t collision[4] = {0, 1, 1, 0};
  float table_xyzabc[6] = {0, 0, 0, 0, 0, 0};   // TABLE.xyzabc
  ETAT etat;
  int32_t affichetete = 1;
  int32_t affichetable = 1;
  OUTILIB tools;
  std::vector<MAJOR> majors;
  std::vector<MINOR> minors;
  std::vector<FORMAT> formats;
  std::vector<CODE> codes;
  int32_t varcode_count = 0;
  int32_t varcodes[20] = {};
  VARTABLE vars = {};
  int32_t mcode[100];
  uint32_t mcode_ctx[100];
  int32_t gcode[100];
  int32_t gcode_aux[100];
  uint32_t gcode_ctx[100];
  char text_start[20] = "";
  char text_end[20] = "";
  char text_next[20] = "";
  char comment[4][2][20] = {};
  std::vector<std::unique_ptr<PROG>> progs;   // channel count = size
  int32_t prog_cur = -1;
  int32_t update_count = 0;
    // Fills a new channel's variable table (macro arguments, state variables,
  // file variables, declared names); set by mach_cn_new. Null: the state
  // variables, the file variables and the declared names.
  void (*prog_vars)(CN* m, PROG* p) = nullptr;
  CN();
};

// The machine table.
extern std::vector<std::unique_ptr<CN>> mach_cn_tab;
extern int mach_cn_cur;
int mach_cn_count();

// Creation, copy and release.
CN* mach_cn_new(SIMUL* e);
// Appends a machine with the defaults and an empty machine state, without
// reading any file (the first steps of mach_cn_new).
CN* mach_cn_append(SIMUL* e);
// The construction steps that follow the definition files: lathe defaults,
// axis elements, rotary chain, loaded tool length.
void mach_cn_finish(CN* m);
void mach_cn_axis_elements(CN* m);
void mach_cn_rotary_chain(CN* m);
int mach_prog_new(CN* m);
// Every field to its default (FEDRAT.color: the first feed colour of the
// start-up definition file); the three arrays are not touched.
void mach_etat_init(ETAT* e);
void mach_etat_alloc(ETAT* e, int origins, int heads, int tables);
void mach_etat_copy_fields(const ETAT* src, ETAT* dst);
void mach_etat_copy(const ETAT* src, ETAT* dst);
void mach_etat_free(ETAT* e);
void mach_prog_free(PROG* p, int with_states);
void mach_cn_free(CN* m);
void mach_cn_free_all();
int mach_prog_select(int n);
PROG* mach_prog_special(int create);
void mach_prog_start(CN* m, PROG* p, int keep);
void mach_prog_tools(CN* m, PROG* p);
int mach_update_count(int delta);
void mach_prog_view_set(int v);
// Fills a channel's variable table with the state variables of its running
// state and its LIMIT1, the file variables, then the names declared in the
// machine's table (a machine built without mach_cn_new).
void mach_prog_vars_default(CN* m, PROG* p);
// The machine's own table the same way: state variables (LIMIT0 as LIMIT1),
// then the file variables.
void mach_cn_vars_default(CN* m);


// Accessors. The current machine, channel, state and variable table are
// asked for many times per statement: those few are inline.
int mach_cn_index();
// An index below 0, taken unsigned, is past every table: one comparison
// tells both.
inline CN* mach_cn_current() {  // null without a machine
  if ((size_t)(unsigned)mach_cn_cur >= mach_cn_tab.size()) return nullptr;
  return mach_cn_tab[(size_t)mach_cn_cur].get();
}
// The channel i of m, null when there is none.
inline PROG* mach_prog_at(const CN* m, int i) {
  if (!m || (size_t)(unsigned)i >= m->progs.size()) return nullptr;
  return m->progs[(size_t)i].get();
}
inline int mach_prog_state(const CN* m) {
  if (!m || m->prog_view == 0) return 0;
  PROG* p = mach_prog_at(m, m->prog_cur);
  return p ? p->state : 0;
}
inline PROG* mach_prog_current() {
  CN* m = mach_cn_current();
  if (!m) return nullptr;
  PROG* p = mach_prog_at(m, m->prog_cur);
  return (p && p->state != 0) ? p : nullptr;
}
PROG* mach_prog_checked(int i);
int mach_prog_index(const CN* m, const PROG* p);
// The channel shown, when it runs: its state and variables are the current ones.
inline PROG* mach_prog_running(const CN* m) {
  PROG* p = m->prog_view ? mach_prog_at(m, m->prog_cur) : nullptr;
  return p && p->state != 0 ? p : nullptr;
}
inline ETAT* mach_etat_of_cn(CN* m) {
  if (!m) return nullptr;
  PROG* p = mach_prog_running(m);
  return p ? &p->run : &m->etat;
}
inline ETAT* mach_etat_current() { return mach_etat_of_cn(mach_cn_current()); }
ETAT* mach_etat_of_prog(int i);
inline TRAJET* mach_trajet_current() {
  PROG* p = mach_prog_current();
  return p ? &p->trajet : nullptr;
}
TRAJET* mach_trajet_of_prog(int i);
OUTILIB* mach_outilib_current();
OUTILIB* mach_outilib_of_prog(int i);
inline VARTABLE* mach_vars_of_cn(CN* m) {
  if (!m) return nullptr;
  PROG* p = mach_prog_running(m);
  return p ? &p->vars : &m->vars;
}
inline VARTABLE* mach_vars_current() { return mach_vars_of_cn(mach_cn_current()); }
// Element of the rotary chain (0 .. chain_count - 1) and of an axis, null when none.
AXE* mach_chain_axe(CN* m, int i);
AXE* mach_axis_axe(CN* m, int axis);

// Listing bases (information, errors, collisions). Defaults "C:\temp\info",
// "C:\temp\erreur", "C:\temp\collision"; a base whose directory cannot be
// created (a drive letter) is taken below the system's temporary directory.
enum { MACH_LISTING_INFO = 0, MACH_LISTING_ERROR = 1, MACH_LISTING_COLLI = 2 };
// Sets a base (null: back to the default); refused (0) when longer than 200 characters.
int mach_listing_base_set(int which, const char* base);
const char* mach_listing_base(int which);
