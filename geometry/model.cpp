/*
 * Fills an element with a model, either a shape computed here (box, tube, bar over a section file)
 * or the contents of a model file. The shape builders empty the element and record its kind, table
 * and name before adding geometry, but they do not facet it. The IGES, STL and REV openers run
 * their reader and, on success, set the table and call model_finish, which trims and facets. The
 * table number comes from a process-wide hook and is 0 until model_hook_table has set one.
 * Placement is separate: it turns the element's angles, position and selected frame into the
 * solid's local transform.
 */
#include "geometry/model.h"

#include <cmath>
#include <cstring>

#include "base/fs.h"
#include "base/main_settings.h"
#include "base/msg.h"
#include "base/simul.h"
#include "base/util2_vec.h"
#include "base/ui_hooks.h"
#include "base/util_mem.h"
#include "geometry/elem_facet.h"
#include "geometry/elem_stl.h"
#include "geometry/ent_profil.h"
#include "geometry/iges_read.h"
#include "geometry/clfile_cadds.h"
#include "base/ui_colours.h"
#include "base/msg_hooks.h"

namespace {

int (*g_current_table)() = nullptr;

void set_table(ELEMENT* e) { e->table = g_current_table ? g_current_table() : 0; }

void copy_name(ELEMENT* e, const char* name) {
  std::snprintf(e->file_name, sizeof e->file_name, "%s", name ? name : "");
}

// A tabulated cylinder over the line from a to b, along dir from v0 to v1,
// as a face of the element.
void add_extrusion(ELEMENT* e, const double a[3], const double b[3], const double dir[3],
                   double v0, double v1) {
  auto* line = (ENT_LINE_BODY*)elem_ent_alloc(ENT_LINE, 1);
  auto* cyl = line ? (ENT_TABCYL_BODY*)elem_ent_alloc(ENT_TABCYL, 1) : nullptr;
  if (!cyl) {
    util_free(line);
    return;
  }
  util2_vcopy_d(a, line->start);
  util2_vcopy_d(b, line->end);
  cyl->curve_kind = ENT_LINE;
  cyl->curve = line;
  util2_vcopy_d(dir, cyl->direction);
  cyl->vmin = v0;
  cyl->vmax = v1;
  elem_add_face4(e, 0, 0, ENT_TABCYL, cyl);
}

}  // namespace

void model_hook_table(int (*current_table)()) { g_current_table = current_table; }

int model_finish(ELEMENT* e) {
  elem_trim(e);
  e->tolerance = main_tolerance[1];
  elem_facet(e, &e->solid, (uint32_t)ui_colours.workpiece);
  ui_recadrer(0, 0);
  return 0;
}

void model_box(ELEMENT* e, const float c[6], const char* name) {
  elem_free(e);
  e->kind = ELEM_BOX;
  set_table(e);
  copy_name(e, name);
  double x0 = c[0], y0 = c[1], z0 = c[2], x1 = c[3], y1 = c[4], z1 = c[5];
  const double Z[3] = {0, 0, 1}, Y[3] = {0, 1, 0};
  // The walls are drawn at z = 0 because the extrusion range z0..z1 supplies the height. With x0 <
  // x1 and y0 < y1, line direction cross extrusion direction points out of the box on all six
  // faces; that is why the bottom line runs from x1 to x0 and the top one from x0 to x1.
  const double sides[4][2][3] = {{{x0, y0, 0}, {x1, y0, 0}},
                                 {{x1, y0, 0}, {x1, y1, 0}},
                                 {{x1, y1, 0}, {x0, y1, 0}},
                                 {{x0, y1, 0}, {x0, y0, 0}}};
  for (const auto& s : sides) add_extrusion(e, s[0], s[1], Z, z0, z1);
  const double b0[3] = {x1, 0, z0}, b1[3] = {x0, 0, z0};
  add_extrusion(e, b0, b1, Y, y0, y1);
  const double t0[3] = {x0, 0, z1}, t1[3] = {x1, 0, z1};
  add_extrusion(e, t0, t1, Y, y0, y1);
}

