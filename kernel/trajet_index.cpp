// The index of a finished store: the chain read backwards, so that the
// navigation finds a statement's parent without walking from link 0.
#include <new>

#include "kernel/trajet.h"
#include "kernel/trajet_internal.h"

void trajet_index_free(TRAJET* t) {
  if (!t) return;
  delete t->index;
  t->index = nullptr;
}

TRAJET_INDEX* trajet_index(TRAJET* t) {
  if (!t || t->recording || t->links.empty()) return nullptr;
  TRAJET_INDEX* ix = t->index;
  if (ix && ix->links == t->links.size() && ix->records == t->records.size()) return ix;
  trajet_index_free(t);
  try {
    ix = new TRAJET_INDEX;
    ix->links = t->links.size();
    ix->records = t->records.size();
    ix->prev.assign(t->links.size(), -2);
  } catch (const std::bad_alloc&) {
    delete ix;
    return nullptr;
  }
  int count = (int)t->links.size();
  ix->prev[0] = -1;
  for (int i = 0;;) {
    int n = t->links[(size_t)i].next;
    if (n <= i || n >= count) break;
    ix->prev[(size_t)n] = i;
    i = n;
  }
  t->index = ix;
  return ix;
}
