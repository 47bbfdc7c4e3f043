// The parameter-plane buffers of the trimmed tessellation.
#include "base/msg.h"
#include "base/sys_exit.h"
#include "base/util_mem.h"
#include "geometry/ent_tess.h"

// Keeps the (u, v) samples and the loop ranges of the face being cut. ent_cont_size starts a face
// by zeroing the counts and keeping the memory, and ent_uv_add then appends points and returns
// their indexes. The slices are cleared whenever the buffers are emptied.
ENT_BUFFERS ENT = {{0, 0, nullptr}, {0, 0, nullptr}};

void ent_uv_reset() {
  ENT = ENT_BUFFERS{{0, 0, nullptr}, {0, 0, nullptr}};
  ent_seg_slices_clear();
}

void ent_uv_free() {
  util_free(ENT.uv.uv);
  util_free(ENT.cont.loops);
  ent_uv_reset();
}

void ent_cont_size(int n) {
  ent_seg_slices_clear();
  ENT.uv.count = 0;
  ENT.cont.count = 0;
  if (n <= ENT.cont.cap) return;
  void* p = util_realloc(ENT.cont.loops, (size_t)n * sizeof(ENT_LOOP_RANGE));
  if (!p) {
    // The facets of this face would index loops that are not there.
    msg_trace(msg_text(16, 2));
    sys_exit(1);
  }
  ENT.cont.loops = (ENT_LOOP_RANGE*)p;
  ENT.cont.cap = n;
}

int ent_uv_add(const double p[2]) {
  if (ENT.uv.count >= ENT.uv.cap) {
    // The capacity is an int32_t, so it must still have room for 200 more.
    if (ENT.uv.cap > INT32_MAX - 200) {
      msg_trace(msg_text(16, 1));
      sys_exit(1);
    }
    int cap = ENT.uv.cap + 200;
    void* q = util_realloc(ENT.uv.uv, (size_t)cap * sizeof(double[2]));
    if (!q) {
      msg_trace(msg_text(16, 1));
      sys_exit(1);
    }
    // The block may have moved: keep indexes across an add, not pointers.
    ENT.uv.uv = (double(*)[2])q;
    ENT.uv.cap = cap;
  }
  ENT.uv.uv[ENT.uv.count][0] = p[0];
  ENT.uv.uv[ENT.uv.count][1] = p[1];
  return ENT.uv.count++;
}
