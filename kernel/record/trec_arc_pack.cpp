// Packed arcs: two bytes of flags, then the values the flags do not tell.
// Values are compared and copied as bits, so that every arc reads back as
// it was given (signed zeros and all).
#include "kernel/record/trec_arc_pack.h"

#include <cstring>

namespace {


enum : uint16_t {
  kStartIsEnd = 1 << 0,       // start point: the end of the arc before
  kStartToolSame = 1 << 1,    // start tool axis: that of the arc before
  kEndToolIsStart = 1 << 2,   // end tool axis: the start's
  kAxisSame = 1 << 3,
  kRadiusSame = 1 << 4,
  kIntolSame = 1 << 5,
  kTurnsSame = 1 << 6,
  kStepsSame = 1 << 7,
  kColoursSame = 1 << 8,
  kCentreOnStart = 1 << 9,    // three bits: centre coordinate c is the start's
  kEndOnStart = 1 << 12,      // three bits: end coordinate c is the start's
  kAxisTwoBefore = 1 << 15,   // the axis of the arc two before (arcs of both senses in turn)
};

bool same(const void* a, const void* b, size_t n) { return std::memcmp(a, b, n) == 0; }

uint8_t* put(uint8_t* p, const void* v, size_t n) {
  std::memcpy(p, v, n);
  return p + n;
}
const uint8_t* get(const uint8_t* p, void* v, size_t n) {
  std::memcpy(v, p, n);
  return p + n;
}

uint8_t* encode(const TREC_ARC& a, const TREC_ARC& prev, const TREC_ARC& prev2, uint8_t* p) {
  uint8_t* head = p;
  p += 2;
  uint16_t f = 0;
  if (same(a.start, prev.end, 12)) f |= kStartIsEnd;
  else p = put(p, a.start, 12);
  if (same(a.start + 3, prev.start + 3, 12)) f |= kStartToolSame;
  else p = put(p, a.start + 3, 12);
  if (same(a.end + 3, a.start + 3, 12)) f |= kEndToolIsStart;
  else p = put(p, a.end + 3, 12);
  for (int c = 0; c < 3; c++) {
    if (same(&a.centre[c], &a.start[c], 4)) f |= (uint16_t)(kCentreOnStart << c);
    else p = put(p, &a.centre[c], 4);
    if (same(&a.end[c], &a.start[c], 4)) f |= (uint16_t)(kEndOnStart << c);
    else p = put(p, &a.end[c], 4);
  }
  if (same(a.axis, prev.axis, 12)) f |= kAxisSame;
  else if (same(a.axis, prev2.axis, 12)) f |= kAxisTwoBefore;
  else p = put(p, a.axis, 12);
  if (same(&a.radius, &prev.radius, 4)) f |= kRadiusSame;
  else p = put(p, &a.radius, 4);
  if (same(&a.intol, &prev.intol, 4)) f |= kIntolSame;
  else p = put(p, &a.intol, 4);
  if (a.turns == prev.turns) f |= kTurnsSame;
  else p = put(p, &a.turns, 4);
  if (a.steps == prev.steps) f |= kStepsSame;
  else p = put(p, &a.steps, 4);
  if (a.axis_colour == prev.axis_colour && a.colour == prev.colour) f |= kColoursSame;
  else {
    p = put(p, &a.axis_colour, 2);
    p = put(p, &a.colour, 2);
  }
  std::memcpy(head, &f, 2);
  return p;
}

const uint8_t* decode(const uint8_t* p, const TREC_ARC& prev, const TREC_ARC& prev2, TREC_ARC* a) {
  uint16_t f;
  p = get(p, &f, 2);
  if (f & kStartIsEnd) std::memcpy(a->start, prev.end, 12);
  else p = get(p, a->start, 12);
  if (f & kStartToolSame) std::memcpy(a->start + 3, prev.start + 3, 12);
  else p = get(p, a->start + 3, 12);
  if (f & kEndToolIsStart) std::memcpy(a->end + 3, a->start + 3, 12);
  else p = get(p, a->end + 3, 12);
  for (int c = 0; c < 3; c++) {
    if (f & (kCentreOnStart << c)) a->centre[c] = a->start[c];
    else p = get(p, &a->centre[c], 4);
    if (f & (kEndOnStart << c)) a->end[c] = a->start[c];
    else p = get(p, &a->end[c], 4);
  }
  if (f & kAxisSame) std::memcpy(a->axis, prev.axis, 12);
  else if (f & kAxisTwoBefore) std::memcpy(a->axis, prev2.axis, 12);
  else p = get(p, a->axis, 12);
  if (f & kRadiusSame) a->radius = prev.radius;
  else p = get(p, &a->radius, 4);
  if (f & kIntolSame) a->intol = prev.intol;
  else p = get(p, &a->intol, 4);
  if (f & kTurnsSame) a->turns = prev.turns;
  else p = get(p, &a->turns, 4);
  if (f & kStepsSame) a->steps = prev.steps;
  else p = get(p, &a->steps, 4);
  if (f & kColoursSame) {
    a->axis_colour = prev.axis_colour;
    a->colour = prev.colour;
  } else {
    p = get(p, &a->axis_colour, 2);
    p = get(p, &a->colour, 2);
  }
  return p;
}

}  // namespace

uint32_t TREC_ARC_CODEC::encode(const TREC_ARC* block, uint8_t* out) {
  uint8_t* p = out;
  TREC_ARC none{};
  for (size_t j = 0; j < TREC_ARC_BLOCK; j++)
    p = ::encode(block[j], j ? block[j - 1] : none, j > 1 ? block[j - 2] : none, p);
  return (uint32_t)(p - out);
}

void TREC_ARC_CODEC::decode(const uint8_t* p, TREC_ARC* block) {
  TREC_ARC none{};
  for (size_t j = 0; j < TREC_ARC_BLOCK; j++)
    p = ::decode(p, j ? block[j - 1] : none, j > 1 ? block[j - 2] : none, &block[j]);
}
