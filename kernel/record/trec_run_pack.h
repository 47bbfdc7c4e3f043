// The runs of a store's kept arcs, packed: a run mostly starts a few
// written records after the run before ends, holds the whole of the next
// arc, and counts as many records as the arc before; a few bytes a run.
#pragma once
#include <cstddef>
#include <cstdint>

#include "kernel/record/pack_blocks.h"

// Records of one arc written one after the other. Indexes fit 32 bits: a
// store holds at most INT32_MAX records.
struct TREC_RUN {
  uint32_t index = 0;     // of its first record among all records
  uint32_t before = 0;    // computed records of the runs before it
  uint32_t count = 0;
  int32_t arc = -1, first = 0;   // the arc and its first record (trec_arc_record's k)
};

struct TREC_RUN_CODEC {
  static constexpr size_t MAX = 1 + 5 * 5;  // bytes of one run at most
  static uint32_t encode(const TREC_RUN* block, uint8_t* out);
  static void decode(const uint8_t* p, TREC_RUN* block);
};

using TREC_RUN_PACK = PACK_BLOCKS<TREC_RUN, TREC_RUN_CODEC>;
