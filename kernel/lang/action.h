// Parsed statements (ACTION), the statement stack and the saved calls of the
// running macros, and the APT statement parser.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "kernel/lang/gram.h"

struct CN;
struct MINOR;
struct MACROLINE;
struct VARIABLE;
struct VARTABLE;

constexpr int ACTION_TEXT_SIZE = 1024;   // text and args buffers
constexpr int ACTION_STACK_SIZE = 7;     // action_pile: level 0 is the statement being read
constexpr int ACTION_SAVED_COUNT = 9;    // action_sauvees: 0 = running macro's call, i = call of level i

// Codes the statement layer itself relies on.
constexpr int32_t ACTION_MAJOR_COMMENT = 3011;
constexpr int32_t ACTION_MAJOR_ASSIGN = 7000;   // OP=
constexpr int32_t ACTION_MINOR_VALUE = 6013;
constexpr int32_t ACTION_MINOR_STRING = 7001;
constexpr int32_t ACTION_MINOR_POINT = 7002;
constexpr int32_t ACTION_MINOR_LINE = 7003;
constexpr int32_t ACTION_MINOR_CIRCLE = 7004;
constexpr int32_t ACTION_MINOR_MATRIX = 7005;

constexpr uint32_t ACTION_FLAG_TEXT_ARG = 0x2;
constexpr uint32_t ACTION_FLAG_CONTROL = 0x8;
constexpr uint32_t ACTION_FLAG_IGNORE = 0x800;
constexpr uint32_t ACTION_FLAG_STRING_EXPR = 0x2000;

// One slot per RELATION of the major, in relation order.
struct ACTIONSLOT {
  int32_t minor_code = 0;
  const char* minor_name = nullptr;  // the RELATION's (grammar-owned) name
  int32_t maximum = 0;               // values allowed (never above the allocated room)
  int32_t present = 0;
  int32_t count = 0;
  float* values = nullptr;           // room for ACTION::value_capacity values
};

struct ACTION {
  MAJOR* major = nullptr;            // null for an empty statement
  int32_t code = 0;                  // major code, set by action_save
  char text[ACTION_TEXT_SIZE] = {};  // text argument, assignment target, condition, comment
  char args[ACTION_TEXT_SIZE] = {};  // text after "/", or right side of "="
  MACROLINE* macro_line = nullptr;
  int32_t slot_count = 0;            // slots in use (the major's relation count)
  ACTIONSLOT* slots = nullptr;
  // Room allocated by action_alloc_slots: slots never go beyond slot_capacity
  // and a slot never holds more than value_capacity values.
  int32_t slot_capacity = 0;
  int32_t value_capacity = 0;
  // Numbers of the arguments that could not be read: the statement is not run.
  int32_t unread = 0;
};

// The 16 global records.
extern ACTION action_pile[ACTION_STACK_SIZE];
extern ACTION action_sauvees[ACTION_SAVED_COUNT];

void action_store_init();
void action_store_free();
// Allocates slot_count slots of values_per_slot values (growing only, content
// kept); failure is fatal 2.23.
void action_alloc_slots(ACTION* a, int32_t slot_count, int32_t values_per_slot);
void action_free_slots(ACTION* a);
// Gives each of the 16 ACTIONs M slots of V values (after a grammar is read).
// The room only grows, keeping what the ACTIONs hold, so a statement or a
// saved call of one machine always fits whatever machine was built last.
void action_store_alloc(int32_t slots, int32_t values_per_slot);
// Called after the slot arrays moved (the ARG variables alias them).
void action_set_slots_moved_hook(void (*hook)());

inline ACTION* action_clear(ACTION* a) {
  if (!a) return a;
  a->major = nullptr;
  a->code = 0;
  a->text[0] = '\0';
  a->args[0] = '\0';
  a->macro_line = nullptr;
  a->slot_count = 0;
  a->unread = 0;
  return a;
}

// The stack level (0..6) and the count of guards open (see action_guard_begin).
extern int action_stack_level;
extern size_t action_guards_open;

