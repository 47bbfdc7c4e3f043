/*
 * Collects (position, column) pairs at the end of a list until it is reset or freed, and tells
 * whether a given pair is in it.
 */
#include "kernel/iso_undecoded.h"

#include <cstddef>
#include <new>
#include <vector>

namespace {
struct PAIR {
  int32_t position;
  int32_t column;
};
std::vector<PAIR> g_list;
constexpr std::size_t STEP = 100;
}  // namespace

void iso_undecoded_reset() { g_list.clear(); }

void iso_undecoded_free() { std::vector<PAIR>().swap(g_list); }

void iso_undecoded_add(int32_t position, int32_t column) {
  try {
    if (g_list.size() == g_list.capacity()) g_list.reserve(g_list.size() + STEP);
    g_list.push_back({position, column});
  } catch (const std::bad_alloc&) {
  }
}

int iso_undecoded_at(int32_t position, int32_t column) {
  for (const PAIR& p : g_list) {
    // The search gives up at the first pair past the one sought, so pairs must be added in
    // ascending order.
    if (p.position > position || (p.position == position && p.column > column)) return 0;
    if (p.position == position && p.column == column) return 1;
  }
  return 0;
}

int iso_undecoded_count() { return (int)g_list.size(); }
