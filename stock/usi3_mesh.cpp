/*
 * Settles the tolerances and derived data of mesh facets. Points go on the 0.001 grid first, then
 * a facet gets its plane and its bounding sphere from the stored coordinates, so both have to be
 * computed again once a vertex moves. Clipping stands apart: it works on plain coordinate arrays.
 */
#include "stock/usi3_mesh.h"

#include <cmath>

#include "base/util2_vec.h"

// A coordinate already on the grid stays where it is: 0.003 / 0.001 is
// 2.9999999999999996 in binary, which a bare truncation would move down.
void usi_snap_point(double p[3]) {
  for (int i = 0; i < 3; i++) {
    double q = p[i] * 1000.0;
    double r = std::nearbyint(q);
    p[i] = (std::fabs(q - r) < 1e-6 ? r : std::trunc(q)) / 1000.0;
  }
}

namespace {
void position(const USI3PNT* points, int32_t i, double out[3]) {
  out[0] = points[i].x;
  out[1] = points[i].y;
  out[2] = points[i].z;
}
int vertex_count(const USI3FCT* f) { return f->vertices[3] < 0 ? 3 : 4; }
}  // namespace

int usi_facet_plane(const USI3PNT* points, USI3FCT* f) {
  double p0[3], p1[3], p2[3], a[3], b[3], n[3];
  position(points, f->vertices[0], p0);
  position(points, f->vertices[1], p1);
  position(points, f->vertices[2], p2);
  util2_vsub_d(p0, p1, a);
  util2_vsub_d(p0, p2, b);
  util2_cross_d(a, b, n);
  if (util2_normalize_d(n, 1e-11)) return -1;
  // The stored normal is read before it is replaced, so the vertex order has no say in which way
  // the facet faces. A zero normal keeps the direction of the cross product.
  if (util2_dot_d(f->normal, n) < 0.0) util2_vscale_d(n, -1.0, n);
  util2_vcopy_d(n, f->normal);
  if (vertex_count(f) == 3) return 0;
  double p3[3], d[3];
  position(points, f->vertices[3], p3);
  util2_vsub_d(p0, p3, d);
  return std::fabs(util2_dot_d(n, d)) > 1e-8 ? 1 : 0;
}

void usi_facet_centre(const USI3PNT* points, USI3FCT* f) {
  int n = vertex_count(f);
  double c[3] = {0, 0, 0}, p[3];
  for (int k = 0; k < n; k++) {
    position(points, f->vertices[k], p);
    util2_vadd_d(c, p, c);
  }
  util2_vscale_d(c, 1.0 / n, f->centre);
  double r2 = 0.0;
  for (int k = 0; k < n; k++) {
    position(points, f->vertices[k], p);
    double dx = p[0] - f->centre[0], dy = p[1] - f->centre[1], dz = p[2] - f->centre[2];
    double d2 = dx * dx + dy * dy + dz * dz;
    if (d2 > r2) r2 = d2;
  }
  f->radius = std::sqrt(r2);
}

int usi3_clip_plane(int n, const double (*in)[3], const float (*nin)[3], double (*out)[3],
                    float (*nout)[3], int axis, int side, double value) {
  // A crossing can put the write ahead of the read, so the outputs must not overlap the inputs.
  if (n <= 0) return 0;
  auto inside = [&](const double* p) { return side * p[axis] <= side * value + 1e-8; };
  int m = 0;
  // The walk begins with the edge from the last point to the first, which closes the polygon.
  int prev = n - 1;
  bool prev_in = inside(in[prev]);
  for (int i = 0; i < n; i++) {
    bool cur_in = inside(in[i]);
    double d = in[i][axis] - in[prev][axis];
    if (cur_in != prev_in && std::fabs(d) > 1e-8) {
      // An edge going from 40 to 60 and cut at 50 gives t = 0.5, and the normal is blended with
      // the same t.
      double t = (value - in[prev][axis]) / d;
      for (int k = 0; k < 3; k++) {
        out[m][k] = in[prev][k] + t * (in[i][k] - in[prev][k]);
        nout[m][k] = static_cast<float>(nin[prev][k] + t * (nin[i][k] - nin[prev][k]));
      }
      util2_normalize(nout[m], 1e-4f);
      m++;
    }
    if (cur_in) {
      for (int k = 0; k < 3; k++) {
        out[m][k] = in[i][k];
        nout[m][k] = nin[i][k];
      }
      m++;
    }
    prev = i;
    prev_in = cur_in;
  }
  return m;
}
