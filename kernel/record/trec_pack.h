// The records of a store written one by one, packed: a record mostly
// repeats the type, the colour and some of the values of one of the two
// records of its type before it (variable records of two variables in turn,
// moves along one plane). Records are kept in blocks of TREC_PACK_BLOCK; the last
// block as it is, the others as the bytes that differ, read back whole into
// a one-block cache. Every value reads back to the bit.
//
// (1) Reading gives a copy; edit() gives the record to change in place. A
//     record of an older block that is changed keeps its block unpacked
//     from then on (rare: the recorder changes the offset of the last move).
// (2) A pointer from edit() holds until the next push_back or resize.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "kernel/record/pack_blocks.h"

// One recorded point or event.
constexpr uint16_t TREC_INTERMEDIATE = 0x100;
struct TREC {
  uint16_t code = 0;          // low byte: record type
  uint16_t colour = 0;
  float values[3] = {0, 0, 0};
};

constexpr size_t TREC_PACK_BLOCK = PACK_BLOCK;

struct TREC_CODEC {
  static constexpr size_t MAX = 3 + 12 + 2 + 1;  // bytes of one record at most
  static uint32_t encode(const TREC* block, uint8_t* out);
  static void decode(const uint8_t* p, TREC* block);
};

using TREC_PACK = PACK_BLOCKS<TREC, TREC_CODEC>;
