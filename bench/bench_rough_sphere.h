// The million-triangle sphere of the rough benchmarks: 501 rings of 1000
// sectors, fans at the poles, radius 60, written once as a binary STL file.
#pragma once
#include <cmath>
#include <string>
#include <vector>

#include "tests/support/stl_write.h"

namespace bench_rough {

constexpr int RINGS = 501, SECTORS = 1000;   // 2 * SECTORS * (RINGS - 1) triangles
constexpr double RADIUS = 60.0;

inline std::vector<TestTri> sphere() {
  std::vector<TestTri> out;
  out.reserve(size_t(2) * SECTORS * (RINGS - 1));
  auto at = [](int i, int j, double p[3]) {
    double t = M_PI * i / RINGS, f = 2 * M_PI * (j % SECTORS) / SECTORS;
    p[0] = RADIUS * std::sin(t) * std::cos(f);
    p[1] = RADIUS * std::sin(t) * std::sin(f);
    p[2] = RADIUS * std::cos(t);
    if (i == 0 || i == RINGS) p[0] = p[1] = 0;
  };
  for (int i = 0; i < RINGS; i++)
    for (int j = 0; j < SECTORS; j++) {
      double a[3], b[3], c[3], d[3];
      at(i, j, a);
      at(i + 1, j, b);
      at(i + 1, j + 1, c);
      at(i, j + 1, d);
      if (i > 0) out.push_back(test_tri(a, b, d));
      if (i < RINGS - 1) out.push_back(test_tri(b, c, d));
    }
  return out;
}

}  // namespace bench_rough
