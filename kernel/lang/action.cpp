#include "kernel/lang/action.h"

#include <algorithm>
#include <cstdio>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/msg.h"
#include "kernel/lang/gram.h"
#include "kernel/lang/vocab.h"
#include "kernel/expr/var.h"

ACTION action_pile[ACTION_STACK_SIZE];
ACTION action_sauvees[ACTION_SAVED_COUNT];
int action_stack_level = 0;
size_t action_guards_open = 0;

namespace {

void (*g_slots_moved)() = nullptr;

// A copy of the stack taken at the first reset inside a guard.
struct SavedAction {
  MAJOR* major;
  int32_t code;
  std::string text;
  std::string args;
  MACROLINE* macro_line;
  int32_t slot_count;
  std::vector<ACTIONSLOT> slots;
  std::vector<float> values;   // value_capacity per slot
};
struct Guard {
  bool saved = false;
  int level = 0;
  VARTABLE* table = nullptr;
  int32_t tmp_counter = 0;
  std::vector<SavedAction> stack;
};
// The guards open are the first action_guards_open; the records past them are
// kept with their room, so that a guard costs no allocation.
std::vector<Guard> g_guards;

template <class F>
void for_each_action(F f) {
  for (ACTION& a : action_pile) f(a);
  for (ACTION& a : action_sauvees) f(a);
}

[[noreturn]] void alloc_fatal() { msg_fatal(msg_text(2, 23)); }

// Grows the slot room of one ACTION to at least slots x values, keeping what
// it holds. Returns true when its arrays moved.
bool action_grow(ACTION* a, int32_t slots, int32_t values) {
  int32_t ns = std::max(a->slot_capacity, std::max(slots, 0));
  int32_t nv = std::max(a->value_capacity, std::max(values, 0));
  if (ns == a->slot_capacity && nv == a->value_capacity) return false;
  ACTIONSLOT* arr = nullptr;
  if (ns > 0) {
    arr = static_cast<ACTIONSLOT*>(std::calloc((size_t)ns, sizeof(ACTIONSLOT)));
    if (!arr) alloc_fatal();
    // The values of all the slots in one block, slot after slot: a save
    // clears what it must in one stroke.
    float* block = nullptr;
    if (nv > 0) {
      block = static_cast<float*>(std::calloc((size_t)ns * (size_t)nv, sizeof(float)));
      if (!block) alloc_fatal();
    }
    for (int32_t i = 0; i < ns; i++) {
      if (block) arr[i].values = block + (size_t)i * (size_t)nv;
      if (i < a->slot_capacity) {
        const ACTIONSLOT& o = a->slots[i];
        arr[i].minor_code = o.minor_code;
        arr[i].minor_name = o.minor_name;
        arr[i].maximum = o.maximum;
        arr[i].present = o.present;
        arr[i].count = o.count;
        if (o.values && a->value_capacity > 0)
          std::memcpy(arr[i].values, o.values, sizeof(float) * (size_t)a->value_capacity);
      }
    }
  }
  int32_t in_use = a->slot_count;
  action_free_slots(a);
  a->slot_count = in_use;
  a->slots = arr;
  a->slot_capacity = ns;
  a->value_capacity = nv;
  return true;
}

void snapshot(Guard& g) {
  g.saved = true;
  g.level = action_stack_level;
  g.table = var_table_current();
  g.tmp_counter = g.table ? g.table->tmp_counter : 0;
  g.stack.clear();
  for (int l = 0; l <= action_stack_level; l++) {
    const ACTION& a = action_pile[l];
    SavedAction s;
    s.major = a.major;
    s.code = a.code;
    s.text = a.text;
    s.args = a.args;
    s.macro_line = a.macro_line;
    s.slot_count = a.slot_count;
    for (int32_t i = 0; i < a.slot_count && i < a.slot_capacity; i++) {
      s.slots.push_back(a.slots[i]);
      for (int32_t k = 0; k < a.value_capacity; k++) s.values.push_back(a.slots[i].values[k]);
    }
    g.stack.push_back(std::move(s));
  }
}

void restore(const Guard& g) {
  for (int l = 0; l < (int)g.stack.size(); l++) {
    ACTION& a = action_pile[l];
    const SavedAction& s = g.stack[l];
    a.major = s.major;
    a.code = s.code;
    std::snprintf(a.text, sizeof a.text, "%s", s.text.c_str());
    std::snprintf(a.args, sizeof a.args, "%s", s.args.c_str());
    a.macro_line = s.macro_line;
    int32_t n = std::min<int32_t>((int32_t)s.slots.size(), a.slot_capacity);
    a.slot_count = std::min(s.slot_count, a.slot_capacity);
    int32_t per = s.slots.empty() ? 0 : (int32_t)(s.values.size() / s.slots.size());
    for (int32_t i = 0; i < n; i++) {
      float* values = a.slots[i].values;
      a.slots[i] = s.slots[i];
      a.slots[i].values = values;
      int32_t k = std::min(per, a.value_capacity);
      for (int32_t j = 0; j < k; j++) values[j] = s.values[(size_t)i * per + j];
    }
  }
  action_stack_level = g.level;
  if (g.table && g.table == var_table_current()) g.table->tmp_counter = g.tmp_counter;
}

int32_t clamp_count(const ACTIONSLOT* s, int32_t capacity) {
  // A macro may write ARGn.nval (an alias of count): never trust it beyond the room.
  return std::clamp(s->count, 0, capacity);
}

}  // namespace