void model_tube(ELEMENT* e, int axis, const float v[4], const char* name) {
  elem_free(e);
  e->kind = ELEM_TUBE;
  set_table(e);
  if (axis == 0) axis = 3;
  e->axis = axis;
  e->diameters[0] = v[0];
  e->diameters[1] = v[1];
  copy_name(e, name);
  ENTITE* ent = elem_add_entity(e, 0, 0, ENT_PROFILE);
  PROFIL* p = ent ? (PROFIL*)elem_ent_alloc(ENT_PROFILE, 1) : nullptr;
  if (!p) return;
  ent->body = p;
  p->axis = axis;
  float r1 = v[0] / 2.0f, r2 = v[1] / 2.0f, f = v[2], t = v[3];
  // Rows are radius, position along the axis and normal. Corners appear twice, once for the normal
  // of each side that meets there, so they stay sharp. Diameters 20 and 50 give radii 10 and 25
  // and all eight rows; with a zero inner diameter the last two, the bore, are left out.
  const float pts[8][4] = {{r1, f, 0, -1}, {r2, f, 0, -1}, {r2, f, 1, 0},  {r2, t, 1, 0},
                           {r2, t, 0, 1},  {r1, t, 0, 1},  {r1, t, -1, 0}, {r1, f, -1, 0}};
  int n = r1 > 0.0001f ? 8 : 6;
  for (int i = 0; i < n; i++) {
    PROFIL_POINT* q = ent_profil_add(p, (uint16_t)ui_colours.workpiece);
    if (!q) return;
    q->x = pts[i][0], q->y = pts[i][1], q->nx = pts[i][2], q->ny = pts[i][3];
  }
}

void model_bar(ELEMENT* e, int axis, const float range[2], const char* section_file) {
  elem_free(e);
  // Opened just to see that the section exists, so that a bad path is reported before a kind or
  // name is stored. The element is already empty by then.
  FILE* f = fs_fopen(section_file, "r");
  if (!f) {
    msg_status(msg_fmt_str(14, 2, section_file));
    return;
  }
  std::fclose(f);
  if (!elem_set_file_name(e, section_file)) return;
  e->kind = ELEM_BAR;
  set_table(e);
  // The axis the bar was built along, so that its BARRE= line builds it again.
  e->axis = axis == 1 || axis == 2 ? axis : 3;
  double R[9];
  util2_mident_d(R);
  double ax[3];
  if (axis == 1) {
    util2_axis_d(3, ax);
    util2_rotate_frame_d(ax, M_PI / 2, R);
    util2_axis_d(2, ax);
    util2_rotate_frame_d(ax, M_PI / 2, R);
  } else if (axis == 2) {
    util2_axis_d(1, ax);
    util2_rotate_frame_d(ax, M_PI / 2, R);
  }
  PROFIL prof = {0, 0, 0, nullptr};
  if (ent_profil_read(section_file, &prof, (uint16_t)ui_colours.workpiece) != 0) return;
  auto rot = [&R](double x, double y, double z, double out[3]) {
    double v[3] = {x, y, z};
    util2_mxv_d(R, v, out);
  };
  double dir[3];
  rot(0, 0, 1, dir);
  // Walls join consecutive points and nothing joins the last to the first: five points, the last
  // repeating the first, give four walls.
  for (int i = 1; i < prof.count; i++) {
    const PROFIL_POINT &a = prof.points[i - 1], &b = prof.points[i];
    if (std::hypot(b.x - a.x, b.y - a.y) < 0.0001) continue;
    double pa[3], pb[3];
    rot(a.x, a.y, 0, pa);
    rot(b.x, b.y, 0, pb);
    add_extrusion(e, pa, pb, dir, range[0], range[1]);
  }
  for (int cap = 0; cap < 2; cap++) {
    auto* plane = (ENT_PLANE_BODY*)elem_ent_alloc(ENT_PLANE, 1);
    if (!plane) break;
    rot(0, 0, cap ? range[1] : range[0], plane->origin);
    // Both caps use the same U and V, so the section's x and y serve unchanged as plane
    // coordinates; just the origin and the normal differ.
    rot(1, 0, 0, plane->U);
    rot(0, 1, 0, plane->V);
    rot(0, 0, cap ? 1 : -1, plane->normal);
    auto* poly = (ENT_POLYLINE_BODY*)elem_ent_alloc(ENT_POLYLINE, 1);
    double* pts = poly ? (double*)util_malloc((size_t)(prof.count > 0 ? prof.count : 1) * 3 * sizeof(double)) : nullptr;
    auto* loop = pts ? (ENT_LOOP_BODY*)elem_ent_alloc(ENT_LOOP, 1) : nullptr;
    auto* edge = loop ? (ENT_EDGE_BODY*)elem_ent_alloc(ENT_EDGE, 1) : nullptr;
    auto* face = edge ? (ENT_FACE_BODY*)elem_ent_alloc(ENT_FACE, 1) : nullptr;
    ENTITE* ent = face ? elem_add_entity(e, 0, 0, ENT_FACE) : nullptr;
    // An allocation is tried only if the one before it worked, so this one test covers the whole
    // chain. Nothing is linked together yet, hence the separate frees.
    if (!ent) {
      util_free(face);
      util_free(edge);
      util_free(loop);
      util_free(pts);
      util_free(poly);
      util_free(plane);
      break;
    }
    int n = 0;
    for (int i = 0; i < prof.count; i++) {
      const PROFIL_POINT& p = prof.points[i];
      // Compared with the last point kept, not the last one read, so a run of tiny steps is not
      // lost: from x = 0, 0.00006 is dropped but 0.00012 is kept.
      if (n > 0 && std::hypot(p.x - pts[3 * (n - 1)], p.y - pts[3 * (n - 1) + 1]) < 0.0001) continue;
      pts[3 * n] = p.x, pts[3 * n + 1] = p.y, pts[3 * n + 2] = 0;
      n++;
    }
    poly->count = n;
    poly->points = pts;
    edge->curve_kind = ENT_POLYLINE;
    edge->curve = poly;
    loop->edge_count = 1;
    loop->edges = edge;
    face->surface_kind = ENT_PLANE;
    face->trim_kind = ENT_FACE;
    face->surface = plane;
    face->loop_count = 1;
    face->loops = loop;
    ent->body = face;
  }
  util_free(prof.points);
}