// The general case of action_stack.
ACTION* action_stack_op(int op);
// op 1 push (new level cleared; 2.24 and null beyond level 6), -1 pop (not
// below 0, nothing cleared), 0 reset (level 0, cleared). Returns the ACTION
// at the new level. The reset with no guard open is in line: every statement
// read makes one.
inline ACTION* action_stack(int op) {
  if (op != 0 || action_guards_open != 0) return action_stack_op(op);
  action_stack_level = 0;
  return action_clear(&action_pile[0]);
}
inline int action_level() { return action_stack_level; }   // current stack level, 0..6
ACTION* action_saved(int i);          // 0..8, null outside
void action_save(ACTION* source, int i);   // i = -1: into stack level 0
// The statement a word's built-in runs on when the word's own macro states
// it with no argument of its own: the macro's call. A move reads its call
// and writes nothing back, so statement a (the one read, level 0 of the
// stack) gets only the call's code and the move runs on call 0 itself;
// for any other statement call 0 is copied into level 0, as
// action_save(call 0, -1), and the built-in runs on that copy.
ACTION* action_builtin_call(ACTION* a);
// action_save(call, 0) then action_save(call, level), as a macro's open
// makes them, the call's code and text read once.
void action_save_call(ACTION* call, int level);
// Call 0's room is aliased by the ARG variables: a write into it outside a
// save must be told (action_call_note), as the next save then clears the
// whole room instead of what the last save filled. kept: the address was
// handed out, so writes may come at any time and no save trusts the room
// again.
void action_call_written(bool kept);
// Whether p lies in call 0's slots or in its block of values.
inline bool action_call_holds(const void* p) {
  const ACTION& a = action_sauvees[0];
  if (!p || a.slot_capacity <= 0) return false;
  const uintptr_t q = reinterpret_cast<uintptr_t>(p);
  const uintptr_t s = reinterpret_cast<uintptr_t>(a.slots);
  if (q - s < sizeof(ACTIONSLOT) * (size_t)a.slot_capacity) return true;
  const uintptr_t v = reinterpret_cast<uintptr_t>(a.slots[0].values);
  return v && q - v < sizeof(float) * (size_t)a.slot_capacity * (size_t)a.value_capacity;
}
inline void action_call_note(const void* p, bool kept) {
  if (action_call_holds(p)) action_call_written(kept);
}
// The slots laid out for the major's relations, none present; with
// kValue, the first slot of a VALUE relation too (null when none): a slot's
// minor code is its relation's, so that is the slot action_minor_slot(a,
// ACTION_MINOR_VALUE) would find after the layout.
template <bool kValue>
inline ACTIONSLOT* action_lay_slots(ACTION* a) {
  if (!a) return nullptr;
  const MAJOR* major = a->major;
  if (!major) {
    a->slot_count = 0;
    return nullptr;
  }
  int32_t n = std::min(gram_relation_count(major), a->slot_capacity);
  const RELATION* r = major->relations.data();
  const int32_t vcap = a->value_capacity;
  ACTIONSLOT* s = a->slots;
  ACTIONSLOT* value = nullptr;
  for (int32_t i = 0; i < n; i++) {
    s[i].minor_code = r[i].minor_code;
    s[i].minor_name = r[i].minor_name;
    s[i].maximum = std::clamp(r[i].max_values, 0, vcap);
    s[i].present = 0;
    s[i].count = 0;
    if (kValue && !value && r[i].minor_code == ACTION_MINOR_VALUE) value = &s[i];
  }
  a->slot_count = n;
  return value;
}
// In line: every statement read, parsed or expanded, starts with it.
inline void action_reset_slots(ACTION* a) { action_lay_slots<false>(a); }
// action_reset_slots, then action_minor_slot(a, ACTION_MINOR_VALUE), in one
// pass (a plain statement of numbers takes both).
inline ACTIONSLOT* action_reset_slots_value(ACTION* a) { return action_lay_slots<true>(a); }
uint32_t action_major_flags(const ACTION* a);
int32_t action_major_code(const ACTION* a);