void action_store_init() {
  for_each_action([](ACTION& a) {
    action_clear(&a);
    a.slots = nullptr;
    a.slot_capacity = 0;
    a.value_capacity = 0;
  });
  action_stack_level = 0;
}

void action_store_free() {
  for_each_action([](ACTION& a) { action_free_slots(&a); });
  action_store_init();
}

void action_alloc_slots(ACTION* a, int32_t slot_count, int32_t values_per_slot) {
  if (!a) return;
  if (action_grow(a, slot_count, values_per_slot) && g_slots_moved) g_slots_moved();
}

void action_free_slots(ACTION* a) {
  if (!a) return;
  if (a->slots) {
    // The first slot's values start the block of them all.
    if (a->slot_capacity > 0) std::free(a->slots[0].values);
    std::free(a->slots);
  }
  a->slots = nullptr;
  a->slot_count = 0;
  a->slot_capacity = 0;
  a->value_capacity = 0;
}

void action_store_alloc(int32_t slots, int32_t values_per_slot) {
  bool moved = false;
  for_each_action([&](ACTION& a) { moved = action_grow(&a, slots, values_per_slot) || moved; });
  if (moved && g_slots_moved) g_slots_moved();
}

void action_set_slots_moved_hook(void (*hook)()) { g_slots_moved = hook; }

ACTION* action_stack_op(int op) {
  if (op == 1) {
    if (action_stack_level >= ACTION_STACK_SIZE - 1) {
      msg_error(msg_text(2, 24));
      return nullptr;
    }
    action_stack_level++;
    return action_clear(&action_pile[action_stack_level]);
  }
  if (op == -1) {
    if (action_stack_level > 0) action_stack_level--;
    return &action_pile[action_stack_level];
  }
  if (op == 0) {
    for (size_t k = 0; k < action_guards_open; k++)
      if (!g_guards[k].saved) snapshot(g_guards[k]);
    action_stack_level = 0;
    return action_clear(&action_pile[0]);
  }
  return &action_pile[action_stack_level];
}

// The rare parts of a guard out of line: its common path (nothing reset
// the stack meanwhile) stays a few instructions, as every macro line takes one.
namespace {
[[gnu::noinline]] void guard_add() { g_guards.emplace_back(); }
[[gnu::noinline]] void guard_restore(Guard& g) { restore(g); }
}  // namespace

void action_guard_begin() {
  if (action_guards_open == g_guards.size()) guard_add();
  g_guards[action_guards_open++].saved = false;
}

void action_guard_end() {
  if (action_guards_open == 0) return;
  Guard& g = g_guards[--action_guards_open];
  if (g.saved) guard_restore(g);
  g.saved = false;
}

ACTION* action_saved(int i) {
  if (i < 0 || i >= ACTION_SAVED_COUNT) return nullptr;
  return &action_sauvees[i];
}

static void clear_values(ACTIONSLOT* d, int32_t from, int32_t capacity) {
  if (d->values && from < capacity)
    std::memset(d->values + from, 0, sizeof(float) * (size_t)(capacity - from));
}

