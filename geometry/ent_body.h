// Entities of an element's model and their bodies: the geometry of one
// point, curve, surface, face, profile or STL solid. All coordinates are
// doubles in the program's unit, angles in radians.
#pragma once
#include <cstdint>

// Entity kinds, one bit each.
enum : uint16_t {
  ENT_POINT = 1,
  ENT_LINE = 2,
  ENT_ARC = 4,
  ENT_BSPLINE = 8,
  ENT_POLYLINE = 16,
  ENT_BSURF = 32,
  ENT_TABCYL = 64,
  ENT_SURFREV = 128,
  ENT_RULED = 256,
  ENT_FACE = 512,
  ENT_LOOP = 1024,
  ENT_EDGE = 2048,
  ENT_GROUP = 4096,
  ENT_PLANE = 8192,
  ENT_PROFILE = 16384,
  ENT_STL = 32768,
};

struct ENTITE {
  uint16_t kind;
  uint16_t layer;
  uint16_t id;     // the entity's number in its file
  void* body;      // by kind; null when absent
  uint8_t visible; // 1 shown, 0 hidden
};

struct ENT_POINT_BODY {
  double p[3];
};
struct ENT_LINE_BODY {
  double start[3];
  double end[3];
};
// centre + cos t A + sin t B, t from start to end.
struct ENT_ARC_BODY {
  double centre[3];
  double A[3];
  double B[3];
  double start;
  double end;
};
struct ENT_BSPLINE_BODY {
  int32_t degree;
  int32_t knot_count;
  int32_t count;       // control points
  double t0, t1;
  double* knots;
  double* control;     // x, y, z, weight per point
};
struct ENT_POLYLINE_BODY {
  int32_t count;
  double* points;      // three per point
};
struct ENT_BSURF_BODY {
  int32_t degree_u, degree_v;
  int32_t knot_count_u, knot_count_v;
  int32_t nu, nv;
  double umin, umax, vmin, vmax;
  double* knots_u;
  double* knots_v;
  double* control;     // record i + j nu: x, y, z, weight
  double* work_a;
  double* work_b;
};
// curve(u) + v direction.
struct ENT_TABCYL_BODY {
  int32_t curve_kind;
  void* curve;
  double direction[3];
  double vmin, vmax;
};
struct ENT_SURFREV_BODY {
  int32_t curve_kind;
  void* curve;
  double axis_point[3];
  double axis[3];
  double start, end;
};
struct ENT_RULED_BODY {
  int32_t kind1;
  void* curve1;
  int32_t kind2;
  void* curve2;
  int32_t backwards;  // 1: curve 2 runs backwards
  double a, b;
};
struct ENT_EDGE_BODY {
  int32_t curve_kind;
  int32_t sense;      // 1 forward, -1 backward, 0 undecided
  double u_shift, v_shift;
  void* curve;        // in the surface's parameter plane
};
struct ENT_LOOP_BODY {
  int32_t edge_count;
  ENT_EDGE_BODY* edges;
};
struct ENT_FACE_BODY {
  int32_t surface_kind;
  int32_t trim_kind;  // 512 when the loops trim the surface
  void* surface;
  int32_t loop_count;
  ENT_LOOP_BODY* loops;
};
struct ENT_GROUP_BODY {
  int32_t count;
  int32_t* members;
};
// origin + u U + v V.
struct ENT_PLANE_BODY {
  double origin[3];
  double U[3];
  double V[3];
  double normal[3];
};
// An STL solid (member array null) or a subfigure instance of an IGES file.
struct ENT_STL_BODY {
  char* name;
  int32_t number;
  double x, y, z;
  int32_t count;
  int32_t* members;
};

// A closed 2-D outline: points 2k and 2k+1 are the ends of segment k and
// carry its unit normal.
struct PROFIL_POINT {
  float x;   // radius of a turned profile
  float y;   // position along the axis
  float nx, ny;
  int16_t colour;
};
struct PROFIL {
  int32_t axis;      // 1 X, 2 Y, 3 Z; 0 not turned
  int32_t count;
  int32_t capacity;
  PROFIL_POINT* points;
};
