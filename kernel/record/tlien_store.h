// The links of a store, packed: a long program records several links per
// statement (every macro line is one), and most of their fields repeat the
// link before. Links are kept in blocks of TLIEN_BLOCK; the last block is
// kept as it is, the others as a few bytes a link, read back whole into a
// one-block cache, so that walking the links in either direction decodes
// each block once.
//
// (1) Reading gives a copy; edit() gives the link to change in place. A
//     link of an older block that is changed keeps its block unpacked from
//     then on (rare: the recorder only changes the current, last links).
// (2) A pointer from edit() holds until the next push_back.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <map>
#include <memory>
#include <vector>

#include "kernel/record/pack_blocks.h"

// One processed statement, as the navigation and the listings read it.
// Links are appended in order, so the next link of the chain is always the
// following one (trajet_lien_suivant).
struct TLIEN {
  int32_t first_record = -1;
  uint32_t source_offset = 0;
  float time = 0;
  uint32_t record_count : 15 = 0;   // at most 32001
  uint32_t file : 13 = 0;           // below TRAJET_FILE_MAX
  uint32_t level : 4 = 0;           // input level, 0 .. 8
};

constexpr size_t TLIEN_BLOCK = PACK_BLOCK;

struct TLIEN_CODEC {
  static constexpr size_t MAX = 2 + 2 + 3 + 10 + 10 + 4;  // bytes of one link at most
  static uint32_t encode(const TLIEN* block, uint8_t* out);
  static void decode(const uint8_t* p, TLIEN* block);
};

using TLIEN_STORE = PACK_BLOCKS<TLIEN, TLIEN_CODEC>;
