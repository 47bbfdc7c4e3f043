// The model lines of the configuration file: every used slot with its model,
// placement, steps, collision flag, table, appearance and hidden entities.
#include <cstdio>
#include <cstring>
#include <string>

#include "base/fs.h"
#include "base/msg_hooks.h"
#include "base/msg_own.h"
#include "base/util_num.h"
#include "geometry/elem_facet.h"
#include "geometry/elem_stl.h"
#include "geometry/iges_read.h"
#include "geometry/model.h"
#include "geometry/model_epais.h"
#include "geometry/clfile_cadds.h"
#include "base/gr_color.h"
#include "base/ui_colours.h"

namespace {

// Fields of a line after its keyword, read in order; a field that is missing
// reads nothing and leaves the value.
struct Fields {
  const char* p;
  // One failed read turns ok off for good, and the later reads then do nothing. A caller can
  // therefore read all its fields in a row, each with a default already set, and test ok once at
  // the end.
  bool ok = true;
  int i(int* v) {
    int used = 0;
    if (ok && util_scan_int(p, v, &used)) p += used;
    else ok = false;
    return ok;
  }
  int f(float* v) {
    int used = 0;
    if (ok && util_scan_float(p, v, &used)) p += used;
    else ok = false;
    return ok;
  }
  // The rest of the line, trimmed: a path or a name may hold blanks.
  std::string rest() const {
    // Starts where the last successful number ended and does not look at ok, so callers test ok
    // before they use the text.
    const char* a = p;
    while (*a == ' ' || *a == '\t') a++;
    const char* b = a + std::strlen(a);
    while (b > a && (b[-1] == ' ' || b[-1] == '\t' || b[-1] == '\r' || b[-1] == '\n')) b--;
    return std::string(a, b);
  }
};

// The comparison minds case and the keys carry their "=", which keeps BOITEm= apart from BOITEM=.
// out moves only on a match, so the same Fields can be tried against one key after another.
bool starts(const char* line, const char* key, Fields* out) {
  size_t n = std::strlen(key);
  if (std::strncmp(line, key, n) != 0) return false;
  out->p = line + n;
  return true;
}

// The slot a line names, null for a number outside the table.
ELEMENT* slot_of(int s) { return s >= 0 && s < ELEM_SLOT_COUNT ? elem_slot(s) : nullptr; }

// The reader relies on the order of these lines: the model first, then its switched-off layers and
// selected frame, and SOLID= last, because that line makes the reader facet what the slot then
// holds.
void write_kind(FILE* f, int s, const ELEMENT* e) {
  const SOLID& so = e->solid;
  auto nolayers = [&]() {
    for (int l = 0; l < ELEM_LAYERS; l++)
      if (e->layers[l] < 0) std::fprintf(f, "NOLAYER= %d %d\n", s, l);
  };
  switch (e->kind) {
    case ELEM_BOX:
      std::fprintf(f, "BOITEm= %d %f %f %f\n", s, so.bounds_min[0], so.bounds_min[1], so.bounds_min[2]);
      std::fprintf(f, "BOITEM= %d %f %f %f\n", s, so.bounds_max[0], so.bounds_max[1], so.bounds_max[2]);
      break;
    case ELEM_TUBE: {
      int a = e->axis >= 1 && e->axis <= 3 ? e->axis - 1 : 2;
      std::fprintf(f, "TUBE= %d %f %f %f %f %d\n", s, e->diameters[0], e->diameters[1],
                   so.bounds_min[a], so.bounds_max[a], e->axis);
      break;
    }
    case ELEM_BAR: {
      int a = e->axis >= 1 && e->axis <= 3 ? e->axis - 1 : 2;
      // A Y bar is extruded along -Y (its section turned about X): the
      // range that builds it again is its extent along Y turned round.
      float from = so.bounds_min[a], to = so.bounds_max[a];
      // A Y bar between 10 and 40 is written as -40 and -10.
      if (e->axis == 2) from = -so.bounds_max[a], to = -so.bounds_min[a];
      std::fprintf(f, "BARRE= %d %f %f %d %s\n", s, from, to, e->axis, e->file_name);
      break;
    }
    case ELEM_IGES:
      std::fprintf(f, "IGES= %d %s\n", s, e->file_name);
      nolayers();
      break;
    case ELEM_STL_ASCII: std::fprintf(f, "STLA= %d %s\n", s, e->file_name); break;
    case ELEM_STL_BINARY: std::fprintf(f, "STLB= %d %s\n", s, e->file_name); break;
    case ELEM_REVOLUTION: std::fprintf(f, "REV= %d %s\n", s, e->file_name); break;
    // The return skips SOLID=, so the reader does not call model_finish itself for a stock file.
    case ELEM_STOCK_FILE: std::fprintf(f, "USINAME= %d %s\n", s, e->file_name); return;
    case ELEM_CADDS:
      std::fprintf(f, "CADDS= %d %s\n", s, e->file_name);
      nolayers();
      std::fprintf(f, "CPL= %d %d\n", s, e->frame_selected);
      break;
    default: return;
  }
  std::fprintf(f, "SOLID= %d\n", s);
}

// Up to six hidden entities go on a line, the unused places filled with 0 and n telling how many
// count. Eight hidden entities 0 to 7 give "6 0 1 2 3 4 5" and then "2 6 7 0 0 0 0" after the slot
// number.
void write_hidden(FILE* f, int s, const ELEMENT* e) {
  int idx[6], n = 0;
  auto flush = [&]() {
    std::fprintf(f, "VISELEM= %d %d", s, n);
    for (int k = 0; k < 6; k++) std::fprintf(f, " %d", k < n ? idx[k] : 0);
    std::fprintf(f, "\n");
    n = 0;
  };
  for (int32_t i = 0; i < e->entity_count; i++) {
    if (e->entities[i].visible) continue;
    idx[n++] = i;
    if (n == 6) flush();
  }
  if (n) flush();
}

}  // namespace

