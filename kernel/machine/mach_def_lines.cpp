// The line operations of the machine definition file: elements, frames,
// holders, links, collision pairs, directions and solids.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "base/msg.h"
#include "base/msg_own.h"
#include "base/util2_vec.h"
#include "base/util_num.h"
#include "base/util_path.h"
#include "base/util_text.h"
#include "kernel/lang/gram.h"
#include "kernel/machine/mach.h"
#include "kernel/machine/mach_tree.h"
#include "kernel/machine/mach_def.h"
#include "kernel/run/trait_path.h"
#include "kernel/lang/vocab.h"
#include "base/gr_color.h"
#include "base/util_mem.h"
#include "geometry/elem_facet.h"
#include "geometry/solid.h"

static MACH_SOLIDS solids = {nullptr, nullptr, nullptr, nullptr};

void mach_solids_register(const MACH_SOLIDS* s) {
  solids = s ? *s : MACH_SOLIDS{nullptr, nullptr, nullptr, nullptr};
}

namespace {

SOLID* mach_load(const char* path, int colour) { return solid_load(path, (uint32_t)colour); }

void mach_free(SOLID* s) {
  if (!s) return;
  solid_free(s);
  util_free(s);
}

void mach_place(SOLID* s, const float offset[3], const float rotation[9]) {
  for (int k = 0; k < 3; k++) s->local_offset[k] = offset[k];
  for (int k = 0; k < 9; k++) s->local_rotation[k] = rotation[k];
  solid_place(nullptr, nullptr, s);
}

void mach_display_mode(SOLID* s, int mode) { s->display_mode = mode; }

}  // namespace

void elem_solids_register() {
  static const MACH_SOLIDS ops = {mach_load, mach_free, mach_place, mach_display_mode};
  mach_solids_register(&ops);
}

void mach_axe_solid_free(AXE* a) {
  if (a->solid && solids.free) solids.free(a->solid);
  a->solid = nullptr;
}

static float next_float(const char* line, int* pos) {
  float v = 0;
  util_field_float(line, pos, &v);
  return v;
}

static int next_int(const char* line, int* pos) { return util_trunc_int(next_float(line, pos)); }

[[noreturn]] static void bad_direction() { msg_fatal(msg_text(6, 32)); }

static bool valid_elem(const CN* m, int i) { return i >= 0 && i < static_cast<int>(m->axes.size()); }

// Axis index (0..8) of a grammar word of code XCODE..WCODE, -1 for another
// word, -2 when the field is no grammar word at all.
static int axis_of_word(CN* m, const std::string& field) {
  if (field.empty()) return -2;
  MAJOR* w = gram_find_major(m, field.c_str());
  if (!w) return -2;
  if (w->code >= MAJOR_XCODE && w->code <= MAJOR_WCODE) return w->code - MAJOR_XCODE;
  return -1;
}

void mach_def_axisvals(const char* line, int* pos, CN* m, float values[9]) {
  std::string field;
  util_field_next(line, pos, field, 1);
  int axis = axis_of_word(m, field);
  if (axis < 0) return;
  values[axis] = next_float(line, pos);
}

// Unit vector of a direction word ("-X" .. "Z", by its first one or two
// characters); 0 when the field is no direction word.
static int dir_word(const std::string& f, float out[3]) {
  out[0] = out[1] = out[2] = 0;
  if (f.size() >= 2 && f[0] == '-' && (f[1] == 'X' || f[1] == 'Y' || f[1] == 'Z')) {
    out[f[1] - 'X'] = -1.0f;
    return 1;
  }
  if (!f.empty() && (f[0] == 'X' || f[0] == 'Y' || f[0] == 'Z')) {
    out[f[0] - 'X'] = 1.0f;
    return 1;
  }
  return 0;
}

// The field just read and two more number fields, normalised.
static void three_numbers(const std::string& first, const char* line, int* pos, float out[3]) {
  out[0] = 0;
  util_scan_float(first.c_str(), &out[0]);
  out[1] = next_float(line, pos);
  out[2] = next_float(line, pos);
  // A unit vector as the writer gives it stays as it is: normalised again it
  // could change in its last digit at every save.
  double len = std::sqrt((double)out[0] * out[0] + (double)out[1] * out[1] + (double)out[2] * out[2]);
  if (std::fabs(len - 1) <= 4e-7) return;
  if (util2_normalize(out, 0.0001f)) bad_direction();
}

void mach_def_dir(const char* line, int* pos, float out[3]) {
  std::string field;
  util_field_next(line, pos, field, 1);
  if (dir_word(field, out)) return;
  three_numbers(field, line, pos, out);
}

// Matrix row by row from its three columns.
static void from_columns(const float x[3], const float y[3], const float z[3], float m[9]) {
  for (int r = 0; r < 3; r++) {
    m[r * 3 + 0] = x[r];
    m[r * 3 + 1] = y[r];
    m[r * 3 + 2] = z[r];
  }
}

