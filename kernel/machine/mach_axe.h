// Elements of a machine's kinematic tree (axes, heads, tables, the frame),
// the links that place a child in its parent, work offsets, and the small
// lookups shared by the kinematics, the collision test and the dialogs.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct CN;
struct ETAT;
struct SOLID;

// Element flags.
constexpr uint32_t AXE_LINEAR = 0x2;
constexpr uint32_t AXE_ROTARY = 0x4;
constexpr uint32_t AXE_TABLE_HOLDER = 0x8;
constexpr uint32_t AXE_HEAD_HOLDER = 0x10;
constexpr uint32_t AXE_FRAME = 0x40;
constexpr uint32_t AXE_HEAD_SIDE = 0x80;    // head side of the rotary chain
constexpr uint32_t AXE_TABLE_SIDE = 0x100;  // table side of the rotary chain

// Loaded tool of a head (five words).
struct LOADTL {
  int32_t num = 0;
  int32_t osetno = 0;
  float length[3] = {0, 0, 0};
};

// A spindle; always copied whole.
struct SPINDLREC {
  int32_t on = 0;
  int32_t sens = 0;
  float val = 0;
  int32_t mode = 0;
  float max = 0;
  int32_t range = 0;
  int32_t axe = 0;
};

// Link from a parent element to one child.
struct LIEN {
  int32_t child = -1;
  float offset[3] = {0, 0, 0};
  float rotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
};

struct AXE {
  uint32_t flags = 0;
  int32_t axis = -1;          // 0..8 for X Y Z A B C U V W, -1 none
  float scale = 1.0f;         // axis value to motion (radians for rotaries)
  float origin_value = 0;     // axis value at which the link places the element
  float direction[3] = {0, 0, 0};
  int32_t wrap = 0;           // 1: rotary counted modulo 360
  float step = 10.0f;         // manual move step; bounds a sub-step rotation
  float world_matrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  float world_origin[3] = {0, 0, 0};
  std::vector<LIEN> links;    // children (link count = size)
  int32_t parent = -1;
  std::vector<int32_t> partners;  // elements tested against for collision
  int32_t colli_workpiece = 0;
  int32_t colli_tool = 0;
  int32_t sens = 0;           // sign choice of the inverse kinematics (AXE%d.sens)
  char solid_file[80] = "";
  char colour[80] = "";
  float placement[6] = {0, 0, 0, 0, 0, 0};
  SOLID* solid = nullptr;     // owned; released by the solid module
};

struct TETE {
  int32_t id = 0;
  int32_t element = 0;
  LOADTL loadtl;
  SPINDLREC mspindl;
};

struct TABLE {
  int32_t id = 0;
  int32_t element = 0;
  SPINDLREC tspindl;
  float position[6] = {0, 0, 0, 0, 0, 0};  // x y z a b c (degrees)
  float steps[6] = {10, 10, 10, 10, 10, 10};
  float base_offset[3] = {0, 0, 0};
  float base_matrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
};

struct ORIGINE {
  int32_t slot = 0;           // 0: selected by ETAT.ofstno1, 1: by ETAT.ofstno2
  char name[20] = "???";
  float offsets[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
};

// Construction and release.
void mach_axe_init(AXE* a);
// Appends an element with that parent (and a link from the parent with that
// offset and the identity rotation when parent >= 0); returns its index.
// A parent that is not an existing element is refused: -1 and nothing added.
int mach_axe_add(CN* m, int parent, const float offset[3]);
void mach_axe_free(AXE* a);
// n = -1: collide with tool; n = -2: collide with workpiece; n >= 0: partner
// appended once.
void mach_collision_add(AXE* a, int n);
void mach_tete_init(TETE* t);
void mach_loadtl_init(LOADTL* l);
void mach_spindl_init(SPINDLREC* s);
void mach_table_init(TABLE* t);
void mach_origine_init(ORIGINE* o);
// Appends a work offset; the name is cut to 19 characters. When active, the
// slot's selected offset (and the block one) become its index.
void mach_origine_add(ETAT* e, int slot, int active, const char* name, const float offsets[9]);

// Accessors on the state in force E of the machine. Bad indexes give null.
ORIGINE* mach_origine_get(CN* m, int i);
LOADTL* mach_tete_loadtl(CN* m, int i);
SPINDLREC* mach_tete_mspindl(CN* m, int i);
SPINDLREC* mach_table_tspindl(CN* m, int i);
float* mach_table_position(CN* m, int i);
void mach_tete_select(CN* m, ETAT* e, int n);
void mach_table_select(CN* m, ETAT* e, int n);
AXE* mach_tete_axe(CN* m);
AXE* mach_table_axe(CN* m);
// Both of them, as mach_tete_axe and mach_table_axe give them.
void mach_tete_table_axes(CN* m, AXE** head, AXE** table);
// Top of the rotary run above a head / below a table; v (optional) receives
// the sum of the link offsets along the run.
AXE* mach_tete_chain(CN* m, int head, float v[3]);
AXE* mach_table_chain(CN* m, int table, float v[3]);
AXE* mach_axe_by_axis(CN* m, int axis);
// Index of an element in the machine's array, -1 when it is not one of them.
int mach_axe_index(const CN* m, const AXE* a);
SOLID* colli_axe_solid(CN* m, int n);
// Label of element n, padded so that the labels of a list line up.
std::string mach_axe_label(CN* m, int n);
// Sets the link of every table holder from its table's position.
void mach_table_links(CN* m);
// mach_table_links for a caller that has m's state and channel in hand:
// e is mach_etat_of_cn(m), running whether a channel of m runs (its state
// non-zero, mach_prog_state(m) != 0).
void mach_table_links_of(CN* m, ETAT* e, bool running);
// Widens the bounds by the machine's solids placed with all axes at 0.
// Needs the chain evaluation and the solid module; reports when absent.
void mach_solids_extent(const float axes[6], CN* m, float* min1, float* min2, float* max1, float* max2);
// Choice texts of the two work-offset slots ("None|name|...").
void mach_origine_choices(const ETAT* e, int* count1, std::string* text1, int* choice1,
                          int* count2, std::string* text2, int* choice2);
