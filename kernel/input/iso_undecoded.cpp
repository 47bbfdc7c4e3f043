#include "kernel/input/iso_undecoded.h"

#include <algorithm>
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

static bool before(const PAIR& a, const PAIR& b) {
  return a.position < b.position || (a.position == b.position && a.column < b.column);
}

// Kept sorted as it grows: a jump back on the tape (INDEX, POSITN, LABEL)
// decodes earlier blocks again, and the search relies on the order.
void iso_undecoded_add(int32_t position, int32_t column) {
  PAIR p{position, column};
  auto at = std::lower_bound(g_list.begin(), g_list.end(), p, before);
  if (at != g_list.end() && at->position == position && at->column == column) return;
  try {
    std::size_t index = (std::size_t)(at - g_list.begin());
    if (g_list.size() == g_list.capacity()) g_list.reserve(g_list.size() + STEP);
    g_list.insert(g_list.begin() + (std::ptrdiff_t)index, p);
  } catch (const std::bad_alloc&) {
  }
}

int iso_undecoded_at(int32_t position, int32_t column) {
  PAIR p{position, column};
  auto at = std::lower_bound(g_list.begin(), g_list.end(), p, before);
  return at != g_list.end() && at->position == position && at->column == column ? 1 : 0;
}

int iso_undecoded_count() { return (int)g_list.size(); }