// c = d1 x d2 (normalised), d2' = c x d1: the columns d1, d2', c.
static void frame_of_two(const float d1[3], const float d2[3], float m[9]) {
  float c[3], b[3];
  util2_cross(d1, d2, c);
  if (util2_normalize(c, 0.0001f)) bad_direction();
  util2_cross(c, d1, b);
  // A second direction already square to the first is the frame's own axis
  // (as the writer gives it back): kept to the last digit.
  if (std::fabs(util2_dot(d1, d2)) <= 4e-7) std::memcpy(b, d2, sizeof b);
  from_columns(d1, b, c, m);
}

// Orientation of a frame: one of six words (the named axis of the element
// along the machine's +Z) or a vector and a direction.
static void frame_orientation(const char* line, int* pos, float m[9]) {
  std::string field;
  util_field_next(line, pos, field, 1);
  float x[3] = {1, 0, 0}, y[3] = {0, 1, 0}, z[3] = {0, 0, 1};
  auto set = [](float* v, float a, float b, float c) { v[0] = a; v[1] = b; v[2] = c; };
  bool neg = field.size() >= 2 && field[0] == '-';
  char w = neg ? field[1] : (field.empty() ? 0 : field[0]);
  if ((neg && (w == 'X' || w == 'Y' || w == 'Z')) || (!neg && (w == 'X' || w == 'Y' || w == 'Z'))) {
    if (w == 'Z' && neg) { set(y, 0, -1, 0); set(z, 0, 0, -1); }
    if (w == 'X' && !neg) { set(x, 0, 0, 1); set(y, 0, -1, 0); set(z, 1, 0, 0); }
    if (w == 'X' && neg) { set(x, 0, 0, -1); set(y, 0, 1, 0); set(z, 1, 0, 0); }
    if (w == 'Y' && !neg) { set(x, -1, 0, 0); set(y, 0, 0, 1); set(z, 0, 1, 0); }
    if (w == 'Y' && neg) { set(x, 1, 0, 0); set(y, 0, 0, -1); set(z, 0, 1, 0); }
    from_columns(x, y, z, m);
    return;
  }
  float a[3], d[3];
  three_numbers(field, line, pos, a);
  mach_def_dir(line, pos, d);
  frame_of_two(a, d, m);
}

int32_t mach_elem_by_name(const char* line, int* pos, CN* m) {
  std::string field;
  util_field_next(line, pos, field, 1);
  if (field.empty()) return -3;
  if (msg_keyword_is(field.c_str(), 6, 37)) return 0;
  if (msg_keyword_is(field.c_str(), 6, 42)) return -1;
  if (msg_keyword_is(field.c_str(), 6, 41)) return -2;
  // "@n" names element n itself: the writer's name for an element that no
  // axis word names (a fixed element, a holder, a second element of an axis).
  if (field.size() > 1 && field[0] == '@' && field.find_first_not_of("0123456789", 1) == std::string::npos &&
      field.size() < 10) {
    int n = std::atoi(field.c_str() + 1);
    return valid_elem(m, n) ? n : -3;
  }
  int axis = axis_of_word(m, field);
  if (axis < 0) return -3;
  for (int i = 0; i < static_cast<int>(m->axes.size()); i++)
    if (m->axes[i].axis == axis) return i;
  return -3;
}

void mach_def_frame(const char* line, int* pos, CN* m, int32_t* current, float offset[3], uint32_t flags) {
  int n = mach_axe_add(m, -1, nullptr);
  m->axes[n].flags = flags;
  *current = n;
  frame_orientation(line, pos, m->axes[n].world_matrix);
  mach_tree_changed();
  for (int k = 0; k < 3; k++) offset[k] = next_float(line, pos);
  mach_def_solid(m, &m->axes[n], line, pos);
}

void mach_def_axis(const char* line, int* pos, CN* m, int32_t* current, float offset[3], uint32_t flags) {
  int parent = valid_elem(m, *current) ? *current : -1;
  int n = mach_axe_add(m, parent, offset);
  AXE* a = &m->axes[n];
  a->flags = flags;
  if (flags & MACH_DEF_ROTARY) a->scale = 0.017453292f;
  *current = n;
  std::string field;
  util_field_next(line, pos, field, 1);
  int axis = axis_of_word(m, field);
  if (axis == -1) msg_fatal(msg_text(6, 30));
  a->axis = axis >= 0 ? axis : -1;
  mach_def_dir(line, pos, a->direction);
  mach_tree_changed();
  a->wrap = next_int(line, pos);
  for (int k = 0; k < 3; k++) offset[k] = next_float(line, pos);
  mach_def_solid(m, a, line, pos);
}