void model_session_write(FILE* f) {
  std::fprintf(f, "EPAISm= %f %f %f\n", model_epais[0], model_epais[1], model_epais[2]);
  std::fprintf(f, "EPAISM= %f %f %f\n", model_epais[3], model_epais[4], model_epais[5]);
  std::fprintf(f, "MODEL= %d\n", elem_set_current(-2));
  for (int s = 0; s < ELEM_SLOT_COUNT - 1; s++) {
    const ELEMENT* e = elem_slot(s);
    if (e->kind == ELEM_FREE) continue;
    // Must precede the kind line: the reader keeps this name and gives it to the box or tube that
    // follows.
    std::fprintf(f, "MODELNOM= %s\n", e->file_name);
    write_kind(f, s, e);
    // Follows the kind lines because reading it computes the placement, which depends on the frame
    // that CPL= selects.
    std::fprintf(f, "POSELEM= %d %f %f %f %f %f %f\n", s, e->position[0], e->position[1],
                 e->position[2], e->angles[0], e->angles[1], e->angles[2]);
    std::fprintf(f, "PASELEM= %d %f %f %f %f %f %f\n", s, e->steps[0], e->steps[1], e->steps[2],
                 e->steps[3], e->steps[4], e->steps[5]);
    std::fprintf(f, "ELEMENT= %d %d %d\n", s, e->collision, e->table);
    std::fprintf(f, "ASPELEM= %d %d\n", s, e->solid.display_mode);
    // model_finish gives the workpiece colour, so only another colour needs a line, and that line
    // must come after SOLID=. The colour is saved by name; an index with no colour record writes
    // nothing and comes back as the workpiece colour.
    if (e->solid.colour != (uint32_t)ui_colours.workpiece) {
      const COLORRAMP* c = tk_color_rec((int)e->solid.colour);
      if (c) std::fprintf(f, "COLELEM= %d %s\n", s, c->name);
    }
    if (e->kind == ELEM_IGES || e->kind == ELEM_CADDS) write_hidden(f, s, e);
  }
}