void model_placement(const ELEMENT* e, SOLID* s) {
  float E[9];
  util2_euler_deg(e->angles, E);
  if (e->frame_selected >= 0 && e->frame_selected < e->frame_count && e->frames) {
    // The frame is applied first, then the element's own rotation and position. If E turns X onto
    // Y, O = (10, 0, 0) and position (5, 0, 0) give the offset (5, 10, 0).
    const CPL& c = e->frames[e->frame_selected];
    float o[3];
    util2_mxv(E, c.O, o);
    util2_vadd(o, e->position, s->local_offset);
    util2_mmul(E, c.R, s->local_rotation);
  } else {
    util2_mcopy(E, s->local_rotation);
    util2_vcopy(e->position, s->local_offset);
  }
}

void model_dir_path(char* buf) {
  SIMUL* rec = simul_get(-1);
  const char* dir = rec ? rec->MODEL : "";
  size_t n = std::strlen(dir);
  // buf must hold 256 bytes: a directory of up to 254 characters fits with the backslash and the
  // zero, and a longer one leaves just the backslash.
  if (n + 2 > 256) n = 0;  // no directory rather than a cut one
  std::memcpy(buf, dir, n);
  buf[n] = '\\';
  buf[n + 1] = '\0';
}

void model_open_iges(int slot, const char* path) {
  ELEMENT* e = elem_slot(slot);
  if (!e) return;
  if (iges_read_file(path, e) != 0) return;
  set_table(e);
  model_finish(e);
}

void model_open_stl(int slot, const char* path, int binary) {
  ELEMENT* e = elem_slot(slot);
  if (!e) return;
  if (elem_scan_stl(path, e, binary) != 0) return;
  set_table(e);
  model_finish(e);
}

// Returns 0 when done, 1 when there is no such slot, or else the reader's own code.
int model_open_rev(int slot, const char* path) {
  ELEMENT* e = elem_slot(slot);
  if (!e) return 1;
  int r = elem_read_rev(path, e);
  if (r != 0) return r;
  set_table(e);
  model_finish(e);
  return 0;
}

void model_open_usiname(int slot, const char* path) {
  ELEMENT* e = elem_slot(slot);
  if (!e) return;
  elem_free(e);
  if (!elem_set_file_name(e, path)) return;
  // The name and kind are all that is stored here: no geometry is read and model_finish is not
  // called.
  e->kind = ELEM_STOCK_FILE;
}

void model_open_cadds(int slot, const char* path) {
  ELEMENT* e = elem_slot(slot);
  if (!e) return;
  if (clfile_cadds_modele(path, e) != 0) elem_free(e);
}
