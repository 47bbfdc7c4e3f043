/*
 * Builds a machine's grammar in memory: majors, minors, and the relations that join them by code.
 * Adding a word first looks its code up in the table's index, so a code enters a table once, then
 * appends the entry and reports it to that index. A relation needs its major and its minor in the
 * tables beforehand, since both are looked up. Running out of memory while a table grows ends in a
 * fatal message.
 */
#include "kernel/lang/gram.h"

#include <cstring>
#include <new>

#include "base/msg.h"
#include "kernel/lang/gram_index.h"
#include "kernel/machine/mach.h"
#include "kernel/lang/vocab.h"

namespace {

// A cut name could become another word: a name that does not fit is refused.
bool name_fits(const char* name) {
  return name != nullptr && std::strlen(name) < (size_t)GRAM_NAME_SIZE;
}

}  // namespace

// The pointer returned holds until the table grows: room is taken 100 entries at a time, and
// growing moves every MAJOR.
MAJOR* gram_add_major(CN* cn, int32_t code, const char* name, uint32_t flags) {
  std::vector<MAJOR>& t = cn->majors;
  if (!name_fits(name)) msg_fatal(msg_fmt_str(2, 2, name ? name : ""));
  int32_t i = gram_index_find_major_code(gram_major_index_of(t), code);
  if (i >= 0) {
    if (std::strcmp(t[i].name, name) == 0) return &t[i];
    msg_fatal(msg_fmt_long(2, 9, code));
  }
  try {
    if (t.size() == t.capacity()) t.reserve(t.size() + 100);
  } catch (const std::bad_alloc&) {
    msg_fatal(msg_text(2, 10));
  }
  // Noted after any growth and before the append, so they describe the array the new entry joins.
  const MAJOR* old_data = t.data();
  size_t old_size = t.size();
  unsigned long old_gen = gram_table_generation;
  MAJOR& m = t.emplace_back();  // built in place: a temporary would move the generation
  m.code = code;
  std::memcpy(m.name, name, std::strlen(name) + 1);
  m.flags = flags;
  gram_major_index_appended(t, old_data, old_size, old_gen);
  return &m;
}

void gram_add_minor(CN* cn, int32_t code, const char* name) {
  std::vector<MINOR>& t = cn->minors;
  if (!name_fits(name)) msg_fatal(msg_fmt_str(2, 3, name ? name : ""));
  int32_t i = gram_index_find_minor_code(gram_minor_index_of(t), code);
  if (i >= 0) {
    if (std::strcmp(t[i].name, name) == 0) return;
    msg_fatal(msg_fmt_long(2, 7, code));
  }
  try {
    if (t.size() == t.capacity()) {
      t.reserve(t.size() + 50);
      // MINOR carries no GRAM_GUARD, so freeing the old array does not move the generation as it
      // does for MAJOR.
      ++gram_table_generation;  // the old array is gone: no index may refer to it
    }
  } catch (const std::bad_alloc&) {
    msg_fatal(msg_text(2, 8));
  }
  const MINOR* old_data = t.data();
  size_t old_size = t.size();
  unsigned long old_gen = gram_table_generation;
  MINOR& m = t.emplace_back();
  m.code = code;
  std::memcpy(m.name, name, std::strlen(name) + 1);
  gram_minor_index_appended(t, old_data, old_size, old_gen);
}

void gram_add_relation(CN* cn, int32_t major_code, int32_t minor_code, int32_t max_values) {
  MAJOR* m = gram_find_major_code(cn, major_code);
  if (m == nullptr) msg_fatal(msg_text(2, 11));
  int32_t mi = gram_index_find_minor_code(gram_minor_index_of(cn->minors), minor_code);
  if (mi < 0) msg_fatal(msg_text(2, 12));
  if (minor_code == MINOR_IGNORE) {
    // Assigned, not or-ed: every earlier flag goes, and no RELATION is added.
    m->flags = GRAM_F_IGNORE;
    return;
  }
  m->flags |= GRAM_F_MINORS;
  if (minor_code == MINOR_STRING) m->flags |= GRAM_F_TEXT;
  // One entry per ordinary minor, with the larger maximum: 3, then 6, then 2 leaves 6. Geometry
  // minors skip this search, so repeats are kept in order.
  if (!gram_minor_is_geometry(minor_code)) {
    for (RELATION& r : m->relations) {
      if (r.minor_code == minor_code) {
        if (max_values > r.max_values) r.max_values = max_values;
        return;
      }
    }
  }
  try {
    if (m->relations.size() == m->relations.capacity())
      m->relations.reserve(m->relations.size() + 3);
    RELATION& r = m->relations.emplace_back();
    r.minor_code = minor_code;
    r.minor_index = mi;
    // Both names are arrays of GRAM_NAME_SIZE, so the whole copy brings the terminating zero too.
    std::memcpy(r.minor_name, cn->minors[mi].name, sizeof r.minor_name);
    r.max_values = max_values;
  } catch (const std::bad_alloc&) {
    msg_fatal(msg_text(2, 13));
  }
}

int32_t gram_value_count(int32_t minor_code) {
  switch (minor_code) {
    case MINOR_VALUE: return 1;
    case MINOR_VALUE3: return 3;
    case MINOR_VALUE6: return 6;
    case MINOR_VALUE12: return 12;
    default: return 0;
  }
}

// Integer division takes codes 7000 to 7999; 8000 gives 8.
int gram_minor_is_geometry(int32_t minor_code) { return minor_code / 1000 == 7; }

// The two maxima are independent and may come from different majors; both are 0 for an empty
// table.
void gram_max_sizes(CN* cn, int32_t* largest_relations, int32_t* largest_values) {
  int32_t rel = 0, val = 0;
  for (const MAJOR& m : cn->majors) {
    if ((int32_t)m.relations.size() > rel) rel = (int32_t)m.relations.size();
    for (const RELATION& r : m.relations)
      if (r.max_values > val) val = r.max_values;
  }
  *largest_relations = rel;
  *largest_values = val;
}