namespace {

// The saved calls are written by action_save alone, but for call 0's writes
// by the ARG variables, which are told (action_call_written): for each, the
// slots from this index on are clear and every slot's values past its count
// are 0, so a save clears only what the last one filled. INT32_MAX until a
// save has made that so (for call 0, again after each write told).
int32_t g_clear_from[ACTION_SAVED_COUNT] = {INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX,
                                            INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX};
static_assert(ACTION_SAVED_COUNT == 9, "one entry per saved call");
// An address in call 0 was handed out: its saves clear the whole room.
bool g_call_kept = false;

// What a save of count slots into call i leaves known.
inline void saved_clear_from(int i, int32_t count) { g_clear_from[i] = i == 0 && g_call_kept ? INT32_MAX : count; }

// A call's few values, in line: four at a time, then the rest.
inline __attribute__((always_inline)) void copy_floats(float* d, const float* s, int32_t n) {
  int32_t j = 0;
  for (; j + 4 <= n; j += 4) std::memcpy(d + j, s + j, 4 * sizeof(float));
  switch (n - j) {
    case 3: d[j + 2] = s[j + 2]; [[fallthrough]];
    case 2: d[j + 1] = s[j + 1]; [[fallthrough]];
    case 1: d[j] = s[j]; break;
    default: break;
  }
}

// A call's slot into a saved one of vcap values: its values up to its
// count; the count written back.
inline __attribute__((always_inline)) int32_t copy_slot(const ACTIONSLOT& s, int32_t source_capacity,
                                                        ACTIONSLOT& d, int32_t vcap) {
  d.minor_code = s.minor_code;
  d.minor_name = s.minor_name;
  d.present = s.present;
  int32_t nv = std::min(clamp_count(&s, source_capacity), vcap);
  d.count = nv;
  d.maximum = s.maximum;
  copy_floats(d.values, s.values, nv);
  return nv;
}

// A saved slot past the call's count: no word, no values (its values are
// cleared by the caller, as far as they may be filled).
inline __attribute__((always_inline)) void empty_slot(ACTIONSLOT& d) {
  // Every field before the values, padding included, in two wide stores.
  static_assert(offsetof(ACTIONSLOT, values) == 32 && sizeof(ACTIONSLOT) == 40, "the fields cleared");
  std::memset(static_cast<void*>(&d), 0, offsetof(ACTIONSLOT, values));
}

// The ARG variables alias every slot: what a previous call left in slots
// from to end (of values within vcap) must not show through.
inline __attribute__((always_inline)) void empty_past(ACTIONSLOT* d, int32_t from, int32_t end, int32_t vcap) {
  for (int32_t k = from; k < end; k++) {
    int32_t dirty = std::clamp(d[k].count, 0, vcap);
    empty_slot(d[k]);
    clear_values(&d[k], 0, dirty);
  }
}

// Blanks that end the text are cut from the source itself; the length left.
size_t trim_text(ACTION* source) {
  // Most calls carry no text (a motion word's): no call to measure it.
  size_t n = source->text[0] ? std::strlen(source->text) : 0;
  while (n > 0 && source->text[n - 1] == ' ') source->text[--n] = '\0';
  return n;
}

// What a save writes past the code, dst being another record than source
// (i as action_save takes it, n the source text's length). The records'
// fields are read once: the slots written could alias nothing else, but the
// compiler cannot know it.
inline __attribute__((always_inline)) void copy_into(const ACTION* source, size_t n, ACTION* dst, int i) {
  dst->major = source->major;
  if (n == 0)
    dst->text[0] = '\0';
  else
    std::memcpy(dst->text, source->text, n + 1);
  const ACTIONSLOT* from = source->slots;
  const int32_t from_vcap = source->value_capacity;
  ACTIONSLOT* to = dst->slots;
  const int32_t cap = dst->slot_capacity;
  const int32_t vcap = dst->value_capacity;
  const int32_t count = std::min(source->slot_count, std::min(source->slot_capacity, cap));
  dst->slot_count = count;
  const bool tracked = i >= 0 && g_clear_from[i] != INT32_MAX;
  if (!tracked) {
    // Anything may lie anywhere: the whole block is cleared at once, then
    // the call's slots are copied into it.
    if (cap > 0 && vcap > 0) std::memset(to[0].values, 0, sizeof(float) * (size_t)cap * (size_t)vcap);
    for (int32_t k = 0; k < count; k++) copy_slot(from[k], from_vcap, to[k], vcap);
    for (int32_t k = count; k < cap; k++) empty_slot(to[k]);
    if (i >= 0) saved_clear_from(i, count);
    return;
  }
  const int32_t clear_from = g_clear_from[i];
  for (int32_t k = 0; k < count; k++) {
    ACTIONSLOT& d = to[k];
    // What may be non-zero past the new count: up to the old count, or all.
    int32_t dirty = k < clear_from ? std::clamp(d.count, 0, vcap) : 0;
    int32_t nv = copy_slot(from[k], from_vcap, d, vcap);
    clear_values(&d, nv, dirty);
  }
  empty_past(to, count, std::min(clear_from, cap), vcap);
  saved_clear_from(i, count);
}

// copy_into(source, n, whole, 0) then copy_into(source, n, nested, i), for
// two records of the same room, both tracked: each slot of the source read
// once for both.
inline __attribute__((always_inline)) void copy_pair(const ACTION* source, size_t n, ACTION* whole,
                                                     ACTION* nested, int i) {
  whole->major = source->major;
  nested->major = source->major;
  if (n == 0) {
    whole->text[0] = '\0';
    nested->text[0] = '\0';
  } else {
    std::memcpy(whole->text, source->text, n + 1);
    std::memcpy(nested->text, source->text, n + 1);
  }
  const ACTIONSLOT* from = source->slots;
  const int32_t from_vcap = source->value_capacity;
  ACTIONSLOT* w = whole->slots;
  ACTIONSLOT* d = nested->slots;
  const int32_t cap = whole->slot_capacity;
  const int32_t vcap = whole->value_capacity;
  const int32_t count = std::min(source->slot_count, std::min(source->slot_capacity, cap));
  whole->slot_count = count;
  nested->slot_count = count;
  const int32_t whole_from = g_clear_from[0];
  const int32_t clear_from = g_clear_from[i];
  for (int32_t k = 0; k < count; k++) {
    const ACTIONSLOT& s = from[k];
    int32_t whole_dirty = k < whole_from ? std::clamp(w[k].count, 0, vcap) : 0;
    const int32_t nv = copy_slot(s, from_vcap, w[k], vcap);
    clear_values(&w[k], nv, whole_dirty);
    int32_t dirty = k < clear_from ? std::clamp(d[k].count, 0, vcap) : 0;
    copy_slot(s, from_vcap, d[k], vcap);
    clear_values(&d[k], nv, dirty);
  }
  empty_past(w, count, std::min(whole_from, cap), vcap);
  empty_past(d, count, std::min(clear_from, cap), vcap);
  saved_clear_from(0, count);
  g_clear_from[i] = count;
}

}  // namespace

