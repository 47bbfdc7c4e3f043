// Finding an entry by its name: a hash index from name to entry index, kept
// in step with the entries by every add and reset. Names are unique in a
// table, so it answers what a search in table order would.
#include <cstring>
#include <new>
#include <string_view>
#include <unordered_map>

#include "kernel/expr/var.h"
#include "kernel/expr/var_internal.h"

struct VARINDEX {
  // Keys point at the entries' own names, which live as long as the entries.
  std::unordered_map<std::string_view, int32_t> map;
  int32_t covered = 0;  // entries 0 .. covered - 1 are in the map
};

static std::string_view entry_name(const VARIABLE& v) {
  return v.name ? std::string_view(v.name, (size_t)v.name_length) : std::string_view();
}

// Makes the index cover the whole table; false when it cannot be built (the
// caller then searches the table itself).
static bool index_sync(VARTABLE* tab) {
  VARINDEX* x = tab->index;
  try {
    if (!x) x = tab->index = new VARINDEX;
    if (x->covered > tab->count) {
      x->map.clear();
      x->covered = 0;
    }
    if (x->covered == 0) x->map.reserve((size_t)tab->capacity);
    for (; x->covered < tab->count; x->covered++) {
      const VARIABLE& v = tab->entries[x->covered];
      if (v.name) x->map.emplace(entry_name(v), x->covered);
    }
    return true;
  } catch (const std::bad_alloc&) {
    var_index_free(tab);
    return false;
  }
}

int var_index_of(VARTABLE* tab, std::string_view name) {
  if (!tab || tab->count == 0) return -1;
  if (index_sync(tab)) {
    auto it = tab->index->map.find(name);
    return it == tab->index->map.end() ? -1 : it->second;
  }
  for (int i = 0; i < tab->count; i++)
    if (entry_name(tab->entries[i]) == name) return i;
  return -1;
}

void var_index_added(VARTABLE* tab, int i) {
  VARINDEX* x = tab->index;
  if (!x || x->covered != i) return;  // caught up on the next lookup
  try {
    x->map.emplace(entry_name(tab->entries[i]), i);
    x->covered = i + 1;
  } catch (const std::bad_alloc&) {
    var_index_free(tab);
  }
}

void var_index_forget_from(VARTABLE* tab, int from) {
  VARINDEX* x = tab->index;
  if (!x) return;
  if (from == 0) {
    x->map.clear();
    x->covered = 0;
    return;
  }
  int end = x->covered < tab->count ? x->covered : tab->count;
  for (int i = from; i < end; i++) {
    auto it = x->map.find(entry_name(tab->entries[i]));
    if (it != x->map.end() && it->second == i) x->map.erase(it);
  }
  if (x->covered > from) x->covered = from;
}

void var_index_free(VARTABLE* tab) {
  delete tab->index;
  tab->index = nullptr;
}
