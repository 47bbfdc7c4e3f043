// Hand-made IGES texts for the reader's tests: entities added one by one
// with their parameters, written as Start, Global, Directory, Parameter and
// Terminate records in 80 columns with the chosen line end; the records can
// be edited before they are joined, to make broken files.
#pragma once
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace iges_make {

inline std::string h(const std::string& s) { return std::to_string(s.size()) + "H" + s; }

inline std::string num(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.17g", v);
  std::string s = buf;
  if (s.find_first_of(".eE") == std::string::npos) s += ".";
  return s;
}

// Parameters joined by commas.
inline std::string join(const std::vector<double>& v) {
  std::string s;
  for (size_t i = 0; i < v.size(); i++) s += (i ? "," : "") + num(v[i]);
  return s;
}

struct Entry {
  int type, form, level, matrix, blank, sub;
  std::string params;  // after the type, without the record delimiter
  int param_override = 0, count_override = -1;
};

struct File {
  std::vector<std::string> start{"korvel test model"};
  std::string global;
  std::vector<Entry> entries;
  char pd = ',', rd = ';';

  // Millimetre (unit 2) or inch (unit 1) global section like CAD systems write it.
  void units(int unit) {
    std::string name = unit == 1 ? "4HINCH" : "2HMM";
    global = "1H,,1H;,6Hkorvel,10Hpart01.igs,13Hkorvel 2026.1,9Hgenerator,32,38,6,308,15,6Hpart01,1.," +
             std::to_string(unit) + "," + name + ",1,0.2,15H20261216.101500,0.001,500.,8Hmachinst,7Hworkshp,11,0,15H20261216.101500;";
  }
  File() { units(2); }

  // Adds an entry; its directory sequence number.
  int add(int type, const std::string& params, int form = 0, int sub = 0, int matrix = 0, int level = 0,
          int blank = 0) {
    entries.push_back({type, form, level, matrix, blank, sub, params});
    return (int)entries.size() * 2 - 1;
  }
  int point(double x, double y, double z, int sub = 0) { return add(116, join({x, y, z}), 0, sub); }
  int line(const double a[3], const double b[3], int sub = 0, int matrix = 0) {
    return add(110, join({a[0], a[1], a[2], b[0], b[1], b[2]}), 0, sub, matrix);
  }
  int line(double x0, double y0, double z0, double x1, double y1, double z1, int sub = 0) {
    return add(110, join({x0, y0, z0, x1, y1, z1}), 0, sub);
  }
  int matrix(const std::vector<double>& m12) { return add(124, join(m12), 0, 0); }
  int group(int type, const std::vector<int>& members, int form = 0, int sub = 0) {
    std::string s = std::to_string(members.size());
    for (int m : members) s += "," + std::to_string(m);
    return add(type, s, form, sub);
  }
  // A rational B-spline curve (126) of control records x, y, z, w.
  int bspline(int degree, const std::vector<double>& knots, const std::vector<double>& xyzw, int sub = 0,
              int form = 0) {
    int n = (int)xyzw.size() / 4;
    std::vector<double> v = {(double)(n - 1), (double)degree, 0, 0, 1, 0};
    v.insert(v.end(), knots.begin(), knots.end());
    for (int i = 0; i < n; i++) v.push_back(xyzw[4 * i + 3]);
    for (int i = 0; i < n; i++)
      for (int k = 0; k < 3; k++) v.push_back(xyzw[4 * i + k]);
    v.push_back(knots[(size_t)degree]);
    v.push_back(knots[knots.size() - 1 - (size_t)degree]);
    v.push_back(0), v.push_back(0), v.push_back(1);
    return add(126, join(v), form, sub);
  }
  // A B-spline surface (128); control records x, y, z, w with u fastest.
  int bsurf(int pu, int pv, const std::vector<double>& ku, const std::vector<double>& kv,
            const std::vector<double>& xyzw, int sub = 0) {
    int nu = (int)ku.size() - pu - 1, nv = (int)kv.size() - pv - 1;
    std::vector<double> v = {(double)(nu - 1), (double)(nv - 1), (double)pu, (double)pv, 0, 0, 1, 0, 0};
    v.insert(v.end(), ku.begin(), ku.end());
    v.insert(v.end(), kv.begin(), kv.end());
    for (int i = 0; i < nu * nv; i++) v.push_back(xyzw[4 * i + 3]);
    for (int i = 0; i < nu * nv; i++)
      for (int k = 0; k < 3; k++) v.push_back(xyzw[4 * i + k]);
    v.push_back(ku[(size_t)pu]), v.push_back(ku[ku.size() - 1 - (size_t)pu]);
    v.push_back(kv[(size_t)pv]), v.push_back(kv[kv.size() - 1 - (size_t)pv]);
    return add(128, join(v), 0, sub);
  }

  static std::string field(long v) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "%8ld", v);
    return buf;
  }
  static std::string rec(const std::string& data, char letter, int seq, size_t width = 72) {
    std::string s = data.substr(0, width);
    s.resize(width, ' ');
    char tail[16];
    std::snprintf(tail, sizeof tail, "%c%7d", letter, seq);
    return s + tail;
  }

  std::vector<std::string> records() const {
    std::vector<std::string> out;
    int s = 0;
    for (const std::string& l : start) out.push_back(rec(l, 'S', ++s));
    int g = 0;
    for (size_t i = 0; i < global.size() || i == 0; i += 72) out.push_back(rec(global.substr(i, 72), 'G', ++g));
    // Parameter lines: tokens packed into 64 columns, then the entry's D pointer.
    std::vector<std::string> plines;
    std::vector<int> first(entries.size()), count(entries.size());
    for (size_t e = 0; e < entries.size(); e++) {
      std::string text = std::to_string(entries[e].type) + pd + entries[e].params + rd;
      if (entries[e].params.empty()) text = std::to_string(entries[e].type) + rd;
      first[e] = (int)plines.size() + 1;
      std::string line;
      size_t i = 0;
      while (i < text.size()) {
        size_t j = text.find_first_of(std::string(1, pd) + rd, i);
        j = j == std::string::npos ? text.size() : j + 1;
        std::string tok = text.substr(i, j - i);
        // A token longer than a line (a long string) is cut across lines.
        while (line.size() + tok.size() > 64) {
          if (line.empty()) {
            line = tok.substr(0, 64);
            tok = tok.substr(64);
          }
          std::string l = line;
          l.resize(64, ' ');
          plines.push_back(l + field(e * 2 + 1).substr(1) );
          line.clear();
        }
        line += tok;
        i = j;
      }
      if (!line.empty()) {
        line.resize(64, ' ');
        plines.push_back(line + field(e * 2 + 1).substr(1));
      }
      count[e] = (int)plines.size() + 1 - first[e];
    }
    for (size_t e = 0; e < entries.size(); e++) {
      const Entry& en = entries[e];
      int pptr = en.param_override ? en.param_override : first[e];
      int pcount = en.count_override >= 0 ? en.count_override : count[e];
      char status[16];
      std::snprintf(status, sizeof status, "%02d%02d0000", en.blank, en.sub);
      std::string r1 = field(en.type) + field(pptr) + field(0) + field(1) + field(en.level) + field(0) +
                       field(en.matrix) + field(0) + status;
      std::string r2 = field(en.type) + field(0) + field(0) + field(pcount) + field(en.form) + field(0) +
                       field(0) + field(0) + field(0);
      out.push_back(rec(r1, 'D', (int)e * 2 + 1));
      out.push_back(rec(r2, 'D', (int)e * 2 + 2));
    }
    for (size_t i = 0; i < plines.size(); i++) out.push_back(rec(plines[i], 'P', (int)i + 1));
    char t[80];
    std::snprintf(t, sizeof t, "S%7dG%7dD%7dP%7d", s, g, (int)entries.size() * 2, (int)plines.size());
    out.push_back(rec(t, 'T', 1));
    return out;
  }

  static std::string joined(const std::vector<std::string>& r, const char* eol = "\n") {
    std::string s;
    for (const std::string& l : r) s += l + eol;
    return s;
  }
  std::string text(const char* eol = "\n") const { return joined(records(), eol); }
};