void action_save(ACTION* source, int i) {
  if (!source) return;
  ACTION* dst = i == -1 ? &action_pile[0] : action_saved(i);
  if (!dst) return;
  dst->code = action_major_code(source);
  if (dst->code == 0) return;
  size_t n = trim_text(source);
  if (dst == source) return;
  copy_into(source, n, dst, i);
}

ACTION* action_builtin_call(ACTION* a) {
  ACTION* call = &action_sauvees[0];
  const int32_t code = action_major_code(call);
  if (a == &action_pile[0] && (code == MAJOR_GOTO || code == MAJOR_GOCYCL || code == MAJOR_FROM)) {
    // What the copy would do to the call and to the statement's code;
    // nothing reads the rest of the statement before the next one is read
    // over it.
    trim_text(call);
    a->code = code;
    return call;
  }
  // Any other statement (a one-line IF's, at level 1) gets call 0 copied
  // into level 0 and runs on that copy: on its own empty record the
  // built-in would move to nowhere, silently.
  action_save(call, -1);
  return action_pile[0].code == 0 ? a : &action_pile[0];
}

void action_save_call(ACTION* call, int level) {
  ACTION* whole = &action_sauvees[0];
  ACTION* nested = action_saved(level);
  if (!call || level < 1 || !nested || call == whole || call == nested) {
    action_save(call, 0);
    action_save(call, level);
    return;
  }
  // Both saves of one source: its code and its text read once.
  int32_t code = action_major_code(call);
  whole->code = code;
  nested->code = code;
  if (code == 0) return;
  size_t n = trim_text(call);
  if (whole->slot_capacity != nested->slot_capacity || whole->value_capacity != nested->value_capacity ||
      g_clear_from[0] == INT32_MAX || g_clear_from[level] == INT32_MAX) {
    copy_into(call, n, whole, 0);
    copy_into(call, n, nested, level);
    return;
  }
  copy_pair(call, n, whole, nested, level);
}

void action_call_written(bool kept) {
  g_clear_from[0] = INT32_MAX;
  if (kept) g_call_kept = true;
}