// Some models span lines. MODELNOM= leaves a name for the next box or tube, BOITEm= leaves the low
// corner in scratch[0] to scratch[2], and BOITEM= adds the high corner and builds. TUBE= and
// BARRE= write to scratch too, so neither may stand between the two box lines.
int model_session_read(const char* line, float scratch[6], char* name) {
  Fields in{line};
  int s = -1;
  auto set_name = [name](const std::string& v) {
    std::snprintf(name, ELEM_NAME_SIZE, "%s", v.c_str());
  };
  if (starts(line, "MODEL=", &in)) {
    if (in.i(&s) && s >= 0 && s < ELEM_SLOT_COUNT) elem_set_current(s);
    return 1;
  }
  struct FileLine {
    const char* key;
    int kind;
  } files[] = {{"IGES=", ELEM_IGES},         {"STLA=", ELEM_STL_ASCII},
               {"STLB=", ELEM_STL_BINARY},   {"REV=", ELEM_REVOLUTION},
               {"USINAME=", ELEM_STOCK_FILE}, {"CADDS=", ELEM_CADDS}};
  for (const FileLine& fl : files) {
    if (!starts(line, fl.key, &in)) continue;
    // A file model is known by its path. The pending name is dropped here, or a later box without
    // its own MODELNOM= would take it.
    name[0] = '\0';
    in.i(&s);
    ELEMENT* e = slot_of(s);
    std::string path = in.rest();
    if (!e || !in.ok) return 1;
    switch (fl.kind) {
      case ELEM_IGES: iges_read_file(path.c_str(), e); break;
      case ELEM_STL_ASCII:
      case ELEM_STL_BINARY: {
        // The line's flag is checked against the file: it is read as what
        // it is.
        int said = fl.kind == ELEM_STL_BINARY;
        FILE* probe = fs_fopen(path.c_str(), "rb");
        int binary = said;
        if (probe) {
          std::fclose(probe);
          binary = elem_stl_is_binary(path.c_str());
        }
        if (binary != said) {
          char text[700];
          std::snprintf(text, sizeof text, msg_own("geometry.stl_kind"), path.c_str(),
                        msg_own(said ? "geometry.stl_binary" : "geometry.stl_ascii"),
                        msg_own(binary ? "geometry.stl_binary" : "geometry.stl_ascii"));
          msg_status(text);
        }
        elem_scan_stl(path.c_str(), e, binary);
        break;
      }
      case ELEM_REVOLUTION: elem_read_rev(path.c_str(), e); break;
      case ELEM_STOCK_FILE: model_open_usiname(s, path.c_str()); break;
      default:
        if (clfile_cadds_modele(path.c_str(), e) != 0) elem_free(e);
        break;
    }
    return 1;
  }
  if (starts(line, "NOLAYER=", &in)) {
    int l = -1;
    in.i(&s);
    in.i(&l);
    ELEMENT* e = slot_of(s);
    // Only a layer whose value is not 0 can be switched off; -1 is the negative value that
    // write_kind turns back into NOLAYER=.
    if (e && in.ok && l >= 0 && l < ELEM_LAYERS && e->layers[l] != 0) e->layers[l] = -1;
    return 0;
  }
  if (starts(line, "CPL=", &in)) {
    int c = -1;
    in.i(&s);
    in.i(&c);
    ELEMENT* e = slot_of(s);
    // The frame is checked against the model already read: with three frames, 2 is kept and 3
    // becomes -1.
    if (e && in.ok) e->frame_selected = c >= 0 && c < e->frame_count ? c : -1;
    return 0;
  }
  if (starts(line, "SOLID=", &in)) {
    in.i(&s);
    if (ELEMENT* e = slot_of(s); e && in.ok) model_finish(e);
    return 0;
  }
  if (starts(line, "BOITEm=", &in)) {
    in.i(&s);
    // Only the corner is kept; the slot number that counts is the one on the BOITEM= line.
    for (int k = 0; k < 3; k++) in.f(&scratch[k]);
    return 1;
  }
  if (starts(line, "BOITEM=", &in)) {
    in.i(&s);
    for (int k = 3; k < 6; k++) in.f(&scratch[k]);
    ELEMENT* e = slot_of(s);
    if (e && in.ok) {
      // Without a pending name the box is called after its slot counted from 1: slot 0 gives
      // BOITE1.
      if (!name[0]) std::snprintf(name, ELEM_NAME_SIZE, "BOITE%d", s + 1);
      model_box(e, scratch, name);
    }
    name[0] = '\0';
    return 1;
  }
  if (starts(line, "MODELNOM=", &in)) {
    set_name(in.rest());
    return 0;
  }
  if (starts(line, "TUBE=", &in)) {
    int axis = 3;
    in.i(&s);
    for (int k = 0; k < 4; k++) in.f(&scratch[k]);
    in.i(&axis);
    ELEMENT* e = slot_of(s);
    if (e && in.ok) {
      if (!name[0]) std::snprintf(name, ELEM_NAME_SIZE, "TUBE%d", s + 1);
      model_tube(e, axis, scratch, name);
    }
    name[0] = '\0';
    return 1;
  }
  if (starts(line, "BARRE=", &in)) {
    int axis = 3;
    in.i(&s);
    in.f(&scratch[0]);
    in.f(&scratch[1]);
    in.i(&axis);
    std::string file = in.rest();
    ELEMENT* e = slot_of(s);
    if (e && in.ok) model_bar(e, axis, scratch, file.c_str());
    name[0] = '\0';
    return 1;
  }
  if (starts(line, "POSELEM=", &in)) {
    // Read into a local array first, so a line cut short changes neither position nor angles.
    float v[6];
    in.i(&s);
    for (float& x : v) in.f(&x);
    ELEMENT* e = slot_of(s);
    if (e && in.ok) {
      for (int k = 0; k < 3; k++) e->position[k] = v[k], e->angles[k] = v[k + 3];
      // The solid has its own placement; without this call it would stay where it was.
      model_placement(e, &e->solid);
    }
    return 1;
  }
  if (starts(line, "PASELEM=", &in)) {
    float v[6];
    in.i(&s);
    for (float& x : v) in.f(&x);
    ELEMENT* e = slot_of(s);
    if (e && in.ok)
      for (int k = 0; k < 6; k++) e->steps[k] = v[k];
    return 1;
  }
  if (starts(line, "ELEMENT=", &in)) {
    int c = 1, t = 0;
    in.i(&s);
    in.i(&c);
    in.i(&t);
    ELEMENT* e = slot_of(s);
    if (e && in.ok) e->collision = c, e->table = t;
    return 1;
  }
  if (starts(line, "ASPELEM=", &in)) {
    int m = -1;
    in.i(&s);
    in.i(&m);
    ELEMENT* e = slot_of(s);
    if (e && in.ok) e->solid.display_mode = m;
    return 1;
  }
  if (starts(line, "VISELEM=", &in)) {
    int n = 0, idx[6] = {0, 0, 0, 0, 0, 0};
    in.i(&s);
    in.i(&n);
    for (int& x : idx) in.i(&x);
    ELEMENT* e = slot_of(s);
    if (!e) return 0;
    // Only the first n indexes count, since the zeros after them are padding and would hide entity
    // 0. Indexes the model does not have are skipped.
    for (int k = 0; k < n && k < 6; k++)
      if (idx[k] >= 0 && idx[k] < e->entity_count) e->entities[idx[k]].visible = 0;
    return 0;
  }
  if (starts(line, "EPAISm=", &in)) {
    // Goes straight into the shared margins; values missing at the end of the line leave theirs
    // unchanged.
    for (int k = 0; k < 3; k++) in.f(&model_epais[k]);
    return 1;
  }
  if (starts(line, "EPAISM=", &in)) {
    for (int k = 3; k < 6; k++) in.f(&model_epais[k]);
    return 1;
  }
  if (starts(line, "COLELEM=", &in)) {
    in.i(&s);
    std::string colour = in.rest();
    ELEMENT* e = slot_of(s);
    if (e && in.ok && !colour.empty()) solid_set_colour(&e->solid, (uint32_t)tk_color_by_name(colour.c_str()));
    return 0;
  }
  return 0;
}
