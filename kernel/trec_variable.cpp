// The variable records of the recorded program: assignments that stepping
// and replay apply again, and the file variables of every table.
#include <new>

#include "kernel/mach.h"
#include "kernel/trajet.h"
#include "kernel/var.h"

// Appends a record to the current link of a recording store; a full link is
// continued by a new link with the same level and source offset. -1 when
// nothing was recorded.
static int append_record(TRAJET* t, uint16_t code, uint16_t colour, const float v[3]) {
  if (!t || !t->recording) return -1;
  if (t->current_link < 0 || t->current_link >= (int)t->links.size()) return -1;
  try {
    TLIEN* l = &t->links[t->current_link];
    if (l->record_count >= TREC_LINK_MAX) {
      TLIEN next;
      next.file = l->file;
      next.source_offset = l->source_offset;
      next.level = l->level;
      l->next = (int32_t)t->links.size();
      if (t->links.size() % TRAJET_LINK_STEP == 0) t->links.reserve(t->links.size() + TRAJET_LINK_STEP);
      t->links.push_back(next);
      t->current_link = (int32_t)t->links.size() - 1;
      l = &t->links[t->current_link];
    }
    if (l->record_count == 0) l->first_record = (int32_t)t->records.size();
    if (t->records.size() % TRAJET_RECORD_STEP == 0) t->records.reserve(t->records.size() + TRAJET_RECORD_STEP);
    TREC r;
    r.code = code;
    r.colour = colour;
    r.values[0] = v[0];
    r.values[1] = v[1];
    r.values[2] = v[2];
    t->records.push_back(r);
    l->record_count++;
    return (int)t->records.size() - 1;
  } catch (const std::bad_alloc&) {
    return -1;
  }
}

void trec_variable(int var_index, int element, float value) {
  if (var_index < 0) return;
  float v[3] = {(float)var_index, (float)element, value};
  append_record(mach_trajet_current(), TREC_VARIABLE, 0, v);
}

void trajet_variables_fichier(VARTABLE* t) {
  var_new_string(t, "FICHIER.nom", 80, nullptr);
  var_new_value(t, "FICHIER.format", nullptr, nullptr, 1);
  t->builtin_count = t->count;
}