uint32_t action_major_flags(const ACTION* a) { return a && a->major ? a->major->flags : 0; }
int32_t action_major_code(const ACTION* a) { return a && a->major ? a->major->code : 0; }

ACTIONSLOT* action_slot_for_minor(ACTION* a, const MINOR* minor) {
  if (!minor) return nullptr;
  return action_slot_for_minor_code(a, minor->code, minor->name);
}

ACTIONSLOT* action_slot_for_minor_code(ACTION* a, int32_t minor_code, const char* minor_name) {
  if (!minor_name) minor_name = "";
  bool geometry = minor_code >= ACTION_MINOR_POINT && minor_code <= ACTION_MINOR_MATRIX;
  ACTIONSLOT* first = nullptr;
  for (int32_t i = 0; i < a->slot_count; i++) {
    ACTIONSLOT* s = &a->slots[i];
    if (s->minor_code != minor_code) continue;
    if (!s->present) {
      s->present = 1;
      s->count = 0;
      return s;
    }
    if (!first) first = s;
    if (!geometry) break;
  }
  if (first && !geometry) {
    msg_error(msg_fmt_str(2, 27, minor_name));
    return first;
  }
  std::string text = msg_text(2, 29);
  text += ' ';
  text += minor_name;
  text += ' ';
  text += a->major ? a->major->name : "";
  msg_error(text.c_str());
  return nullptr;
}

ACTIONSLOT* action_add_value_any(CN*, ACTION* a, ACTIONSLOT* slot, float value) {
  if (!slot) {
    if (!action_minor_slot(a, ACTION_MINOR_VALUE)) return nullptr;
    slot = action_slot_for_minor_code(a, ACTION_MINOR_VALUE, "VALUE");
    if (!slot) return nullptr;
  }
  int32_t room = std::min(slot->maximum, a->value_capacity);
  if (slot->count >= 0 && slot->count < room) {
    slot->values[slot->count++] = value;
  } else {
    msg_error(msg_fmt_str(2, 26, slot->minor_name ? slot->minor_name : ""));
  }
  return slot;
}

ACTIONSLOT* action_add_expr(CN* cn, ACTION* a, ACTIONSLOT* slot, VARIABLE* v, int32_t element) {
  int32_t index = -1;
  VARTABLE* tab = var_table_current();
  if (v && tab && tab->entries && v >= tab->entries && v < tab->entries + tab->count)
    index = (int32_t)(v - tab->entries);
  return action_add_expr_index(cn, a, slot, v, index, element);
}

ACTIONSLOT* action_add_expr_index(CN* cn, ACTION* a, ACTIONSLOT* slot, VARIABLE* v,
                                  int32_t var_index, int32_t element) {
  if (!v || v->kind == VAR_UNTYPED) return nullptr;
  if (v->kind == VAR_VALUE || (v->kind == VAR_MATRIX && !action_has_minor(a, ACTION_MINOR_MATRIX)))
    return action_add_value(cn, a, slot, var_get_value(nullptr, v, element));
  const char* name = nullptr;
  for (int32_t i = 0; i < a->slot_count && !name; i++)
    if (a->slots[i].minor_code == (int32_t)v->kind) name = a->slots[i].minor_name;
  if (!name && cn) {
    MINOR* m = gram_find_minor_code(cn, (int32_t)v->kind);
    if (m) name = m->name;
  }
  ACTIONSLOT* s = action_slot_for_minor_code(a, (int32_t)v->kind, name ? name : "");
  if (s && a->value_capacity > 0) {
    s->count = 1;
    s->values[0] = (float)var_index;
  }
  // The slot holds the reference alone: numbers that follow go to VALUE
  // (LINE/P1,4,5,6 is the line from (4,5,6) to P1).
  return nullptr;
}

ACTIONSLOT* action_find_slot(ACTION* a, int32_t minor_code) {
  if (!a) return nullptr;
  for (int32_t i = 0; i < a->slot_count; i++)
    if (a->slots[i].minor_code == minor_code && a->slots[i].present) return &a->slots[i];
  return nullptr;
}

ACTIONSLOT* action_minor_slot(const ACTION* a, int32_t minor_code) {
  if (!a) return nullptr;
  for (int32_t i = 0; i < a->slot_count; i++)
    if (a->slots[i].minor_code == minor_code) return &a->slots[i];
  return nullptr;
}

int action_has_minor(const ACTION* a, int32_t minor_code) { return action_minor_slot(a, minor_code) ? 1 : 0; }

