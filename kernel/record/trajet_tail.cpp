// The state after the last link kept as the recorder writes: a run that ends
// at its last link takes it from here instead of replaying every record.
#include <new>
#include <utility>

#include "base/util_num.h"
#include "kernel/record/trajet.h"
#include "kernel/record/trajet_internal.h"

void trajet_tail_free(TRAJET* t) {
  if (!t) return;
  delete t->tail;
  t->tail = nullptr;
}

TRAJET_TAIL* trajet_tail_check(TRAJET* t) {
  TRAJET_TAIL* x = t->tail;
  if (x && (x->links_stamp != t->links.stamp() || x->records_stamp != t->records.stamp())) {
    trajet_tail_free(t);
    x = nullptr;
  }
  return x;
}

TRAJET_TAIL* trajet_tail_fresh(TRAJET* t) {
  if (!t->tail) t->tail = new (std::nothrow) TRAJET_TAIL;
  else *t->tail = TRAJET_TAIL{};
  if (!t->tail) return nullptr;
  t->tail->links_stamp = t->links.stamp();
  t->tail->records_stamp = t->records.stamp();
  return t->tail;
}

void trajet_tail_variable(TRAJET_TAIL* x, const float values[3], int64_t index) {
  int entry = util_trunc_int(values[0]), element = util_trunc_int(values[1]);
  // Element 0 is element 1, as the checkpoints keep it.
  if (element < 1) element = 1;
  uint64_t key = ((uint64_t)(uint32_t)entry << 32) | (uint32_t)element;
  const TRAJET_TAIL::Var v{index, entry, element, values[2]};
  if (key == x->recent_key[0]) {
    *x->recent[0] = v;
    return;
  }
  if (key == x->recent_key[1]) {
    *x->recent[1] = v;
    std::swap(x->recent_key[0], x->recent_key[1]);
    std::swap(x->recent[0], x->recent[1]);
    return;
  }
  try {
    TRAJET_TAIL::Var& entry_of = x->vars[key];
    entry_of = v;
    x->recent_key[1] = x->recent_key[0];
    x->recent[1] = x->recent[0];
    x->recent_key[0] = key;
    x->recent[0] = &entry_of;
  } catch (const std::bad_alloc&) {
    x->lost = true;
  }
}