ACTIONSLOT* action_slot_for_minor(ACTION* a, const MINOR* minor);
// Same rules with the minor given by code and name (CL and tape readers).
ACTIONSLOT* action_slot_for_minor_code(ACTION* a, int32_t minor_code, const char* minor_name);
// The general case of action_add_value.
ACTIONSLOT* action_add_value_any(CN* cn, ACTION* a, ACTIONSLOT* slot, float value);
// A value into the slot (null: the VALUE slot); 2.26 past its room. A value
// into a slot with room is in line: every number read is one.
inline ACTIONSLOT* action_add_value(CN* cn, ACTION* a, ACTIONSLOT* slot, float value) {
  if (slot && slot->count >= 0 && slot->count < std::min(slot->maximum, a->value_capacity)) {
    slot->values[slot->count++] = value;
    return slot;
  }
  return action_add_value_any(cn, a, slot, value);
}
// Adds a variable's value (element is 1-based) or its reference; the index
// stored for a reference is the variable's index in the table in force.
ACTIONSLOT* action_add_expr(CN* cn, ACTION* a, ACTIONSLOT* slot, VARIABLE* v, int32_t element);
// Same with the variable's table index given by the caller.
ACTIONSLOT* action_add_expr_index(CN* cn, ACTION* a, ACTIONSLOT* slot, VARIABLE* v,
                                  int32_t var_index, int32_t element);
ACTIONSLOT* action_find_slot(ACTION* a, int32_t minor_code);
// The first slot of that minor, null when the statement has none.
ACTIONSLOT* action_minor_slot(const ACTION* a, int32_t minor_code);
int action_has_minor(const ACTION* a, int32_t minor_code);

// Arguments of the running macro's call (saved ACTION 0), by minor name: the
// first slot of that name. In line, as a macro's VAL calls read them at every
// statement.
inline const ACTIONSLOT* action_arg_slot(const char* minor_name) {
  const ACTION& a = action_sauvees[0];
  if (!minor_name) return nullptr;
  for (int32_t i = 0; i < a.slot_count; i++) {
    const char* n = a.slots[i].minor_name;
    // The first letter tells most words apart without the call.
    if (n && n[0] == minor_name[0] && std::strcmp(n, minor_name) == 0) return &a.slots[i];
  }
  return nullptr;
}
// A macro may write ARGn.nval (an alias of count): never trusted beyond the room.
inline int32_t action_arg_slot_count(const ACTIONSLOT* s) {
  return std::clamp(s->count, 0, action_sauvees[0].value_capacity);
}
inline int action_arg_present(const char* minor_name) {
  const ACTIONSLOT* s = action_arg_slot(minor_name);
  return s && s->present ? 1 : 0;
}
inline int action_arg_count(const char* minor_name) {
  const ACTIONSLOT* s = action_arg_slot(minor_name);
  if (!s || !s->present) return 0;
  return action_arg_slot_count(s);
}
// Value i (1-based) of the slot s of the call (null: none); 0.0 outside.
inline float action_arg_slot_value(const ACTIONSLOT* s, int i) {
  if (!s || !s->present) return 0.0f;
  int32_t n = action_arg_slot_count(s);
  if (i < 1 || i > n) return 0.0f;
  return s->values[i - 1];
}
inline float action_arg_value(const char* minor_name, int i) {
  return action_arg_slot_value(action_arg_slot(minor_name), i);
}

// APT statement parser.
void action_parse_text(CN* cn, ACTION* a, const char* statement);
// The count of numbers that could not be read (each reported with 2.21).
int action_parse_args(CN* cn, ACTION* a);

// Turns what the APT reader returned into the statement: a comment alone
// gives COMMENT with the comment as text, a statement is parsed, anything
// else leaves the ACTION empty. Returns 0 empty, 1 comment, 2 statement.
int action_apt_statement(CN* cn, ACTION* a, const char* statement, const char* comment);
// The APT case of reading the next statement of an input level: reads one
// statement from the level's file into a (stack level 0), echoes it, links
// it (level index, level position), copies it into the level's text
// (1024 bytes) and records the block flags. Returns 1 at the end of the file
// (the caller closes the level), else 0.
int action_read_apt(CN* cn, FILE* f, int32_t level, long* position, int32_t* new_line,
                    int32_t* line_counter, char* level_text, ACTION* a);

// Expressions evaluated while a statement is being built may run a whole
// macro (GETVAR), whose reading resets the stack under that statement. Between
// begin and end, the first reset of the stack keeps a copy of the stack, which
// end puts back. Guards nest.
void action_guard_begin();
void action_guard_end();
