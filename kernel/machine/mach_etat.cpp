// Machine states: defaults, record arrays, copies.
#include <cstdio>
#include <cstring>
#include <new>

#include "base/main_settings.h"
#include "base/msg.h"
#include "kernel/machine/mach.h"
#include "base/ui_colours.h"

// Sets up, sizes, copies and empties machine states, each made of plain ETAT_FIELDS and three
// record arrays. mach_etat_alloc applies the defaults before sizing the arrays. The copies never
// resize the destination, so a caller that wants every record, as mach_prog_new does, must first
// allocate it with the source's counts.
void mach_etat_init(ETAT* e) {
  static_cast<ETAT_FIELDS&>(*e) = ETAT_FIELDS{};
  e->INTOL = main_tolerance[0];
  e->FEDRAT.color = ui_colours.feed1;
  std::snprintf(e->HOLDER.ref, sizeof e->HOLDER.ref, "%s", msg_text(11, 28));
}

void mach_etat_alloc(ETAT* e, int origins, int heads, int tables) {
  mach_etat_init(e);
  // Each array in its own step so the failure names the record that did not fit.
  try {
    // A negative count becomes 0; converted to an unsigned size it would ask for a huge array.
    e->origines.assign(origins > 0 ? origins : 0, ORIGINE{});
  } catch (const std::bad_alloc&) {
    msg_fatal(msg_text(6, 59));
  }
  try {
    e->tetes.assign(heads > 0 ? heads : 0, TETE{});
  } catch (const std::bad_alloc&) {
    msg_fatal(msg_text(6, 50));
  }
  try {
    e->tables.assign(tables > 0 ? tables : 0, TABLE{});
  } catch (const std::bad_alloc&) {
    msg_fatal(msg_text(6, 51));
  }
  for (auto& o : e->origines) mach_origine_init(&o);
  for (auto& t : e->tetes) mach_tete_init(&t);
  for (auto& t : e->tables) mach_table_init(&t);
}

void mach_etat_copy_fields(const ETAT* src, ETAT* dst) {
  if (src == dst) return;
  // HOLDER is overwritten by the assignment of the whole base part, so the destination's own is
  // put back afterwards.
  auto holder = dst->HOLDER;
  static_cast<ETAT_FIELDS&>(*dst) = static_cast<const ETAT_FIELDS&>(*src);
  dst->HOLDER = holder;
}

void mach_etat_copy(const ETAT* src, ETAT* dst) {
  if (src == dst) return;
  mach_etat_copy_fields(src, dst);
  // The destination keeps its arrays (variables may alias their records).
  for (size_t i = 0; i < src->origines.size() && i < dst->origines.size(); i++) dst->origines[i] = src->origines[i];
  for (size_t i = 0; i < src->tetes.size() && i < dst->tetes.size(); i++) dst->tetes[i] = src->tetes[i];
  for (size_t i = 0; i < src->tables.size() && i < dst->tables.size(); i++) dst->tables[i] = src->tables[i];
}

void mach_etat_free(ETAT* e) {
  // Swapping with an empty vector gives the memory back, which clear() would not do.
  std::vector<ORIGINE>().swap(e->origines);
  std::vector<TETE>().swap(e->tetes);
  std::vector<TABLE>().swap(e->tables);
}
