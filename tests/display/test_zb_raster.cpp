// The polygon fill against a plain row-by-row rasteriser written here: for
// every row the first left-hand and right-hand edges that hold it, the
// sides by division, the span truncated and its steps divided. The fill
// must give the same bits in both planes, whatever shortcuts it takes.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "base/gr_color.h"
#include "display/zb_image.h"
#include "toolkit/gr_draw.h"

namespace {

// Random polygons go through the production fill and through a slow reference fill, and the
// resulting planes are compared after each polygon. ref_spans reduces a polygon to one span per
// row; ref_shaded and ref_hidden walk those spans with their own depth test and colour choice. The
// planes keep their contents between polygons, so both sides must start equal and later polygons
// meet the depths left by earlier ones. Regrouping the float arithmetic can change the last bit
// and break the match.
constexpr int W = 64, H = 48;

// Converting a NaN or an out-of-range float to int is undefined in C++, so NaN becomes 0 and the
// rest saturates. 2147483648.0f is exactly 2^31, one above INT_MAX, hence the >=.
int ref_trunc(float v) {
  if (v != v) return 0;
  if (v >= 2147483648.0f) return INT_MAX;
  if (v <= -2147483648.0f) return INT_MIN;
  return static_cast<int>(v);
}

// A span covers count + 1 pixels, from first in steps of dir, so count 0 is one pixel. ymin and
// ymax belong to the whole polygon, already clamped to the image.
struct RefSpan {
  int row, first, count, dir, lw, rw;
  float z, zstep, s, sstep, ymin, ymax;
};

// Every row's span of the polygon, as a plain loop finds it.
std::vector<RefSpan> ref_spans(int n, const float (*v)[4], bool widths) {
  std::vector<RefSpan> out;
  float xmin = v[0][0], xmax = v[0][0], ymin = v[0][1], ymax = v[0][1];
  for (int k = 0; k < n; k++) {
    if (!std::isfinite(v[k][0]) || !std::isfinite(v[k][1])) return out;
    xmin = std::min(xmin, v[k][0]), xmax = std::max(xmax, v[k][0]);
    ymin = std::min(ymin, v[k][1]), ymax = std::max(ymax, v[k][1]);
  }
  if (xmax < 0 || ymax < 0 || xmin >= W || ymin >= H) return out;
  // After this clamp the image border acts as the polygon's end: one running off the top has ymin
  // 0, so ref_hidden treats rows 0 and 1 as rim.
  ymin = std::max(ymin, 0.0f);
  ymax = std::min(ymax, static_cast<float>(H - 1));
  for (int row = ref_trunc(ymin); row <= ref_trunc(ymax); row++) {
    const float fr = static_cast<float>(row);
    int kl = -1, kr = -1;
    for (int k = 0; k < n; k++) {
      const float* a = v[k];
      const float* b = v[(k + 1) % n];
      if (std::fabs(b[1] - a[1]) < 0.00001f) continue;
      // The range is half open, so a row through a shared vertex is not held twice: an edge from y
      // 2 to y 5 holds rows 2, 3 and 4.
      if (kl < 0 && a[1] <= fr && fr < b[1]) kl = k;
      if (kr < 0 && b[1] <= fr && fr < a[1]) kr = k;
    }
    if (kl < 0 || kr < 0) continue;
    float side[2][3];
    int width[2];
    for (int i = 0; i < 2; i++) {
      const float* a = v[i ? kr : kl];
      const float* b = v[((i ? kr : kl) + 1) % n];
      const float dy = b[1] - a[1], dx = b[0] - a[0];
      const float t = (fr - a[1]) / dy;
      side[i][0] = a[0] + t * dx;
      side[i][1] = a[2] + t * (b[2] - a[2]);
      side[i][2] = a[3] + t * (b[3] - a[3]);
      // The sideways run per row, truncated: an edge moving 10 across over 4 rows gives 2.
      width[i] = widths ? ref_trunc(std::fabs(dx / dy)) : 0;
    }
    const float ax = side[0][0], bx = side[1][0];
    int ia, ib, dir;
    // Both directions choose the same pixels: sides 2.3 and 5.7 give 3 to 5, sides 5.7 and 2.3
    // give 5 down to 3. Sides 2.3 and 2.8 hold no pixel and the row is dropped.
    if (ax < bx) {
      ia = ref_trunc(ax + 1), ib = ref_trunc(bx), dir = 1;
      if (ib < ia) continue;
    } else {
      ia = ref_trunc(ax), ib = ref_trunc(bx + 1), dir = -1;
      if (ib > ia) continue;
    }
    // This must come before the clamps, which would turn a span wholly outside into a border
    // pixel.
    if (std::max(ia, ib) < 0 || std::min(ia, ib) > W - 1) continue;
    ia = std::clamp(ia, 0, W - 1);
    ib = std::clamp(ib, 0, W - 1);
    if (!(std::fabs(bx - ax) >= 0.00001f)) continue;
    const float wx = bx - ax;
    const float dzx = (side[1][1] - side[0][1]) / wx, dsx = (side[1][2] - side[0][2]) / wx;
    // Offsets run from the unclamped side, so a span cut at the border starts with the depth
    // interpolated there.
    const float fa = static_cast<float>(ia) - ax, fb = static_cast<float>(ib) - ax;
    RefSpan sp{row, ia, std::abs(ib - ia), dir, width[0], width[1], 0, 0, 0, 0, ymin, ymax};
    sp.z = side[0][1] + fa * dzx;
    sp.s = side[0][2] + fa * dsx;
    if (sp.count) {
      const float c = static_cast<float>(sp.count);
      // The step comes from the rounded end values; using the slope dzx directly could differ in
      // the last bits.
      sp.zstep = (side[0][1] + fb * dzx - sp.z) / c;
      sp.sstep = (side[0][2] + fb * dsx - sp.s) / c;
    }
    out.push_back(sp);
  }
  return out;
}

void ref_shaded(int n, const float (*v)[4], int colour, float* depth, uint16_t* index) {
  const COLORRAMP* ramp = tk_color_rec(colour);
  const float base = static_cast<float>(ramp->first), range = static_cast<float>(ramp->nshades - 1);
  for (const RefSpan& sp : ref_spans(n, v, false)) {
    float z = sp.z, s = sp.s;
    // Depth and shade are summed pixel by pixel, also across hidden pixels, so rounding
    // accumulates; first + i * step would not give the same bits.
    for (int i = 0, x = sp.first; i <= sp.count; i++, x += sp.dir, z += sp.zstep, s += sp.sstep) {
      const size_t k = static_cast<size_t>(sp.row) * W + static_cast<size_t>(x);
      if (!(z > depth[k])) continue;
      depth[k] = z;
      const float e = base + range * std::clamp(s, 0.0f, 1.0f);
      // std::clamp lets a NaN shade through, and e == e is false only for NaN, which then gets
      // index 0.
      index[k] = static_cast<uint16_t>(e == e ? static_cast<int>(e) : 0);
    }
  }
}

// Outline pixels take the ramp's last shade and win at equal depth; inside pixels take the
// background colour and must be strictly nearer.
void ref_hidden(int n, const float (*v)[4], int colour, int background, float* depth, uint16_t* index) {
  const COLORRAMP* ramp = tk_color_rec(colour);
  const uint16_t edge = static_cast<uint16_t>(ramp->first + ramp->nshades - 1);
  const uint16_t inside = static_cast<uint16_t>(zb_colour_base(background));
  for (const RefSpan& sp : ref_spans(n, v, true)) {
    const float fr = static_cast<float>(sp.row);
    const bool rim = fr <= sp.ymin + 1 || fr >= sp.ymax - 1;
    float z = sp.z;
    for (int i = 0, x = sp.first; i <= sp.count; i++, x += sp.dir, z += sp.zstep) {
      const size_t k = static_cast<size_t>(sp.row) * W + static_cast<size_t>(x);
      // With count 10, lw 2 and rw 0, steps 0, 1, 2 and 10 are edge pixels.
      const bool on_edge = (i == 0 && sp.count > 0) || i == sp.count || rim || i <= sp.lw ||
                           sp.count - i <= sp.rw;
      if (on_edge ? !(z >= depth[k]) : !(z > depth[k])) continue;
      depth[k] = z;
      index[k] = on_edge ? edge : inside;
    }
  }
}

// Convex polygons of 3 to 6 vertices in either turning sense: on the image,
// across its borders, thin, with vertices on whole rows and columns, with
// horizontal and vertical edges, and some far beyond the image.
std::vector<std::vector<float>> polygons(unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> u(0, 1);
  std::vector<std::vector<float>> out;
  for (int p = 0; p < 1500; p++) {
    // The cycles of 4 and 7 share no factor, so every vertex count meets every kind within 28
    // polygons.
    const int n = 3 + p % 4, kind = p % 7;
    float cx = -10 + 84 * u(rng), cy = -10 + 68 * u(rng);
    float rx = 0.3f + 20 * u(rng), ry = kind == 1 ? 0.05f + u(rng) : 0.3f + 16 * u(rng);
    if (kind == 5) rx = ry = 3e8f + 1e9f * u(rng);  // beyond the ints of a side
    if (kind == 6) rx *= 1e5f;
    const float a0 = 6.2831853f * u(rng), sense = p % 2 ? 1.0f : -1.0f;
    std::vector<float> v;
    for (int k = 0; k < n; k++) {
      const float a = a0 + sense * 6.2831853f * static_cast<float>(k) / static_cast<float>(n);
      float x = cx + rx * std::cos(a), y = cy + ry * std::sin(a);
      if (kind == 2) x = std::round(x), y = std::round(y);
      // v[1] is the first vertex's y, already stored when k is 1.
      if (kind == 3 && k == 1) y = v[1];  // a horizontal edge
      if (kind == 4) x = std::round(x * 2) / 2, y = std::round(y * 2) / 2;
      // Shades run from -0.2 to 1.2 to reach both ends of the clamp.
      v.insert(v.end(), {x, y, -20 + 40 * u(rng), -0.2f + 1.4f * u(rng)});
    }
    out.push_back(v);
  }
  return out;
}

struct ZbRaster : ::testing::Test {
  int orange = -1;
  // Members initialise in declaration order, so depth must stay ahead of ref_depth, which copies
  // it.
  std::vector<float> depth = std::vector<float>(W * H, ZB_DEPTH_FAR), ref_depth = depth;
  std::vector<uint16_t> index = std::vector<uint16_t>(W * H, 0), ref_index = index;
  void SetUp() override {
    gr_color_init();
    gr_draw_reset();
    orange = gr_color_alloc("orange", 25);
  }
  void TearDown() override { gr_color_init(); }
  // Both planes bit for bit, with the first pixel that differs.
  void expect_same(int p) {
    int bad = -1;
    for (int i = 0; i < W * H && bad < 0; i++)
      if (std::memcmp(&depth[i], &ref_depth[i], sizeof(float)) != 0 || index[i] != ref_index[i]) bad = i;
    // ASSERT_EQ returns only from this helper; the calling loop goes on to the next polygon.
    ASSERT_EQ(bad, -1) << "polygon " << p << " pixel " << bad % W << "," << bad / W;
  }
};

TEST_F(ZbRaster, ShadedFillGivesThePlainRowByRowBits) {
  int painted = 0;
  const auto polys = polygons(7);
  for (size_t p = 0; p < polys.size(); p++) {
    // Each polygon is a flat list of x, y, depth and shade, viewed here as rows of four without
    // copying.
    const auto* v = reinterpret_cast<const float(*)[4]>(polys[p].data());
    const int n = static_cast<int>(polys[p].size() / 4);
    zb_polygon_shaded(n, v, orange, W, H, depth.data(), index.data());
    ref_shaded(n, v, orange, ref_depth.data(), ref_index.data());
    expect_same(static_cast<int>(p));
  }
  for (uint16_t e : index) painted += e != 0;
  EXPECT_GT(painted, W * H / 2);  // the polygons did reach the planes
}

TEST_F(ZbRaster, HiddenFillGivesThePlainRowByRowBits) {
  IMAGE img{};
  zb_image_new(-1, &img, W, H, 1, gr_white);
  zb_image_clear(&img, gr_white);
  // The reference starts from the cleared image's own planes, since the fixture's initial values
  // need not match them.
  std::copy(img.depth, img.depth + W * H, ref_depth.begin());
  std::copy(img.index, img.index + W * H, ref_index.begin());
  const auto polys = polygons(11);
  for (size_t p = 0; p < polys.size(); p++) {
    const auto* v = reinterpret_cast<const float(*)[4]>(polys[p].data());
    const int n = static_cast<int>(polys[p].size() / 4);
    zb_polygon_hidden(&img, n, v, orange, gr_white);
    ref_hidden(n, v, orange, gr_white, ref_depth.data(), ref_index.data());
    std::copy(img.depth, img.depth + W * H, depth.begin());
    std::copy(img.index, img.index + W * H, index.begin());
    expect_same(static_cast<int>(p));
  }
  // orange was allocated with 25 shades, so its last index is the base plus 24.
  const uint16_t edge = static_cast<uint16_t>(zb_colour_base(orange) + 24);
  EXPECT_GT(std::count(index.begin(), index.end(), edge), W * H / 10);
  zb_image_free(&img);
}

}  // namespace
