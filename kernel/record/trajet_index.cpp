// The index of a finished store: the chain read backwards, so that the
// navigation finds a statement's parent without walking from link 0.
#include <new>

#include "kernel/record/trajet.h"
#include "kernel/record/trajet_internal.h"

void trajet_index_free(TRAJET* t) {
  if (!t) return;
  delete t->index;
  t->index = nullptr;
}

TRAJET_INDEX* trajet_index(TRAJET* t) {
  if (!t || t->recording || t->links.empty()) return nullptr;
  TRAJET_INDEX* ix = t->index;
  // A store cut and grown back to its counts, or changed in place, is
  // another store: the stamps tell.
  if (ix && ix->links == t->links.size() && ix->records == t->records.size() &&
      ix->links_stamp == t->links.stamp() && ix->records_stamp == t->records.stamp())
    return ix;
  trajet_index_free(t);
  try {
    ix = new TRAJET_INDEX;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  ix->links = t->links.size();
  ix->records = t->records.size();
  ix->links_stamp = t->links.stamp();
  ix->records_stamp = t->records.stamp();
  t->index = ix;
  return ix;
}

// The chain is built only when a walk backwards asks for it: a run that ends
// at its last link never needs it, and it costs 4 bytes a link.
TRAJET_INDEX* trajet_index_chain(TRAJET* t) {
  TRAJET_INDEX* ix = trajet_index(t);
  if (!ix || !ix->prev.empty()) return ix;
  try {
    ix->prev.assign(t->links.size(), -2);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  int count = (int)t->links.size();
  ix->prev[0] = -1;
  for (int i = 0;;) {
    int n = trajet_lien_suivant(t, i);
    if (n <= i || n >= count) break;
    ix->prev[(size_t)n] = i;
    i = n;
  }
  return ix;
}
