#include "display/zb_batch.h"

#include <algorithm>
#include <atomic>
#include <thread>

#include "display/zb_image.h"

namespace {

int g_threads = 0;

// Under this many polygons, or this many rows a band, starting threads
// costs more than it saves.
constexpr size_t MIN_THREADED = 2048;
constexpr int MIN_BAND_ROWS = 16;
constexpr int MAX_THREADS = 8;
// Bands a thread: the threads take the next band as they finish one, so
// that a band crowded with polygons does not keep the others waiting.
constexpr int BANDS_A_THREAD = 4;

const float (*vertices_of(const ZB_BATCH& b, size_t i))[4] {
  return reinterpret_cast<const float(*)[4]>(b.verts.data() + b.first[i]);
}

void draw_one(const ZB_BATCH& b, size_t i, IMAGE* im, int background, int row0, int row1) {
  const auto* p = vertices_of(b, i);
  if (b.hidden[i])
    zb_polygon_hidden_rows(im, b.count[i], p, b.colour[i], background, row0, row1);
  else
    zb_polygon_shaded_rows(b.count[i], p, b.colour[i], im->w, im->h, row0, row1, im->depth, im->index);
}

// The first and last band that the polygon's rows reach, none when it lies
// above or below the image (a coordinate that is no number: every band,
// and the rasteriser refuses it).
bool bands_of(const ZB_BATCH& b, size_t i, int rows, int bands, int* k0, int* k1) {
  const auto* p = vertices_of(b, i);
  float lo = p[0][1], hi = p[0][1];
  for (int k = 1; k < b.count[i]; k++) {
    lo = std::min(lo, p[k][1]);
    hi = std::max(hi, p[k][1]);
  }
  if (!(lo == lo) || !(hi == hi)) return false;
  if (hi < 0 || lo >= static_cast<float>(rows * bands)) return false;
  *k0 = std::clamp(static_cast<int>(std::max(lo, 0.0f)) / rows, 0, bands - 1);
  *k1 = std::clamp(static_cast<int>(std::min(hi, static_cast<float>(rows * bands - 1))) / rows, 0, bands - 1);
  return true;
}

}  // namespace

void zb_batch_add(ZB_BATCH* b, int n, const float (*verts)[4], int colour, int hidden) {
  if (!b || n < 3 || !verts) return;
  b->first.push_back(b->verts.size());
  b->verts.insert(b->verts.end(), &verts[0][0], &verts[0][0] + 4 * n);
  b->count.push_back(n);
  b->colour.push_back(colour);
  b->hidden.push_back(hidden ? 1 : 0);
}

void zb_batch_threads(int n) { g_threads = std::max(0, n); }

void zb_batch_flush(ZB_BATCH* b, IMAGE* image, int background) {
  if (!b) return;
  const size_t n = b->count.size();
  if (image && image->depth && image->index && image->h > 0 && n) {
    int threads = g_threads ? g_threads : static_cast<int>(std::thread::hardware_concurrency());
    threads = std::clamp(threads, 1, MAX_THREADS);
    threads = std::min(threads, std::max(1, image->h / (MIN_BAND_ROWS * BANDS_A_THREAD)));
    if (n < MIN_THREADED) threads = 1;
    if (threads == 1) {
      for (size_t i = 0; i < n; i++) draw_one(*b, i, image, background, 0, image->h - 1);
    } else {
      // Each band's polygons in the batch's order; a polygon over two
      // bands is drawn in each on its own rows.
      const int bands = threads * BANDS_A_THREAD;
      const int rows = (image->h + bands - 1) / bands;
      std::vector<std::vector<uint32_t>> in(static_cast<size_t>(bands));
      for (size_t i = 0; i < n; i++) {
        int k0, k1;
        if (!bands_of(*b, i, rows, bands, &k0, &k1)) continue;
        for (int k = k0; k <= k1; k++) in[static_cast<size_t>(k)].push_back(static_cast<uint32_t>(i));
      }
      std::atomic<int> next{0};
      auto work = [&]() {
        for (int k; (k = next.fetch_add(1)) < bands;) {
          const int r0 = k * rows, r1 = std::min(image->h - 1, r0 + rows - 1);
          for (uint32_t i : in[static_cast<size_t>(k)]) draw_one(*b, i, image, background, r0, r1);
        }
      };
      std::vector<std::thread> pool;
      pool.reserve(static_cast<size_t>(threads - 1));
      for (int t = 1; t < threads; t++) pool.emplace_back(work);
      work();
      for (std::thread& th : pool) th.join();
    }
  }
  b->verts.clear();
  b->first.clear();
  b->count.clear();
  b->colour.clear();
  b->hidden.clear();
}
