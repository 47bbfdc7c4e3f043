// Closed triangle models for the rough and comparison tests and benchmarks:
// a cylinder, and blocks of columns on a rectilinear grid (a box, a box with
// pockets), written as ascii or binary STL files.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

struct TestTri {
  float n[3];
  float p[3][3];
};

inline TestTri test_tri(const double a[3], const double b[3], const double c[3]) {
  TestTri t;
  double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
  double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
  double l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  for (int k = 0; k < 3; k++) {
    t.n[k] = static_cast<float>(l > 0 ? n[k] / l : 0);
    t.p[0][k] = static_cast<float>(a[k]);
    t.p[1][k] = static_cast<float>(b[k]);
    t.p[2][k] = static_cast<float>(c[k]);
  }
  return t;
}

// The quadrilateral a b c d (counter-clockwise seen from outside) as two triangles.
inline void test_quad(std::vector<TestTri>& out, const double a[3], const double b[3],
                      const double c[3], const double d[3]) {
  out.push_back(test_tri(a, b, c));
  out.push_back(test_tri(a, c, d));
}

// A cylinder of radius r along z from z0 to z1 about (cx, cy), n sides; its
// volume is n/2 r^2 sin(2 pi / n) (z1 - z0).
inline std::vector<TestTri> test_cylinder(double cx, double cy, double r, double z0, double z1, int n) {
  std::vector<TestTri> out;
  const double pi = 3.14159265358979323846;
  for (int i = 0; i < n; i++) {
    double a0 = 2 * pi * i / n, a1 = 2 * pi * (i + 1) / n;
    double p0[3] = {cx + r * std::cos(a0), cy + r * std::sin(a0), z0};
    double p1[3] = {cx + r * std::cos(a1), cy + r * std::sin(a1), z0};
    double q0[3] = {p0[0], p0[1], z1}, q1[3] = {p1[0], p1[1], z1};
    double c0[3] = {cx, cy, z0}, c1[3] = {cx, cy, z1};
    out.push_back(test_tri(c0, p1, p0));
    out.push_back(test_tri(c1, q0, q1));
    test_quad(out, p0, p1, q1, q0);
  }
  return out;
}

// A block standing on z = floor over the grid of x breaks xs and y breaks
// ys, column (i, j) rising to top[j * (nx - 1) + i] (at or below floor: no
// column). Walls are split at every height used, so that every edge is met
// by an even number of triangles.
inline std::vector<TestTri> test_columns(const std::vector<double>& xs, const std::vector<double>& ys,
                                         const std::vector<double>& top, double floor) {
  std::vector<TestTri> out;
  const int nx = static_cast<int>(xs.size()) - 1, ny = static_cast<int>(ys.size()) - 1;
  auto h = [&](int i, int j) {
    if (i < 0 || j < 0 || i >= nx || j >= ny) return floor;
    return std::max(floor, top[j * nx + i]);
  };
  std::set<double> lv(top.begin(), top.end());
  lv.insert(floor);
  std::vector<double> levels(lv.begin(), lv.end());
  for (int j = 0; j < ny; j++)
    for (int i = 0; i < nx; i++) {
      double z = h(i, j);
      if (z <= floor) continue;
      double a[3] = {xs[i], ys[j], z}, b[3] = {xs[i + 1], ys[j], z}, c[3] = {xs[i + 1], ys[j + 1], z},
             d[3] = {xs[i], ys[j + 1], z};
      test_quad(out, a, b, c, d);
      double a0[3] = {xs[i], ys[j], floor}, b0[3] = {xs[i + 1], ys[j], floor},
             c0[3] = {xs[i + 1], ys[j + 1], floor}, d0[3] = {xs[i], ys[j + 1], floor};
      test_quad(out, a0, d0, c0, b0);
    }
  // Walls between column (i, j) and its neighbour across the line, in
  // pieces between consecutive levels, facing the lower side.
  auto wall = [&](const double p[2], const double q[2], double ha, double hb) {
    double lo = std::min(ha, hb), hi = std::max(ha, hb);
    for (size_t k = 0; k + 1 < levels.size(); k++) {
      double z0 = levels[k], z1 = levels[k + 1];
      if (z0 < lo || z1 > hi) continue;
      const double* s = ha > hb ? p : q;
      const double* t = ha > hb ? q : p;
      double a[3] = {s[0], s[1], z0}, b[3] = {t[0], t[1], z0}, c[3] = {t[0], t[1], z1}, d[3] = {s[0], s[1], z1};
      test_quad(out, a, b, c, d);
    }
  };
  for (int j = 0; j < ny; j++)
    for (int i = 0; i <= nx; i++) {
      double ha = h(i - 1, j), hb = h(i, j);
      if (ha == hb) continue;
      const double p[2] = {xs[i], ys[j + 1]}, q[2] = {xs[i], ys[j]};
      wall(p, q, ha, hb);
    }
  for (int j = 0; j <= ny; j++)
    for (int i = 0; i < nx; i++) {
      double ha = h(i, j - 1), hb = h(i, j);
      if (ha == hb) continue;
      const double p[2] = {xs[i], ys[j]}, q[2] = {xs[i + 1], ys[j]};
      wall(p, q, ha, hb);
    }
  return out;
}

inline std::vector<TestTri> test_box_tris(const double c[6]) {
  return test_columns({c[0], c[3]}, {c[1], c[4]}, {c[5]}, c[2]);
}

inline bool test_write_stl(const std::string& path, const std::vector<TestTri>& tris, bool binary) {
  FILE* f = std::fopen(path.c_str(), binary ? "wb" : "w");
  if (!f) return false;
  if (binary) {
    char header[80] = "test model";
    std::fwrite(header, 1, 80, f);
    uint32_t n = static_cast<uint32_t>(tris.size());
    std::fwrite(&n, 4, 1, f);
    std::vector<unsigned char> buf(tris.size() * 50);
    for (size_t i = 0; i < tris.size(); i++) {
      unsigned char* r = buf.data() + i * 50;
      std::memcpy(r, tris[i].n, 12);
      std::memcpy(r + 12, tris[i].p, 36);
      r[48] = r[49] = 0;
    }
    std::fwrite(buf.data(), 1, buf.size(), f);
  } else {
    std::fprintf(f, "solid test\n");
    for (const TestTri& t : tris) {
      std::fprintf(f, "facet normal %.9g %.9g %.9g\nouter loop\n", t.n[0], t.n[1], t.n[2]);
      for (const auto& p : t.p) std::fprintf(f, "vertex %.9g %.9g %.9g\n", p[0], p[1], p[2]);
      std::fprintf(f, "endloop\nendfacet\n");
    }
    std::fprintf(f, "endsolid test\n");
  }
  return std::fclose(f) == 0;
}

// An ASCII STL box from corner (x0, y0, z0) to (x1, y1, z1).
inline std::string test_stl_box(float x0, float y0, float z0, float x1, float y1, float z1) {
  float c[8][3];
  for (int i = 0; i < 8; i++) {
    c[i][0] = i & 1 ? x1 : x0;
    c[i][1] = i & 2 ? y1 : y0;
    c[i][2] = i & 4 ? z1 : z0;
  }
  static const int f[12][3] = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                               {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
  std::string s = "solid box\n";
  char line[200];
  for (const auto& t : f) {
    s += " facet normal 0 0 0\n  outer loop\n";
    for (int k : t) {
      std::snprintf(line, sizeof line, "   vertex %g %g %g\n", c[k][0], c[k][1], c[k][2]);
      s += line;
    }
    s += "  endloop\n endfacet\n";
  }
  return s + "endsolid box\n";
}