// Uniform clamped knots of n control points and degree p over 0..1.
inline std::vector<double> clamped(int n, int p) {
  std::vector<double> k;
  for (int i = 0; i <= p; i++) k.push_back(0);
  for (int i = 1; i < n - p; i++) k.push_back((double)i / (n - p));
  for (int i = 0; i <= p; i++) k.push_back(1);
  return k;
}
// Greville abscissae: control points there make the spline the identity map.
inline std::vector<double> greville(const std::vector<double>& k, int p) {
  std::vector<double> g;
  int n = (int)k.size() - p - 1;
  for (int i = 0; i < n; i++) {
    double s = 0;
    for (int j = 1; j <= p; j++) s += k[(size_t)(i + j)];
    g.push_back(s / p);
  }
  return g;
}
// The plane patch (x0 + sx u, y0 + sy v, z) as a bicubic surface of n x n poles.
inline int flat_patch(File& f, int n, double x0, double y0, double sx, double sy, double z, int sub = 1) {
  std::vector<double> k = clamped(n, 3), g = greville(k, 3), c;
  for (int j = 0; j < n; j++)
    for (int i = 0; i < n; i++) c.insert(c.end(), {x0 + sx * g[(size_t)i], y0 + sy * g[(size_t)j], z, 1.0});
  return f.bsurf(3, 3, k, k, c, sub);
}
// The circle of centre (cx, cy) and radius r in the plane z as a rational
// quadratic curve of 9 poles.
inline int circle_curve(File& f, double cx, double cy, double r, double z = 0, int sub = 1) {
  static const double xy[9][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}, {1, 0}};
  std::vector<double> c;
  for (int j = 0; j < 9; j++) c.insert(c.end(), {cx + r * xy[j][0], cy + r * xy[j][1], z, j % 2 ? std::sqrt(0.5) : 1.0});
  return f.bspline(2, {0, 0, 0, .25, .25, .5, .5, .75, .75, 1, 1, 1}, c, sub);
}
// A closed rectangle of four 126 lines (degree 1) joined by a composite.
inline int rect_curve(File& f, double u0, double v0, double u1, double v1, int sub = 1) {
  const double c[5][2] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}, {u0, v0}};
  std::vector<int> members;
  for (int k = 0; k < 4; k++)
    members.push_back(f.bspline(1, {0, 0, 1, 1}, {c[k][0], c[k][1], 0, 1, c[k + 1][0], c[k + 1][1], 0, 1}, sub));
  return f.group(102, members, 0, sub);
}
// A curve on a surface (142) of a parameter-space curve and/or a model one.
inline int on_surface(File& f, int surface, int uv, int model, int sub = 1) {
  return f.add(142, "1," + std::to_string(surface) + "," + std::to_string(uv) + "," + std::to_string(model) + ",1",
               0, sub);
}
// A trimmed surface (144): outer boundary and holes given as 142 entries.
inline int trimmed(File& f, int surface, int outer, const std::vector<int>& holes) {
  std::string s = std::to_string(surface) + "," + (outer ? "1" : "0") + "," + std::to_string(holes.size()) + "," +
                  std::to_string(outer);
  for (int hole : holes) s += "," + std::to_string(hole);
  return f.add(144, s);
}

}  // namespace iges_make