void mach_def_holder(const char* line, int* pos, CN* m, int32_t current, const float offset[3], uint32_t flags) {
  // Nothing hangs from a missing element: the frame line comes first.
  if (!valid_elem(m, current)) return;
  int n = -1;
  if (flags & (MACH_DEF_HEAD | MACH_DEF_TABLE)) {
    n = mach_axe_add(m, current, offset);
    m->axes[n].flags = flags;
    mach_tree_changed();
  }
  if (m->axes[current].links.empty()) return;
  int id = next_int(line, pos);
  ETAT* e = &m->etat;
  if (flags & MACH_DEF_HEAD) {
    try {
      e->tetes.emplace_back();
    } catch (const std::bad_alloc&) {
      msg_fatal(msg_text(6, 44));
    }
    TETE* t = &e->tetes.back();
    mach_tete_init(t);
    t->id = id;
    t->element = n;
  } else if (flags & MACH_DEF_TABLE) {
    try {
      e->tables.emplace_back();
    } catch (const std::bad_alloc&) {
      msg_fatal(msg_text(6, 45));
    }
    TABLE* t = &e->tables.back();
    mach_table_init(t);
    t->id = id;
    t->element = n;
  }
  float d1[3], d2[3];
  mach_def_dir(line, pos, d1);
  mach_def_dir(line, pos, d2);
  LIEN* l = &m->axes[current].links.back();
  frame_of_two(d1, d2, l->rotation);
  mach_tree_changed();
  if (flags & MACH_DEF_TABLE) {
    TABLE* t = &e->tables.back();
    std::memcpy(t->base_offset, l->offset, sizeof t->base_offset);
    std::memcpy(t->base_matrix, l->rotation, sizeof t->base_matrix);
  }
  if (n >= 0) mach_def_solid(m, &m->axes[n], line, pos);
}

void mach_def_link(const char* line, int* pos, CN* m, int32_t* current, float offset[3]) {
  int ref = mach_elem_by_name(line, pos, m);
  if (ref < 0) ref = 0;
  *current = valid_elem(m, ref) ? ref : -1;
  for (int k = 0; k < 3; k++) offset[k] = next_float(line, pos);
}

void mach_def_collision(const char* line, int* pos, CN* m) {
  int first = mach_elem_by_name(line, pos, m);
  if (!valid_elem(m, first)) return;
  for (;;) {
    int ref = mach_elem_by_name(line, pos, m);
    if (ref == -3 || (ref >= 0 && !valid_elem(m, ref))) return;
    mach_collision_add(&m->axes[first], ref);
  }
}

// A name field into a char[80]; a longer name is refused (it would name
// another file or colour) and the field left empty.
static int name_field(const char* line, int* pos, char* out, size_t size) {
  std::string field;
  util_field_next(line, pos, field, 1);
  if (field.size() >= size) {
    char text[1100];
    std::snprintf(text, sizeof text, msg_own("kernel.name_too_long"), field.c_str());
    msg_warning(text);
    out[0] = '\0';
    return -1;
  }
  std::memcpy(out, field.c_str(), field.size() + 1);
  return static_cast<int>(field.size());
}

int mach_def_solid(CN* m, AXE* a, const char* line, int* pos) {
  int len = name_field(line, pos, a->solid_file, sizeof a->solid_file);
  // A refused name leaves the element without a solid, so without the
  // solid's colour and placement too: what the writer gives back reads as
  // the same element.
  if (len <= 0) return 0;
  name_field(line, pos, a->colour, sizeof a->colour);
  for (int k = 0; k < 6; k++) a->placement[k] = next_float(line, pos);
  if (!solids.load) return 0;
  return mach_axe_solid(m, a);
}

int mach_axe_solid(CN* m, AXE* a) {
  if (!m || !a) return 0;
  if (!solids.load) {
    char text[1100];
    std::snprintf(text, sizeof text, msg_own("kernel.no_solid_module"), a->solid_file);
    msg_error(text);
    return 0;
  }
  mach_axe_solid_free(a);
  if (!a->solid_file[0]) return 0;
  std::string path;
  if (util_path_is_explicit(a->solid_file)) {
    path = a->solid_file;
  } else {
    char dir[TRAIT_PATH_SIZE] = "";
    if (m->simul) trait_chemin(m->simul, 6, dir);
    path = std::string(dir) + a->solid_file;
  }
  int colour = a->colour[0] ? tk_color_by_name(a->colour) : 0;
  SOLID* s = solids.load(path.c_str(), colour);
  if (!s) return 0;
  a->solid = s;
  float off[3] = {-a->placement[0], -a->placement[1], -a->placement[2]};
  float rot[9];
  util2_euler_deg(a->placement + 3, rot);
  if (solids.place) solids.place(s, off, rot);
  if ((a->flags & AXE_FRAME) && solids.display_mode) solids.display_mode(s, 0);
  return 1;
}
